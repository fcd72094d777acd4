# Sha256_Calc with each of its compressions against OpenSSL, and OpenSSL's own speed with and
# without the instructions it detects (the library's objects, for the choice of compression).
add_executable(sha256_bench ${CMAKE_CURRENT_LIST_DIR}/../sha256_bench.cpp)
target_link_libraries(sha256_bench PRIVATE orvaniutils_internal orvani_test_support OpenSSL::Crypto orvani_win orvani_platform orvani_warnings)
