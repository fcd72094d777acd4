# The security start-up: FIPS and Common Criteria modes over the FIPS provider, the machine
# policy in the registry, the error box (a real box on the test display), libcurl's start.
add_executable(fips_startup_child helpers/fips_startup_child.cpp)
target_link_libraries(fips_startup_child PRIVATE OrvaniUtils rozovidivid orvani_win orvani_warnings)
target_link_options(fips_startup_child PRIVATE -municode)

orvani_add_test(fipsutils_test SOURCES fipsutils_test.cpp LIBS rozovidivid ZenloFips OpenSSL::Crypto
                LOCK fips_machine_policy)
add_dependencies(fipsutils_test fips_startup_child ZenloFips)
