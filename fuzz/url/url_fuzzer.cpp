// URL escaping and unescaping, file URIs as paths, host names: each against a reference reading
// of its rule on the text's UTF-16 form (the narrow functions' meaning), with the round trip,
// the escaping's idempotence and the wide host-name getter agreeing with the narrow one.
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

// "%" is not in the escaped set, so an existing "%20" passes unchanged and a second escaping adds
// nothing. Every escaped unit is below 0x80, which keeps c >> 4 inside the digit table: "{" (0x7B)
// gives "%7B".
std::wstring referenceEscape(std::wstring const& url) {
    static const wchar_t kEscaped[] = L" <>{}|\\^~[]`'";
    static const char kDigits[] = "0123456789ABCDEF";
    std::wstring escaped;
    for (wchar_t const c : url) {
        if (c == 0 || std::wstring_view(kEscaped).find(c) == std::wstring_view::npos) {
            escaped += c;
            continue;
        }
        escaped += L'%';
        escaped += static_cast<wchar_t>(kDigits[c >> 4]);
        escaped += static_cast<wchar_t>(kDigits[c & 0xF]);
    }
    return escaped;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass that never rereads its output: "%2541" gives "%41", not "A". Escapes below 0x20 stay as
// written, so "%1F" remains three characters, as does a "%" without two hex digits after it.
std::string referenceDecode(std::string const& url) {
    std::string decoded;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0 &&
            hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]) >= 0x20) {
            decoded += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            decoded += url[i];
        }
    }
    return decoded;
}

std::string referenceFilePath(std::string const& uri) {
    std::wstring path = toWideString(uri);
    static const wchar_t* const kRows[][2] = {{L"file:///", L""}, {L"file:", L""}, {L"%20", L" "},
                                              {L"%5E", L"^"},     {L"%25", L"%"},  {L"%7B", L"{"},
                                              {L"%7D", L"}"},     {L"/", L"\\"}};
    for (auto const& row : kRows) path = fuzz::replacedLeftToRight<std::wstring>(path, row[0], row[1]);
    return toString(path);
}

std::string referenceHost(std::string const& url) {
    size_t const separator = url.find("://");
    if (separator == std::string::npos) return std::string();
    size_t const end = url.find('/', separator + 3);
    return url.substr(separator + 3, end == std::string::npos ? std::string::npos : end - separator - 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string const url = fuzz::bytesOf(data, size);
    std::string const converted = toString(toWideString(url));

    std::string const escaped = encodeURL(url);
    FUZZ_CHECK(escaped == toString(referenceEscape(toWideString(url))));
    FUZZ_CHECK(encodeURL(escaped) == escaped);
    // A text that already holds "%41" would decode to "A", so the round trip is checked only
    // without "%".
    if (url.find('%') == std::string::npos) FUZZ_CHECK(decodeURL(escaped) == converted);

    FUZZ_CHECK(decodeURL(url) == referenceDecode(url));
    FUZZ_CHECK(encodeFileUriAsPath(url) == referenceFilePath(url));

    // The old value must be replaced even when the URL has no host.
    std::string host = "stale";
    getHostnameFromUrl(url, host);
    FUZZ_CHECK(host == referenceHost(url));
    std::wstring const wide = fuzz::unitsOf(data, size);
    std::wstring wideHost = L"stale";
    getHostnameFromUrl(wide, wideHost);
    FUZZ_CHECK(wideHost == toWideString(referenceHost(toString(wide))));

    FUZZ_CHECK(isWebUrl(url) == (url.compare(0, 4, "http") == 0));
    FUZZ_CHECK(isWebUrl(wide) == (toString(wide).compare(0, 4, "http") == 0));
    return 0;
}
