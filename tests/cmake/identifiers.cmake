# The identifier family.
orvani_add_test(identifiers_test SOURCES identifiers_test.cpp)
