# The logging service's rotation while a viewer holds the live log.
add_executable(logrotation_bench ${CMAKE_CURRENT_LIST_DIR}/../logrotation_bench.cpp)
target_link_libraries(logrotation_bench PRIVATE OrvaniUtils::dmqlogger orvani_platform orvani_warnings orvani_win)
