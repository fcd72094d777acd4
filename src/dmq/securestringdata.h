// The encrypted block behind dmq::SecureString, and the wiped buffers it is made of. Private
// to the library; its tests reach it to inspect and tamper with cipher texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dmq {

// Zero-fills through volatile writes, which the optimiser must keep.
void wipeMemory(void* bytes, std::size_t length) noexcept;

// A heap buffer of secret bytes: filled with 0xFF when allocated, zero-filled before it is
// freed. Move-only.
class WipedBuffer {
public:
    WipedBuffer() noexcept = default;
    explicit WipedBuffer(std::size_t length);
    ~WipedBuffer() { reset(); }
    WipedBuffer(WipedBuffer&& other) noexcept
        : bytes_(other.bytes_), length_(other.length_), capacity_(other.capacity_) {
        other.bytes_ = nullptr;
        other.length_ = other.capacity_ = 0;
    }
    WipedBuffer& operator=(WipedBuffer&& other) noexcept;
    WipedBuffer(WipedBuffer const&) = delete;
    WipedBuffer& operator=(WipedBuffer const&) = delete;

    unsigned char* data() noexcept { return bytes_; }
    unsigned char const* data() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return length_; }
    // Counts only the first bytes from now on; the whole allocation is still wiped.
    void shrink(std::size_t length) noexcept {
        if (length < length_) length_ = length;
    }
    void reset() noexcept;
    // Hands the allocation (new[]) to the caller, who wipes and frees it from now on.
    unsigned char* release() noexcept {
        unsigned char* bytes = bytes_;
        bytes_ = nullptr;
        length_ = capacity_ = 0;
        return bytes;
    }

private:
    unsigned char* bytes_ = nullptr;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
};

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
