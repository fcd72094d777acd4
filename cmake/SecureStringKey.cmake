# The key of the secure strings, a build setting rather than a literal in the code. The key
# file holds two lists of 32 bytes as two lines of 64 hexadecimal digits ('#' starts a
# comment line); the key is their byte-wise exclusive-or, computed at run time so that the
# key itself never stands whole in a module. Every module that creates or reads secure
# strings exchanged with OrvaniUtils links orvani_secure_string_key, so all of them are built
# from the same file.
set(ORVANI_SECURE_STRING_KEY_FILE "${PROJECT_SOURCE_DIR}/cmake/securestring-dev.key"
    CACHE FILEPATH "Key file of the secure strings (two lines of 64 hexadecimal digits)")

if(NOT EXISTS "${ORVANI_SECURE_STRING_KEY_FILE}")
  message(FATAL_ERROR "Secure-string key file not found: ${ORVANI_SECURE_STRING_KEY_FILE}")
endif()
if(ORVANI_SECURE_STRING_KEY_FILE STREQUAL "${PROJECT_SOURCE_DIR}/cmake/securestring-dev.key")
  message(STATUS "Secure strings use the development key; set ORVANI_SECURE_STRING_KEY_FILE for a release")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANI_SECURE_STRING_KEY_FILE}")

file(STRINGS "${ORVANI_SECURE_STRING_KEY_FILE}" _key_lines REGEX "^[ \t]*[^# \t]")
list(LENGTH _key_lines _key_line_count)
if(NOT _key_line_count EQUAL 2)
  message(FATAL_ERROR "${ORVANI_SECURE_STRING_KEY_FILE}: expected two key lines, found ${_key_line_count}")
endif()
set(_key_arrays "")
foreach(_line IN LISTS _key_lines)
  string(STRIP "${_line}" _line)
  string(LENGTH "${_line}" _length)
  if(NOT _length EQUAL 64 OR NOT _line MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${ORVANI_SECURE_STRING_KEY_FILE}: each key line is 64 hexadecimal digits")
  endif()
  string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1, " _bytes "${_line}")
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
