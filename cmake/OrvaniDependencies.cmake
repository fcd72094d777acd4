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
