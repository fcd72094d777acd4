// Secure-string construction (encryption) and decryption per second for 16-byte and 4 KiB
// texts, against the raw EVP calls on the same data (a fresh IV per encryption, one cipher
// context per operation, as the secure strings do; none of their wiping or copying). Each
// round times the library and the raw calls one after the other, so a busy machine slows both
// alike; best of several rounds. Also the option parser over a command line of the Windows
// maximum.
//   securestring_bench [operations per row, default 20000]
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "orvaniutils/commandlinehelper.h"
#include "orvaniutils/securestringutils.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

double secondsFor(size_t operations, std::function<bool()> const& operation) {
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < operations; ++i)
        if (!operation()) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double bestPerSecond(size_t operations, std::function<bool()> const& operation) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        double seconds = secondsFor(operations, operation);
        if (seconds < 0) return 0;
        best = std::min(best, seconds);
    }
    return static_cast<double>(operations) / best;
}

struct Rates {
    double own = 0;
    double raw = 0;
};

// Operations per second of both, best of the rounds, each round running one after the other.
Rates bestPair(size_t operations, std::function<bool()> const& own, std::function<bool()> const& raw) {
    double bestOwn = 1e30, bestRaw = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        double ownSeconds = secondsFor(operations, own);
        double rawSeconds = secondsFor(operations, raw);
        if (ownSeconds < 0 || rawSeconds < 0) return Rates{};
        bestOwn = std::min(bestOwn, ownSeconds);
        bestRaw = std::min(bestRaw, rawSeconds);
    }
    return Rates{static_cast<double>(operations) / bestOwn, static_cast<double>(operations) / bestRaw};
}

// The same algorithm over plain EVP: the baseline.
struct RawCipher {
    unsigned char key[32];
    unsigned char iv[16];
    std::vector<unsigned char> cipher;
    std::vector<unsigned char> plain;
    int cipherLength = 0;

    explicit RawCipher(size_t textLength) : cipher(textLength + 32), plain(textLength + 32) {
        RAND_bytes(key, sizeof key);
    }
    bool encrypt(std::string const& text) {
        if (RAND_bytes(iv, sizeof iv) != 1) return false;
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int update = 0, final = 0;
        bool ok = context && EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  EVP_EncryptUpdate(context, cipher.data(), &update,
                                    reinterpret_cast<unsigned char const*>(text.data()),
                                    static_cast<int>(text.size())) == 1 &&
                  EVP_EncryptFinal_ex(context, cipher.data() + update, &final) == 1;
        EVP_CIPHER_CTX_free(context);
        cipherLength = update + final;
        return ok;
    }
    bool decrypt() {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int update = 0, final = 0;
        bool ok = context && EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
                  EVP_DecryptUpdate(context, plain.data(), &update, cipher.data(), cipherLength) == 1 &&
                  EVP_DecryptFinal_ex(context, plain.data() + update, &final) == 1;
        EVP_CIPHER_CTX_free(context);
        return ok;
    }
};

void runRow(size_t textLength, size_t operations) {
    std::string text(textLength, 's');
    RawCipher raw(textLength);
    Rates construct = bestPair(
        operations, [&] { return !dmq::SecureString(text).isEmpty(); }, [&] { return raw.encrypt(text); });
    dmq::SecureString secure(text);
    Rates decrypt = bestPair(
        operations,
        [&] {
            dmq::UnsecureString plain;
            secure.decrypt(plain);
            return plain.length() == textLength;
        },
        [&] { return raw.decrypt(); });
    std::printf("%6zu B  %12.0f %12.0f %7.2f   %12.0f %12.0f %7.2f\n", textLength, construct.own,
                construct.raw, construct.own / construct.raw, decrypt.own, decrypt.raw,
                decrypt.own / decrypt.raw);
}

void parserRow() {
    std::wstring options;
    for (size_t i = 0; options.size() + 8 <= 32767; ++i) options += L"/n" + std::to_wstring(i) + L":v";
    std::wstring oneOption = L"/k:" + std::wstring(32764, L'v');
    for (auto const* line : {&options, &oneOption}) {
        double perSecond = bestPerSecond(200, [line] {
            std::wstring copy = *line;
            CWinCommandLineParser parser(&copy[0]);
            return parser.init();
        });
        std::printf("option parser, %zu characters (%s): %.0f parses/s, %.1f M characters/s\n", line->size(),
                    line == &options ? "many options" : "one option", perSecond,
                    perSecond * static_cast<double>(line->size()) / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    size_t operations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    if (operations == 0) operations = 20000;
    std::printf("Secure strings, %zu operations per row, best of %d rounds; %s\n", operations, kRounds,
                OpenSSL_version(OPENSSL_VERSION));
    std::printf("%8s  %12s %12s %7s   %12s %12s %7s\n", "text", "construct/s", "raw EVP/s", "ratio",
                "decrypt/s", "raw EVP/s", "ratio");
    runRow(16, operations);
    runRow(4096, operations / 4);
    parserRow();
    return 0;
}
