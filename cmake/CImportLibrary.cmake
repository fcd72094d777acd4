# Writes the definition file of the C interface (every exported name beginning with "ou_")
# and from it the MSVC-format import library that clients of any compiler link. Run as:
#   cmake -DOBJDUMP=<objdump> -DDLLTOOL=<llvm-dlltool> -DDLL=<dll> -DDEF=<def> -DLIB=<lib>
#         -P CImportLibrary.cmake
# Only the C names go in, so a client linking this library cannot reach the C++ interface,
# whose names only this MinGW compiler lays out.
foreach(variable OBJDUMP DLLTOOL DLL DEF LIB)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CImportLibrary.cmake: ${variable} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ExportedNames.cmake)
orvani_read_exported_names(${OBJDUMP} ${DLL} exported)
list(FILTER exported INCLUDE REGEX "^ou_")
if(NOT exported)
  message(FATAL_ERROR "${DLL} exports no name of the C interface")
endif()
get_filename_component(dll_name ${DLL} NAME)
list(JOIN exported "\n  " names)
file(WRITE ${DEF} "LIBRARY ${dll_name}\nEXPORTS\n  ${names}\n")
# -m i386 gives the names the leading underscore of __cdecl that MSVC-ABI objects refer to.
execute_process(COMMAND ${DLLTOOL} -m i386 -d ${DEF} -D ${dll_name} -l ${LIB} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} could not make ${LIB} from ${DEF}")
endif()
