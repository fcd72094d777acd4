# Short-text figures of the escaping functions against the earlier and the naive forms (the
# library's objects, for the tables and the row-by-row applier).
add_executable(textspeed_bench ${CMAKE_CURRENT_LIST_DIR}/../textspeed_bench.cpp)
target_link_libraries(textspeed_bench PRIVATE orvaniutils_internal orvani_platform orvani_warnings)

# Load time of the DLL in fresh processes against the C++ runtime and the stand-ins it links.
add_executable(loadtime_probe ${CMAKE_CURRENT_LIST_DIR}/../loadtime_probe.c)
target_link_options(loadtime_probe PRIVATE -municode -static)
target_link_libraries(loadtime_probe PRIVATE psapi)
add_executable(loadtime_bench ${CMAKE_CURRENT_LIST_DIR}/../loadtime_bench.cpp)
target_link_libraries(loadtime_bench PRIVATE orvani_test_support orvani_win orvani_platform orvani_warnings)
add_dependencies(loadtime_bench loadtime_probe OrvaniUtils)
