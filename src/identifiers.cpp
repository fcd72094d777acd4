// Escaping and plausibility checks of XMPP addresses, e-mail addresses, telephone numbers and
// SIP addresses with dial suffixes.
//
// The e-mail and dial-suffix checks are written as direct scans instead of std::regex:
// libstdc++'s matcher recurses once per character, so a long pasted address would exhaust the
// thread's stack, and its backtracking is not linear. Each scan notes the pattern it stands
// for and why the scan accepts exactly that pattern's language; the tests compare both.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "NLXCoreUtils.h"
#include "escapetables.h"
#include "orvaniutils/textutils.h"
#include "textrules.h"

namespace orvaniutils {

namespace {

using internal::kNodeEscapes;
using internal::kNodeUnescapes;
using internal::kXmlEscapes;
using internal::replacedInOnePass;
using internal::stringResult;

// ---- XMPP addresses ----

template <class String>
std::ptrdiff_t lastPosition(String const& text, typename String::value_type unit) {
    size_t position = text.rfind(unit);
    return position == String::npos ? -1 : static_cast<std::ptrdiff_t>(position);
}

template <class String>
bool hasJidShape(String const& jid) {
    using Char = typename String::value_type;
    auto const length = static_cast<std::ptrdiff_t>(jid.size());
    if (length < 5) return false;
    std::ptrdiff_t const at = lastPosition(jid, Char('@'));
    if (at < 1 || at >= length - 1 || jid[static_cast<size_t>(at - 1)] == Char('@')) return false;
    std::ptrdiff_t const dot = lastPosition(jid, Char('.'));
    if (dot <= at + 1 || dot >= length - 1) return false;
    return lastPosition(jid, Char(' ')) < at && jid.find(Char('\n')) == String::npos;
}

template <class Char>
void writeEscapedJid(std::basic_string_view<Char> jid, internal::TextResult<Char>& result) {
    if (!hasJidShape(jid)) {
        result.assign(jid);
        return;
    }
    size_t const at = jid.rfind(Char('@'));
    internal::OnePassReplacement<kNodeEscapes, Char> const node(jid.substr(0, at));
    std::basic_string_view<Char> const domain = jid.substr(at);
    if (Char* out = result.room(node.size() + domain.size(), node.usefulSpare())) {
        node.writeTo(out, domain.size() + result.spare());
        std::char_traits<Char>::copy(out + node.size(), domain.data(), domain.size());
    }
}

// ---- Character classes, ASCII only: bytes from 0x80 up belong to none ----

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// \w of ECMAScript patterns.
bool isWordChar(char c) { return isAsciiAlnum(c) || c == '_'; }
// The C locale's isspace, written out: the run time's isspace must not see the negative value
// of a byte from 0x80 up (undefined, and an assertion in the debug run time).
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Length-counted, so an embedded NUL is never taken for the set's terminator.
bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

template <class Predicate>
bool allOf(std::string_view text, Predicate predicate) {
    return std::all_of(text.begin(), text.end(), predicate);
}

// ---- E-mail: [a-zA-Z_0-9\+\.\%\-\+]{1,256} "@" [a-zA-Z0-9][a-zA-Z0-9\-]{0,64}
//      (\.[a-zA-Z0-9][a-zA-Z0-9\-]{0,25})+ ----

constexpr size_t kMaxEmailLocalLength = 256;
constexpr size_t kMaxFirstLabelLength = 65;
constexpr size_t kMaxDottedLabelLength = 26;

bool isEmailLocalChar(char c) { return isAsciiAlnum(c) || isOneOf(c, "_+.%-"); }
bool isLabelChar(char c) { return isAsciiAlnum(c) || c == '-'; }

// [a-zA-Z0-9][a-zA-Z0-9\-]{0,maxLength-1}
bool isDomainLabel(std::string_view label, size_t maxLength) {
    return !label.empty() && label.size() <= maxLength && isAsciiAlnum(label.front()) &&
           allOf(label.substr(1), isLabelChar);
}

// No label class holds the dot, so the pattern's labels are exactly the dot-separated pieces:
// a first label and at least one more.
bool isEmailDomain(std::string_view domain) {
    size_t dot = domain.find('.');
    if (dot == std::string_view::npos || !isDomainLabel(domain.substr(0, dot), kMaxFirstLabelLength))
        return false;
    while (dot != std::string_view::npos) {
        size_t const start = dot + 1;
        dot = domain.find('.', start);
        if (!isDomainLabel(domain.substr(start, dot - start), kMaxDottedLabelLength)) return false;
    }
    return true;
}

// ---- Dial suffix: ^[-\w!$%&*_+~=\\?',.\/]{0,47}@(?!-)([\w]|\.(?!\.)|-(?=[\w.])){2,}[,\d#*]*?$
//
// None of the classes after the user part holds "@", so the first "@" ends it. The host
// units are single characters, and their look-aheads see the text whatever follows the host,
// so they hold or fail independently of where the host ends. Host and suffix share only the
// digits, which carry no condition in the host, so the longest run of host characters is
// the host whenever any split works. ----

constexpr size_t kMaxDialUserLength = 47;

bool isDialUserChar(char c) { return isWordChar(c) || isOneOf(c, "-!$%&*+~=\\?',./"); }
bool isHostChar(char c) { return isWordChar(c) || c == '.' || c == '-'; }
bool isDialChar(char c) { return isAsciiDigit(c) || isOneOf(c, ",#*"); }

// A dot not followed by a dot; a hyphen followed by a word character or a dot.
bool hostUnitHolds(std::string_view rest, size_t i) {
    bool const hasNext = i + 1 < rest.size();
    switch (rest[i]) {
        case '.':
            return !hasNext || rest[i + 1] != '.';
        case '-':
            return hasNext && (isWordChar(rest[i + 1]) || rest[i + 1] == '.');
        default:
            return true;
    }
}

bool isDialHostAndSuffix(std::string_view rest) {
    size_t const hostEnd =
        static_cast<size_t>(std::find_if_not(rest.begin(), rest.end(), isHostChar) - rest.begin());
    if (hostEnd < 2 || rest.front() == '-') return false;
    for (size_t i = 0; i < hostEnd; ++i)
        if (!hostUnitHolds(rest, i)) return false;
    return allOf(rest.substr(hostEnd), isDialChar);
}

}  // namespace

namespace internal {

void escapeJid(std::string_view jid, TextResult<char>& result) { writeEscapedJid(jid, result); }
void escapeJid(std::wstring_view jid, TextResult<wchar_t>& result) { writeEscapedJid(jid, result); }

bool isValidEmail(std::string_view address) {
    size_t const at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at > kMaxEmailLocalLength) return false;
    return allOf(address.substr(0, at), isEmailLocalChar) && isEmailDomain(address.substr(at + 1));
}

}  // namespace internal

