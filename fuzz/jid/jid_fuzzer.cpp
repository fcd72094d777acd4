// XMPP addresses: the shape check, node escaping and unescaping, the node getter. Oracles: a
// reference reading of the shape rule, the escape table applied unit by unit, the round trip,
// the narrow shape check agreeing with the wide one on the same units, and the narrow
// escaping agreeing with the wide one on the text's UTF-16 form (the narrow rule's meaning).
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

template <class String>
bool referenceShape(String const& jid) {
    using Char = typename String::value_type;
    if (jid.size() < 5) return false;
    size_t const at = jid.rfind(Char('@'));
    if (at == String::npos || at == 0 || at == jid.size() - 1 || jid[at - 1] == Char('@')) return false;
    size_t const dot = jid.rfind(Char('.'));
    if (dot == String::npos || dot < at + 2 || dot == jid.size() - 1) return false;
    for (size_t i = at + 1; i < jid.size(); ++i)
        if (jid[i] == Char(' ')) return false;
    return jid.find(Char('\n')) == String::npos;
}

std::wstring referenceEscapedNode(std::wstring const& node) {
    static const char kEscaped[] = "\\ \"&'/:<>@";
    std::wstring escaped;
    for (wchar_t const c : node) {
        bool special = false;
        for (const char* s = kEscaped; *s; ++s) special = special || c == static_cast<wchar_t>(*s);
        if (!special) {
            escaped += c;
            continue;
        }
        static const char kDigits[] = "0123456789abcdef";
        escaped += L'\\';
        escaped += static_cast<wchar_t>(kDigits[(c >> 4) & 0xF]);
        escaped += static_cast<wchar_t>(kDigits[c & 0xF]);
    }
    return escaped;
}

void checkWide(std::wstring const& jid) {
    bool const valid = isValidJid(jid);
    FUZZ_CHECK(valid == referenceShape(jid));
    std::wstring const escaped = escapeJid(jid);
    size_t const at = jid.rfind(L'@');
    FUZZ_CHECK(escaped == (valid ? referenceEscapedNode(jid.substr(0, at)) + jid.substr(at) : jid));
    // The domain is left as it is, so unescaping gives the address back when it holds no escape.
    if (valid && jid.find(L'\\', at) == std::wstring::npos) FUZZ_CHECK(unescapeJid(escaped) == jid);
    FUZZ_CHECK(unescapeJid(jid).size() <= jid.size());
}

void checkNarrow(std::string const& jid) {
    bool const valid = isValidJid(jid);
    FUZZ_CHECK(valid == referenceShape(jid));
    size_t const at = jid.rfind('@');
    std::string const escaped = escapeJid(jid);
    FUZZ_CHECK(
        escaped ==
        (valid ? toString(referenceEscapedNode(toWideString(jid.substr(0, at)))) + jid.substr(at) : jid));
    FUZZ_CHECK(unescapeJid(jid) == toString(unescapeJid(toWideString(jid))));
    std::string const node = getJidNode(jid);
    FUZZ_CHECK(node == (valid ? jid.substr(0, at) : std::string()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string const narrow = fuzz::bytesOf(data, size);
    checkNarrow(narrow);
    // The same shape rule on units: each byte as the unit of the same value.
    std::wstring bytewise;
    for (unsigned char c : narrow) bytewise += static_cast<wchar_t>(c);
    FUZZ_CHECK(isValidJid(bytewise) == isValidJid(narrow));
    checkWide(bytewise);
    checkWide(fuzz::unitsOf(data, size));
    return 0;
}
