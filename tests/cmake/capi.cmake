# The C interface: one table of cases (capi/cases.h) through the C++ interface, through the
# header-only C++ layer in a program that links only OrvaniUtils.lib, and through a C client
# built for the MSVC ABI with clang-cl and lld-link.
orvani_add_test(capi_cxx_table_test SOURCES capi/cxx_table_test.cpp LOCK dispatcher_window)
orvani_add_test(capi_c_layer_test SOURCES capi/cxx_table_test.cpp C_INTERFACE LOCK dispatcher_window)
target_compile_definitions(capi_c_layer_test PRIVATE ORVANI_THROUGH_C_LAYER)
add_test(NAME capi_c_layer_test.imports_only_c_names
  COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:capi_c_layer_test> -DOBJDUMP=${CMAKE_OBJDUMP}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/capi/c_names_only.cmake)

# The MSVC-ABI client: clang-cl and lld-link, no run-time library, kernel32 and user32 through
# MinGW's import libraries (whose objects carry no SafeSEH tables, as the DLL has none either).
find_program(ORVANI_CLANG_CL NAMES clang-cl-14 clang-cl REQUIRED)
find_program(ORVANI_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)
find_library(ORVANI_MINGW_KERNEL32 kernel32 REQUIRED)
find_library(ORVANI_MINGW_USER32 user32 REQUIRED)
set(msvc_flags --target=i686-pc-windows-msvc /nologo /O2 /W4 /WX /GS- /I${PROJECT_SOURCE_DIR}/include
    /I${CMAKE_CURRENT_SOURCE_DIR})
set(msvc_client_obj ${CMAKE_CURRENT_BINARY_DIR}/capi_msvc_client.obj)
set(msvc_client_exe ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/capi_msvc_client.exe)
file(GLOB c_interface_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/orvaniutils/c/*.h)
add_custom_command(OUTPUT ${msvc_client_exe}
  COMMAND ${ORVANI_CLANG_CL} ${msvc_flags} /clang:-std=c99 /c /Fo${msvc_client_obj} -- capi/msvc_client.c
  COMMAND ${ORVANI_LLD_LINK} /nologo /subsystem:console /entry:clientMain /nodefaultlib /safeseh:no
          ${msvc_client_obj} ${ORVANI_C_IMPORT_LIBRARY} ${ORVANI_MINGW_KERNEL32} ${ORVANI_MINGW_USER32}
          /out:${msvc_client_exe}
  DEPENDS capi/msvc_client.c capi/cases.h ${c_interface_headers} ${ORVANI_C_IMPORT_LIBRARY}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Building the MSVC-ABI client of the C interface with clang-cl and lld-link"
  VERBATIM)
# The headers as C++ for the MSVC ABI, and as C99 and C++ for MinGW.
set(header_check_stamp ${CMAKE_CURRENT_BINARY_DIR}/capi_header_check.stamp)
add_custom_command(OUTPUT ${header_check_stamp}
  COMMAND ${ORVANI_CLANG_CL} ${msvc_flags} /c /TP /Fo${CMAKE_CURRENT_BINARY_DIR}/capi_header_check_msvc_cxx.obj -- capi/header_check.c
  COMMAND ${CMAKE_C_COMPILER} -std=c99 -Wall -Wextra -pedantic -Werror -I${PROJECT_SOURCE_DIR}/include
          -c capi/header_check.c -o ${CMAKE_CURRENT_BINARY_DIR}/capi_header_check_c99.obj
  COMMAND ${CMAKE_CXX_COMPILER} -x c++ -std=c++17 -Wall -Wextra -pedantic -Werror -I${PROJECT_SOURCE_DIR}/include
          -c capi/header_check.c -o ${CMAKE_CURRENT_BINARY_DIR}/capi_header_check_cxx.obj
  COMMAND ${CMAKE_COMMAND} -E touch ${header_check_stamp}
  DEPENDS capi/header_check.c ${c_interface_headers}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Compiling the C interface's headers as C99 and C++ with clang-cl and MinGW"
  VERBATIM)
add_custom_target(capi_msvc_client ALL DEPENDS ${msvc_client_exe} ${header_check_stamp})
add_dependencies(capi_msvc_client OrvaniUtils_c_import_library)
add_test(NAME capi_msvc_client.table COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-test.sh ${msvc_client_exe}
  WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(capi_msvc_client.table PROPERTIES RESOURCE_LOCK dispatcher_window TIMEOUT 120
  PASS_REGULAR_EXPRESSION "the MSVC-ABI client passed every case" FAIL_REGULAR_EXPRESSION "FAIL ")
add_test(NAME capi_msvc_client.calls_every_c_function
  COMMAND ${CMAKE_COMMAND} -DMODULE=${msvc_client_exe} -DOBJDUMP=${CMAKE_OBJDUMP}
          -DEVERY_NAME_OF=${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/OrvaniUtils.def
          -P ${CMAKE_CURRENT_SOURCE_DIR}/capi/c_names_only.cmake)

# Through the library's objects: the strings each thread keeps for input texts (with a child that
# unloads the library while a thread that used them runs) and the folders of the machine.
orvani_add_test(capi_internal_test SOURCES capi/kept_strings_test.cpp capi/machine_folders_test.cpp INTERNAL)
add_executable(capi_unload_child capi/unload_child.c)
target_include_directories(capi_unload_child PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(capi_unload_child PRIVATE -Wall -Wextra -Werror)
add_dependencies(capi_internal_test capi_unload_child OrvaniUtils)

# The package carries the C interface: its headers, OrvaniUtils.lib and its definition file.
add_test(NAME capi_package.installs_the_c_interface
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/capi_package
          -P ${CMAKE_CURRENT_SOURCE_DIR}/capi/installed_c_interface.cmake)
