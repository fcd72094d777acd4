# The shared test harness: the UI thread, the main log, bounded waits.
target_sources(orvani_test_support PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../support/uithread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/mainlog.cpp)
orvani_add_test(support_test SOURCES support_test.cpp)
# The seam harness is tried on the library's own seam template, a private header.
target_include_directories(support_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
