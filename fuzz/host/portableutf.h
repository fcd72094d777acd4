// UTF-8 <-> UTF-16 with the results of the Windows code-page functions for code page 65001
// and no flags, for the host-native build, which has no Windows underneath. Wide texts hold
// UTF-16 code units whatever the size of wchar_t, so the library's wide code sees the units it
// sees on Windows. The Windows suite checks these against MultiByteToWideChar and
// WideCharToMultiByte on the same inputs.
//
// The counts follow the system functions: a length of -1 reads up to and including the NUL;
// a capacity of 0 asks for the length of the result; a result that does not fit gives 0.
// Ill-formed UTF-8 gives U+FFFD for each part of a sequence that cannot be completed, the
// parts cut as the system cuts them (decodeUtf8); a lone surrogate in UTF-16 gives U+FFFD.
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace orvaniutils {
namespace portable {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at text[at], and how many bytes it takes; an ill-formed part gives U+FFFD
// and the length of that part (at least one byte), split as the system splits it: a lead byte
// takes its continuation bytes one by one, and a part ends before a byte that cannot continue
// it, before the byte that would carry it past U+10FFFF, and after the byte that shows it
// overlong or a surrogate; a sequence that the end of the text cuts off takes the rest.
inline char32_t decodeUtf8(const unsigned char* text, std::size_t size, std::size_t at, std::size_t& used) {
    unsigned char const lead = text[at];
    used = 1;
    if (lead < 0x80) return lead;
    std::size_t const trailing = lead < 0xC2 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : 0;
    if (trailing == 0) return kReplacementCharacter;
    if (at + trailing >= size) {
        used = size - at;
        return kReplacementCharacter;
    }
    // The smallest value a well-formed sequence has once it is missing `remaining` more bytes.
    static constexpr char32_t kSmallest[] = {0x80, 0x20, 0x10};
    char32_t value = lead & (0x7F >> (trailing + 1));
    for (std::size_t i = 1; i <= trailing; ++i) {
        unsigned const next = text[at + i] ^ 0x80u;
        if (next >= 0x40) return kReplacementCharacter;
        value = (value << 6) | next;
        std::size_t const remaining = trailing - i;
        if (remaining == 1 && value >= (0x110000 >> 6)) return kReplacementCharacter;
        used = i + 1;
        if (value < kSmallest[remaining]) return kReplacementCharacter;
        if (remaining == 1 && value >= (0xD800 >> 6) && value <= (0xDFFF >> 6)) return kReplacementCharacter;
    }
    return value;
}

// Code page 65001 to UTF-16 units, as MultiByteToWideChar(CP_UTF8, 0, ...).
inline int utf8ToUtf16Units(const char* text, int size, wchar_t* output, int capacity) {
    if (text == nullptr || size == 0 || size < -1 || capacity < 0 || (capacity > 0 && output == nullptr))
        return 0;
    std::size_t const length = size == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(size);
    auto const* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t written = 0;
    auto put = [&](char32_t unit) {
        if (capacity > 0 && written < static_cast<std::size_t>(capacity))
            output[written] = static_cast<wchar_t>(unit);
        ++written;
    };
    for (std::size_t at = 0; at < length;) {
        std::size_t used;
        char32_t const value = decodeUtf8(bytes, length, at, used);
        at += used;
        if (value >= 0x10000) {
            put(0xD800 + ((value - 0x10000) >> 10));
            put(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            put(value);
        }
    }
    if (capacity > 0 && written > static_cast<std::size_t>(capacity)) return 0;
    return static_cast<int>(written);
}

// UTF-16 units to code page 65001, as WideCharToMultiByte(CP_UTF8, 0, ...).
inline int utf16UnitsToUtf8(const wchar_t* text, int size, char* output, int capacity) {
    if (text == nullptr || size == 0 || size < -1 || capacity < 0 || (capacity > 0 && output == nullptr))
        return 0;
    std::size_t const length = size == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(size);
    std::size_t written = 0;
    auto put = [&](unsigned value) {
        if (capacity > 0 && written < static_cast<std::size_t>(capacity))
            output[written] = static_cast<char>(value);
        ++written;
    };
    for (std::size_t at = 0; at < length; ++at) {
        char32_t value = static_cast<char32_t>(text[at]) & 0xFFFF;
        if (value >= 0xD800 && value <= 0xDBFF && at + 1 < length) {
            char32_t const next = static_cast<char32_t>(text[at + 1]) & 0xFFFF;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                value = 0x10000 + ((value - 0xD800) << 10) + (next - 0xDC00);
                ++at;
            }
        }
        if (value >= 0xD800 && value <= 0xDFFF) value = kReplacementCharacter;
        if (value < 0x80) {
            put(value);
        } else if (value < 0x800) {
            put(0xC0 | (value >> 6));
            put(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            put(0xE0 | (value >> 12));
            put(0x80 | ((value >> 6) & 0x3F));
            put(0x80 | (value & 0x3F));
        } else {
            put(0xF0 | (value >> 18));
            put(0x80 | ((value >> 12) & 0x3F));
            put(0x80 | ((value >> 6) & 0x3F));
            put(0x80 | (value & 0x3F));
        }
    }
    if (capacity > 0 && written > static_cast<std::size_t>(capacity)) return 0;
    return static_cast<int>(written);
}

}  // namespace portable
}  // namespace orvaniutils
