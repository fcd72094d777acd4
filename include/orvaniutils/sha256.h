// SHA-256 as FIPS 180-4 defines it, over a context record that the caller owns. Every update
// also leaves in the record the digest of all bytes hashed so far, and the hash goes on from
// there with the next update. Plain functions outside the namespace, as the client calls them.
// Blocks are compressed with the processor's SHA-256 instructions where CPUID reports them and
// in portable code elsewhere; both leave the same record after every call.
#pragma once

#include <cstdint>

#include "YRDDll.h"
#include "orvaniutils/export.h"

struct _Sha256Hash {
    // The digest of everything hashed since Sha256_Init, first hash word's high byte first.
    unsigned char digest[32];
    // Bytes of the current, incomplete 64-byte block (0 to 63).
    std::int32_t blockFill;
    // Total number of bytes hashed, low and high word.
    std::uint32_t lengthLow;
    std::int32_t lengthHigh;
    // H0 to H7 after the last complete block.
    std::uint32_t state[8];
    // The incomplete block, four bytes to a word, first byte most significant, zero beyond the fill.
    std::uint32_t pendingBlock[16];
    // Work area of the compression function; meaningless between calls.
    std::uint32_t schedule[64];
};

// Starts a new message. Returns 0 (-1 only for a null context).
ORVANIUTILS_API long Sha256_Init(_Sha256Hash* context);

// Appends `length` bytes to the message and writes the digest of the whole message so far.
// Returns 0, or -1 with the context unchanged when the total would reach 2^61 bytes, the length
// is negative, the data is null while the length is not 0, or the context is not one that
// Sha256_Init prepared (a block fill outside 0 to 63).
ORVANIUTILS_API long Sha256_Calc(_Sha256Hash* context, unsigned char* data, long length);

// Two upper-case hexadecimal digits per byte, high half first; empty for a count of 0 or less,
// null bytes, or a count whose text would not fit the string's int length (above INT_MAX / 2).
ORVANIUTILS_API AT::CStringT<char> Hex2ASC(unsigned char const* bytes, int count);

// The digest of the text's UTF-8 form (unpaired surrogates hashed as U+FFFD) as 64 upper-case
// hexadecimal characters; empty for a null pointer or an empty text.
ORVANIUTILS_API AT::CStringT<wchar_t> Sha256String(wchar_t const* text);

// The first 32 characters of Sha256String (the first 16 digest bytes).
ORVANIUTILS_API AT::CStringT<wchar_t> Sha256_GetFirst32(wchar_t const* text);
