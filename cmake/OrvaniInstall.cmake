# `cmake --install` lays out what a client team ships and builds against:
#   bin/      OrvaniUtils.dll, the stand-in DLLs, the MinGW runtime DLLs they share, the
#             OpenSSL, libcurl and libxml2 DLLs, and in bin/ossl-modules the OpenSSL providers
#             with the FIPS module's configuration (where OpenSSL looks beside the program)
#   lib/      the import libraries, and lib/cmake/OrvaniUtils: the CMake package
#   include/  the library's headers and the stand-ins' headers
# A consumer does find_package(OrvaniUtils CONFIG REQUIRED) and links OrvaniUtils::OrvaniUtils.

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
      install(DIRECTORY ${folder}/ DESTINATION ${ORVANI_INSTALL_INCLUDEDIR})
      list(APPEND relocatable "$<BUILD_INTERFACE:${folder}>")
    else()
      list(APPEND relocatable "${folder}")
    endif()
  endforeach()
  list(APPEND relocatable "$<INSTALL_INTERFACE:${ORVANI_INSTALL_INCLUDEDIR}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${relocatable}")
endforeach()

install(TARGETS OrvaniUtils ${ORVANI_PLATFORM_TARGETS}
  EXPORT OrvaniUtilsTargets
  RUNTIME DESTINATION ${ORVANI_INSTALL_BINDIR}
  LIBRARY DESTINATION ${ORVANI_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${ORVANI_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${ORVANI_INSTALL_INCLUDEDIR})

# What every module needs at run time beside it.
install(FILES ${ORVANI_RUNTIME_DLLS} ${ORVANI_DEPENDENCY_DLLS} DESTINATION ${ORVANI_INSTALL_BINDIR})
install(DIRECTORY ${ORVANI_OSSL_MODULES_DIR}/ DESTINATION ${ORVANI_INSTALL_BINDIR}/ossl-modules)

install(EXPORT OrvaniUtilsTargets
  NAMESPACE OrvaniUtils::
  FILE OrvaniUtilsTargets.cmake
  DESTINATION ${ORVANI_INSTALL_CMAKEDIR})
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
  DESTINATION ${ORVANI_INSTALL_CMAKEDIR})
