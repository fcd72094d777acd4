# SHA-256 beside OpenSSL's.
orvani_add_test(sha256_test SOURCES sha256_test.cpp LIBS OpenSSL::Crypto)
# SHA-256's two block compressions on the same inputs (the library's objects, for the choice).
orvani_add_test(sha256_compression_test SOURCES sha256_compression_test.cpp INTERNAL LIBS OpenSSL::Crypto)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.sha256 COMMAND orvani-tool sha256 abc)
set_tests_properties(orvani_tool.sha256 PROPERTIES
  PASS_REGULAR_EXPRESSION "^BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")
