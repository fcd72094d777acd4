// Sha256_Calc against OpenSSL's SHA-256 over the same buffers in the same run, then OpenSSL's
// own speed with and without the instructions its CPU detection picks.
//
//   sha256_bench [MiB per row, default 32]
//
// The first table hashes the same bytes with the library's SHA-extensions compression (where
// the processor has them), its portable compression and OpenSSL (the legacy SHA256_* calls),
// one after the other in each round, best of several rounds, and prints the three throughputs
// and the library's share of OpenSSL's. "messages" rows hash every piece as a message of its
// own; "stream" rows hash one long message in pieces, the library leaving the running digest
// after each.
//
// The second table shows that OpenSSL runs its assembler: SHA-256 over 1 MiB messages and
// AES-256-CBC over 16 KiB, from the default provider, from the FIPS provider (in a library
// context of its own, loaded from ossl-modules beside the program as the client loads it), and
// from the default provider again in a second process whose OPENSSL_ia32cap hides AES-NI and
// the SHA extensions from OpenSSL's CPU detection.
#define OPENSSL_API_COMPAT 0x10100000L

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "orvaniutils/sha256.h"
#include "sha256_internal.h"
#include "support/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using Digest = std::vector<unsigned char>;
using orvaniutils::internal::Compression;
// Hashes `total` bytes of the buffer in pieces of `piece` and returns the last digest.
using Hasher = std::function<Digest(std::vector<unsigned char>&, size_t total, size_t piece)>;

constexpr int kRounds = 5;
constexpr const char* kOpenSslRowsOption = "--openssl-rows";
// Clears AES-NI (CPUID 1, ECX bit 25) and the SHA extensions (CPUID 7, EBX bit 29).
constexpr const wchar_t* kWithoutAesNiAndSha = L"~0x200000000000000:~0x20000000";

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
    for (size_t at = 0; at < total; at += piece)
        SHA256_Update(&context, buffer.data() + at % buffer.size(), piece);
    SHA256_Final(digest.data(), &context);
    return digest;
}

double bestSeconds(std::function<bool()> const& run) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// One of the three contenders of a row: a compression of the library's, or OpenSSL.
struct Contender {
    Hasher hasher;
    bool own;
    Compression compression;
    double best = 1e30;
    Digest digest;
};

