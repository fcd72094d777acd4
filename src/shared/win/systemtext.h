// Win32 takes texts NUL-terminated: a text with a NUL inside reaches the system cut at it, so
// the system would judge, open or store only its first part while the caller goes on with the
// whole. Such a text never goes to Win32; each caller refuses it in its own documented way.
#pragma once

#include <string_view>

namespace orvaniutils {
namespace win {

template <class Char>
bool reachesWin32Whole(std::basic_string_view<Char> text) {
    return text.find(Char()) == std::basic_string_view<Char>::npos;
}
inline bool reachesWin32Whole(std::wstring_view text) { return reachesWin32Whole<wchar_t>(text); }
inline bool reachesWin32Whole(std::string_view text) { return reachesWin32Whole<char>(text); }

}  // namespace win
}  // namespace orvaniutils
