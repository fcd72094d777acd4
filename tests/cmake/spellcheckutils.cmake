# Languages and locales.
# The dictionary tests create the shipped dictionary folder beside the test programs.
orvani_add_test(spellcheckutils_test SOURCES spellcheckutils_test.cpp LOCK shipped_dictionaries)

# The tool shows what the library makes of a language identifier.
add_test(NAME orvani_tool.locale COMMAND orvani-tool locale 0x0809)
set_tests_properties(orvani_tool.locale PROPERTIES
  PASS_REGULAR_EXPRESSION "locale +en-US\nlanguage file +Strings_EN\ncloud format locale +en_GB\nwindows locale +en-GB\nnative name +English\nright to left +no")
add_test(NAME orvani_tool.locale_rtl COMMAND orvani-tool locale 1037)
set_tests_properties(orvani_tool.locale_rtl PROPERTIES PASS_REGULAR_EXPRESSION "right to left +yes")
add_test(NAME orvani_tool.locale_too_wide COMMAND orvani-tool locale 0x10000)
set_tests_properties(orvani_tool.locale_too_wide PROPERTIES WILL_FAIL TRUE)
