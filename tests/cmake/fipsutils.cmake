# The security start-up: FIPS and Common Criteria modes over the FIPS provider, the machine
# policy in the registry, the error box (a real box on the test display), libcurl's start.
orvani_add_test_helper(fips_startup_child SOURCES helpers/fips_startup_child.cpp LIBS OrvaniUtils::OrvaniUtils OrvaniUtils::rozovidivid orvani_win WIDE_MAIN)

orvani_add_test(fipsutils_test SOURCES fipsutils_test.cpp LIBS OrvaniUtils::rozovidivid OrvaniUtils::ZenloFips OpenSSL::Crypto
                LOCK fips_machine_policy)
add_dependencies(fipsutils_test fips_startup_child ZenloFips)

# The tool, as an administrator runs it: no policy and no bootstrap keys here, so no mode is
# demanded and start-up succeeds outside FIPS mode.
add_test(NAME orvani_tool.fips_mode COMMAND orvani-tool fips-mode)
set_tests_properties(orvani_tool.fips_mode PROPERTIES RESOURCE_LOCK fips_machine_policy
  PASS_REGULAR_EXPRESSION "^demanded fips=no cc=no\r?\nin force fips=no cc=no")
add_test(NAME orvani_tool.fips_mode_usage COMMAND orvani-tool fips-mode extra)
set_tests_properties(orvani_tool.fips_mode_usage PROPERTIES WILL_FAIL TRUE)

# FIPS mode as one state of the process's shared OpenSSL.
orvani_add_test(fipsmode_test SOURCES fipsmode_test.cpp LIBS OrvaniUtils::ZenloFips OpenSSL::Crypto LOCK fips_machine_policy)
add_dependencies(fipsmode_test http_test_server ZenloFips)
