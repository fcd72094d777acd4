# Settings shared by every target of the project.

# compile_commands.json in the build folder: the static analysis (scripts/tidy.sh) reads it.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# One C++ runtime for all modules: exceptions, std::string and std::function cross DLL
# boundaries, and a statically linked unwinder per module would call terminate instead.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _pthread OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ORVANI_RUNTIME_DLLS ${_stdcxx} ${_libgcc} ${_pthread})
foreach(dll IN LISTS ORVANI_RUNTIME_DLLS)
  if(NOT IS_ABSOLUTE "${dll}" OR NOT EXISTS "${dll}")
    message(FATAL_ERROR "MinGW runtime DLL not found: ${dll}")
  endif()
  file(COPY ${dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()

add_library(orvani_warnings INTERFACE)
target_compile_options(orvani_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Wconversion -Wsign-conversion)
# CI turns warnings into errors (scripts/build.sh); a local configure keeps them warnings so
# that an experiment still builds.
option(ORVANI_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(ORVANI_WARNINGS_AS_ERRORS)
  target_compile_options(orvani_warnings INTERFACE -Werror)
endif()

# The Windows the project's code is written for, apart from the warnings (which a module of
# foreign code may not want): Unicode Win32 names by default; Windows 7 is the oldest system
# the client supports. Every target of the project links both.
add_library(orvani_platform INTERFACE)
target_compile_definitions(orvani_platform INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

# The binaries name their sources relative to the project (in __FILE__, assertions and the
# debug information), never by the folders of the machine that built them. The build folder
# is mapped without a trailing slash, since the debug information names the folder the
# compiler ran in (the build folder itself) as it is; the later map wins where both match (a
# build folder inside the source tree).
#
# ORVANI_COVERAGE=ON (scripts/coverage.sh) builds for a coverage report instead: unoptimised, so
# that lines and branches are the source's, with counters that threads update atomically. Such
# a build is never shipped, and its counters keep the folders, where the report finds them.
option(ORVANI_COVERAGE "Build for a coverage report (scripts/coverage.sh)" OFF)
if(ORVANI_COVERAGE)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:--coverage> $<$<COMPILE_LANGUAGE:C,CXX>:-O0>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fprofile-update=prefer-atomic>)
  add_link_options(--coverage)
else()
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

# ORVANI_SANITIZE=undefined builds every module (library, stand-ins, tests, helpers) with the
# undefined-behaviour sanitizer. MinGW has no sanitizer runtime, so a finding traps (an
# illegal instruction, 0xC000001D) where it happens instead of printing a report; the
# prebuilt dependencies stay as they are.
set(ORVANI_SANITIZE "" CACHE STRING "Sanitizer for every module: empty or \"undefined\"")
if(ORVANI_SANITIZE STREQUAL "undefined")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=undefined>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize-undefined-trap-on-error>)
elseif(NOT ORVANI_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVANI_SANITIZE=${ORVANI_SANITIZE}: only \"undefined\" exists for this target")
endif()

# Every module links the GCC runtime dynamically (see above).
add_link_options(-shared-libgcc)

# Every module is hardened: canaries on the stack frames that hold arrays or take addresses,
# and the C library's checked copies where the size of the destination is known. Both live in
# GCC's libssp, linked statically into each module so that the package ships no further DLL
# (the dependencies' prebuilt DLLs stay as they are built). The image flags DYNAMIC_BASE and
# NX_COMPAT are the linker's defaults; package.hardened_binaries checks all of it.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>
                    $<$<COMPILE_LANGUAGE:C,CXX>:-D_FORTIFY_SOURCE=2>)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
                OUTPUT_VARIABLE ORVANI_LIBSSP OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${ORVANI_LIBSSP}" OR NOT EXISTS "${ORVANI_LIBSSP}")
  message(FATAL_ERROR "GCC's libssp.a not found: ${ORVANI_LIBSSP}")
endif()
# After every other library on the link line, where the protected objects' references are.
string(APPEND CMAKE_C_STANDARD_LIBRARIES " \"${ORVANI_LIBSSP}\"")
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " \"${ORVANI_LIBSSP}\"")

# The Windows resource owners and small Win32 helpers (src/shared/win/), header-only, shared by
# the library, the platform stand-ins, the tools and the tests: #include "win/scopedhandle.h".
# Their include root holds nothing else, so a target that links only this cannot reach the
# library's private headers; a test of the library's internals names src/ itself.
add_library(orvani_win INTERFACE)
target_include_directories(orvani_win INTERFACE ${PROJECT_SOURCE_DIR}/src/shared)
