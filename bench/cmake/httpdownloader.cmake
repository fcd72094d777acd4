# HTTP transfer throughput from the loopback test server, and the FIPS start-up.
add_executable(httpdownloader_bench httpdownloader_bench.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/loopbackhttpserver.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/testsupport.cpp)
target_include_directories(httpdownloader_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(httpdownloader_bench PRIVATE OrvaniUtils::OrvaniUtils orvani_win orvani_platform orvani_warnings)
add_dependencies(httpdownloader_bench http_test_server ZenloFips)
