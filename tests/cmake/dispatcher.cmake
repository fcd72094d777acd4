# The dispatcher with its post and send calls replaced, through the library's objects.
orvani_add_test(dispatcher_internal_test SOURCES dispatcher_internal_test.cpp
  INTERNAL LOCK dispatcher_window)
