# The C interface and the C++ layer against the C++ functions on short texts.
add_executable(capi_bench ${CMAKE_CURRENT_LIST_DIR}/../capi_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/../capi_layer_calls.cpp)
target_link_libraries(capi_bench PRIVATE OrvaniUtils::OrvaniUtils orvani_platform orvani_warnings)
