// The rules of the text family that the C++ interface and the C interface share, over a view
// of the caller's text: the C interface reads a C caller's pointer and length as they are,
// without a copy into a std::string, and lets the text rules write into the caller's buffer.
#pragma once

#include <string_view>

#include "textresult.h"

namespace orvaniutils {
namespace internal {

void escapeJid(std::string_view jid, TextResult<char>& result);
void escapeJid(std::wstring_view jid, TextResult<wchar_t>& result);
bool isValidEmail(std::string_view address);
void encodeURL(std::string_view url, TextResult<char>& result);

}  // namespace internal
}  // namespace orvaniutils
