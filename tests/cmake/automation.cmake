# Test automation: the protocol's pure rules, and the three roles over real UDP on 127.0.0.1.
# The role tests create windows and look for windows by title: one at a time.
orvani_add_test(automation_protocol_test SOURCES automation_protocol_test.cpp INTERNAL)
orvani_add_test(automation_test SOURCES automation_test.cpp LIBS OrvaniUtils::PluginRuntime ws2_32 LOCK desktop_input)
# Another program's windows on the same desktop, which the library must leave alone.
add_executable(foreign_window_child helpers/foreign_window_child.cpp)
target_link_libraries(foreign_window_child PRIVATE orvani_platform orvani_warnings)
target_link_options(foreign_window_child PRIVATE -municode)
add_dependencies(automation_test orvani-tool foreign_window_child)
