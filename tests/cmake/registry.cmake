# The registry family: helpers on keys of the tests' own under the current user.
orvani_add_test(registryutils_test SOURCES registryutils_test.cpp)
