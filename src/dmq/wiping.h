// The one zero fill of secret memory and the owners that apply it: a buffer of secret bytes,
// and a guard that wipes a caller's string, strings or bytes on every way out of a scope. Private
// to the library.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dmq {

// Zero-fills with one string store (rep stosb), which the optimiser can neither drop nor turn
// into a call to the C runtime.
void wipeMemory(void* bytes, std::size_t length) noexcept;

// Zero-fills the string's current contents, then empties it; the buffer stays allocated, so
// that the string can be filled again without its old text going to the heap unwiped.
template <class Char, class Traits, class Allocator>
void wipeText(std::basic_string<Char, Traits, Allocator>& text) noexcept {
    if (!text.empty()) wipeMemory(&text[0], text.size() * sizeof(Char));
    text.clear();
}

// Wipes what it guards when it goes, whether the scope is left by its end, a return or an
// exception: a plain copy of a secret is then never freed unwiped because a later call threw.
// A string is wiped as it stands then (wipeText), so it may be filled again meanwhile, though
// what a shortening left past its end is out of reach; bytes are wiped as given. Declare it
// right after what it guards, which must outlive it. Move-only: the guard moved into takes the
// duty over.
class [[nodiscard]] WipeOnExit {
public:
    WipeOnExit(void* bytes, std::size_t length) noexcept
        : target_(bytes), length_(length), wipe_(&wipeBytes) {}
    template <class Char, class Traits, class Allocator>
    explicit WipeOnExit(std::basic_string<Char, Traits, Allocator>& text) noexcept
        : target_(&text), wipe_(&wipeString<std::basic_string<Char, Traits, Allocator>>) {}
    template <class String, class Allocator>
    explicit WipeOnExit(std::vector<String, Allocator>& texts) noexcept
        : target_(&texts), wipe_(&wipeStrings<std::vector<String, Allocator>>) {}

    WipeOnExit(WipeOnExit&& other) noexcept
        : target_(other.target_), length_(other.length_), wipe_(std::exchange(other.wipe_, nullptr)) {}
    WipeOnExit(WipeOnExit const&) = delete;
    WipeOnExit& operator=(WipeOnExit const&) = delete;
    WipeOnExit& operator=(WipeOnExit&&) = delete;
    ~WipeOnExit() { wipeNow(); }

    // Wipes before the scope ends, for a target about to go (a queue entry popped); the guard
    // does nothing more afterwards.
    void wipeNow() noexcept {
        if (auto wipe = std::exchange(wipe_, nullptr)) wipe(target_, length_);
    }

private:
    using Wipe = void (*)(void* target, std::size_t length) noexcept;

    static void wipeBytes(void* bytes, std::size_t length) noexcept { wipeMemory(bytes, length); }
    template <class String>
    static void wipeString(void* text, std::size_t) noexcept {
        wipeText(*static_cast<String*>(text));
    }
    template <class Strings>
    static void wipeStrings(void* texts, std::size_t) noexcept {
        for (auto& text : *static_cast<Strings*>(texts)) wipeText(text);
    }

    void* target_;
    std::size_t length_ = 0;
    Wipe wipe_;
};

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

}  // namespace dmq
