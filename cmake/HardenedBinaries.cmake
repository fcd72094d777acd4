# Fails unless every given binary is hardened as the project builds it: an image that may be
# placed at any address (DYNAMIC_BASE) with data that cannot run (NX_COMPAT), the project's
# code compiled with the stack protector (GCC records its options in the debug information,
# which lies in the binary or in <binary>.debug beside it), and the protector linked in rather
# imported from a libssp DLL the package does not ship. A module whose functions hold no
# array needs no canary, so the protector's own code is required only in LINKED, whose
# functions do.
#   cmake -DOBJDUMP=<objdump> -DBINARIES=<file|...> -DLINKED=<file> -P HardenedBinaries.cmake
string(REPLACE "|" ";" BINARIES "${BINARIES}")
set(faults "")
foreach(binary IN LISTS BINARIES)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    list(APPEND faults "${binary}: ${OBJDUMP} -p failed")
    continue()
  endif()
  foreach(flag DYNAMIC_BASE NX_COMPAT)
    if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
      list(APPEND faults "${binary}: no ${flag}")
    endif()
  endforeach()
  if(headers MATCHES "DLL Name: libssp")
    list(APPEND faults "${binary}: imports libssp instead of linking it")
  endif()
  set(debug_information ${binary})
  if(EXISTS ${binary}.debug)
    set(debug_information ${binary}.debug)
  endif()
  file(STRINGS ${debug_information} compiled REGEX "GNU C\\+\\+[^\n]* -fstack-protector-strong" LIMIT_COUNT 1)
  if(NOT compiled)
    list(APPEND faults "${binary}: its C++ code was not compiled with -fstack-protector-strong")
  endif()
endforeach()
file(STRINGS ${LINKED} protector REGEX "stack smashing detected" LIMIT_COUNT 1)
if(NOT protector)
  list(APPEND faults "${LINKED}: the stack protector is not linked in")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Binaries not hardened:\n  ${text}")
endif()
list(LENGTH BINARIES count)
message(STATUS "${count} binaries: DYNAMIC_BASE, NX_COMPAT, stack protector compiled and linked in")
