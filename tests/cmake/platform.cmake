# The stand-ins for the client's core-utility and UI control libraries.
orvani_add_test(nlxcoreutils_test SOURCES nlxcoreutils_test.cpp)
orvani_add_test_helper(pool_exit_child SOURCES helpers/pool_exit_child.cpp LIBS OrvaniUtils::NLXCoreUtils
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} FOR nlxcoreutils_test)
orvani_add_test(yrddll_test SOURCES yrddll_test.cpp)
