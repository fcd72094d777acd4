// Sha256_Calc against OpenSSL's SHA-256 over the same buffers in the same run. Each row hashes
// the same bytes with both, best of several rounds, and prints both throughputs and their ratio.
//   sha256_bench [MiB per row, default 64]
#define OPENSSL_API_COMPAT 0x10100000L

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "orvaniutils/sha256.h"

namespace {

using Clock = std::chrono::steady_clock;
using Digest = std::vector<unsigned char>;
// Hashes `total` bytes of the buffer in pieces of `piece` and returns the last digest.
using Hasher = std::function<Digest(std::vector<unsigned char>&, size_t total, size_t piece)>;

constexpr int kRounds = 5;

// Every piece is a message of its own: a full digest per piece on both sides.
Digest ownMessages(std::vector<unsigned char>& buffer, size_t total, size_t piece) {
    _Sha256Hash context;
    for (size_t at = 0; at < total; at += piece) {
        Sha256_Init(&context);
        Sha256_Calc(&context, buffer.data() + at % buffer.size(), static_cast<long>(piece));
    }
    return Digest(context.digest, context.digest + 32);
}

Digest opensslMessages(std::vector<unsigned char>& buffer, size_t total, size_t piece) {
    SHA256_CTX context;
    Digest digest(32);
    for (size_t at = 0; at < total; at += piece) {
        SHA256_Init(&context);
        SHA256_Update(&context, buffer.data() + at % buffer.size(), piece);
        SHA256_Final(digest.data(), &context);
    }
    return digest;
}

// One long message in pieces; Sha256_Calc also leaves the running digest after each piece.
Digest ownStream(std::vector<unsigned char>& buffer, size_t total, size_t piece) {
    _Sha256Hash context;
    Sha256_Init(&context);
    for (size_t at = 0; at < total; at += piece)
        Sha256_Calc(&context, buffer.data() + at % buffer.size(), static_cast<long>(piece));
    return Digest(context.digest, context.digest + 32);
}

Digest opensslStream(std::vector<unsigned char>& buffer, size_t total, size_t piece) {
    SHA256_CTX context;
    Digest digest(32);
    SHA256_Init(&context);
    for (size_t at = 0; at < total; at += piece) SHA256_Update(&context, buffer.data() + at % buffer.size(), piece);
    SHA256_Final(digest.data(), &context);
    return digest;
}

double bestSeconds(Hasher const& hasher, std::vector<unsigned char>& buffer, size_t total, size_t piece,
                   Digest& digest) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        digest = hasher(buffer, total, piece);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool runRow(const char* kind, Hasher const& own, Hasher const& openssl, std::vector<unsigned char>& buffer,
            size_t total, size_t piece) {
    Digest ownDigest, opensslDigest;
    double ownTime = bestSeconds(own, buffer, total, piece, ownDigest);
    double opensslTime = bestSeconds(openssl, buffer, total, piece, opensslDigest);
    double ownRate = total / ownTime / 1e6, opensslRate = total / opensslTime / 1e6;
    bool same = ownDigest == opensslDigest;
    std::printf("%-9s %8zu B %10.1f %10.1f %12.2f%s\n", kind, piece, ownRate, opensslRate, ownRate / opensslRate,
                same ? "" : "  DIGESTS DIFFER");
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    if (mebibytes == 0) mebibytes = 64;
    const size_t total = mebibytes << 20;
    std::vector<unsigned char> buffer(16u << 20);
    std::mt19937 random(7);
    for (auto& byte : buffer) byte = static_cast<unsigned char>(random());

    std::printf("SHA-256, %zu MiB per row, best of %d rounds; %s (portable C)\n", mebibytes, kRounds,
                OpenSSL_version(OPENSSL_VERSION));
    std::printf("%-9s %10s %10s %10s %12s\n", "", "piece", "own MB/s", "OpenSSL", "own/OpenSSL");
    bool same = true;
    for (size_t piece : {64u, 1024u, 65536u, 1048576u})
        same &= runRow("messages", ownMessages, opensslMessages, buffer, total, piece);
    for (size_t piece : {64u, 1024u, 65536u, 1048576u})
        same &= runRow("stream", ownStream, opensslStream, buffer, total, piece);
    return same ? 0 : 1;
}
