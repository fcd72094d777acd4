# The key-tree dump and the tree deletion on a thousand keys of the benchmark's own.
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/../registry_bench.cpp)
target_link_libraries(registry_bench PRIVATE OrvaniUtils::OrvaniUtils orvani_win orvani_platform orvani_warnings)
