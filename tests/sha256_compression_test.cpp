// The two block compressions of SHA-256, portable and SHA extensions, on the same inputs: each
// call must leave the same context record, byte for byte, and the digest must be OpenSSL's.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orvaniutils/sha256.h"
#include "sha256_internal.h"

namespace {

using orvaniutils::internal::Compression;
namespace internal = orvaniutils::internal;

// CPUID's SHA bit (leaf 7, EBX bit 29), read here again as the oracle of the library's
// reading; every processor with that bit also has the SSSE3 and SSE4.1 the library asks for.
bool cpuidReportsShaExtensions() {
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx >> 29 & 1) != 0;
}

// Uses one compression for the life of the object, then the one used before.
class ScopedCompression {
public:
    explicit ScopedCompression(Compression chosen)
        : previous_(internal::compression()), chosen_(internal::useCompression(chosen)) {}
    ~ScopedCompression() { internal::useCompression(previous_); }
    ScopedCompression(ScopedCompression const&) = delete;
    ScopedCompression& operator=(ScopedCompression const&) = delete;
    bool chosen() const { return chosen_; }

private:
    Compression previous_;
    bool chosen_;
};

// Every test below compares the two; on a processor without SHA extensions there is only one.
class Sha256Compressions : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cpuidReportsShaExtensions())
            GTEST_SKIP() << "no SHA extensions here: only the portable compression runs";
    }
};

