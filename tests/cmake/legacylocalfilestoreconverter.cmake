# The migration of the old configuration store; the written store is read back with libxml2.
orvani_add_test(legacylocalfilestoreconverter_test SOURCES legacylocalfilestoreconverter_test.cpp
  LIBS LibXml2::LibXml2)
add_executable(legacy_store_child helpers/legacy_store_child.cpp)
target_link_libraries(legacy_store_child PRIVATE OrvaniUtils orvani_warnings)
target_link_options(legacy_store_child PRIVATE -municode)
add_dependencies(legacylocalfilestoreconverter_test legacy_store_child)

# The tool migrates a copy of a sample old store, afresh at every run.
set(legacy_config_sample ${CMAKE_CURRENT_BINARY_DIR}/legacy-config-sample)
add_test(NAME orvani_tool.migrate_config_sample_setup
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/data/legacy-config ${legacy_config_sample})
add_test(NAME orvani_tool.migrate_config_sample_cleanup COMMAND ${CMAKE_COMMAND} -E rm -rf ${legacy_config_sample})
set_tests_properties(orvani_tool.migrate_config_sample_setup PROPERTIES FIXTURES_SETUP legacy_config_sample)
set_tests_properties(orvani_tool.migrate_config_sample_cleanup PROPERTIES FIXTURES_CLEANUP legacy_config_sample)
add_test(NAME orvani_tool.migrate_config COMMAND orvani-tool migrate-config .)
set_tests_properties(orvani_tool.migrate_config PROPERTIES
  WORKING_DIRECTORY ${legacy_config_sample}
  FIXTURES_REQUIRED legacy_config_sample
  PASS_REGULAR_EXPRESSION "<Orvani>\n <userConfig name=\"ConnectionPassword\" value=\"\\*\\*\\*\\*\\*\\*\\*\"/>\n <userConfig name=\"PresenceServer\" value=\"KSP\"/>\n <userConfig name=\"ServerAddress\" value=\"cucm2.example.test\"/>\n <userConfig name=\"ShowContactPictures\" value=\"TRUE\"/>\n</Orvani>"
  FAIL_REGULAR_EXPRESSION "not-for-the-screen")
add_test(NAME orvani_tool.migrate_config_nothing COMMAND orvani-tool migrate-config .)
set_tests_properties(orvani_tool.migrate_config_nothing PROPERTIES
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/data WILL_FAIL TRUE)
