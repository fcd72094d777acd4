#include "orvaniutils/securestringutils.h"

#include <string_view>

#include "dmq/wiping.h"
#include "orvaniutils/textutils.h"
#include "securewidetext.h"
#include "tokens.h"
#include "win/utf.h"

namespace orvaniutils {

// Copies through a C string pointer, so the result ends at the first zero character.
std::string SecureStringUtils::getUnsecureString(dmq::SecureString const& text) {
    dmq::UnsecureString plain;
    text.decrypt(plain);
    return std::string(plain.c_str());
}

std::wstring SecureStringUtils::getUnsecureWideString(dmq::SecureString const& text) {
    std::string narrow = getUnsecureString(text);
    dmq::WipeOnExit wipeNarrow(narrow);
    return toWideString(narrow);
}

void split(dmq::SecureString const& text, std::vector<dmq::SecureString>& tokens,
           std::wstring const& delimiters) {
    std::wstring plain = SecureStringUtils::getUnsecureWideString(text);
    dmq::WipeOnExit wipePlain(plain);
    text::forEachToken(std::wstring_view(plain), std::wstring_view(delimiters),
                       [&](std::wstring_view token) { tokens.push_back(secureStringOf(token)); });
}

dmq::SecureString secureStringOf(std::wstring_view text) {
    std::string narrow = win::utf16ToUtf8(text);
    dmq::WipeOnExit wipeNarrow(narrow);
    return dmq::SecureString(narrow);
}

}  // namespace orvaniutils
