# System facts, network reachability, process settings and the exception-handling policy.
orvani_add_test(systemutils_test SOURCES systemutils_test.cpp)

# A command whose output the tests choose, for the command runner.
orvani_add_test_helper(device_cmd_child SOURCES helpers/device_cmd_child.cpp LIBS orvani_win)
# A stand-in for the system's query tool, planted where the search would find it first.
add_executable(planted_program helpers/planted_program.c)
target_link_options(planted_program PRIVATE -municode -static)

# The same program three times over with different version blocks.
foreach(kind_and_name IN ITEMS "1;special" "2;plain" "3;nodigits")
  list(GET kind_and_name 0 kind)
  list(GET kind_and_name 1 variant)
  orvani_add_test_helper(version_child_${variant} SOURCES helpers/version_child.cpp helpers/version_child.rc
    LIBS OrvaniUtils::OrvaniUtils orvani_win WIDE_MAIN)
  target_compile_definitions(version_child_${variant} PRIVATE VERSION_CHILD_KIND=${kind})
  list(APPEND version_children version_child_${variant})
endforeach()

# The browser version test changes a machine-wide key.
orvani_add_test(systeminfo_test SOURCES systeminfo_test.cpp INTERNAL LOCK orvani_registry_local_machine)
add_dependencies(systeminfo_test device_cmd_child planted_program ${version_children})

orvani_add_test(networkreachability_test SOURCES networkreachability_test.cpp INTERNAL)

orvani_add_test(exceptionhandling_test SOURCES exceptionhandling_test.cpp INTERNAL LIBS ole32 uuid)

# Process settings. DPI awareness is taken once per process, so its scenarios run in dpi_child;
# the restart runs a copy of restart_child from folders of the test's own.
foreach(child dpi_child restart_child)
  orvani_add_test_helper(${child} SOURCES helpers/${child}.cpp $<$<STREQUAL:${child},dpi_child>:helpers/dpi_child.rc>
    LIBS OrvaniUtils::OrvaniUtils orvani_win INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} WIDE_MAIN)
endforeach()
# The DPI scenarios tell Wine which Windows version to report for dpi_child.exe.
orvani_add_test(systemsettings_test SOURCES systemsettings_test.cpp LOCK wine_app_version)
target_link_libraries(systemsettings_test PRIVATE orvani_win)
add_dependencies(systemsettings_test dpi_child restart_child)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.system_info COMMAND orvani-tool system-info)
set_tests_properties(orvani_tool.system_info PROPERTIES PASS_REGULAR_EXPRESSION "windows: [^\n]+\nmemory: working set [0-9]+ KB")
add_test(NAME orvani_tool.device_cmd COMMAND orvani-tool device-cmd "device_cmd_child.exe print 4d616b65720d0a4f7276616e69202020200d0d0a"
         WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(orvani_tool.device_cmd PROPERTIES PASS_REGULAR_EXPRESSION "^result 0: Orvani\r?\n")
add_test(NAME orvani_tool.device_cmd_nothing COMMAND orvani-tool device-cmd "device_cmd_child.exe sleep 0"
         WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(orvani_tool.device_cmd_nothing PROPERTIES WILL_FAIL TRUE)
