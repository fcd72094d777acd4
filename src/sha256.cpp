#include "orvaniutils/sha256.h"

#include <cpuid.h>
#include <immintrin.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

#include "dmq/wiping.h"
#include "sha256_internal.h"

namespace {

using std::uint32_t;
using std::uint64_t;

constexpr uint32_t kInitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr size_t kBlockSize = 64;
constexpr size_t kBlockWords = 16;
// The standard's length field holds the message length in bits in 64 bits.
constexpr uint64_t kLengthLimit = uint64_t(1) << 61;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kDigestSize = 32;
constexpr int kHexDigestLength = 2 * kDigestSize;
// A UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two units.
constexpr size_t kUtf8BytesPerUnit = 3;

inline uint32_t rotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Assembles the word by shifts, so neither the alignment of the bytes nor the processor's byte
// order matters. The bytes 61 62 63 80 (hex) give 0x61626380.
inline uint32_t loadBigEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

inline void storeBigEndian(uint32_t word, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(word >> 24);
    bytes[1] = static_cast<unsigned char>(word >> 16);
    bytes[2] = static_cast<unsigned char>(word >> 8);
    bytes[3] = static_cast<unsigned char>(word);
}

// One round with the working variables named in the order of that round, so that eight calls
// with rotated arguments replace the standard's shuffle of a to h.
inline void compressRound(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                          uint32_t& h, uint32_t constantPlusWord) {
    // Reads the old h, which the last line of the round overwrites. All sums wrap modulo 2^32, as
    // unsigned arithmetic does and the algorithm requires.
    uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                  constantPlusWord;
    uint32_t t2 =
        (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Only d and h change. They become the next round's e and a, which is why the next call passes
    // the same variables shifted by one place.
    d += t1;
    h = t1 + t2;
}

// Compresses the block in schedule[0..15] into state; the rest of the schedule is work space.
void compressPortable(uint32_t state[8], uint32_t schedule[64]) {
    // Each new word depends on words 2, 7, 15 and 16 places back, so the schedule has to be filled
    // in ascending order. Word 16, for example, comes from words 14, 9, 1 and 0.
    for (int t = 16; t < 64; ++t) {
        uint32_t w15 = schedule[t - 15], w2 = schedule[t - 2];
        uint32_t sigma0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
        uint32_t sigma1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
        schedule[t] = sigma1 + schedule[t - 7] + sigma0 + schedule[t - 16];
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // After eight rounds the rotated arguments are back in their first positions, so the loop body
    // can repeat unchanged with t advanced by 8.
    for (int t = 0; t < 64; t += 8) {
        compressRound(a, b, c, d, e, f, g, h, kRoundConstants[t] + schedule[t]);
        compressRound(h, a, b, c, d, e, f, g, kRoundConstants[t + 1] + schedule[t + 1]);
        compressRound(g, h, a, b, c, d, e, f, kRoundConstants[t + 2] + schedule[t + 2]);
        compressRound(f, g, h, a, b, c, d, e, kRoundConstants[t + 3] + schedule[t + 3]);
        compressRound(e, f, g, h, a, b, c, d, kRoundConstants[t + 4] + schedule[t + 4]);
        compressRound(d, e, f, g, h, a, b, c, kRoundConstants[t + 5] + schedule[t + 5]);
        compressRound(c, d, e, f, g, h, a, b, kRoundConstants[t + 6] + schedule[t + 6]);
        compressRound(b, c, d, e, f, g, h, a, kRoundConstants[t + 7] + schedule[t + 7]);
    }
    // Adding the result to the previous state, instead of replacing it, chains this block to the
    // ones before it.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

// The same compression on the processor's SHA-256 instructions. They keep the working
// variables as two vectors, ABEF and CDGH (A in the highest lane), and compute the message
// schedule four words at a time; the vectors hold the schedule words in ascending lanes, the
// order of the schedule array.
#define ORVANI_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1"), always_inline)) inline

ORVANI_SHA_TARGET __m128i loadWords(const uint32_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

// Names list lanes from the highest down. The shuffles turn a, b, c, d into CDAB and e, f, g, h
// into EFGH; the align then joins AB with EF, and the blend joins CD with GH. storeState has to
// undo exactly this arrangement.
ORVANI_SHA_TARGET void loadState(const uint32_t state[8], __m128i& abef, __m128i& cdgh) {
    __m128i cdab = _mm_shuffle_epi32(loadWords(state), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(loadWords(state + 4), 0x1B);
    abef = _mm_alignr_epi8(cdab, efgh, 8);
    cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

// Reverses loadState: the shuffles give FEBA and DCHG, the blend puts a to d in ascending lanes
// for state[0..3], and the align does the same with e to h for state[4..7].
ORVANI_SHA_TARGET void storeState(__m128i abef, __m128i cdgh, uint32_t state[8]) {
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// One block from its first sixteen schedule words; kRecordSchedule also writes words 16 to 63
// into `schedule`, as the portable compression leaves them.
template <bool kRecordSchedule>
ORVANI_SHA_TARGET void compressBlockWithShaExtensions(__m128i& abef, __m128i& cdgh, __m128i words[4],
                                                      uint32_t* schedule) {
    // Kept for the addition after the last round, which chains the block to the state before it.
    const __m128i abefBefore = abef, cdghBefore = cdgh;
#pragma GCC unroll 16
    // Each group is four rounds. Groups 0 to 3 use the message words as they are; from group 4 on,
    // the four vectors serve as a ring holding the latest sixteen schedule words.
    for (int group = 0; group < 16; ++group) {
        // words[group % 4] holds the schedule words four groups back until it is replaced.
        __m128i& current = words[group & 3];
        if (group >= 4) {
            __m128i const& back3 = words[(group + 1) & 3];
            __m128i const& back2 = words[(group + 2) & 3];
            __m128i const& back1 = words[(group + 3) & 3];
            // For group 4, current holds words 0 to 3 and the other vectors words 4 to 15. The
            // first instruction combines words 0 to 3 with the sigma0 terms of words 1 to 4, and
            // the align picks out words 9 to 12, the terms seven places back.
            __m128i partial =
                _mm_add_epi32(_mm_sha256msg1_epu32(current, back3), _mm_alignr_epi8(back1, back2, 4));
            // Adds the sigma1 terms. The upper two words depend on the lower two of the same
            // vector, which the instruction resolves itself, so only back1 is needed besides the
            // partial sums.
            current = _mm_sha256msg2_epu32(partial, back1);
            // The byte path passes a null schedule, so this store must stay behind the template
            // flag. Groups 4 to 15 write from indices 16 to 60, four words each.
            if (kRecordSchedule) _mm_storeu_si128(reinterpret_cast<__m128i*>(schedule + 4 * group), current);
        }
        __m128i sum = _mm_add_epi32(current, loadWords(kRoundConstants + 4 * group));
        // The instruction runs two rounds on the lower two lanes of sum and returns the new ABEF;
        // the old ABEF is then the new CDGH. The two variables therefore swap roles here, and the
        // second call swaps them back. The shuffle moves the upper two lanes down for that call.
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
}

#undef ORVANI_SHA_TARGET
// The entry points realign the stack: a 32-bit Windows caller guarantees only 4 bytes, and
// spilled vectors need 16.
#define ORVANI_SHA_ENTRY __attribute__((target("sha,ssse3,sse4.1"), force_align_arg_pointer))

ORVANI_SHA_ENTRY void compressBytesWithShaExtensions(uint32_t state[8], const unsigned char* data,
                                                     size_t blocks) {
    // Reverses the bytes within each 32-bit lane, the vector counterpart of loadBigEndian. The
    // lanes themselves stay in ascending order, as the schedule needs.
    const __m128i bigEndianWords = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    __m128i abef, cdgh;
    loadState(state, abef, cdgh);
    // The state stays in its vector arrangement across blocks and is converted only once at each
    // end. With zero blocks it is stored back unchanged.
    for (; blocks > 0; --blocks, data += kBlockSize) {
        __m128i words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                        bigEndianWords);
        compressBlockWithShaExtensions<false>(abef, cdgh, words, nullptr);
    }
    storeState(abef, cdgh, state);
}

ORVANI_SHA_ENTRY void compressScheduleWithShaExtensions(uint32_t state[8], uint32_t schedule[64]) {
    __m128i abef, cdgh;
    loadState(state, abef, cdgh);
    // These words are already numeric values, so no byte swap is applied here, unlike in the path
    // that reads raw bytes.
    __m128i words[4] = {loadWords(schedule), loadWords(schedule + 4), loadWords(schedule + 8),
                        loadWords(schedule + 12)};
    compressBlockWithShaExtensions<true>(abef, cdgh, words, schedule);
    storeState(abef, cdgh, state);
}

#undef ORVANI_SHA_ENTRY

}  // namespace

namespace orvaniutils {
namespace internal {

bool processorHasShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // Saved before the next query, which overwrites ecx. The SHA bit alone is not enough, because
    // the vector code also uses SSSE3 and SSE4.1 instructions.
    bool ssse3 = (ecx & bit_SSSE3) != 0, sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

namespace {

// The processor is queried once, on first use. Being a local static, the setting is also ready for
// callers that run during static initialisation, and its initialisation is thread-safe.
std::atomic<Compression>& selectedCompression() {
    static std::atomic<Compression> selected{processorHasShaExtensions() ? Compression::ShaExtensions
                                                                         : Compression::Portable};
    return selected;
}

}  // namespace

// Relaxed order is enough, because no other data is published through this value.
Compression compression() { return selectedCompression().load(std::memory_order_relaxed); }

// Refuses the SHA instructions on a processor without them and then leaves the setting as it was;
// running them there would raise an illegal instruction fault.
bool useCompression(Compression chosen) {
    if (chosen == Compression::ShaExtensions && !processorHasShaExtensions()) return false;
    selectedCompression().store(chosen, std::memory_order_relaxed);
    return true;
}

}  // namespace internal
}  // namespace orvaniutils

namespace {

using orvaniutils::internal::Compression;

bool usesShaExtensions() { return orvaniutils::internal::compression() == Compression::ShaExtensions; }

// Compresses the block in schedule[0..15] into state and leaves words 16 to 63 of its message
// schedule behind, whichever compression runs.
void compressSchedule(uint32_t state[8], uint32_t schedule[64]) {
    if (usesShaExtensions())
        compressScheduleWithShaExtensions(state, schedule);
    else
        compressPortable(state, schedule);
}

// Compresses whole blocks of bytes; the schedule is work space.
void compressBytes(uint32_t state[8], const unsigned char* data, size_t blocks, uint32_t schedule[64]) {
    if (usesShaExtensions()) {
        compressBytesWithShaExtensions(state, data, blocks);
        return;
    }
    for (; blocks > 0; --blocks, data += kBlockSize) {
        for (size_t i = 0; i < kBlockWords; ++i) schedule[i] = loadBigEndian(data + 4 * i);
        compressPortable(state, schedule);
    }
}

// The high half is stored signed. Casting it to 32 unsigned bits first keeps a set top bit from
// spreading into the upper half when widened.
uint64_t totalLength(_Sha256Hash const& context) {
    return uint64_t(static_cast<uint32_t>(context.lengthHigh)) << 32 | context.lengthLow;
}

// Null data is accepted only together with length zero. The fill must be 0 to 63, since it indexes
// the pending block, and the limit keeps the length in bits within 64 bits.
bool acceptsUpdate(_Sha256Hash const* context, const unsigned char* data, long length) {
    if (!context || length < 0 || (!data && length != 0)) return false;
    if (context->blockFill < 0 || context->blockFill >= static_cast<int>(kBlockSize)) return false;
    return totalLength(*context) + static_cast<uint64_t>(length) < kLengthLimit;
}

// Bytes are merged with OR, so every position from fill onwards must be zero beforehand. Byte 5
// goes to word 1, shifted left by 16. The caller makes sure that fill plus count does not exceed
// 64.
void appendToPending(uint32_t pendingBlock[16], size_t fill, const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++fill)
        pendingBlock[fill / 4] |= uint32_t(bytes[i]) << (24 - 8 * (fill % 4));
}

// Runs every block that the new bytes complete and keeps the rest as the pending block.
void absorb(_Sha256Hash& context, const unsigned char* data, size_t length) {
    size_t fill = static_cast<size_t>(context.blockFill);
    // Tops up a started block first. With 60 bytes pending and 100 new ones, 4 complete the block,
    // 64 are compressed directly and 32 become the new pending block.
    if (fill > 0) {
        size_t taken = std::min(length, kBlockSize - fill);
        appendToPending(context.pendingBlock, fill, data, taken);
        fill += taken, data += taken, length -= taken;
        if (fill < kBlockSize) {
            context.blockFill = static_cast<std::int32_t>(fill);
            return;
        }
        // Compression expands its block to 64 words, so it works in the schedule and not in the
        // 16-word pending block.
        std::copy_n(context.pendingBlock, kBlockWords, context.schedule);
        compressSchedule(context.state, context.schedule);
        // Cleared because appendToPending merges into zero bits, and because the padding relies on
        // zeros after the last pending byte.
        std::fill_n(context.pendingBlock, kBlockWords, 0u);
    }
    size_t blocks = length / kBlockSize;
    compressBytes(context.state, data, blocks, context.schedule);
    data += blocks * kBlockSize, length -= blocks * kBlockSize;
    appendToPending(context.pendingBlock, 0, data, length);
    context.blockFill = static_cast<std::int32_t>(length);
}

// Pads a copy of the running hash, so the next update continues from the unpadded state.
void writeDigest(_Sha256Hash& context) {
    // The digest is finished in this local copy and in the schedule, so state, pendingBlock and
    // blockFill keep their values for the next update.
    uint32_t working[8];
    std::copy_n(context.state, 8, working);
    uint32_t* block = context.schedule;
    std::copy_n(context.pendingBlock, kBlockWords, block);
    size_t fill = static_cast<size_t>(context.blockFill);
    // The marker byte follows the last message byte directly. There is always room for it, as fill
    // is at most 63.
    block[fill / 4] |= uint32_t(0x80) << (24 - 8 * (fill % 4));
    // With 55 bytes pending, the marker takes byte 55 and the length fits in bytes 56 to 63. With
    // 56 the marker would fall into the length field, so this block is compressed without a length
    // and a block of zeros carries it.
    if (fill >= kBlockSize - 8) {  // no room left for the 64-bit length in this block
        compressSchedule(working, block);
        std::fill_n(block, kBlockWords, 0u);
    }
    // Cannot overflow for a total that acceptsUpdate let through, since that is below 2^61.
    uint64_t bits = totalLength(context) * 8;
    block[14] = static_cast<uint32_t>(bits >> 32);
    block[15] = static_cast<uint32_t>(bits);
    compressSchedule(working, block);
    for (int i = 0; i < 8; ++i) storeBigEndian(working[i], context.digest + 4 * i);
}

}  // namespace

// Leaves the digest field untouched. The digest of an empty message appears only after an update
// with length zero.
long Sha256_Init(_Sha256Hash* context) {
    if (!context) return -1;
    std::copy_n(kInitialHash, 8, context->state);
    context->blockFill = 0;
    context->lengthLow = 0;
    context->lengthHigh = 0;
    std::fill_n(context->pendingBlock, kBlockWords, 0u);
    std::fill_n(context->schedule, kBlockWords, 0u);
    return 0;
}

// Returns 0 on success and -1 on refusal, in which case the context is unchanged. Successive calls
// continue the same message, and each one leaves the digest of all bytes so far in the context.
long Sha256_Calc(_Sha256Hash* context, unsigned char* data, long length) {
    if (!acceptsUpdate(context, data, length)) return -1;
    uint64_t total = totalLength(*context) + static_cast<uint64_t>(length);
    // The new total has to be stored before writeDigest runs, because the padding reads it from
    // the context.
    context->lengthLow = static_cast<uint32_t>(total);
    context->lengthHigh = static_cast<std::int32_t>(total >> 32);
    absorb(*context, data, static_cast<size_t>(length));
    writeDigest(*context);
    return 0;
}

AT::CStringT<char> Hex2ASC(unsigned char const* bytes, int count) {
    // The upper bound keeps twice the count within an int, the type in which the length is passed
    // to the result string.
    if (!bytes || count <= 0 || count > INT_MAX / 2) return AT::CStringT<char>();
    std::string hex(2 * static_cast<size_t>(count), '\0');
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        // High half of the byte first, so 0x3C becomes the characters 3 and C.
        hex[2 * i] = kHexDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
    }
    return AT::CStringT<char>(hex.data(), static_cast<int>(hex.size()));
}

AT::CStringT<wchar_t> Sha256String(wchar_t const* text) {
    if (!text || !*text) return AT::CStringT<wchar_t>();
    unsigned long units = at_str_len(text, AT_STR_UNBOUNDED);
    // Sized for UTF-8, the encoding of selector 0, and wiped afterwards: the client hashes
    // texts it would not want left in freed memory.
    std::string narrow(units * kUtf8BytesPerUnit, '\0');
    dmq::WipeOnExit wipeNarrow(narrow);
    long narrowLength =
        at_str_convert(&narrow[0], static_cast<unsigned long>(narrow.size()), text, units, AT_STR_UTF8);
    _Sha256Hash context;
    dmq::WipeOnExit wipeContext(&context, sizeof context);
    Sha256_Init(&context);
    long calculated = narrowLength < 0
                          ? -1
                          : Sha256_Calc(&context, reinterpret_cast<unsigned char*>(&narrow[0]), narrowLength);
    if (calculated != 0) return AT::CStringT<wchar_t>();

    AT::CStringT<char> hex = Hex2ASC(context.digest, kDigestSize);
    wchar_t wide[kHexDigestLength];
    long wideLength = at_str_convert(wide, kHexDigestLength, hex.GetString(),
                                     static_cast<unsigned long>(hex.GetLength()), AT_STR_UTF8);
    return AT::CStringT<wchar_t>(wide, static_cast<int>(wideLength));
}

// Keeps the first 32 hex digits, which stand for the first 16 of the 32 digest bytes. An empty
// result from Sha256String stays empty.
AT::CStringT<wchar_t> Sha256_GetFirst32(wchar_t const* text) {
    return Sha256String(text).Left(kHexDigestLength / 2);
}
