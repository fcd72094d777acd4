// SHA-256 with its running digest, checked against the standard's vectors and OpenSSL; the
// hexadecimal helpers; hashing of wide texts, hostile ones included.
#define OPENSSL_API_COMPAT 0x10100000L

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orvaniutils/sha256.h"
#include "support/testsupport.h"

namespace {

// The start values the SHA-256 standard prescribes. A context's state must still equal them as
// long as no whole block has been hashed.
const uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
const std::string kAbcDigest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// Drops const so that a std::string can be handed to Sha256_Calc. Use the pointer for reading
// only: the string behind it may be const.
unsigned char* bytesOf(std::string const& message) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(message.data()));
}

// A context as the caller's memory would hold it: garbage until Sha256_Init.
_Sha256Hash started() {
    _Sha256Hash context;
    // Fills the context with 0xAB so that a field Sha256_Init fails to set shows up as a nonzero
    // value instead of passing by luck.
    std::memset(&context, 0xAB, sizeof context);
    EXPECT_EQ(0, Sha256_Init(&context));
    return context;
}

// Returns Sha256_Calc's own result for the caller to check. The size is narrowed to long, which
// has 32 bits on Windows; the longest input here is a million bytes.
long feed(_Sha256Hash& context, std::string const& bytes) {
    return Sha256_Calc(&context, bytesOf(bytes), static_cast<long>(bytes.size()));
}

std::string upperHex(const unsigned char* bytes, size_t count) {
    std::string hex;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        hex += pair;
    }
    return hex;
}

// Can be used after each successful Sha256_Calc: the call itself brings the digest field up to
// date, so there is no separate finishing step.
std::string digestOf(_Sha256Hash const& context) { return upperHex(context.digest, sizeof context.digest); }

std::string sha256(std::string const& message) {
    _Sha256Hash context = started();
    EXPECT_EQ(0, feed(context, message));
    return digestOf(context);
}

std::string opensslSha256(std::string const& message) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest);
    return upperHex(digest, sizeof digest);
}

