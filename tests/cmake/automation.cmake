# Test automation: the protocol's pure rules, and the three roles over real UDP on 127.0.0.1.
# The role tests create windows and look for windows by title: one at a time.
orvani_add_test(automation_protocol_test SOURCES automation_protocol_test.cpp INTERNAL)
orvani_add_test(automation_test SOURCES automation_test.cpp LIBS PluginRuntime ws2_32 LOCK desktop_input)
add_dependencies(automation_test orvani-tool)
