// URL and number encodings of the text family: file URIs as paths, URL escaping, host names,
// hexadecimal and colour text, and the system's error messages.
#include <windows.h>

#include <cstddef>
#include <iomanip>
#include <sstream>

#include "escapetables.h"
#include "orvaniutils/textutils.h"
#include "textrules.h"
#include "win/scopedhandle.h"

namespace orvaniutils {

namespace {

using internal::kFileUriToPath;
using internal::kUrlEscapes;
using internal::replacedInOrder;

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte that the escape at text[percent] stands for, or -1 when it is none. Reading the two
// characters as a hexadecimal number can reach 0x20 only when both are digits, so a partial
// read ("2G") or a sign never yields an accepted value.
int escapedByte(std::string const& text, std::size_t percent) {
    if (text.size() - percent < 3) return -1;
    int const high = hexDigitValue(text[percent + 1]);
    int const low = hexDigitValue(text[percent + 2]);
    if (high < 0 || low < 0) return -1;
    int const value = high * 16 + low;
    return value >= 0x20 ? value : -1;
}

const char kSchemeSeparator[] = "://";
const wchar_t kUnknownError[] = L"Unknown error";

}  // namespace

std::string encodeFileUriAsPath(std::string const& uri) { return replacedInOrder(uri, kFileUriToPath); }

namespace internal {

void encodeURL(std::string_view url, TextResult<char>& result) { replaceInOnePass<kUrlEscapes>(url, result); }

}  // namespace internal

std::string encodeURL(std::string url) { return internal::replacedInOnePass<kUrlEscapes>(url); }

std::string decodeURL(std::string const& url) {
    std::string decoded;
    decoded.reserve(url.size());
    std::size_t copied = 0;
    for (std::size_t percent = url.find('%'); percent != std::string::npos; percent = url.find('%', copied)) {
        decoded.append(url, copied, percent - copied);
        int const byte = escapedByte(url, percent);
        if (byte < 0) {
            decoded += '%';
            copied = percent + 1;
        } else {
            decoded += static_cast<char>(byte);
            copied = percent + 3;
        }
    }
    decoded.append(url, copied, std::string::npos);
    return decoded;
}

bool isWebUrl(std::string const& url) { return startsWith(url, "http"); }

bool isWebUrl(std::wstring const& url) { return isWebUrl(toString(url)); }

void getHostnameFromUrl(std::string const& url, std::string& hostname) {
    std::size_t const separator = url.find(kSchemeSeparator);
    // Without a scheme there is no host; the text is not taken apart at a guessed position.
    if (separator == std::string::npos) {
        hostname.clear();
        return;
    }
    std::size_t const begin = separator + sizeof(kSchemeSeparator) - 1;
    std::size_t const end = url.find('/', begin);
    hostname = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void getHostnameFromUrl(std::wstring const& url, std::wstring& hostname) {
    std::string narrowHostname;
    getHostnameFromUrl(toString(url), narrowHostname);
    hostname = toWideString(narrowHostname);
}

std::string decimalToHexString(unsigned long value) {
    std::ostringstream stream;
    stream << std::hex << value;
    return stream.str();
}

unsigned long hexStringToDecimal(std::string const& text) {
    std::istringstream stream(text);
    // A failed read stores 0 (no digits) or the largest value (overflow).
    unsigned long value = 0;
    stream >> std::hex >> value;
    return value;
}

std::string decimalToRGBString(unsigned long colour) {
    std::ostringstream stream;
    stream << std::hex << std::setfill('0') << std::setw(6) << colour;
    std::string const digits = stream.str();
    // A Windows colour keeps red in the low byte, so the pairs are written in reverse.
    return "#" + digits.substr(4, 2) + digits.substr(2, 2) + digits.substr(0, 2);
}

std::string hexToString(std::vector<unsigned char> const& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::wstring errorCodeAsString(unsigned long code) {
    win::UniqueLocalMemory message;
    DWORD const length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(message.receive()), 0,
        nullptr);
    if (length == 0 || !message) return kUnknownError;
    // System messages end in a line break.
    return trimright(std::wstring(static_cast<wchar_t const*>(message.get()), length));
}

}  // namespace orvaniutils
