# What the package promises a client team: the exported names it links against stay, and the
# shipped binaries carry no path of the machine they were built on and are hardened. All run
# on the build machine as CMake scripts.
add_test(NAME package.exported_names
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:OrvaniUtils>
          -DLIST=${PROJECT_SOURCE_DIR}/abi/OrvaniUtils.exports -DMODE=check
          -P ${PROJECT_SOURCE_DIR}/cmake/ExportList.cmake)
add_custom_target(update-export-list
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:OrvaniUtils>
          -DLIST=${PROJECT_SOURCE_DIR}/abi/OrvaniUtils.exports -DMODE=update
          -P ${PROJECT_SOURCE_DIR}/cmake/ExportList.cmake
  DEPENDS OrvaniUtils
  COMMENT "Writing the list of OrvaniUtils.dll's exported names"
  VERBATIM)

set(shipped_binaries $<TARGET_FILE:OrvaniUtils>)
foreach(target IN LISTS ORVANI_PLATFORM_TARGETS)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND shipped_binaries $<TARGET_FILE:${target}>)
  endif()
endforeach()
# Lists go to the script joined by "|": add_test would split them at their semicolons.
list(JOIN shipped_binaries "|" shipped_binaries)
# A coverage build keeps its folders (see cmake/OrvaniCommon.cmake) and is never shipped.
if(NOT ORVANI_COVERAGE)
  add_test(NAME package.no_build_paths
    COMMAND ${CMAKE_COMMAND} "-DPATHS=${PROJECT_SOURCE_DIR}|${CMAKE_BINARY_DIR}" "-DBINARIES=${shipped_binaries}"
            -P ${PROJECT_SOURCE_DIR}/cmake/NoBuildPaths.cmake)
endif()
# The same for a build folder outside the source tree, in the system's temporary folder. The
# sanitized build is never shipped and leaves it to the ordinary one.
if(NOT ORVANI_COVERAGE AND ORVANI_SANITIZE STREQUAL "")
  string(MD5 tree_key "${CMAKE_BINARY_DIR}")
  set(temporary_folder "$ENV{TMPDIR}")
  if(NOT temporary_folder)
    set(temporary_folder /tmp)
  endif()
  add_test(NAME package.no_build_paths_outside_the_tree
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DFOLDER=${temporary_folder}/orvani-outside-${tree_key}
            -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DDEPS_PREFIX=${ORVANI_DEPS_PREFIX}
            -P ${PROJECT_SOURCE_DIR}/cmake/OutsideBuildPaths.cmake)
  set_tests_properties(package.no_build_paths_outside_the_tree PROPERTIES TIMEOUT 300)
endif()

add_test(NAME package.hardened_binaries
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DBINARIES=${shipped_binaries}"
          -DLINKED=$<TARGET_FILE:OrvaniUtils> -P ${PROJECT_SOURCE_DIR}/cmake/HardenedBinaries.cmake)

# Every source keeps the project's .clang-format; the message names the command that fixes it.
add_test(NAME package.sources_formatted COMMAND ${PROJECT_SOURCE_DIR}/scripts/format.sh --check)
