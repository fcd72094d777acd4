/*
 * Converts between UTF-8 and UTF-16 and trims, splits, compares and parses text. Templates in the
 * unnamed namespace hold the shared logic and the public overloads pick the character type, so
 * narrow and wide text follow the same rules. Number and truth parsing trim first, then judge the
 * whole remaining text. Letter case is folded for ASCII only, whatever the locale.
 */
#include <windows.h>

#include <cwctype>

#include "NLXCoreUtils.h"
#include "win/utf.h"

namespace NLXCoreUtils {

namespace {

template <class Char>
bool isBlank(Char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The white space of clearBlanks: codes 32, 9, 10, 11, 12, 13 and 160.
bool isWhiteSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == L'\u00A0'; }

template <class String>
String trimmed(String const& text) {
    // The second loop stops at begin, so text made of blanks alone gives an empty string.
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

template <class Char>
Char asciiLower(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class String>
bool equalsIgnoringCase(String const& a, String const& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

template <class String>
int parseInt(String const& text, int fallback) {
    String digits = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
    // Nothing left after the optional sign, as with an empty text or "-", gives the fallback.
    if (i == digits.size()) return fallback;
    long long value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return fallback;
        value = value * 10 + (digits[i] - '0');
        // Checked after each digit, so value never gets near the limit of long long. The bound is
        // one above the largest int to let "-2147483648" through; without the sign, the same
        // digits fall back at the later check.
        if (value > 2147483648LL) return fallback;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return fallback;
    return static_cast<int>(value);
}

}  // namespace

std::string toString(std::wstring const& text) { return orvaniutils::win::utf16ToUtf8(text); }

std::wstring toWideString(std::string const& text) { return orvaniutils::win::utf8ToUtf16(text); }

bool toBool(std::string const& text) {
    std::string value = trimmed(text);
    for (const char* truth : {"true", "yes", "on", "1"})
        if (equalsIgnoringCase(value, std::string(truth))) return true;
    return false;
}

bool toBool(std::wstring const& text) { return toBool(toString(text)); }

int toInt(std::string const& text, int fallback) { return parseInt(text, fallback); }
int toInt(std::wstring const& text, int fallback) { return parseInt(text, fallback); }

std::string trim(std::string const& text) { return trimmed(text); }

std::string trimleft(std::string const& text) {
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    return text.substr(begin);
}

// Appends to pieces without clearing it. Adjacent and trailing separators give empty pieces:
// "a,,b," split at "," adds "a", "", "b" and "".
void split(std::string const& text, std::vector<std::string>& pieces, std::string const& separator) {
    if (text.empty()) return;
    // An empty separator would match at start every time, and the loop would never advance.
    if (separator.empty()) {
        pieces.push_back(text);
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
}

bool caseInsensitiveStringEquals(std::string const& a, std::string const& b) {
    return equalsIgnoringCase(a, b);
}

bool caseInsensitiveStringEquals(std::wstring const& a, std::wstring const& b) {
    return equalsIgnoringCase(a, b);
}

void clearBlanks(std::wstring& text) {
    // kept never passes the unit being read, so compacting in place overwrites only units already
    // examined.
    size_t kept = 0;
    for (wchar_t c : text)
        if (!isWhiteSpace(c)) text[kept++] = c;
    text.resize(kept);
}

}  // namespace NLXCoreUtils
