// The system's path limits, named once for the library, the stand-ins and the tools.
#pragma once

#include <windows.h>

#include <cstddef>

namespace orvaniutils {
namespace win {

// What the classic (ANSI and shell) functions take, terminator included: a buffer of this size
// holds any path they hand out, and a longer path is one they cannot name.
constexpr std::size_t kMaxPath = MAX_PATH;

// The longest path the system has (a "\\?\" path; also the longest environment value and
// registry key name), terminator not included.
constexpr std::size_t kLongestPath = 32767;

}  // namespace win
}  // namespace orvaniutils