std::string randomBytes(std::mt19937& random, size_t count) {
    std::string bytes(count, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The record after each call of hashing the message in the given pieces, read from `offset`
// bytes into a buffer so that the data need not be aligned; `start` is the record to begin with.
std::vector<_Sha256Hash> recordsOf(Compression compression, std::string const& message,
                                   std::vector<size_t> const& pieces, size_t offset = 0,
                                   _Sha256Hash const* start = nullptr) {
    ScopedCompression chosen(compression);
    EXPECT_TRUE(chosen.chosen());
    std::vector<unsigned char> buffer(offset + message.size() + 1);
    std::memcpy(buffer.data() + offset, message.data(), message.size());
    _Sha256Hash context;
    std::memset(&context, 0xAB, sizeof context);
    if (start)
        context = *start;
    else
        Sha256_Init(&context);
    std::vector<_Sha256Hash> records;
    size_t at = 0;
    for (size_t piece : pieces) {
        EXPECT_EQ(0, Sha256_Calc(&context, buffer.data() + offset + at, static_cast<long>(piece)));
        records.push_back(context);
        at += piece;
    }
    return records;
}

std::vector<unsigned char> opensslDigest(std::string const& message) {
    std::vector<unsigned char> digest(32);
    unsigned size = 0;
    EVP_Digest(message.data(), message.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

// The first field in which two records differ, or nothing.
std::string firstDifference(_Sha256Hash const& a, _Sha256Hash const& b) {
    struct Field {
        const char* name;
        size_t offset, size;
    } const fields[] = {
        {"digest", offsetof(_Sha256Hash, digest), sizeof a.digest},
        {"blockFill", offsetof(_Sha256Hash, blockFill), sizeof a.blockFill},
        {"lengthLow", offsetof(_Sha256Hash, lengthLow), sizeof a.lengthLow},
        {"lengthHigh", offsetof(_Sha256Hash, lengthHigh), sizeof a.lengthHigh},
        {"state", offsetof(_Sha256Hash, state), sizeof a.state},
        {"pendingBlock", offsetof(_Sha256Hash, pendingBlock), sizeof a.pendingBlock},
        {"schedule", offsetof(_Sha256Hash, schedule), sizeof a.schedule},
    };
    for (Field const& field : fields) {
        if (std::memcmp(reinterpret_cast<const char*>(&a) + field.offset,
                        reinterpret_cast<const char*>(&b) + field.offset, field.size) != 0)
            return field.name;
    }
    return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "padding";
}

// Both compressions over the same calls; the last digest checked against OpenSSL's.
void expectSameRecords(std::string const& message, std::vector<size_t> const& pieces, size_t offset = 0) {
    std::vector<_Sha256Hash> portable = recordsOf(Compression::Portable, message, pieces, offset);
    std::vector<_Sha256Hash> extensions = recordsOf(Compression::ShaExtensions, message, pieces, offset);
    ASSERT_EQ(portable.size(), extensions.size());
    for (size_t call = 0; call < portable.size(); ++call) {
        ASSERT_EQ("", firstDifference(portable[call], extensions[call])) << "after call " << call;
    }
    if (!extensions.empty()) {
        EXPECT_EQ(0, std::memcmp(opensslDigest(message).data(), extensions.back().digest, 32));
    }
}

TEST(Sha256CompressionChoice, FollowsCpuidAndStartsWithTheShaExtensionsWhereThereAreAny) {
    bool available = cpuidReportsShaExtensions();
    EXPECT_EQ(available, internal::processorHasShaExtensions());
    EXPECT_EQ(available ? Compression::ShaExtensions : Compression::Portable, internal::compression());
    if (!available) {
        EXPECT_FALSE(internal::useCompression(Compression::ShaExtensions));
        EXPECT_EQ(Compression::Portable, internal::compression());
        return;
    }
    {
        ScopedCompression portable(Compression::Portable);
        EXPECT_TRUE(portable.chosen());
        EXPECT_EQ(Compression::Portable, internal::compression());
    }
    EXPECT_EQ(Compression::ShaExtensions, internal::compression());
}

TEST_F(Sha256Compressions, AgreeOnEveryLengthUpTo300InOneCall) {
    std::mt19937 random(5);
    const std::string message = randomBytes(random, 300);
    for (size_t length = 0; length <= message.size(); ++length) {
        SCOPED_TRACE(length);
        expectSameRecords(message.substr(0, length), {length});
    }
}

// Every call leaves the running digest; pieces from none to many blocks, on unaligned data.
TEST_F(Sha256Compressions, AgreeAfterEveryCallOfRunningDigests) {
    const unsigned seed = 20260101;
    std::mt19937 random(seed);
    const size_t kMaxPieces[] = {1, 8, 64, 70, 200, 2000};
    for (int messageIndex = 0; messageIndex < 60; ++messageIndex) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", message " + std::to_string(messageIndex));
        const std::string message = randomBytes(random, random() % 6000);
        const size_t maxPiece = kMaxPieces[messageIndex % 6];
        std::vector<size_t> pieces;
        for (size_t at = 0; at < message.size();) {
            size_t piece = std::min<size_t>(random() % (maxPiece + 1), message.size() - at);
            pieces.push_back(piece);
            at += piece;
        }
        expectSameRecords(message, pieces, static_cast<size_t>(messageIndex % 4));
    }
}

TEST_F(Sha256Compressions, AgreeOnLargeInputs) {
    std::mt19937 random(6);
    const std::string mebibyte = randomBytes(random, size_t(1) << 20);
    expectSameRecords(mebibyte, {mebibyte.size()});
    const std::string large = randomBytes(random, (size_t(5) << 20) + 7);
    expectSameRecords(
        large, {(size_t(1) << 20) - 1, 3, (size_t(2) << 20) + 1, 0, large.size() - (size_t(3) << 20) - 3}, 1);
}

// Continuing from a record whose counters say 0xFFFFFFC0 bytes went before: the length crosses
// into the high word while the blocks are compressed.
TEST_F(Sha256Compressions, AgreeWhenTheLengthCarriesIntoTheHighWord) {
    std::mt19937 random(7);
    const std::string tail = randomBytes(random, 200);
    _Sha256Hash start;
    Sha256_Init(&start);
    start.lengthLow = 0xFFFFFFC0;
    std::vector<size_t> const pieces = {10, 67, 0, 123};
    std::vector<_Sha256Hash> portable = recordsOf(Compression::Portable, tail, pieces, 0, &start);
    std::vector<_Sha256Hash> extensions = recordsOf(Compression::ShaExtensions, tail, pieces, 0, &start);
    for (size_t call = 0; call < pieces.size(); ++call) {
        EXPECT_EQ("", firstDifference(portable[call], extensions[call])) << "after call " << call;
    }
    EXPECT_EQ(1, extensions.back().lengthHigh);
}

}  // namespace
