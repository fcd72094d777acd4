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
add_test(NAME examples.readme_quotes
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DROOT=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/ReadmeQuotes.cmake)
