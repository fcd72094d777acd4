// Plain text out of secure strings, and splitting one secure string into several. What secure
// strings protect (confidentiality in memory, not integrity; the key only obfuscates) is said
// in orvaniutils/dmq/securestring.h.
#pragma once

#include <string>
#include <vector>

#include "orvaniutils/dmq/securestring.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API SecureStringUtils {
public:
    SecureStringUtils() = delete;

    // The plain bytes up to the first NUL; empty when nothing could be decrypted. The caller
    // owns the copy and wipes it with secureEraseString when done.
    static std::string getUnsecureString(dmq::SecureString const& text);
    // The same, read as UTF-8 (invalid sequences become U+FFFD); the narrow copy is wiped.
    static std::wstring getUnsecureWideString(dmq::SecureString const& text);
};

// Appends one secure string per token of the plain text, by the rule of split on wide text;
// the list is not cleared first. No plain copy of the text or a token outlives the call
// unwiped.
ORVANIUTILS_API void split(dmq::SecureString const& text, std::vector<dmq::SecureString>& tokens,
                           std::wstring const& delimiters);

}  // namespace orvaniutils
