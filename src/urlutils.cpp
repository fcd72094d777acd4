#include "orvaniutils/urlutils.h"

#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <array>
#include <cwchar>

#include "win/delayload.h"
#include "win/systemtext.h"

namespace orvaniutils {
namespace URLUtils {

namespace {

// INTERNET_MAX_URL_LENGTH and its terminator.
const DWORD kCanonicalUrlCapacity = 2084;
// URL_UNESCAPE among the UrlCanonicalize flags that PARSE_CANONICALIZE takes.
const DWORD kUnescapeFlag = 0x10000000;

// URL monikers and the Internet functions cost tens of milliseconds to load; only these checks
// need them.
constexpr wchar_t kUrlMonikers[] = L"urlmon.dll";
constexpr wchar_t kInternet[] = L"wininet.dll";
win::SystemFunction<decltype(::CoInternetParseUrl)> coInternetParseUrl{kUrlMonikers, "CoInternetParseUrl"};
win::SystemFunction<decltype(::IsValidURL)> isValidUrl{kUrlMonikers, "IsValidURL"};
win::SystemFunction<decltype(::InternetCheckConnectionW)> internetCheckConnection{kInternet,
                                                                                  "InternetCheckConnectionW"};

}  // namespace

bool CanonizeUrl(std::wstring const& url, std::wstring* canonical) {
    auto* const parseUrl = coInternetParseUrl.get();
    if (parseUrl == nullptr || !win::reachesWin32Whole(url)) return false;
    // Zero-filled, so that whatever the call leaves in it ends inside the buffer.
    std::array<wchar_t, kCanonicalUrlCapacity> buffer{};
    DWORD length = 0;
    HRESULT const result = parseUrl(url.c_str(), PARSE_CANONICALIZE, kUnescapeFlag, buffer.data(),
                                    kCanonicalUrlCapacity, &length, 0);
    // S_FALSE, though not an error code, means the buffer was too small and holds no result.
    if (result != S_OK) return false;
    if (canonical != nullptr) canonical->assign(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
    return true;
}

bool checkUrlConnection(std::wstring const& url) {
    auto* const checkConnection = internetCheckConnection.get();
    if (checkConnection == nullptr || !win::reachesWin32Whole(url)) return false;
    return checkConnection(url.c_str(), FLAG_ICC_FORCE_CONNECTION, 0) == TRUE;
}

bool ValidURL(std::wstring const& url) {
    auto* const isValid = isValidUrl.get();
    if (isValid == nullptr || !win::reachesWin32Whole(url)) return false;
    return isValid(nullptr, url.c_str(), 0) == S_OK;
}

}  // namespace URLUtils
}  // namespace orvaniutils
