/*
 * Decrypts secure strings into plain text, either whole or cut into tokens that are encrypted
 * again one by one. The wide form is built from the narrow one, and splitting starts from the wide
 * form. Temporary plain copies are erased here, but a returned plain string is the caller's to
 * erase.
 */
#include "orvaniutils/securestringutils.h"

#include <string_view>

#include "orvaniutils/textutils.h"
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
    std::wstring wide = toWideString(narrow);
    secureEraseString(narrow);
    return wide;
}

// Appends to tokens without clearing what the vector already holds.
void split(dmq::SecureString const& text, std::vector<dmq::SecureString>& tokens,
           std::wstring const& delimiters) {
    std::wstring plain = SecureStringUtils::getUnsecureWideString(text);
    // Wipes the plain copies also when making a secure string throws.
    struct Wipe {
        std::wstring& wide;
        std::string narrow;
        ~Wipe() {
            secureEraseString(narrow);
            secureEraseString(wide);
        }
    } wipe{plain, {}};
    text::forEachToken(std::wstring_view(plain), std::wstring_view(delimiters), [&](std::wstring_view token) {
        wipe.narrow = win::utf16ToUtf8(token);
        tokens.emplace_back(wipe.narrow);
        // Erased after each token, because the next assignment may release or only partly
        // overwrite this buffer.
        secureEraseString(wipe.narrow);
    });
}

}  // namespace orvaniutils
