# The thread helper and the dispatcher, through the DLL; the dispatcher's window is process-wide.
orvani_add_test(threadhelper_test SOURCES threadhelper_test.cpp LOCK dispatcher_window)
orvani_add_test(dispatcher_test SOURCES dispatcher_test.cpp LOCK dispatcher_window)
orvani_add_test_helper(dispatcher_unload_child SOURCES helpers/dispatcher_unload_child.cpp
  INCLUDES ${PROJECT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR} FOR dispatcher_test)
add_dependencies(dispatcher_test OrvaniUtils)
# Another program on the desktop that posts, sends and forges against the library's windows
# (the dispatcher's, the command-line hand-off's, the hidden meeting window).
orvani_add_test_helper(desktop_intruder SOURCES helpers/desktop_intruder.cpp WIDE_MAIN FOR dispatcher_test)

# The dispatcher with its post and send calls replaced, through the library's objects.
orvani_add_test(dispatcher_internal_test SOURCES dispatcher_internal_test.cpp
  INTERNAL LOCK dispatcher_window)
