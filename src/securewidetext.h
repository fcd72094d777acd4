// Secure strings made from wide text: what SecureStringUtils::getUnsecureWideString reads back.
#pragma once

#include <string_view>

#include "orvaniutils/dmq/securestring.h"

namespace orvaniutils {

// The text's UTF-8 form, encrypted; its plain narrow copy is wiped however the encryption ends.
dmq::SecureString secureStringOf(std::wstring_view text);

}  // namespace orvaniutils
