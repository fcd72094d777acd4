// The encrypted block behind dmq::SecureString, made of wiped buffers. Private to the library;
// its tests reach it to inspect and tamper with cipher texts.
#pragma once

#include <cstdint>

#include "dmq/wiping.h"

namespace dmq {

// Set once at construction and never changed, so copies of a secure string share it freely.
class SecureStringData {
public:
    bool empty = true;
    WipedBuffer iv;          // 16 bytes once encrypted
    WipedBuffer cipherText;  // 16 * (n / 16 + 1) bytes for n plain bytes

    std::uint32_t ivLength() const noexcept { return static_cast<std::uint32_t>(iv.size()); }
    std::uint32_t cipherLength() const noexcept { return static_cast<std::uint32_t>(cipherText.size()); }
};

}  // namespace dmq
