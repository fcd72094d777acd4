# Languages and locales.
orvani_add_test(spellcheckutils_test SOURCES spellcheckutils_test.cpp)
