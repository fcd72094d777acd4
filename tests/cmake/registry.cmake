# The registry family: helpers on keys of the tests' own under the current user.
orvani_add_test(registryutils_test SOURCES registryutils_test.cpp)
# The protocol handler tests and the tool's registry commands edit the client's own keys
# (shared program identifier, application key, registered applications): one at a time.
orvani_add_test(registry_protocol_test SOURCES registry_protocol_test.cpp LOCK orvani_registry_client_keys)
# The browser extensions: the local machine's root redirected to keys of the test's own, and
# once for real where the process may write there (one program at a time there).
orvani_add_test(registry_extensions_test SOURCES registry_extensions_test.cpp INTERNAL LOCK orvani_registry_local_machine)
