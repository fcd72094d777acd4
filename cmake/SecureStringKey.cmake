# The key of the secure strings, a build setting rather than a literal in the code. The key
# file holds two lists of 32 bytes as two lines of 64 hexadecimal digits ('#' starts a
# comment line); the key is their byte-wise exclusive-or, computed at run time so that the
# key itself never stands whole in a module. The secure strings are encrypted and decrypted
# inside OrvaniUtils.dll, so a client needs nothing for the key; orvani_secure_string_key
# (not installed) is for the library's sources and for tests that read cipher texts.
#
# The key only obfuscates: whoever holds a built module can derive it. The development key
# in the source tree is public besides, so a build that may reach anyone else (any build type
# but Debug, and any install) stops here with an error when it would use it, unless
# ORVANI_ALLOW_DEVELOPMENT_KEY=ON says so explicitly (scripts/build.sh does, for development
# and CI). Such a build names itself in its version resource (orvani_add_version_resource).
set(_development_key_file "${PROJECT_SOURCE_DIR}/cmake/securestring-dev.key")
set(ORVANI_SECURE_STRING_KEY_FILE "${_development_key_file}"
    CACHE FILEPATH "Key file of the secure strings (two lines of 64 hexadecimal digits)")
option(ORVANI_ALLOW_DEVELOPMENT_KEY
       "Allow a non-Debug or installed build with the public development key of the secure strings" OFF)

if(NOT EXISTS "${ORVANI_SECURE_STRING_KEY_FILE}")
  message(FATAL_ERROR "Secure-string key file not found: ${ORVANI_SECURE_STRING_KEY_FILE}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANI_SECURE_STRING_KEY_FILE}")

# The two key lines of a key file, stripped and in lower case, checked for their form.
function(orvani_read_key_lines file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*[^# \t]")
  list(LENGTH lines count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "${file}: expected two key lines, found ${count}")
  endif()
  set(result "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(LENGTH "${line}" length)
    if(NOT length EQUAL 64 OR NOT line MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "${file}: each key line is 64 hexadecimal digits")
    endif()
    string(TOLOWER "${line}" line)
    list(APPEND result "${line}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

orvani_read_key_lines("${ORVANI_SECURE_STRING_KEY_FILE}" _key_lines)
orvani_read_key_lines("${_development_key_file}" _development_key_lines)
# By content, so that a copy of the development key under another name is still recognised.
if(_key_lines STREQUAL _development_key_lines)
  set(ORVANI_USES_DEVELOPMENT_KEY ON)
else()
  set(ORVANI_USES_DEVELOPMENT_KEY OFF)
endif()

if(ORVANI_USES_DEVELOPMENT_KEY)
  get_property(_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(_multi_config)
    set(_build_types ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(_build_types ${CMAKE_BUILD_TYPE})
  endif()
  set(_only_debug TRUE)
  foreach(_type IN LISTS _build_types)
    if(NOT _type STREQUAL "Debug")
      set(_only_debug FALSE)
    endif()
  endforeach()
  set(_advice "set ORVANI_SECURE_STRING_KEY_FILE to a key file of your own (kept out of the source tree), or pass -DORVANI_ALLOW_DEVELOPMENT_KEY=ON to build with the public development key anyway")
  if(ORVANI_ALLOW_DEVELOPMENT_KEY)
    message(STATUS "Secure strings use the public development key (ORVANI_ALLOW_DEVELOPMENT_KEY=ON): not for a release")
    if(NOT _only_debug)
      # One line in the install's output, where whoever packages the release reads.
      install(CODE "message(\"warning: OrvaniUtils installed from a ${_build_types} build whose secure strings use the public development key (ORVANI_ALLOW_DEVELOPMENT_KEY=ON): not for a release\")")
    endif()
  elseif(NOT _only_debug)
    message(FATAL_ERROR "A ${_build_types} build would protect secure strings with the public development key "
                        "${ORVANI_SECURE_STRING_KEY_FILE}: ${_advice}.")
  else()
    message(STATUS "Secure strings use the public development key: a Debug build, which does not install")
    # The first install rule, so that nothing is copied.
    install(CODE "message(FATAL_ERROR \"This build protects secure strings with the public development key: ${_advice}, and configure again.\")")
  endif()
endif()

set(_key_arrays "")
foreach(_line IN LISTS _key_lines)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " _bytes "${_line}")
  string(APPEND _key_arrays "    {${_bytes}},\n")
endforeach()

set(_key_dir "${CMAKE_BINARY_DIR}/generated/securestringkey")
file(CONFIGURE OUTPUT "${_key_dir}/securestringkeylists.h" CONTENT
"// Generated from ${ORVANI_SECURE_STRING_KEY_FILE}; do not edit.
#pragma once

// The two lists whose byte-wise exclusive-or is the secure-string key.
static constexpr unsigned char kSecureStringKeyLists[2][32] = {
${_key_arrays}};
")
add_library(orvani_secure_string_key INTERFACE)
target_include_directories(orvani_secure_string_key INTERFACE "${_key_dir}")
