# The HTTP family: the wrappers and the transfer library against a loopback HTTP(S) server
# of the tests' own.
target_sources(orvani_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support/loopbackhttpserver.cpp)

orvani_add_test_helper(http_test_server SOURCES helpers/http_test_server.cpp LIBS OpenSSL::SSL OpenSSL::Crypto ws2_32 orvani_win INCLUDES ${CMAKE_CURRENT_LIST_DIR}/.. WIDE_MAIN)

orvani_add_test(httpdownloader_test SOURCES httpdownloader_test.cpp LIBS ws2_32 LOCK dispatcher_window)
add_dependencies(httpdownloader_test http_test_server)
