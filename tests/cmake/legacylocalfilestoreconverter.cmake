# The migration of the old configuration store; the written store is read back with libxml2.
orvani_add_test(legacylocalfilestoreconverter_test SOURCES legacylocalfilestoreconverter_test.cpp
  LIBS LibXml2::LibXml2)

# The tool where there is no old store (its migration of one is in tool_test, in a folder of
# the test's own at every run).
add_test(NAME orvani_tool.migrate_config_nothing COMMAND orvani-tool migrate-config .)
set_tests_properties(orvani_tool.migrate_config_nothing PROPERTIES
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/data WILL_FAIL TRUE)
