# Windows UI helpers: hooks, the hidden meeting-invitation window and text measuring, with real
# windows, hooks and fonts on the harness's display. Tests that create or look for top-level
# windows, or give input to the desktop, share it and run one at a time.
orvani_add_test(controltext_test SOURCES controltext_test.cpp)
orvani_add_test(hookmgr_test SOURCES hookmgr_test.cpp LOCK desktop_input)
add_dependencies(hookmgr_test foreign_window_child)
# The hook manager with the system refusing to make its code executable, through its objects.
orvani_add_test(hookmgr_internal_test SOURCES hookmgr_internal_test.cpp INTERNAL LOCK desktop_input)
orvani_add_test(hidewnd_test SOURCES hidewnd_test.cpp LOCK desktop_input)
orvani_add_test_helper(copydata_sender SOURCES helpers/copydata_sender.cpp LIBS orvani_win WIDE_MAIN)
add_dependencies(hidewnd_test copydata_sender desktop_intruder foreign_window_child)
add_test(NAME orvani_tool.fit_text COMMAND orvani-tool fit-text 100 "hello wonderful world of text")
set_tests_properties(orvani_tool.fit_text PROPERTIES
  PASS_REGULAR_EXPRESSION "ellipsis: hello wonde\\.\\.\\.[\r\n]+lines:[\r\n]+hello[\r\n]+wonderful[\r\n]+world of text")
