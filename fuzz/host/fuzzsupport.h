// What the fuzz targets share: reading the input as wide text, and failing the run when a
// result disagrees with its oracle (the failure is a crash to libFuzzer, so the input is kept).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvaniutils {
namespace fuzz {

// The bytes as UTF-16 code units, two bytes to a unit (low byte first), so that every unit
// value is reachable, lone surrogates included; an odd last byte is dropped.
inline std::wstring unitsOf(const std::uint8_t* data, std::size_t size) {
    std::wstring units(size / 2, L'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void fail(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: oracle disagrees: %s\n", file, line, condition);
    std::abort();
}

}  // namespace fuzz
}  // namespace orvaniutils

// The library's result must satisfy the condition; otherwise the input is a finding.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::orvaniutils::fuzz::fail(__FILE__, __LINE__, #condition))
