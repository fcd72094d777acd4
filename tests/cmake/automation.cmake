# Test automation: the protocol's pure rules, and the three roles over real UDP on 127.0.0.1.
# The role tests create windows and look for windows by title: one at a time.
orvani_add_test(automation_protocol_test SOURCES automation_protocol_test.cpp INTERNAL)
orvani_add_test(automation_test SOURCES automation_test.cpp LIBS OrvaniUtils::PluginRuntime ws2_32 LOCK desktop_input)
# Another program's windows on the same desktop, which the library must leave alone.
orvani_add_test_helper(foreign_window_child SOURCES helpers/foreign_window_child.cpp WIDE_MAIN)
add_dependencies(automation_test orvani-tool foreign_window_child)
