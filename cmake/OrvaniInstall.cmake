# `cmake --install` lays out what a client team ships and builds against, in two components:
#   Library   (installed by default)
#     bin/      OrvaniUtils.dll with OrvaniUtils.dll.debug, the MinGW runtime DLLs every
#               module shares, the OpenSSL, libcurl and libxml2 DLLs, and in
#               bin/ossl-modules the OpenSSL providers with the FIPS module's configuration
#               (where OpenSSL looks beside the program)
#     lib/      the import library, and lib/cmake/OrvaniUtils: the CMake package; OrvaniUtils.lib,
#               the C interface's import library in MSVC's format, with OrvaniUtils.def
#               (its names, for toolchains that make their own)
#     include/  the library's headers
#   StandIns  (only on request: cmake --install <build> --component StandIns)
#     the stand-ins of the client's closed components (dmqlogger.dll, NLXCoreUtils.dll, ...)
#     with their import libraries, headers and their part of the package. A client ships its
#     real components instead; installing the stand-ins over them would replace them.
# A consumer does find_package(OrvaniUtils CONFIG REQUIRED [COMPONENTS StandIns]) and links
# OrvaniUtils::OrvaniUtils.

include(CMakePackageConfigHelpers)

set(ORVANI_INSTALL_BINDIR bin)
set(ORVANI_INSTALL_LIBDIR lib)
set(ORVANI_INSTALL_INCLUDEDIR include)
set(ORVANI_INSTALL_CMAKEDIR ${ORVANI_INSTALL_LIBDIR}/cmake/OrvaniUtils)

# A stand-in names its header folder by its path in the source tree; the installed package
# must name the installed folder instead, so every absolute header folder of a stand-in is
# installed into include/ and kept for the build tree only.
foreach(target IN LISTS ORVANI_PLATFORM_TARGETS)
  get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT folders)
    continue()
  endif()
  set(relocatable "")
  foreach(folder IN LISTS folders)
    if(IS_ABSOLUTE "${folder}")
      install(DIRECTORY ${folder}/ DESTINATION ${ORVANI_INSTALL_INCLUDEDIR}
        COMPONENT StandIns EXCLUDE_FROM_ALL)
      list(APPEND relocatable "$<BUILD_INTERFACE:${folder}>")
    else()
      list(APPEND relocatable "${folder}")
    endif()
  endforeach()
  list(APPEND relocatable "$<INSTALL_INTERFACE:${ORVANI_INSTALL_INCLUDEDIR}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${relocatable}")
endforeach()

install(TARGETS OrvaniUtils
  EXPORT OrvaniUtilsTargets
  RUNTIME DESTINATION ${ORVANI_INSTALL_BINDIR} COMPONENT Library
  LIBRARY DESTINATION ${ORVANI_INSTALL_BINDIR} COMPONENT Library
  ARCHIVE DESTINATION ${ORVANI_INSTALL_LIBDIR} COMPONENT Library)
# Beside the DLL, where its debug link points debuggers.
install(FILES $<TARGET_FILE:OrvaniUtils>.debug DESTINATION ${ORVANI_INSTALL_BINDIR} COMPONENT Library)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${ORVANI_INSTALL_INCLUDEDIR} COMPONENT Library)
install(FILES ${ORVANI_C_IMPORT_LIBRARY} ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/OrvaniUtils.def
  DESTINATION ${ORVANI_INSTALL_LIBDIR} COMPONENT Library)

install(TARGETS ${ORVANI_PLATFORM_TARGETS}
  EXPORT OrvaniUtilsStandInsTargets
  RUNTIME DESTINATION ${ORVANI_INSTALL_BINDIR} COMPONENT StandIns EXCLUDE_FROM_ALL
  LIBRARY DESTINATION ${ORVANI_INSTALL_BINDIR} COMPONENT StandIns EXCLUDE_FROM_ALL
  ARCHIVE DESTINATION ${ORVANI_INSTALL_LIBDIR} COMPONENT StandIns EXCLUDE_FROM_ALL)
