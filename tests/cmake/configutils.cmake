# Configuration texts and converters.
orvani_add_test(configutils_test SOURCES configutils_test.cpp)
