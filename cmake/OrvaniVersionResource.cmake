# Version resources: every DLL and program the project ships says what it is, who made it and
# which version it belongs to, all from the one project() version.
#
#   orvani_add_version_resource(<target> [DESCRIPTION <text>] [SECURE_STRING_KEY])
#
# SECURE_STRING_KEY marks a module that carries the secure-string key: built with the public
# development key (cmake/SecureStringKey.cmake), its resource has the special-build flag and
# says so in its "SpecialBuild" string.
#
# The resource is compiled in an object library of its own so that the target's C++ options
# (warnings, -W flags windres does not know) never reach the resource compiler.

set(ORVANI_COMPANY_NAME "Zenlo" CACHE STRING "Company named in the version resources")
set(ORVANI_PRODUCT_NAME "OrvaniUtils" CACHE STRING "Product named in the version resources")
set(ORVANI_COPYRIGHT "Copyright (C) ${ORVANI_COMPANY_NAME}" CACHE STRING
    "Copyright line of the version resources")

# Windows versions have four parts; a part project() leaves out is 0.
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(ORVANI_VERSION_${part} 0)
  else()
    set(ORVANI_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
set(ORVANI_FILE_VERSION
    "${ORVANI_VERSION_MAJOR}.${ORVANI_VERSION_MINOR}.${ORVANI_VERSION_PATCH}.${ORVANI_VERSION_TWEAK}")

# Every target given a resource, for the test that reads them back and for the install rules.
set_property(GLOBAL PROPERTY ORVANI_VERSIONED_TARGETS "")

set(_orvani_version_template ${CMAKE_CURRENT_LIST_DIR}/versioninfo.rc.in)
set(ORVANI_DEVELOPMENT_KEY_SPECIAL_BUILD
    "Secure strings use the public development key: not for release")

function(orvani_add_version_resource target)
  cmake_parse_arguments(V "SECURE_STRING_KEY" "DESCRIPTION" "" ${ARGN})
  if(NOT V_DESCRIPTION)
    set(V_DESCRIPTION "${target}")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(ORVANI_RC_FILE_TYPE VFT_APP)
    set(ORVANI_RC_FILE_NAME "${output_name}.exe")
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(ORVANI_RC_FILE_TYPE VFT_DLL)
    set(ORVANI_RC_FILE_NAME "${output_name}.dll")
  else()
    message(FATAL_ERROR "orvani_add_version_resource: ${target} is a ${type}, not a module")
  endif()

  string(REPLACE "." "," ORVANI_RC_VERSION_COMMAS "${ORVANI_FILE_VERSION}")
  set(ORVANI_RC_VERSION_DOTS "${ORVANI_FILE_VERSION}")
  set(ORVANI_RC_INTERNAL_NAME "${output_name}")
  set(ORVANI_RC_DESCRIPTION "${V_DESCRIPTION}")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(ORVANI_RC_FILE_FLAGS VS_FF_DEBUG)
  else()
    set(ORVANI_RC_FILE_FLAGS 0)
  endif()
  set(special_build "")
  set(ORVANI_RC_SPECIAL_BUILD "")
  if(V_SECURE_STRING_KEY AND ORVANI_USES_DEVELOPMENT_KEY)
    set(special_build "${ORVANI_DEVELOPMENT_KEY_SPECIAL_BUILD}")
    string(APPEND ORVANI_RC_FILE_FLAGS " | VS_FF_SPECIALBUILD")
    set(ORVANI_RC_SPECIAL_BUILD "VALUE \"SpecialBuild\", \"${special_build}\"")
  endif()

  set(rc_file ${CMAKE_BINARY_DIR}/versioninfo/${target}.rc)
  configure_file(${_orvani_version_template} ${rc_file} @ONLY)
  add_library(${target}_version OBJECT ${rc_file})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_version>)
  set_target_properties(${target} PROPERTIES ORVANI_DESCRIPTION "${V_DESCRIPTION}"
                                             ORVANI_SPECIAL_BUILD "${special_build}")
  set_property(GLOBAL APPEND PROPERTY ORVANI_VERSIONED_TARGETS ${target})
endfunction()
