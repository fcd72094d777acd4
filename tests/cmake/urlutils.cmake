# The URL family, beside the system's own URL functions.
orvani_add_test(urlutils_test SOURCES urlutils_test.cpp LIBS ws2_32 urlmon)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.encode_url COMMAND orvani-tool encode-url "http://host/a b{c}")
set_tests_properties(orvani_tool.encode_url PROPERTIES PASS_REGULAR_EXPRESSION "^http://host/a%20b%7Bc%7D")