install(EXPORT OrvaniUtilsStandInsTargets
  NAMESPACE OrvaniUtils::
  FILE OrvaniUtilsStandInsTargets.cmake
  DESTINATION ${ORVANI_INSTALL_CMAKEDIR}
  COMPONENT StandIns EXCLUDE_FROM_ALL)

# What every module needs at run time beside it.
install(FILES ${ORVANI_RUNTIME_DLLS} ${ORVANI_DEPENDENCY_DLLS} DESTINATION ${ORVANI_INSTALL_BINDIR}
  COMPONENT Library)
install(DIRECTORY ${ORVANI_OSSL_MODULES_DIR}/ DESTINATION ${ORVANI_INSTALL_BINDIR}/ossl-modules
  COMPONENT Library)

install(EXPORT OrvaniUtilsTargets
  NAMESPACE OrvaniUtils::
  FILE OrvaniUtilsTargets.cmake
  DESTINATION ${ORVANI_INSTALL_CMAKEDIR}
  COMPONENT Library)

# The package names the files it ships, so that a copy of the runtime never picks up what
# else lies in bin/ (a stand-in installed on request, a client's own DLL).
set(ORVANI_PACKAGE_RUNTIME_DLLS OrvaniUtils.dll)
foreach(dll IN LISTS ORVANI_RUNTIME_DLLS ORVANI_DEPENDENCY_DLLS)
  get_filename_component(name "${dll}" NAME)
  list(APPEND ORVANI_PACKAGE_RUNTIME_DLLS ${name})
endforeach()
set(ORVANI_PACKAGE_STAND_IN_TARGETS ${ORVANI_PLATFORM_TARGETS})
list(JOIN ORVANI_PACKAGE_STAND_IN_TARGETS ", " ORVANI_PACKAGE_STAND_IN_TARGETS_TEXT)
# Which of the library's headers include a component's header, for the package's comment.
set(ORVANI_PACKAGE_COMPONENT_HEADERS "")
file(GLOB _orvani_family_headers ${PROJECT_SOURCE_DIR}/include/orvaniutils/*.h)
foreach(_header IN LISTS _orvani_family_headers)
  file(STRINGS ${_header} _includes REGEX "^#include \"[A-Za-z]+\\.h\"")
  foreach(_include IN LISTS _includes)
    string(REGEX REPLACE "^#include \"([A-Za-z]+\\.h)\".*" "\\1" _included "${_include}")
    get_filename_component(_family ${_header} NAME)
    list(APPEND ORVANI_PACKAGE_COMPONENT_HEADERS "orvaniutils/${_family} needs ${_included}")
  endforeach()
endforeach()
list(JOIN ORVANI_PACKAGE_COMPONENT_HEADERS ", " ORVANI_PACKAGE_COMPONENT_HEADERS)
set(ORVANI_PACKAGE_STAND_IN_DLLS "")
foreach(target IN LISTS ORVANI_PLATFORM_TARGETS)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    get_target_property(prefix ${target} PREFIX)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT prefix)
      set(prefix "")
    endif()
    if(NOT name)
      set(name ${target})
    endif()
    list(APPEND ORVANI_PACKAGE_STAND_IN_DLLS ${prefix}${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
  endif()
endforeach()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OrvaniUtilsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/OrvaniUtilsConfig.cmake
  INSTALL_DESTINATION ${ORVANI_INSTALL_CMAKEDIR}
  PATH_VARS ORVANI_INSTALL_INCLUDEDIR ORVANI_INSTALL_BINDIR)
# The interface keeps to its major version: a client built against 1.x runs with any 1.y.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/OrvaniUtilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/OrvaniUtilsConfig.cmake
              ${CMAKE_BINARY_DIR}/package/OrvaniUtilsConfigVersion.cmake
  DESTINATION ${ORVANI_INSTALL_CMAKEDIR}
  COMPONENT Library)
