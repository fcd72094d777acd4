# Compares the decorated names that a DLL exports with the list kept in the project, or
# writes that list anew. Run as a script:
#   cmake -DOBJDUMP=<objdump> -DDLL=<dll> -DLIST=<list file> -DMODE=check|update -P ExportList.cmake
# The list is the DLL's promise to the client binaries already built against it (the package
# promises SameMajorVersion): a name that disappears or changes breaks them, so the check fails;
# a new name fails too until the list is updated in the same change, so that every change of
# the interface is one that somebody chose.
foreach(variable OBJDUMP DLL LIST MODE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ExportList.cmake: ${variable} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ExportedNames.cmake)
orvani_read_exported_names(${OBJDUMP} ${DLL} exported)
list(LENGTH exported exported_count)
if(exported_count EQUAL 0)
  message(FATAL_ERROR "${DLL} exports nothing that could be read")
endif()

set(update_command "cmake --build <build folder> --target update-export-list")
if(MODE STREQUAL "update")
  list(JOIN exported "\n" text)
  file(WRITE ${LIST} "${text}\n")
  message(STATUS "${LIST}: ${exported_count} exported names")
  return()
endif()

file(STRINGS ${LIST} promised)
set(removed ${promised})
list(REMOVE_ITEM removed ${exported})
set(added ${exported})
list(REMOVE_ITEM added ${promised})
set(report "")
if(removed)
  list(JOIN removed "\n  " text)
  string(APPEND report "Names that client binaries link against are gone or changed:\n  ${text}\n"
                       "Restore them; a change of the interface needs a new major version.\n")
endif()
if(added)
  list(JOIN added "\n  " text)
  string(APPEND report "New exported names, not yet in ${LIST}:\n  ${text}\n"
                       "If they are meant, update the list in the same change: ${update_command}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "${exported_count} exported names, as in ${LIST}")
