# Installs the library's default component into a folder of its own and checks that it holds
# the C interface: the umbrella headers, the C++ layer and an MSVC-format OrvaniUtils.lib that
# names the C functions. Run as:
#   cmake -DBUILD=<build tree> -DPREFIX=<folder> -P installed_c_interface.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component Library
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
foreach(shipped include/orvaniutils/c/orvaniutils.h include/orvaniutils/c/base.h
                include/orvaniutils/c/orvaniutils.hpp lib/OrvaniUtils.lib lib/OrvaniUtils.def
                lib/libOrvaniUtils.dll.a bin/OrvaniUtils.dll)
  if(NOT EXISTS ${PREFIX}/${shipped})
    message(FATAL_ERROR "not installed: ${shipped}")
  endif()
endforeach()
# An MSVC import library is an archive of short import members, each naming its DLL and the
# decorated name an MSVC-ABI object refers to.
file(READ ${PREFIX}/lib/OrvaniUtils.lib archive HEX LIMIT 8)
if(NOT archive STREQUAL "213c617263683e0a")
  message(FATAL_ERROR "lib/OrvaniUtils.lib is not an archive")
endif()
file(STRINGS ${PREFIX}/lib/OrvaniUtils.lib names REGEX "_ou_escapeJid_u8")
if(NOT names)
  message(FATAL_ERROR "lib/OrvaniUtils.lib does not name _ou_escapeJid_u8")
endif()
file(REMOVE_RECURSE ${PREFIX})
