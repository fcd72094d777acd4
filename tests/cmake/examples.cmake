# The README's examples: each source in examples/ is built as a client would build it and
# its output compared with the .expected file beside it; the README quotes both, and a check
# keeps the quotes equal to the files.
file(GLOB example_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.cpp)
foreach(source IN LISTS example_sources)
  get_filename_component(name ${source} NAME_WE)
  add_executable(example_${name} ${source})
  target_link_libraries(example_${name} PRIVATE OrvaniUtils::OrvaniUtils)
  set(run ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:example_${name}>)
  list(JOIN run "|" run)
  add_test(NAME examples.${name}
    COMMAND ${CMAKE_COMMAND} "-DRUN=${run}" -DEXPECTED=${PROJECT_SOURCE_DIR}/examples/${name}.expected
            -P ${PROJECT_SOURCE_DIR}/cmake/CompareOutput.cmake
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()
# The dispatcher's window is process-wide.
set_tests_properties(examples.ui_thread PROPERTIES RESOURCE_LOCK dispatcher_window)
# The README's shell script of orvani-tool calls, run as the README says (inside the suite's
# Wine set-up).
add_test(NAME examples.tool_in_a_script
  COMMAND ${CMAKE_COMMAND} "-DRUN=sh|${PROJECT_SOURCE_DIR}/examples/tool_in_a_script.sh|$<TARGET_FILE_DIR:orvani-tool>"
          -DEXPECTED=${PROJECT_SOURCE_DIR}/examples/tool_in_a_script.expected
          -P ${PROJECT_SOURCE_DIR}/cmake/CompareOutput.cmake)
add_test(NAME examples.readme_quotes
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DROOT=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/ReadmeQuotes.cmake)

# The demo client reads from top to bottom: one banner, every line inside its section
# (indented under a "== heading =="), the second instance's words marked inside the command
# line section, and a last line naming the logs. It creates the process-wide windows.
add_test(NAME examples.demo_reads_as_a_tour COMMAND orvani-demo)
set_tests_properties(examples.demo_reads_as_a_tour PROPERTIES
  RESOURCE_LOCK dispatcher_window
  PASS_REGULAR_EXPRESSION "^OrvaniUtils demo client\r?\n.*the second instance said.*\nThe logs of this run are in [^\n]*orvani\\.log"
  FAIL_REGULAR_EXPRESSION "\n[^ =\r\nT]|\nOrvaniUtils demo client|\nT[^h]")
