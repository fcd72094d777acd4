# Builds one stand-in in a build folder outside the source tree and checks its binary for the
# machine's folders (NoBuildPaths.cmake): the suite's own build folder usually lies inside the
# tree, where the source folder's map alone hides both.
#   cmake -DSOURCE=<source folder> -DFOLDER=<new folder outside it> -DTOOLCHAIN=<file>
#         -DDEPS_PREFIX=<prefix> -P OutsideBuildPaths.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${FOLDER} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
          -DORVANI_DEPS_PREFIX=${DEPS_PREFIX} -DORVANI_ALLOW_DEVELOPMENT_KEY=ON -DORVANI_BUILD_TESTS=OFF
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${FOLDER} --target dmqlogger OUTPUT_QUIET
                  RESULT_VARIABLE failed)
endif()
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DPATHS=${SOURCE}|${FOLDER}" -DBINARIES=${FOLDER}/bin/dmqlogger.dll
                          -P ${CMAKE_CURRENT_LIST_DIR}/NoBuildPaths.cmake
                  RESULT_VARIABLE failed)
endif()
file(REMOVE_RECURSE ${FOLDER})
if(failed)
  message(FATAL_ERROR "The build outside the source tree failed or names the machine's folders (above)")
endif()