// Each round runs every contender once, one after the other, so a busy machine slows all
// alike; MB/s from the best round of each.
bool runRow(const char* kind, Hasher const& own, Hasher const& openssl, std::vector<unsigned char>& buffer,
            size_t total, size_t piece) {
    bool extensionsThere = orvaniutils::internal::processorHasShaExtensions();
    Contender contenders[] = {{own, true, Compression::ShaExtensions, 1e30, {}},
                              {own, true, Compression::Portable, 1e30, {}},
                              {openssl, false, Compression::Portable, 1e30, {}}};
    for (int round = 0; round < kRounds; ++round) {
        for (Contender& contender : contenders) {
            if (contender.own && !orvaniutils::internal::useCompression(contender.compression)) continue;
            Clock::time_point start = Clock::now();
            contender.digest = contender.hasher(buffer, total, piece);
            contender.best =
                std::min(contender.best, std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    double rates[3];
    for (int i = 0; i < 3; ++i)
        rates[i] = contenders[i].digest.empty() ? 0 : static_cast<double>(total) / contenders[i].best / 1e6;
    Digest const& reference = contenders[2].digest;
    bool same = contenders[1].digest == reference && (!extensionsThere || contenders[0].digest == reference);
    std::printf("%-9s %8zu B %10.1f %10.1f %10.1f %10.2f%s\n", kind, piece, rates[0], rates[1], rates[2],
                (extensionsThere ? rates[0] : rates[1]) / rates[2], same ? "" : "  DIGESTS DIFFER");
    return same;
}

bool libraryTable(size_t mebibytes) {
    const size_t total = mebibytes << 20;
    std::vector<unsigned char> buffer(16u << 20);
    std::mt19937 random(7);
    for (auto& byte : buffer) byte = static_cast<unsigned char>(random());
    Compression initial = orvaniutils::internal::compression();
    std::printf("Sha256_Calc, %zu MiB per row, best of %d rounds; SHA extensions: %s; %s\n", mebibytes,
                kRounds, orvaniutils::internal::processorHasShaExtensions() ? "yes" : "no (column 0)",
                OpenSSL_version(OPENSSL_VERSION));
    std::printf("%-9s %10s %10s %10s %10s %10s\n", "", "piece", "SHA ext", "portable", "OpenSSL",
                "own/OpenSSL");
    bool same = true;
    for (size_t piece : {64u, 1024u, 65536u, 1048576u})
        same &= runRow("messages", ownMessages, opensslMessages, buffer, total, piece);
    for (size_t piece : {64u, 1024u, 65536u, 1048576u})
        same &= runRow("stream", ownStream, opensslStream, buffer, total, piece);
    orvaniutils::internal::useCompression(initial);
    return same;
}

// MB/s of SHA-256 over 1 MiB messages, and of AES-256-CBC encryption and decryption over
// 16 KiB, from the algorithms the context and properties fetch.
void opensslRow(const char* label, OSSL_LIB_CTX* context, const char* properties) {
    EVP_MD* sha256 = EVP_MD_fetch(context, "SHA2-256", properties);
    EVP_CIPHER* aes = EVP_CIPHER_fetch(context, "AES-256-CBC", properties);
    std::vector<unsigned char> message(1u << 20, 0x5A), plain(16u << 10, 0xA5), cipher(plain.size() + 16);
    unsigned char key[32] = {1}, iv[16] = {2}, digest[EVP_MAX_MD_SIZE];
    double rates[3] = {0, 0, 0};
    if (sha256 && aes) {
        const int kMessages = 16, kChunks = 1024;
        double hashing = bestSeconds([&] {
            unsigned size = 0;
            for (int i = 0; i < kMessages; ++i)
                if (EVP_Digest(message.data(), message.size(), digest, &size, sha256, nullptr) != 1)
                    return false;
            return true;
        });
        rates[0] = hashing < 0 ? 0 : kMessages * static_cast<double>(message.size()) / hashing / 1e6;
        for (int encrypting = 1; encrypting >= 0; --encrypting) {
            EVP_CIPHER_CTX* cipherContext = EVP_CIPHER_CTX_new();
            double seconds = bestSeconds([&] {
                if (EVP_CipherInit_ex2(cipherContext, aes, key, iv, encrypting, nullptr) != 1) return false;
                EVP_CIPHER_CTX_set_padding(cipherContext, 0);
                int written = 0;
                for (int i = 0; i < kChunks; ++i)
                    if (EVP_CipherUpdate(cipherContext, cipher.data(), &written, plain.data(),
                                         static_cast<int>(plain.size())) != 1)
                        return false;
                return true;
            });
            EVP_CIPHER_CTX_free(cipherContext);
            rates[encrypting ? 1 : 2] =
                seconds < 0 ? 0 : kChunks * static_cast<double>(plain.size()) / seconds / 1e6;
        }
    }
    if (!sha256 || !aes)
        std::printf("  %-44s not available\n", label);
    else
        std::printf("  %-44s %10.1f %10.1f %10.1f\n", label, rates[0], rates[1], rates[2]);
    EVP_MD_free(sha256);
    EVP_CIPHER_free(aes);
}

std::string narrow(std::wstring const& ascii) { return std::string(ascii.begin(), ascii.end()); }

// The FIPS provider in a library context of its own, configured as an installation does it:
// the module's configuration from fipsmodule.cnf, the base provider for encoders.
void fipsProviderRow() {
    std::string modules = narrow(testsupport::programFolder() + L"\\ossl-modules");
    char temporary[MAX_PATH];
    DWORD temporaryLength = GetTempPathA(MAX_PATH, temporary);
    std::string configPath = std::string(temporary, temporaryLength) + "sha256_bench_fips_" +
                             std::to_string(GetCurrentProcessId()) + ".cnf";
    std::FILE* moduleConfig = std::fopen((modules + "\\fipsmodule.cnf").c_str(), "rb");
    std::FILE* config = std::fopen(configPath.c_str(), "wb");
    if (moduleConfig && config) {
        std::fputs(
            "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
            "[provider_sect]\nfips = fips_sect\nbase = base_sect\n[base_sect]\nactivate = 1\n",
            config);
        char chunk[4096];
        for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, moduleConfig)) > 0;)
            std::fwrite(chunk, 1, read, config);
    }
    if (moduleConfig) std::fclose(moduleConfig);
    if (config) std::fclose(config);
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    bool loaded = context && OSSL_PROVIDER_set_default_search_path(context, modules.c_str()) == 1 &&
                  OSSL_LIB_CTX_load_config(context, configPath.c_str()) == 1;
    if (loaded)
        opensslRow("FIPS provider", context, "provider=fips");
    else
        std::printf("  %-44s did not load\n", "FIPS provider");
    OSSL_LIB_CTX_free(context);
    DeleteFileA(configPath.c_str());
}

// This program again, with OpenSSL's capability mask in its environment; its output is
// printed once it has ended.
void maskedChildRow() {
    std::string option = kOpenSslRowsOption;
    std::wstring commandLine =
        L"\"" + testsupport::programPath() + L"\" " + std::wstring(option.begin(), option.end());
    SetEnvironmentVariableW(L"OPENSSL_ia32cap", kWithoutAesNiAndSha);
    testsupport::ChildRun run = testsupport::runChildCapturingOutput(commandLine, 600000);
    SetEnvironmentVariableW(L"OPENSSL_ia32cap", nullptr);
    if (run.exitCode == testsupport::kChildNotStarted)
        std::printf("  the second process did not start\n");
    else
        std::fwrite(run.output.data(), 1, run.output.size(), stdout);
}

void opensslTable() {
    std::printf("OpenSSL's own speed, MB/s %31s %10s %10s\n", "SHA-256", "AES enc", "AES dec");
    opensslRow("default provider", nullptr, nullptr);
    fipsProviderRow();
    std::fflush(stdout);
    maskedChildRow();
    std::wstring mask = kWithoutAesNiAndSha;
    std::printf("  (*) OPENSSL_ia32cap=%s\n", narrow(mask).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kOpenSslRowsOption) == 0) {
        opensslRow(std::getenv("OPENSSL_ia32cap") ? "default provider, AES-NI and SHA masked (*)"
                                                  : "default provider (second process)",
                   nullptr, nullptr);
        return 0;
    }
    size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
    if (mebibytes == 0) mebibytes = 32;
    bool same = libraryTable(mebibytes);
    opensslTable();
    return same ? 0 : 1;
}
