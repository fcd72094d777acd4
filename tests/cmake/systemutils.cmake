# System facts, network reachability, process settings and the exception-handling policy.

# A command whose output the tests choose, for the command runner.
add_executable(device_cmd_child helpers/device_cmd_child.cpp)
target_link_libraries(device_cmd_child PRIVATE orvani_warnings)

# The same program three times over with different version blocks.
foreach(kind_and_name IN ITEMS "1;special" "2;plain" "3;nodigits")
  list(GET kind_and_name 0 kind)
  list(GET kind_and_name 1 variant)
  add_executable(version_child_${variant} helpers/version_child.cpp helpers/version_child.rc)
  target_compile_definitions(version_child_${variant} PRIVATE VERSION_CHILD_KIND=${kind})
  target_link_libraries(version_child_${variant} PRIVATE OrvaniUtils orvani_warnings)
  target_link_options(version_child_${variant} PRIVATE -municode)
  list(APPEND version_children version_child_${variant})
endforeach()

orvani_add_test(systeminfo_test SOURCES systeminfo_test.cpp INTERNAL)
add_dependencies(systeminfo_test device_cmd_child ${version_children})

orvani_add_test(networkreachability_test SOURCES networkreachability_test.cpp INTERNAL)

orvani_add_test(exceptionhandling_test SOURCES exceptionhandling_test.cpp INTERNAL LIBS ole32 uuid)
