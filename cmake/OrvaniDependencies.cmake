# OpenSSL, libxml2 and libcurl, cross-built as static libraries by cmake/build-deps.sh.

if(NOT ORVANI_DEPS_PREFIX OR NOT EXISTS "${ORVANI_DEPS_PREFIX}/build-deps.stamp")
  message(FATAL_ERROR "No dependency prefix: run cmake/build-deps.sh (scripts/build.sh does) "
                      "and pass -DORVANI_DEPS_PREFIX=<the path it prints>")
endif()

# Only the prefix's pkg-config files describe these builds; the host's would mislead.
set(ENV{PKG_CONFIG_LIBDIR} "${ORVANI_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3.0 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)

# The static archives need what the DLL builds would have imported.
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             OpenSSL::SSL OpenSSL::Crypto ws2_32 crypt32 bcrypt)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES bcrypt)

# The FIPS provider module and its configuration, shipped beside the DLL.
set(ORVANI_FIPS_MODULE_DIR "${ORVANI_DEPS_PREFIX}/fips")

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
