# Fails when one of the given binaries holds the path of the source or build folder, which
# would tell every user where and by whom it was built (the compiler's -ffile-prefix-map keeps
# them out of __FILE__ and the debug information).
#   cmake -DPATHS=<folder|...> -DBINARIES=<file|...> -P NoBuildPaths.cmake
string(REPLACE "|" ";" PATHS "${PATHS}")
string(REPLACE "|" ";" BINARIES "${BINARIES}")
set(found "")
foreach(binary IN LISTS BINARIES)
  file(STRINGS ${binary} texts)
  foreach(path IN LISTS PATHS)
    foreach(text IN LISTS texts)
      string(FIND "${text}" "${path}" at)
      if(NOT at EQUAL -1)
        # The path and what follows it: a text of a binary can be long.
        string(SUBSTRING "${text}" ${at} 160 excerpt)
        list(APPEND found "${binary}: ${excerpt}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Build paths in the shipped binaries:\n  ${text}")
endif()
list(LENGTH BINARIES count)
message(STATUS "${count} binaries, none names ${PATHS}")
