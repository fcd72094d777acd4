# The registry family: helpers on keys of the tests' own under the current user.
orvani_add_test(registryutils_test SOURCES registryutils_test.cpp)
# The protocol handler tests and the tool's registry commands edit the client's own keys
# (shared program identifier, application key, registered applications): one at a time.
orvani_add_test(registry_protocol_test SOURCES registry_protocol_test.cpp LOCK orvani_registry_client_keys)
# The browser extensions: the local machine's root redirected to keys of the test's own, and
# once for real where the process may write there (one program at a time there).
orvani_add_test(registry_extensions_test SOURCES registry_extensions_test.cpp INTERNAL LOCK orvani_registry_local_machine)

# The tool's registry commands, run as support staff would: register, dump, unregister.
add_test(NAME orvani_tool.register_protocol COMMAND orvani-tool register-protocol orvani-tooltest "URL:Tool test")
set_tests_properties(orvani_tool.register_protocol PROPERTIES
  FIXTURES_SETUP orvani_tool_protocol RESOURCE_LOCK orvani_registry_client_keys
  PASS_REGULAR_EXPRESSION "shell.open.command\r?\n\r?\n=\"\"[^\"]*orvani-tool.exe\" -URI %1\"")
add_test(NAME orvani_tool.dump_registry COMMAND orvani-tool dump-registry "Software\\Classes\\orvani-tooltest")
set_tests_properties(orvani_tool.dump_registry PROPERTIES
  FIXTURES_REQUIRED orvani_tool_protocol RESOURCE_LOCK orvani_registry_client_keys
  PASS_REGULAR_EXPRESSION "Software.Classes.orvani-tooltest\r?\n\r?\n=\"URL:Tool test\"\r?\nURL Protocol=\"\"\r?\nUseOriginalUrlEncoding=\"1\"")
add_test(NAME orvani_tool.unregister_protocol COMMAND orvani-tool unregister-protocol orvani-tooltest)
set_tests_properties(orvani_tool.unregister_protocol PROPERTIES
  FIXTURES_CLEANUP orvani_tool_protocol RESOURCE_LOCK orvani_registry_client_keys
  PASS_REGULAR_EXPRESSION "^removed")
add_test(NAME orvani_tool.register_protocol_refused COMMAND orvani-tool register-protocol "orvani\\tooltest" x)
set_tests_properties(orvani_tool.register_protocol_refused PROPERTIES
  RESOURCE_LOCK orvani_registry_client_keys WILL_FAIL TRUE)
# The registration's shared keys, which unregistration leaves by design, go with the run.
add_test(NAME orvani_tool.protocol_cleanup COMMAND sh -c
  "wine reg delete 'HKCU\\Software\\Classes\\ZenloOrvaniTEL' /f; wine reg delete 'HKCU\\Software\\Zenlo Systems, Inc.\\Zenlo Orvani' /f; true")
set_tests_properties(orvani_tool.protocol_cleanup PROPERTIES
  FIXTURES_CLEANUP orvani_tool_protocol RESOURCE_LOCK orvani_registry_client_keys)
