# System facts and the command runner (device_cmd_child comes from the tests).
add_executable(system_bench ${CMAKE_CURRENT_LIST_DIR}/../system_bench.cpp)
target_link_libraries(system_bench PRIVATE OrvaniUtils::OrvaniUtils orvani_test_support orvani_platform orvani_warnings)
