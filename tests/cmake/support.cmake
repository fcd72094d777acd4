# The shared test harness: the UI thread, the main log, bounded waits.
target_sources(orvani_test_support PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../support/uithread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/mainlog.cpp)
orvani_add_test(support_test SOURCES support_test.cpp)
