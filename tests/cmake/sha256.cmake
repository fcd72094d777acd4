# SHA-256's two block compressions on the same inputs (the library's objects, for the choice).
orvani_add_test(sha256_compression_test SOURCES sha256_compression_test.cpp INTERNAL LIBS OpenSSL::Crypto)
