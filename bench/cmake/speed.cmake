# Short-text figures of the escaping functions against the earlier and the naive forms (the
# library's objects, for the tables and the row-by-row applier).
add_executable(textspeed_bench ${CMAKE_CURRENT_LIST_DIR}/../textspeed_bench.cpp)
target_link_libraries(textspeed_bench PRIVATE orvaniutils_internal orvani_warnings)
