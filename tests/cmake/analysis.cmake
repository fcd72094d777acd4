# Static analysis: clang-tidy with the checks of .clang-tidy over src/ and platform/, from this
# build's compile database; any finding fails. The sanitized build compiles the same sources,
# so only the ordinary build runs it.
if(ORVANI_SANITIZE STREQUAL "")
  add_test(NAME analysis.clang_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/tidy.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(analysis.clang_tidy PROPERTIES TIMEOUT 1800)
endif()
