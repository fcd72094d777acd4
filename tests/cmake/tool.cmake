# orvani-tool as scripts run it: every command's help, wrong usage and exit codes, and its JSON
# answers read by a JSON parser. Registering a scheme touches the client's shared keys.
orvani_add_test(tool_test SOURCES tool_test.cpp LIBS orvani_nlohmann_json ws2_32 LOCK orvani_registry_client_keys)
add_dependencies(tool_test orvani-tool device_cmd_child)
# --version and system-info answer the library's version as its resource gives it.
target_compile_definitions(tool_test PRIVATE ORVANI_FILE_VERSION_TEXT="${ORVANI_FILE_VERSION}")
# A command the tool does not know fails.
add_test(NAME orvani_tool.unknown_command COMMAND orvani-tool no-such-command x)
set_tests_properties(orvani_tool.unknown_command PROPERTIES WILL_FAIL TRUE)
