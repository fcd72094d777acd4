/*
 * Starts libcurl and counts the attempts atomically, before the outcome is known, so failed calls
 * count too.
 */
#include <curl/curl.h>

#include <atomic>

#include "rozovidivid.h"

namespace {
std::atomic<int> initCalls{0};
}

namespace dmq {
namespace netutils {

int GlobalInitLibCurlOnly() {
    ++initCalls;
    return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL));
}

int GlobalInitLibCurlCallCount() { return initCalls.load(); }

}  // namespace netutils
}  // namespace dmq
