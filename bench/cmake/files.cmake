# MIME lookups against a plain map of the same table (the library's objects, for the table).
add_executable(files_bench ${CMAKE_CURRENT_LIST_DIR}/../files_bench.cpp)
target_link_libraries(files_bench PRIVATE orvaniutils_internal orvani_warnings)
