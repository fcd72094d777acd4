# The DLL as a whole: loaded, used and unloaded by a client.
orvani_add_test(library_test SOURCES library_test.cpp)
orvani_add_test_helper(load_unload_child SOURCES helpers/load_unload_child.cpp LIBS OrvaniUtils::dmqlogger
  WIDE_MAIN FOR library_test)
add_dependencies(library_test OrvaniUtils)
