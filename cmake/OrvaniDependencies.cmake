# OpenSSL, libxml2 and libcurl, cross-built as DLLs with import libraries by
# scripts/build-deps.sh into a cached prefix. Every module links the same DLLs, which are
# copied beside the modules, so a process has one copy of each library and of its state.

set(ORVANI_DEPS_PREFIX "" CACHE PATH "Prefix built by scripts/build-deps.sh (scripts/build.sh passes it)")
if(NOT ORVANI_DEPS_PREFIX)
  message(FATAL_ERROR "No dependency prefix given: build with scripts/build.sh, which builds the "
                      "dependencies (scripts/build-deps.sh) and passes -DORVANI_DEPS_PREFIX=<prefix>")
endif()
if(NOT EXISTS "${ORVANI_DEPS_PREFIX}/build-deps.stamp")
  message(FATAL_ERROR "No finished dependency build in ${ORVANI_DEPS_PREFIX}: build with scripts/build.sh, "
                      "which builds it (scripts/build-deps.sh)")
endif()
file(STRINGS "${ORVANI_DEPS_PREFIX}/build-deps.stamp" _deps_recipe REGEX "\\(recipe [0-9]+\\)")
if(NOT _deps_recipe)
  message(FATAL_ERROR "${ORVANI_DEPS_PREFIX} holds static libraries from an older recipe: build with "
                      "scripts/build.sh, which builds the DLLs")
endif()

# Results found in another prefix of the cache (an older recipe's, say) would keep being
# used from CMake's cache: forget every cached value that points into one.
get_filename_component(_deps_cache_root "${ORVANI_DEPS_PREFIX}" DIRECTORY)
get_cmake_property(_cached CACHE_VARIABLES)
foreach(_variable IN LISTS _cached)
  string(FIND "${${_variable}}" "${_deps_cache_root}/" _in_cache)
  string(FIND "${${_variable}}" "${ORVANI_DEPS_PREFIX}/" _in_prefix)
  if(_in_cache GREATER_EQUAL 0 AND _in_prefix LESS 0 AND NOT _variable STREQUAL "ORVANI_DEPS_PREFIX")
    unset(${_variable} CACHE)
  endif()
endforeach()

# The prefix is searched like the sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH "${ORVANI_DEPS_PREFIX}")

# Only the prefix's pkg-config files describe these builds; the host's would mislead.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVANI_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_package(OpenSSL 3.0 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)

# The import libraries must be what the targets link: a static archive would give the
# module a private copy of the library.
foreach(_dep_target OpenSSL::Crypto OpenSSL::SSL LibXml2::LibXml2 CURL::libcurl)
  get_target_property(_dep_location ${_dep_target} LOCATION)
  if(NOT _dep_location MATCHES "\\.dll\\.a$")
    message(FATAL_ERROR "${_dep_target} is ${_dep_location}, not an import library")
  endif()
endforeach()

# The DLLs beside the modules, the OpenSSL providers (fips.dll with its fipsmodule.cnf, and
# legacy.dll) in bin/ossl-modules, where a program finds them next to itself.
file(GLOB ORVANI_DEPENDENCY_DLLS "${ORVANI_DEPS_PREFIX}/bin/*.dll")
file(COPY ${ORVANI_DEPENDENCY_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(ORVANI_OSSL_MODULES_DIR "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ossl-modules")
file(COPY "${ORVANI_DEPS_PREFIX}/lib/ossl-modules/" DESTINATION ${ORVANI_OSSL_MODULES_DIR})
# The FIPS provider module and its configuration (fips.dll, fipsmodule.cnf).
set(ORVANI_FIPS_MODULE_DIR "${ORVANI_OSSL_MODULES_DIR}")

# CLI11, the command-line parser of orvani-tool: header-only, from the build machine's
# libcli11-dev. Only its own folder is put on the include path: the build machine's
# /usr/include must never reach a cross build.
find_path(ORVANI_CLI11_HEADERS CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ORVANI_CLI11_HEADERS)
  message(FATAL_ERROR "CLI11 not found: run scripts/install-packages.sh (libcli11-dev)")
endif()
set(ORVANI_CLI11_INCLUDE_DIR ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${ORVANI_CLI11_INCLUDE_DIR})
file(CREATE_LINK ${ORVANI_CLI11_HEADERS}/CLI ${ORVANI_CLI11_INCLUDE_DIR}/CLI SYMBOLIC)
add_library(orvani_cli11 INTERFACE)
target_include_directories(orvani_cli11 SYSTEM INTERFACE ${ORVANI_CLI11_INCLUDE_DIR})

# nlohmann-json, the JSON writer of orvani-tool and the reader of its tests: header-only, from
# the build machine's nlohmann-json3-dev, its folder alone on the include path as for CLI11.
find_path(ORVANI_NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ORVANI_NLOHMANN_JSON_HEADERS)
  message(FATAL_ERROR "nlohmann-json not found: run scripts/install-packages.sh (nlohmann-json3-dev)")
endif()
set(ORVANI_NLOHMANN_JSON_INCLUDE_DIR ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${ORVANI_NLOHMANN_JSON_INCLUDE_DIR})
file(CREATE_LINK ${ORVANI_NLOHMANN_JSON_HEADERS}/nlohmann ${ORVANI_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann SYMBOLIC)
add_library(orvani_nlohmann_json INTERFACE)
target_include_directories(orvani_nlohmann_json SYSTEM INTERFACE ${ORVANI_NLOHMANN_JSON_INCLUDE_DIR})
