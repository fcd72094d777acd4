#include "orvaniutils/textutils.h"

#include <string.h>
#include <wchar.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "NLXCoreUtils.h"
#include "dmq/wiping.h"
#include "replacements.h"
#include "tokens.h"
#include "win/utf.h"

namespace orvaniutils {

namespace {

template <class CharT, class Value>
std::basic_string<CharT> streamed(Value const& value, std::ios_base::fmtflags extraFlags = {}) {
    std::basic_ostringstream<CharT> stream;
    stream.setf(extraFlags);
    stream << value;
    return stream.str();
}

// Narrow text gives its bytes as signed characters, so bytes from 0x80 up are negative and
// never match a white-space code (160 in particular).
int unitCode(char unit) { return static_cast<signed char>(unit); }
// wchar_t is unsigned on Windows, so a wide no-break space arrives as 160 and does match.
int unitCode(wchar_t unit) { return unit; }

template <class String>
bool isWhiteSpaceUnit(typename String::value_type unit) {
    return isWhiteSpace(unitCode(unit));
}

template <class String>
String trimLeftOf(String const& text) {
    // Text that is all white space gives end() here, and so an empty result.
    auto first = std::find_if_not(text.begin(), text.end(), isWhiteSpaceUnit<String>);
    return String(first, text.end());
}

template <class String>
String trimRightOf(String const& text) {
    // The reverse iterator's base() lies one past the unit it refers to. For "ab  " the search
    // stops at b, base() is index 2, and "ab" is kept; if nothing but white space is found, base()
    // is begin() and the result is empty.
    auto last = std::find_if_not(text.rbegin(), text.rend(), isWhiteSpaceUnit<String>);
    return String(text.begin(), last.base());
}

// The C character functions are defined only for unsigned char values; anything outside
// (negative narrow bytes, wide units above 0xFF) is no letter of the default locale and stays.
template <class String>
String mapEachUnit(String const& text, int (*mapCharacter)(int)) {
    String result(text);
    for (auto& unit : result) {
        int code = unitCode(unit);
        // Wide units 0x80 to 0xFF do reach mapCharacter, so their result follows the C locale.
        // Narrow bytes in that range are negative and skipped, which keeps UTF-8 sequences intact.
        if (code >= 0 && code <= UCHAR_MAX)
            unit = static_cast<typename String::value_type>(mapCharacter(code));
    }
    return result;
}

template <class String>
bool endsWithOf(String const& text, String const& suffix) {
    // The length test must come first: with a longer suffix the subtraction would wrap and compare
    // would throw. An empty suffix matches every text.
    return suffix.size() <= text.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <class String>
void splitOf(String const& text, std::vector<String>& tokens, String const& delimiters) {
    using View = std::basic_string_view<typename String::value_type>;
    // Tokens are appended after whatever the vector already holds. Each is copied out of the view,
    // but text and delimiters must not be elements of that vector, because its growth could move
    // them during the walk.
    text::forEachToken(View(text), View(delimiters), [&tokens](View token) { tokens.emplace_back(token); });
}

}  // namespace

std::string toString(std::wstring const& text) { return win::utf16ToUtf8(text); }

// Null gives an empty string, since constructing a std::wstring from null is undefined.
std::string toString(wchar_t const* text) { return text ? toString(std::wstring(text)) : std::string(); }

std::wstring toWideString(std::string const& text) { return win::utf8ToUtf16(text); }

std::wstring toWideString(char const* text) {
    return text ? toWideString(std::string(text)) : std::wstring();
}

std::wstring toWideString(std::wstring const& text) { return text; }

// boolalpha gives "true" or "false", which toBool reads back; without it the stream would write 1
// or 0.
std::string toString(bool const& value) { return streamed<char>(value, std::ios_base::boolalpha); }
std::wstring toWideString(bool const& value) { return streamed<wchar_t>(value, std::ios_base::boolalpha); }
std::string toString(int const& value) { return streamed<char>(value); }
std::string toString(long const& value) { return streamed<char>(value); }
std::wstring toWideString(int const& value) { return streamed<wchar_t>(value); }
std::wstring toWideString(unsigned int const& value) { return streamed<wchar_t>(value); }
std::wstring toWideString(long const& value) { return streamed<wchar_t>(value); }
std::wstring toWideString(unsigned long const& value) { return streamed<wchar_t>(value); }
// Uses the stream's default precision of six significant digits, so 1234567.0 becomes 1.23457e+06.
std::wstring toWideString(double const& value) { return streamed<wchar_t>(value); }

// Keeps the low 16 bits without a range check: "65537" gives 1.
unsigned short toUnsignedShort(std::wstring const& text) {
    return static_cast<unsigned short>(toUnsignedLong(text));
}

// Base 0 lets the prefix choose the base: "0x1F" is 31 and "010" is 8. Parsing stops at the first
// unit that does not fit, text without a number gives 0, and too large a value gives ULONG_MAX.
unsigned long toUnsignedLong(std::wstring const& text) { return strtoul(toString(text).c_str(), nullptr, 0); }

long toSignedLong(std::string const& text) { return strtol(text.c_str(), nullptr, 0); }

// Stricter than the strto functions above: decimal, and the number must end the text. "42" and "
// 42" give 42, while "42 ", "42x", empty text and values beyond int give the default.
int parseInt(std::wstring const& text, int defaultValue) {
    std::wistringstream stream(text);
    int value = 0;
    if (!(stream >> value)) return defaultValue;
    wchar_t following;
    // A successful read means something follows the number, so the text is rejected.
    return stream.get(following) ? defaultValue : value;
}

// The whole text must match, ignoring case; "1", "yes" or " true" give the default.
bool toBool(std::string const& text, bool defaultValue) {
    if (_stricmp(text.c_str(), "true") == 0) return true;
    if (_stricmp(text.c_str(), "false") == 0) return false;
    return defaultValue;
}

bool toBool(std::wstring const& text, bool defaultValue) {
    if (_wcsicmp(text.c_str(), L"true") == 0) return true;
    if (_wcsicmp(text.c_str(), L"false") == 0) return false;
    return defaultValue;
}

// Empty text counts as not ASCII. The cast matters because a signed char of 0x80 or more is
// negative and would pass the comparison.
bool isASCIIString(std::string const& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// 160 is the no-break space. In UTF-8 the byte 0xA0 can end a letter, as in C3 A0, so matching it
// in narrow text would let trimming cut a character in half.
bool isWhiteSpace(int c) { return c == 32 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 160; }

// Comparison ends at the first zero character, so strings that differ only after an embedded one
// compare equal.
int caseInsensitiveStringCompare(std::string const& a, std::string const& b) {
    return _stricmp(a.c_str(), b.c_str());
}

int caseInsensitiveStringCompare(std::wstring const& a, std::wstring const& b) {
    return _wcsicmp(a.c_str(), b.c_str());
}

bool caseInsensitiveStringEquals(std::string const& a, std::string const& b) {
    return caseInsensitiveStringCompare(a, b) == 0;
}

bool caseInsensitiveStringEquals(std::wstring const& a, std::wstring const& b) {
    return caseInsensitiveStringCompare(a, b) == 0;
}

// The same answer as "the first occurrence is at 0", without searching the rest of the text.
bool startsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(std::string const& text, std::string const& suffix) { return endsWithOf(text, suffix); }
bool endsWith(std::wstring const& text, std::wstring const& suffix) { return endsWithOf(text, suffix); }

std::string toUppercase(std::string const& text) { return mapEachUnit(text, toupper); }
std::string toLowercase(std::string const& text) { return mapEachUnit(text, tolower); }
std::wstring toLowercase(std::wstring const& text) { return mapEachUnit(text, tolower); }

std::string trimleft(std::string const& text) { return trimLeftOf(text); }
std::wstring trimleft(std::wstring const& text) { return trimLeftOf(text); }
std::string trimright(std::string const& text) { return trimRightOf(text); }
std::wstring trimright(std::wstring const& text) { return trimRightOf(text); }
std::string trim(std::string const& text) { return trimleft(trimright(text)); }
std::wstring trim(std::wstring const& text) { return trimleft(trimright(text)); }

namespace {

// Replaces the occurrences left to right, searching on after each inserted replacement, which
// gives what erasing and inserting at each occurrence gives without moving the tail of the
// text once per occurrence. The text's own buffer is used whenever the result fits it (always
// when the replacement is no longer than the search text), so the common short cases do not
// allocate at all; with few occurrences it grows once and is filled in place.
template <class String>
void replaceOccurrences(String& text, String const& search, String const& replacement) {
    using Traits = typename String::traits_type;
    if (search.empty()) return;
    size_t const first = text.find(search);
    if (first == String::npos) return;
    size_t const searchSize = search.size();
    size_t const replacementSize = replacement.size();
    size_t const textSize = text.size();

    if (replacementSize <= searchSize) {
        // The write position never passes the read position, and find() reads only beyond it.
        auto* const data = &text[0];
        size_t write = first;
        size_t read = first;
        for (size_t found = first; found != String::npos; found = text.find(search, read)) {
            Traits::move(data + write, data + read, found - read);
            write += found - read;
            Traits::copy(data + write, replacement.data(), replacementSize);
            write += replacementSize;
            read = found + searchSize;
        }
        Traits::move(data + write, data + read, textSize - read);
        text.resize(write + textSize - read);
        return;
    }

    constexpr size_t kRememberedPositions = 64;
    size_t positions[kRememberedPositions];
    unsigned long long occurrences = 0;
    for (size_t found = first; found != String::npos; found = text.find(search, found + searchSize)) {
        if (occurrences < kRememberedPositions) positions[occurrences] = found;
        ++occurrences;
    }
    unsigned long long const resultLength = textSize + occurrences * (replacementSize - searchSize);

    if (occurrences <= kRememberedPositions && resultLength <= text.max_size()) {
        // Filled from the end, so every part of the text is moved before anything lands on it.
        // A buffer too small grows once, as the first insertion of the erase-and-insert loop
        // would grow it.
        if (resultLength > text.capacity()) text.reserve(static_cast<size_t>(resultLength));
        text.resize(static_cast<size_t>(resultLength));
        auto* const data = &text[0];
        size_t end = textSize;
        size_t write = static_cast<size_t>(resultLength);
        for (size_t k = static_cast<size_t>(occurrences); k-- > 0;) {
            size_t const tailBegin = positions[k] + searchSize;
            write -= end - tailBegin;
            Traits::move(data + write, data + tailBegin, end - tailBegin);
            write -= replacementSize;
            Traits::copy(data + write, replacement.data(), replacementSize);
            end = positions[k];
        }
        return;
    }

    String result;
    // Too long a result is left to append, which raises the string's length error.
    if (resultLength <= result.max_size()) result.reserve(static_cast<size_t>(resultLength));
    size_t copied = 0;
    for (size_t found = first; found != String::npos; found = text.find(search, copied)) {
        result.append(text, copied, found - copied).append(replacement);
        copied = found + searchSize;
    }
    result.append(text, copied, String::npos);
    text.swap(result);
}

}  // namespace

void replaceAll(std::wstring& text, std::wstring search, std::wstring replacement) {
    replaceOccurrences(text, search, replacement);
}

// The rule runs on UTF-16. Well-formed UTF-8 comes back from the conversions unchanged, and an
// occurrence of a well-formed search text among its bytes is an occurrence among its
// characters, so such texts are worked on as bytes; only other texts take the conversions
// (which put U+FFFD in place of what is not UTF-8).
void replaceAll(std::string& text, std::string search, std::string replacement) {
    if (internal::isWellFormedUtf8(text) && internal::isWellFormedUtf8(search) &&
        internal::isWellFormedUtf8(replacement)) {
        replaceOccurrences(text, search, replacement);
        return;
    }
    std::wstring wideText = toWideString(text);
    replaceOccurrences(wideText, toWideString(search), toWideString(replacement));
    text = toString(wideText);
}

void replaceAll(std::wstring& text, wchar_t oldUnit, wchar_t newUnit) {
    std::replace(text.begin(), text.end(), oldUnit, newUnit);
}

template <class String>
String escapeCharacter(String const& text, String const& target, String const& escape) {
    String escaped(text);
    // Inserted text is not searched again, so the escape may equal the target: doubling the quote
    // in a"b gives a""b. An empty target changes nothing.
    replaceAll(escaped, target, escape + target);
    return escaped;
}

// The template's body is in this source file, so other source files can link only to the two
// instantiations listed here.
template ORVANIUTILS_API std::string escapeCharacter<std::string>(std::string const&, std::string const&,
                                                                  std::string const&);
template ORVANIUTILS_API std::wstring escapeCharacter<std::wstring>(std::wstring const&, std::wstring const&,
                                                                    std::wstring const&);

void clearBlanks(std::wstring& text) { NLXCoreUtils::clearBlanks(text); }

void split(std::string const& text, std::vector<std::string>& tokens, std::string const& delimiters) {
    splitOf(text, tokens, delimiters);
}

void split(std::wstring const& text, std::vector<std::wstring>& tokens, std::wstring const& delimiters) {
    splitOf(text, tokens, delimiters);
}

template <class String>
void secureEraseString(String& text) {
    dmq::wipeText(text);
}

template ORVANIUTILS_API void secureEraseString<std::string>(std::string&);
template ORVANIUTILS_API void secureEraseString<std::wstring>(std::wstring&);

}  // namespace orvaniutils
