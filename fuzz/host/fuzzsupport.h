// What the fuzz targets share: reading the input as wide text, the plain rules several oracles
// are made of, and failing the run when a result disagrees with its oracle (the failure is a
// crash to libFuzzer, so the input is kept).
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

inline std::wstring unitsOf(std::string const& bytes) {
    return unitsOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A to Z in lower case, every other unit as it is.
template <class String>
String asciiLowered(String text) {
    for (auto& unit : text)
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<typename String::value_type>(unit - 'A' + 'a');
    return text;
}

// Every occurrence replaced, left to right and without overlap; the result built afresh, the
// inserted text never searched again; an empty search text replaces nothing.
template <class String>
String replacedLeftToRight(String const& text, String const& search, String const& replacement) {
    if (search.empty()) return text;
    String replaced;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, search.size(), search) == 0) {
            replaced += replacement;
            i += search.size();
        } else {
            replaced += text[i++];
        }
    }
    return replaced;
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