std::string randomBytes(std::mt19937& random, size_t count) {
    std::string bytes(count, '\0');
    // The cast keeps the low eight bits of each number. The same seed yields the same sequence
    // everywhere, so a failing message can be reproduced.
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::wstring asciiWide(std::string const& text) { return std::wstring(text.begin(), text.end()); }

std::wstring wide(AT::CStringT<wchar_t> const& text) {
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Compares the whole structure bytewise, so a refused call that touched a single field, even
// schedule or digest, is noticed.
bool sameBytes(_Sha256Hash const& a, _Sha256Hash const& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The 448-bit message is 56 bytes, one more than fits into a block with its padding, so it takes
// two blocks. The million bytes are exactly 15625 blocks of 64, so the padding gets a block to
// itself.
TEST(Sha256Calc, GivesTheStandardsDigests) {
    const struct {
        const char* name;
        std::string message;
        std::string digest;
    } vectors[] = {
        {"empty", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "abc", kAbcDigest},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {"a million a", std::string(1000000, 'a'),
         "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
    };
    for (auto const& v : vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.digest, sha256(v.message));
    }
}

TEST(Sha256Calc, AgreesWithOpenSslOnEveryLengthAroundTheBlockAndPaddingLimits) {
    std::mt19937 random(1);
    const std::string message = randomBytes(random, 200);
    // Padding adds one 0x80 byte and eight length bytes: 55 + 1 + 8 = 64 fills one block, while 56
    // needs a second. The same step recurs from 119 to 120 and from 183 to 184.
    for (size_t length = 0; length <= message.size(); ++length) {
        SCOPED_TRACE(length);  // 55 and 56 are the two sides of the one-block padding limit
        EXPECT_EQ(opensslSha256(message.substr(0, length)), sha256(message.substr(0, length)));
    }
}

TEST(Sha256Init, SetsTheStandardStartAndClearsTheCounters) {
    _Sha256Hash context = started();
    EXPECT_EQ(0, std::memcmp(kInitialHash, context.state, sizeof kInitialHash));
    EXPECT_EQ(0, context.blockFill);
    EXPECT_EQ(0u, context.lengthLow);
    EXPECT_EQ(0, context.lengthHigh);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(0u, context.pendingBlock[i]) << i;
        EXPECT_EQ(0u, context.schedule[i]) << i;
    }
    EXPECT_EQ(-1, Sha256_Init(nullptr));
}

TEST(Sha256Calc, ZeroBytesGiveTheEmptyMessagesDigest) {
    _Sha256Hash context = started();
    // Null data is allowed as long as the length is 0. The call still writes the digest, which is
    // how a caller gets the digest of an empty message.
    EXPECT_EQ(0, Sha256_Calc(&context, nullptr, 0));
    EXPECT_EQ(opensslSha256(""), digestOf(context));
    unsigned char byte = 'x';
    EXPECT_EQ(0, Sha256_Calc(&context, &byte, 0));
    EXPECT_EQ(opensslSha256(""), digestOf(context));
}

// The first call stops one byte short of a block; the second completes it with message[63] and
// leaves message[64] pending.
TEST(Sha256Calc, RunningDigestOfSixtyThreeThenTwoBytes) {
    std::mt19937 random(2);
    const std::string message = randomBytes(random, 65);
    _Sha256Hash context = started();
    ASSERT_EQ(0, feed(context, message.substr(0, 63)));
    EXPECT_EQ(opensslSha256(message.substr(0, 63)), digestOf(context));
    EXPECT_EQ(63, context.blockFill);
    // The digest of 63 bytes takes padding and two blocks, yet none of that may reach the running
    // state, or the next call would continue from a wrong value.
    EXPECT_EQ(0, std::memcmp(kInitialHash, context.state, sizeof kInitialHash)) << "no block is complete yet";

    ASSERT_EQ(0, feed(context, message.substr(63)));
    EXPECT_EQ(opensslSha256(message), digestOf(context));
    EXPECT_EQ(1, context.blockFill);
    EXPECT_EQ(65u, context.lengthLow);
    EXPECT_EQ(0, context.lengthHigh);
    EXPECT_EQ(uint32_t(static_cast<unsigned char>(message[64])) << 24, context.pendingBlock[0]);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(0u, context.pendingBlock[i]) << i;
}

TEST(Sha256Calc, PacksThePendingBytesFirstByteMostSignificant) {
    _Sha256Hash context = started();
    // The literal becomes a std::string up to its first NUL, so it must not contain a zero byte.
    // Its six bytes fill word 0 and the upper half of word 1.
    ASSERT_EQ(0, feed(context, "\x01\x02\x03\x04\x05\xFF"));
    EXPECT_EQ(6, context.blockFill);
    EXPECT_EQ(0x01020304u, context.pendingBlock[0]);
    EXPECT_EQ(0x05FF0000u, context.pendingBlock[1]);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(0u, context.pendingBlock[i]) << i;
}

TEST(Sha256Calc, FinishingLeavesTheRunningHashAsItWas) {
    std::mt19937 random(3);
    // 55 and 56 lie on both sides of the padding limit, 63 leaves one free byte in the block, 64
    // leaves nothing pending, and 100 is a block plus 36 bytes.
    for (size_t length : {10u, 55u, 56u, 63u, 64u, 100u}) {
        SCOPED_TRACE(length);
        _Sha256Hash context = started();
        ASSERT_EQ(0, feed(context, randomBytes(random, length)));
        _Sha256Hash before = context;
        ASSERT_EQ(0, Sha256_Calc(&context, nullptr, 0));
        EXPECT_EQ(0, std::memcmp(before.digest, context.digest, sizeof before.digest));
        EXPECT_EQ(0, std::memcmp(before.state, context.state, sizeof before.state));
        EXPECT_EQ(0, std::memcmp(before.pendingBlock, context.pendingBlock, sizeof before.pendingBlock));
        EXPECT_EQ(before.blockFill, context.blockFill);
        EXPECT_EQ(before.lengthLow, context.lengthLow);
    }
}

// After every piece of a message cut at random, the digest field must be OpenSSL's digest of
// the message so far.
TEST(Sha256Calc, RunningDigestMatchesOpenSslForRandomMessagesFedInRandomPieces) {
    const unsigned seed = 20240611;
    // From pieces much smaller than a block to pieces of many blocks.
    const size_t kMaxPieces[] = {8, 70, 200, 2000};
    std::mt19937 random(seed);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> reference(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> prefix(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    for (int messageIndex = 0; messageIndex < 40; ++messageIndex) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", message " + std::to_string(messageIndex));
        const std::string message = randomBytes(random, random() % 5000);
        const size_t maxPiece = kMaxPieces[messageIndex % 4];
        _Sha256Hash context = started();
        ASSERT_EQ(1, EVP_DigestInit_ex(reference.get(), EVP_sha256(), nullptr));
        for (size_t at = 0; at < message.size();) {
            // 0 to maxPiece bytes, cut to what is left. A piece of 0 does not advance the
            // position, but it checks that an empty call in mid-message keeps the digest right.
            size_t piece = std::min<size_t>(random() % (maxPiece + 1), message.size() - at);
            ASSERT_EQ(0, feed(context, message.substr(at, piece)));
            ASSERT_EQ(1, EVP_DigestUpdate(reference.get(), message.data() + at, piece));
            at += piece;
            unsigned char expected[EVP_MAX_MD_SIZE];
            unsigned int expectedSize = 0;
            // EVP_DigestFinal_ex ends a context, so only the copy is finished and the reference
            // can take the next piece.
            ASSERT_EQ(1, EVP_MD_CTX_copy_ex(prefix.get(), reference.get()));
            ASSERT_EQ(1, EVP_DigestFinal_ex(prefix.get(), expected, &expectedSize));
            ASSERT_EQ(upperHex(expected, expectedSize), digestOf(context)) << "after " << at << " bytes";
        }
        EXPECT_EQ(static_cast<uint32_t>(message.size()), context.lengthLow);
        EXPECT_EQ(static_cast<int32_t>(message.size() % 64), context.blockFill);
    }
}

// Hashing 4 GiB is out of reach of a test, so both sides are told the same story: the
// counters say 0xFFFFFFC0 bytes went before, the state is the initial one. The digest then
// shows whether the length crossed into the high word and was padded as 64 bits.
TEST(Sha256Calc, LengthCarriesIntoTheHighWordAndIsPaddedAsSixtyFourBits) {
    std::mt19937 random(4);
    const std::string tail = randomBytes(random, 67);
    // 2^32 - 64, a multiple of the block size, so it agrees with the empty pending block of a new
    // context. Adding 67 bytes gives 2^32 + 3, which must show as lengthHigh 1 and lengthLow 3.
    const uint32_t before = 0xFFFFFFC0;

    _Sha256Hash context = started();
    context.lengthLow = before;
    ASSERT_EQ(0, feed(context, tail));
    EXPECT_EQ(1, context.lengthHigh);
    EXPECT_EQ(3u, context.lengthLow);

    SHA256_CTX reference;
    SHA256_Init(&reference);
    // OpenSSL counts bits, not bytes, in two 32-bit words. Times eight, 0xFFFFFFC0 becomes
    // 0x7FFFFFE00, so Nl gets 0xFFFFFE00 and Nh gets 7.
    reference.Nl = before << 3;
    reference.Nh = before >> 29;
    SHA256_Update(&reference, tail.data(), tail.size());
    unsigned char expected[SHA256_DIGEST_LENGTH];
    SHA256_Final(expected, &reference);
    EXPECT_EQ(upperHex(expected, sizeof expected), digestOf(context));
}

TEST(Sha256Calc, RefusesToReachTwoToTheSixtyFirstBytesAndChangesNothing) {
    _Sha256Hash context = started();
    // The standard's length field has 64 bits, so a message must stay below 2^61 bytes. The
    // counters are set to 2^61 - 16: 16 more bytes reach the limit and are refused, 15 more are
    // taken.
    context.lengthHigh = 0x1FFFFFFF;
    context.lengthLow = 0xFFFFFFF0;
    const _Sha256Hash before = context;
    EXPECT_EQ(-1, feed(context, std::string(16, 'x')));
    EXPECT_TRUE(sameBytes(before, context));

    EXPECT_EQ(0, feed(context, std::string(15, 'x'))) << "2^61 - 1 bytes are still allowed";
    EXPECT_EQ(0x1FFFFFFF, context.lengthHigh);
    EXPECT_EQ(0xFFFFFFFFu, context.lengthLow);
    const _Sha256Hash full = context;
    EXPECT_EQ(-1, feed(context, "x"));
    EXPECT_TRUE(sameBytes(full, context));
    EXPECT_EQ(0, Sha256_Calc(&context, nullptr, 0));
}

TEST(Sha256Calc, RefusesHostileArgumentsAndChangesNothing) {
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    _Sha256Hash context = started();
    // Leaves three bytes pending, so that a refused call which altered the buffer or the counters
    // would be noticed.
    ASSERT_EQ(0, Sha256_Calc(&context, data, 3));
    const _Sha256Hash before = context;
    EXPECT_EQ(-1, Sha256_Calc(&context, data, -1)) << "negative length";
    EXPECT_EQ(-1, Sha256_Calc(&context, data, LONG_MIN));
    EXPECT_EQ(-1, Sha256_Calc(&context, nullptr, 5)) << "null data with a length";
    EXPECT_TRUE(sameBytes(before, context));
    EXPECT_EQ(-1, Sha256_Calc(nullptr, data, 8));

    // blockFill must lie in 0 to 63. -1 and 64 are the nearest values outside, and 0x7FFFFFFF
    // would overflow if the eight new bytes were added to it.
    for (int32_t fill : {-1, 64, 0x7FFFFFFF}) {
        SCOPED_TRACE(fill);
        _Sha256Hash corrupt = before;
        corrupt.blockFill = fill;
        const _Sha256Hash corruptBefore = corrupt;
        EXPECT_EQ(-1, Sha256_Calc(&corrupt, data, 8));
        EXPECT_TRUE(sameBytes(corruptBefore, corrupt));
    }
}

TEST(Hex2ASC, TwoUpperCaseDigitsPerByteHighHalfFirst) {
    // 0x0A shows that a leading zero is kept, and 0xFF that a byte with its top bit set is not
    // sign-extended.
    const unsigned char pair[] = {0x0A, 0xFF};
    EXPECT_STREQ("0AFF", Hex2ASC(pair, 2).GetString());

    unsigned char every[256];
    for (int i = 0; i < 256; ++i) every[i] = static_cast<unsigned char>(i);
    AT::CStringT<char> hex = Hex2ASC(every, 256);
    EXPECT_EQ(512, hex.GetLength());
    EXPECT_EQ(upperHex(every, 256), hex.GetString());
}

TEST(Hex2ASC, NothingToFormatGivesAnEmptyString) {
    const unsigned char bytes[] = {1, 2};
    EXPECT_TRUE(Hex2ASC(bytes, 0).IsEmpty());
    EXPECT_TRUE(Hex2ASC(bytes, -1).IsEmpty());
    EXPECT_TRUE(Hex2ASC(bytes, INT_MIN).IsEmpty());
    EXPECT_TRUE(Hex2ASC(nullptr, 2).IsEmpty());
}

TEST(Hex2ASC, FormatsAMebibyte) {
    std::mt19937 random(5);
    const std::string bytes = randomBytes(random, 1u << 20);
    AT::CStringT<char> hex = Hex2ASC(bytesOf(bytes), static_cast<int>(bytes.size()));
    ASSERT_EQ(2 << 20, hex.GetLength());
    EXPECT_EQ(upperHex(bytesOf(bytes), bytes.size()),
              std::string(hex.GetString(), static_cast<size_t>(hex.GetLength())));
}

using testsupport::repeated;

// Selector 0 is UTF-8, so a wide text hashes as the bytes of its UTF-8 form.
TEST(Sha256String, HashesTheUtf8FormOfTheText) {
    // The letter e is written as \x65 because a hexadecimal escape takes in every hex digit after
    // it, so a plain e following DF or 9F would be read as part of the escape. A lone surrogate
    // has no UTF-8 form and is expected as U+FFFD, the bytes EF BF BD.
    const struct {
        const char* name;
        std::wstring text;
        std::string utf8;
    } cases[] = {
        {"ascii", L"abc", "abc"},
        {"stops at an embedded NUL", std::wstring(L"abc\0def", 7), "abc"},
        {"latin and euro", L"Gr\x00FC\x00DF\x0065 \x20AC", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC"},
        {"surrogate pair", L"\xD83D\xDE00!", "\xF0\x9F\x98\x80!"},
        {"lone high surrogate", L"a\xD800", "a\xEF\xBF\xBD"},
        {"lone low surrogate first", L"\xDC00z", "\xEF\xBF\xBDz"},
        {"a mebibyte of three-byte characters", std::wstring(1u << 20, L'\x4E2D'),
         repeated("\xE4\xB8\xAD", 1u << 20)},
        {"a mebibyte of lone surrogates", std::wstring(1u << 20, L'\xDBFF'),
         repeated("\xEF\xBF\xBD", 1u << 20)},
        {"a mebibyte without any separator", std::wstring(1u << 20, L'x'), std::string(1u << 20, 'x')},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // c_str() carries no length, so the function reads up to the first NUL; that is why the
        // text with the embedded NUL hashes as abc.
        std::wstring digest = wide(Sha256String(c.text.c_str()));
        EXPECT_EQ(asciiWide(opensslSha256(c.utf8)), digest);
    }
}

TEST(Sha256String, GivesTheStandardDigestInUpperCaseAndNothingForNoText) {
    EXPECT_EQ(asciiWide(kAbcDigest), wide(Sha256String(L"abc")));
    // Empty text gives an empty string, not the digest of the empty message that Sha256_Calc
    // produces for zero bytes.
    EXPECT_TRUE(Sha256String(L"").IsEmpty());
    EXPECT_TRUE(Sha256String(nullptr).IsEmpty());
}

TEST(Sha256GetFirst32, CutsTheDigestToItsFirstSixteenBytes) {
    EXPECT_EQ(asciiWide(kAbcDigest.substr(0, 32)), wide(Sha256_GetFirst32(L"abc")));
    // Text with a lone surrogate must be converted alike by both functions, so the shorter result
    // has to be a prefix of the longer one.
    EXPECT_EQ(wide(Sha256String(L"\xD800")).substr(0, 32), wide(Sha256_GetFirst32(L"\xD800")));
    EXPECT_EQ(32, Sha256_GetFirst32(std::wstring(1u << 20, L'\x4E2D').c_str()).GetLength());
    EXPECT_TRUE(Sha256_GetFirst32(L"").IsEmpty());
    EXPECT_TRUE(Sha256_GetFirst32(nullptr).IsEmpty());
}

}  // namespace
