// The certificates a TLS transfer trusts, shared by every transfer of the process.
//
// Decoding the Windows root certificates into OpenSSL objects is the costly part of a TLS
// connection's set-up (OpenSSL 3.0's decoders take over a hundred milliseconds for a root
// store under Wine), so the decoded store is kept and handed to each connection. It is
// rebuilt whenever what it was built from changed: the root certificates that pass the
// selection (the store's contents, their validity dates and usages), the bytes of the
// trusted certificates file and the process's FIPS mode (its objects were decoded by the
// providers of that mode).
#pragma once

#include <curl/curl.h>

namespace HttpDownloader {
namespace detail {

// libcurl's CURLOPT_SSL_CTX_FUNCTION for every transfer: gives the connection's SSL_CTX the
// shared trust store and lets OpenSSL read ahead (one socket read per buffer, not two per
// record). Fails the connection when there is nothing to trust and the trusted certificates
// file cannot be read.
// Throws nothing.
CURLcode prepareTlsContext(CURL* easy, void* sslContext, void* unused);

}  // namespace detail
}  // namespace HttpDownloader