bool isValidJid(std::string const& jid) { return hasJidShape(jid); }
bool isValidJid(std::wstring const& jid) { return hasJidShape(jid); }

std::string escapeJid(std::string const& jid) { return stringResult<char>(internal::escapeJid, jid); }
std::wstring escapeJid(std::wstring const& jid) { return stringResult<wchar_t>(internal::escapeJid, jid); }

std::string unescapeJid(std::string const& jid) { return replacedInOnePass<kNodeUnescapes>(jid); }
std::wstring unescapeJid(std::wstring const& jid) { return replacedInOnePass<kNodeUnescapes>(jid); }

std::string getJidNode(std::string jid) {
    if (!hasJidShape(jid)) return std::string();
    jid.resize(jid.rfind('@'));
    return jid;
}

bool isValidEmail(std::string const& address) { return internal::isValidEmail(address); }

bool isValidPhoneNumber(std::string const& number) {
    auto digits = std::find_if_not(number.begin(), number.end(), isCSpace);
    if (digits == number.end()) return false;
    if (*digits == '+' && ++digits == number.end()) return false;
    return std::all_of(digits, number.end(),
                       [](char c) { return isCSpace(c) || isAsciiDigit(c) || isOneOf(c, "()-,*#."); });
}

bool isValidDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'*' || c == L'#' || c == L'+'; }

bool isValidSipUri(std::string const& uri) { return NLXCoreUtils::isValidSipUri(uri); }

bool isValidSipUriWithDTMF(std::string const& uri) {
    size_t const at = uri.find('@');
    // No '@' at all (npos) is longer than any user part too.
    if (at > kMaxDialUserLength) return false;
    std::string_view const text(uri);
    return allOf(text.substr(0, at), isDialUserChar) && isDialHostAndSuffix(text.substr(at + 1));
}

std::string maskString(std::string const& text) {
    static constexpr std::string_view kMask = "********";
    constexpr size_t kShownBytes = 3;
    if (text.empty()) return std::string();
    // Built in one buffer of the final size: the result is at most fourteen bytes, whatever
    // the length of the text.
    std::string_view const whole(text);
    std::string masked;
    masked.reserve(2 * kShownBytes + kMask.size());
    if (text.size() <= kShownBytes) {
        masked.append(whole).append(kMask);
    } else {
        masked.append(whole.substr(0, kShownBytes))
            .append(kMask)
            .append(whole.substr(text.size() - kShownBytes));
    }
    return masked;
}

std::string escapeXMLCharacters(std::string const& text) { return replacedInOnePass<kXmlEscapes>(text); }
std::wstring escapeXMLCharacters(std::wstring const& text) { return replacedInOnePass<kXmlEscapes>(text); }

}  // namespace orvaniutils
