# The third-party DLLs every module shares.
add_library(shared_state_module SHARED helpers/shared_state_module.cpp)
target_link_libraries(shared_state_module PRIVATE OpenSSL::Crypto LibXml2::LibXml2 orvani_platform orvani_warnings)
set_target_properties(shared_state_module PROPERTIES PREFIX "")
orvani_add_test(sharedlibraries_test SOURCES sharedlibraries_test.cpp LIBS OpenSSL::Crypto LibXml2::LibXml2)
add_dependencies(sharedlibraries_test shared_state_module)
