// The bytes the loopback HTTP test server sends for /bytes/<n>: a pattern that does not
// repeat every few bytes, so a lost, doubled or shifted chunk shows.
#pragma once

#include <cstddef>
#include <string>

namespace httptest {

inline char patternByte(std::size_t index) {
    return static_cast<char>((index * 131u + (index >> 9) + 7u) & 0xFFu);
}

inline std::string patternBytes(std::size_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = patternByte(offset + i);
    return bytes;
}

}  // namespace httptest
