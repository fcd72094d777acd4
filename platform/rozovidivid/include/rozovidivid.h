// The client's network-utility library: here, the one entry that starts libcurl.
#pragma once

#ifdef ROZOVIDIVID_BUILD
#define ROZOVIDIVID_API __declspec(dllexport)
#else
#define ROZOVIDIVID_API __declspec(dllimport)
#endif

namespace dmq {
namespace netutils {

// libcurl's global initialisation (every feature, Winsock included): 0 on success, otherwise
// libcurl's error code. Each successful call must be balanced by one curl_global_cleanup.
ROZOVIDIVID_API int GlobalInitLibCurlOnly();

// How many times GlobalInitLibCurlOnly has been called in this process; for diagnostics
// and tests that must know whether start-up reached libcurl.
ROZOVIDIVID_API int GlobalInitLibCurlCallCount();

}  // namespace netutils
}  // namespace dmq
