// UTF-8 <-> UTF-16 through the Windows code-page functions (code page 65001): the one
// conversion of the library, the platform stand-ins and the tests. Invalid input (a stray
// byte, a lone surrogate) becomes U+FFFD; an empty text, or one too long for the system's
// int-sized counts, gives an empty result.
#pragma once

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace orvaniutils {
namespace win {
namespace internal {

template <class Result, class Source, class Convert>
Result convertCounted(Source text, Convert convert) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return Result();
    int length = convert(nullptr, 0);
    if (length <= 0) return Result();
    Result result(static_cast<size_t>(length), typename Result::value_type());
    if (convert(&result[0], length) != length) return Result();
    return result;
}

}  // namespace internal

inline std::wstring utf8ToUtf16(std::string_view text) {
    return internal::convertCounted<std::wstring>(text, [text](wchar_t* output, int outputLength) {
        return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), output,
                                   outputLength);
    });
}

inline std::string utf16ToUtf8(std::wstring_view text) {
    return internal::convertCounted<std::string>(text, [text](char* output, int outputLength) {
        return WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), output,
                                   outputLength, nullptr, nullptr);
    });
}

}  // namespace win
}  // namespace orvaniutils
