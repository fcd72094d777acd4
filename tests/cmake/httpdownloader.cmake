# The HTTP family: the wrappers and the transfer library against a loopback HTTP(S) server
# of the tests' own.
target_sources(orvani_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support/loopbackhttpserver.cpp)

add_executable(http_test_server helpers/http_test_server.cpp)
target_include_directories(http_test_server PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(http_test_server PRIVATE OpenSSL::SSL OpenSSL::Crypto ws2_32 orvani_win orvani_platform orvani_warnings)
target_link_options(http_test_server PRIVATE -municode)

orvani_add_test(httpdownloader_test SOURCES httpdownloader_test.cpp LIBS ws2_32 LOCK dispatcher_window)
add_dependencies(httpdownloader_test http_test_server)
