# Start-up and short-text speed: replaceAll and the one-pass escaping tables against the rules
# they stand for.
orvani_add_test(replacements_test SOURCES replacements_test.cpp INTERNAL)

# The DLL's import table names none of the libraries that load on first use.
add_test(NAME library_imports.OptionalLibrariesLoadOnFirstUse
         COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:OrvaniUtils> -DOBJDUMP=${CMAKE_OBJDUMP}
                 -P ${CMAKE_CURRENT_LIST_DIR}/../helpers/checkimports.cmake)
orvani_add_test(delayload_test SOURCES delayload_test.cpp LIBS orvani_win)
# A client installed in a long folder, played by a program elsewhere that loads the library
# from there at run time.
orvani_add_test_helper(installation_folder_child SOURCES helpers/installation_folder_child.cpp LIBS orvani_win INCLUDES ${PROJECT_SOURCE_DIR}/include WIDE_MAIN)
add_dependencies(delayload_test installation_folder_child OrvaniUtils ZenloFips rozovidivid HttpDownloader)

# The first-use imports with their DLL refused, one ctest entry per DLL: Wine reads which DLLs
# to refuse only from the environment of the wine command, not from a parent's.
add_executable(firstuse_refused_test firstuse_refused_test.cpp)
target_link_libraries(firstuse_refused_test PRIVATE orvaniutils_internal orvani_test_support GTest::gtest
                      orvani_platform orvani_warnings)
foreach(refusal IN ITEMS "user32;RefusedUser32" "shell32;RefusedShell32" "ws2_32;RefusedSockets"
                         "libcrypto-3;RefusedCrypto" "libssl-3;RefusedTls" "libcurl-4;RefusedCurl"
                         "ZenloFips;RefusedFips" "libxml2-2;RefusedXml")
  list(GET refusal 0 dll)
  list(GET refusal 1 suite)
  add_test(NAME firstuse_refused.${dll} COMMAND firstuse_refused_test --gtest_filter=${suite}.*
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(firstuse_refused.${dll} PROPERTIES TIMEOUT 120
    ENVIRONMENT "WINEDLLOVERRIDES=mscoree,mshtml=\;${dll}=d")
endforeach()
