# Secure strings against the raw EVP calls, and the option parser at the Windows maximum.
add_executable(securestring_bench ${CMAKE_CURRENT_SOURCE_DIR}/securestring_bench.cpp)
target_link_libraries(securestring_bench PRIVATE OrvaniUtils::OrvaniUtils OpenSSL::Crypto orvani_platform orvani_warnings)
