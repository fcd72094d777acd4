// Searches the process's own memory for a secret's plain copy, to show that the library wiped
// every copy it made before the heap took it back.
//
// The secret is never held whole by the search: `byteAt(k)` makes the k-th byte of the form
// looked for on demand, so the only copies in memory are those of the code under test (and of
// the test, which wipes its own). Spell the secret with letters no other text of the program
// has (secretLetter) so that a hit can only be a copy.
#pragma once

#include <windows.h>

#include <cstddef>

namespace testsupport {

// A letter of a secret that no text of the program spells, made one position at a time.
inline char secretLetter(std::size_t i) { return static_cast<char>('a' + (i * 2654435761u >> 13) % 26); }

// Whether the writable memory the process holds privately (heaps, stacks) holds `count` bytes
// in a row equal to byteAt(0), byteAt(1), ...
template <class ByteAt>
bool privateMemoryHolds(ByteAt byteAt, std::size_t count) {
    MEMORY_BASIC_INFORMATION region{};
    char const* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        auto const* bytes = static_cast<char const*>(region.BaseAddress);
        bool const readable = region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
                              (region.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) != 0 &&
                              (region.Protect & PAGE_GUARD) == 0;
        for (std::size_t i = 0; readable && i + count <= region.RegionSize; ++i) {
            std::size_t same = 0;
            while (same < count && bytes[i + same] == byteAt(same)) ++same;
            if (same == count) return true;
        }
        char const* next = bytes + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return false;
}

// The secret's letters from `from` on, `count` of them: as a narrow copy holds them, and as a
// UTF-16 copy does (each letter followed by a zero byte).
inline bool privateMemoryHoldsNarrowSecret(std::size_t from, std::size_t count) {
    return privateMemoryHolds([from](std::size_t k) { return secretLetter(from + k); }, count);
}
inline bool privateMemoryHoldsWideSecret(std::size_t from, std::size_t count) {
    return privateMemoryHolds(
        [from](std::size_t k) { return k % 2 != 0 ? '\0' : secretLetter(from + k / 2); }, 2 * count);
}

}  // namespace testsupport
