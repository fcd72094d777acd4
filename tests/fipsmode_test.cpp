// FIPS mode is one state of the process's one OpenSSL: once FipsUtils has switched it on, this
// program, the FIPS switches and the transfer library all fetch approved algorithms only.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HttpDownloader.h"
#include "ZenloFips.h"
#include "orvaniutils/fipsutils.h"
#include "orvaniutils/httpdownloader.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "support/loopbackhttpserver.h"
#include "support/testsupport.h"
#include "support/waiting.h"

namespace {

using orvaniutils::FipsUtils;
using testsupport::LoopbackHttpServer;
namespace Result = ::HttpDownloader::HttpDownloadResultEnum;

// Starts OpenSSL and libcurl with FIPS mode demanded or refused by the bootstrap file.
class StartedIn {
public:
    // Members initialise in declaration order, so the folder exists before the path is formed and
    // the variable names that path before the body runs. A failed start isn't thrown but kept in
    // started_, which each test asserts before it relies on the mode.
    explicit StartedIn(bool fips)
        : path_(folder_.file(L"bootstrap.properties")), env_(L"ORVANI_BOOTSTRAP_FILE", path_.c_str()) {
        // The mode has to be on disk before StartCurlAndSSL is called, because the bootstrap file
        // is what carries it.
        testsupport::writeFile(path_, fips ? "FIPS_MODE=true\n" : "FIPS_MODE=false\n");
        started_ = FipsUtils::StartCurlAndSSL();
    }
    // Cleanup runs only for a start that succeeded. The destructor body comes before the members'
    // destruction, so the bootstrap file and its variable are still in place during Cleanup.
    ~StartedIn() {
        if (started_) FipsUtils::Cleanup();
    }
    // A copy would call Cleanup a second time for a single start.
    StartedIn(StartedIn const&) = delete;
    StartedIn& operator=(StartedIn const&) = delete;
    bool started() const { return started_; }

private:
    testsupport::TempDir folder_;
    std::wstring path_;
    testsupport::ScopedEnv env_;
    bool started_ = false;
};

// Tells whether the default library context can supply the digest under the given property query.
// A null query adds nothing to the context's default properties, so the answer then reflects the
// current mode alone.
bool canFetch(const char* digest, const char* query = nullptr) {
    EVP_MD* md = EVP_MD_fetch(nullptr, digest, query);
    EVP_MD_free(md);
    // A refused fetch is an expected answer here, and its entry must not linger in this thread's
    // OpenSSL error queue for later calls to find.
    ERR_clear_error();
    return md != nullptr;
}

bool canFetchCipher(const char* name, const char* query) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, query);
    EVP_CIPHER_free(cipher);
    ERR_clear_error();
    return cipher != nullptr;
}

// A P-256 key written as PEM and read back: the encoders and decoders of the base provider.
bool pemRoundTrip() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    BIO* pem = BIO_new(BIO_s_mem());
    // Each step runs only if the one before it succeeded, so a failed key generation or write
    // leaves read null and the result false. The free functions below accept null.
    bool written = key != nullptr && pem != nullptr && PEM_write_bio_PUBKEY(pem, key) == 1;
    EVP_PKEY* read = written ? PEM_read_bio_PUBKEY(pem, nullptr, nullptr, nullptr) : nullptr;
    // EVP_PKEY_eq can also return 0 or negative values, so only an exact 1 counts as a match.
    bool same = read != nullptr && EVP_PKEY_eq(key, read) == 1;
    EVP_PKEY_free(read);
    BIO_free(pem);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return same;
}

// OpenSSL keeps its random generators per thread, so a new thread has to set up its own from the
// providers loaded now instead of reusing one the calling thread already has. The join comes
// before ok is read, so the two threads never touch it together.
bool randomBytesOnANewThread() {
    bool ok = false;
    std::thread([&] {
        unsigned char bytes[64] = {};
        ok = RAND_bytes(bytes, sizeof bytes) == 1;
    }).join();
    return ok;
}

// Encrypts and decrypts a text with AES-256-CBC, the secure strings' cipher.
bool aes256CbcRoundTrip() {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    if (cipher == nullptr) return false;
    const unsigned char key[32] = {1, 2, 3}, iv[16] = {4, 5, 6};
    const std::string plain = "a secret that stays encrypted in memory";
    unsigned char encrypted[128], decrypted[128];
    int n = 0, m = 0, d = 0, e = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The text has 39 bytes and is padded to 48: the update writes n = 32 and the final call m =
    // 16. Decryption holds back the last block until its padding is checked, giving d = 32 and e =
    // 7, which add up to 39 again.
    bool ok = EVP_EncryptInit_ex2(context, cipher, key, iv, nullptr) &&
              EVP_EncryptUpdate(context, encrypted, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) &&
              EVP_EncryptFinal_ex(context, encrypted + n, &m) &&
              EVP_DecryptInit_ex2(context, cipher, key, iv, nullptr) &&
              EVP_DecryptUpdate(context, decrypted, &d, encrypted, n + m) &&
              EVP_DecryptFinal_ex(context, decrypted + d, &e);
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(cipher);
    return ok && std::string(reinterpret_cast<char*>(decrypted), static_cast<size_t>(d + e)) == plain;
}

TEST(FipsModeOfTheProcess, OnlyApprovedAlgorithmsAreFetchedInFipsModeAndAllOutsideIt) {
    // Going through the modes twice covers switching in both directions within one process. Each
    // pass destroys its StartedIn, and so cleans up, before the next one starts.
    for (bool fips : {true, false, true, false}) {
        SCOPED_TRACE(fips ? "FIPS mode" : "outside FIPS mode");
        StartedIn start(fips);
        ASSERT_TRUE(start.started());
        EXPECT_EQ(fips, FipsUtils::IsFipsMode());
        EXPECT_EQ(fips ? 1 : 0, FIPS_mode());
        EXPECT_EQ(!fips, canFetch("MD5"));
        EXPECT_TRUE(canFetch("SHA256"));
        EXPECT_TRUE(aes256CbcRoundTrip());

        // The secure strings encrypt with AES-256-CBC through the same OpenSSL: they keep working.
        dmq::SecureString secret(std::string("a password, kept encrypted"));
        std::string plain = orvaniutils::SecureStringUtils::getUnsecureString(secret);
        EXPECT_EQ("a password, kept encrypted", plain);
        // The comparison needs the secret as plain text, so that copy is erased once it has been
        // checked.
        orvaniutils::secureEraseString(plain);
    }
}

// Property queries of a caller's own, and whether FIPS mode lets them fetch anything.
struct Query {
    const char* algorithm;
    const char* query;
    bool digest;
    bool inFipsMode;
};
const Query kExplicitQueries[] = {
    {"MD5", "-fips", true, false},
    {"MD5", "fips=no", true, false},
    {"MD5", "provider=default", true, false},
    {"MD5", "provider=default,-fips", true, false},
    {"MD5", "?fips=yes", true, false},
    {"SHA256", "provider=default,-fips", true, false},
    {"SHA256", "-fips", true, true},
    {"ChaCha20-Poly1305", "-fips", false, false},
    {"AES-256-CBC", "fips=no", false, false},
    {"AES-256-CBC", "-fips", false, true},
};

// Each explicit query fetches what the mode allows.
void expectTheQueriesOf(bool fips) {
    for (Query const& q : kExplicitQueries) {
        SCOPED_TRACE(std::string(q.algorithm) + " " + q.query);
        bool fetched = q.digest ? canFetch(q.algorithm, q.query) : canFetchCipher(q.algorithm, q.query);
        EXPECT_EQ(fips ? q.inFipsMode : true, fetched);
    }
}

// A property query of the caller's own cannot reach around FIPS mode: while it is on, only
// the FIPS provider's algorithms (and the base provider's encoders) exist in the process.
TEST(FipsModeOfTheProcess, NoPropertyQueryReachesAnAlgorithmOutsideTheFipsProvider) {
    for (bool fips : {true, false, true, false}) {
        SCOPED_TRACE(fips ? "FIPS mode" : "outside FIPS mode");
        StartedIn start(fips);
        ASSERT_TRUE(start.started());
        expectTheQueriesOf(fips);
        EXPECT_TRUE(pemRoundTrip());
        EXPECT_TRUE(randomBytesOnANewThread());
    }
}

// IsFipsMode and IsCCMode may be asked from any thread, also while the start-up switches.
TEST(FipsModeOfTheProcess, ModeIsReadSafelyWhileAnotherThreadSwitchesIt) {
    // The process starts outside FIPS mode, and the switches below are then made directly, without
    // another start.
    StartedIn start(false);
    ASSERT_TRUE(start.started());
    std::atomic<bool> switching{true};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (switching) {
                FipsUtils::IsFipsMode();
                FipsUtils::IsCCMode();
                ++reads;
            }
        });
    }
    // Failures are counted and checked after the joins. A fatal assertion inside the loop would
    // return while the readers are still joinable, and destroying a joinable std::thread ends the
    // process.
    int failedSwitches = 0, wrongAnswers = 0;
    for (int round = 0; round < 200; ++round) {
        // Even rounds switch on and odd rounds off. The last round is 199, so both modes end off,
        // as the final expectations require.
        bool on = round % 2 == 0;
        // Both setters must return 1 whichever way they switch. FIPS mode is turned on with 2
        // here, and IsFipsMode must still report it as plain true.
        if (FIPS_mode_set(on ? 2 : 0) != 1 || FIPS_cc_set(on ? 1 : 0) != 1) ++failedSwitches;
        if (FipsUtils::IsFipsMode() != on || FipsUtils::IsCCMode() != on) ++wrongAnswers;
    }
    // The readers loop until this flag falls, so it has to be cleared before they are joined.
    switching = false;
    for (std::thread& reader : readers) reader.join();
    ERR_clear_error();
    EXPECT_EQ(0, failedSwitches);
    EXPECT_EQ(0, wrongAnswers);
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(FipsUtils::IsFipsMode());
    EXPECT_FALSE(FipsUtils::IsCCMode());
}

// Downloads over TLS from the server; the result.
orvaniutils::HttpDownloadResult tlsDownload(LoopbackHttpServer const& server) {
    orvaniutils::HttpDownloaderNoMsgQueue downloader;
    testsupport::Event done;
    orvaniutils::HttpDownloadResult result = Result::TransferFailed;
    std::string text;
    downloader.DownloadToString(
        server.url("/bytes/70000"), {},
        [&](std::string body, orvaniutils::HttpDownloadResult outcome) {
            result = outcome;
            text = std::move(body);
            done.set();
        },
        20, false);
    // A timeout and a body of the wrong length both become TransferFailed, which no caller
    // expects, so neither can pass for a success or for a TLS refusal.
    if (!done.wait()) return Result::TransferFailed;
    if (result == Result::Success && text.size() != 70000) return Result::TransferFailed;
    return result;
}

// The transfer library trusts the servers' certificates for the object's lifetime.
class TrustedFile {
public:
    explicit TrustedFile(std::vector<LoopbackHttpServer const*> const& servers) {
        std::string pem;
        for (LoopbackHttpServer const* server : servers)
            pem += testsupport::readFile(testsupport::utf16(server->certificatePath()));
        testsupport::writeFile(path_, pem);
        ::HttpDownloader::HttpDownloader::SetTrustedCertificatesFile(testsupport::utf8(path_));
    }
    ~TrustedFile() { ::HttpDownloader::HttpDownloader::SetTrustedCertificatesFile(""); }
    TrustedFile(TrustedFile const&) = delete;
    TrustedFile& operator=(TrustedFile const&) = delete;

private:
    testsupport::TempDir folder_;
    std::wstring path_ = folder_.file(L"trusted.pem");
};

TEST(FipsModeOfTheProcess, TlsOfTheTransferLibraryNegotiatesApprovedAlgorithmsOnly) {
    LoopbackHttpServer approved(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer chacha(LoopbackHttpServer::Scheme::HttpsChaCha20Only);
    LoopbackHttpServer untrusted(LoopbackHttpServer::Scheme::Https);
    ASSERT_TRUE(approved.started());
    ASSERT_TRUE(chacha.started());
    ASSERT_TRUE(untrusted.started());
    TrustedFile trusted({&approved, &chacha});

    for (bool fips : {true, false}) {
        SCOPED_TRACE(fips ? "FIPS mode" : "outside FIPS mode");
        StartedIn start(fips);
        ASSERT_TRUE(start.started());
        EXPECT_EQ(Result::Success, tlsDownload(approved));
        EXPECT_EQ(fips ? Result::TlsError : Result::Success, tlsDownload(chacha));
        // The trust store rebuilt for the mode trusts no more than before.
        EXPECT_EQ(Result::TlsError, tlsDownload(untrusted));
        EXPECT_EQ(Result::Success, tlsDownload(approved));
    }
}

// The providers that ship beside the FIPS provider, loaded by name as any module would.
void searchTheShippedProviders() {
    ASSERT_EQ(1, OSSL_PROVIDER_set_default_search_path(
                     nullptr, testsupport::utf8(testsupport::besideThisProgram(L"ossl-modules")).c_str()));
}

// The legacy provider's algorithms and the default provider's, by the caller's own queries.
struct Reach {
    bool md4;
    bool md5;
};
Reach reachOutsideTheFipsProvider() {
    return Reach{canFetch("MD4", "provider=legacy") || canFetch("MD4", "-fips"),
                 canFetch("MD5", "-fips") || canFetch("MD5", "provider=default")};
}

// The legacy provider registers with the core for reports on the other providers (its child
// library context), so the switch is not the only one listening when it parks them.
TEST(FipsModeOfTheProcess, SwitchesOnAndOffWithTheLegacyProviderLoaded) {
    StartedIn start(false);
    ASSERT_TRUE(start.started());
    searchTheShippedProviders();
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    ASSERT_NE(nullptr, legacy);
    ASSERT_TRUE(reachOutsideTheFipsProvider().md4);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(1, FIPS_mode_set(2)) << ERR_reason_error_string(ERR_peek_error());
        EXPECT_EQ(1, FIPS_mode());
        Reach on = reachOutsideTheFipsProvider();
        EXPECT_FALSE(on.md4);
        EXPECT_FALSE(on.md5);
        EXPECT_TRUE(canFetch("SHA256"));
        EXPECT_TRUE(aes256CbcRoundTrip());

        ASSERT_EQ(1, FIPS_mode_set(0));
        Reach off = reachOutsideTheFipsProvider();
        EXPECT_TRUE(off.md4);
        EXPECT_TRUE(off.md5);
    }
    // Later changes of the providers reach the switch's reports, which outlive every switch.
    EXPECT_EQ(1, OSSL_PROVIDER_unload(legacy));
    OSSL_PROVIDER* again = OSSL_PROVIDER_load(nullptr, "legacy");
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(1, OSSL_PROVIDER_unload(again));
    EXPECT_FALSE(reachOutsideTheFipsProvider().md4);
}

// The client's start with FIPS mode demanded while another module of the process has loaded
// the legacy provider: the start-up succeeds, and TLS goes on in FIPS mode.
TEST(FipsModeOfTheProcess, StartsInFipsModeWithTheLegacyProviderLoaded) {
    searchTheShippedProviders();
    ASSERT_NE(nullptr, OSSL_PROVIDER_load(nullptr, "legacy"));
    ASSERT_NE(nullptr, OSSL_PROVIDER_load(nullptr, "default"));
    LoopbackHttpServer approved(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer chacha(LoopbackHttpServer::Scheme::HttpsChaCha20Only);
    ASSERT_TRUE(approved.started() && chacha.started());
    TrustedFile trusted({&approved, &chacha});

    StartedIn start(true);
    ASSERT_TRUE(start.started());
    EXPECT_TRUE(FipsUtils::IsFipsMode());
    EXPECT_FALSE(reachOutsideTheFipsProvider().md4);
    EXPECT_FALSE(reachOutsideTheFipsProvider().md5);
    EXPECT_EQ(Result::Success, tlsDownload(approved));
    EXPECT_EQ(Result::TlsError, tlsDownload(chacha));
    ERR_clear_error();
}

// Asks each active provider for its digests directly, outside any fetch, as a module that lists
// algorithms may.
void askEveryProviderForDigests() {
    std::vector<std::string> names;
    OSSL_PROVIDER_do_all(
        nullptr,
        [](OSSL_PROVIDER* provider, void* list) {
            static_cast<std::vector<std::string>*>(list)->push_back(OSSL_PROVIDER_get0_name(provider));
            return 1;
        },
        &names);
    for (std::string const& name : names) {
        OSSL_PROVIDER* provider = OSSL_PROVIDER_load(nullptr, name.c_str());
        ASSERT_NE(nullptr, provider) << name;
        int noCache = 0;
        const OSSL_ALGORITHM* digests = OSSL_PROVIDER_query_operation(provider, OSSL_OP_DIGEST, &noCache);
        OSSL_PROVIDER_unquery_operation(provider, OSSL_OP_DIGEST, digests);
        EXPECT_EQ(1, OSSL_PROVIDER_unload(provider));
    }
}

// Another module of the process loads a provider while FIPS mode is on: the default provider,
// which the switch parked, comes back parked; the legacy provider, new to the process, does not
// come at all, and once known, comes back parked. Switched off, they serve again.
TEST(FipsModeOfTheProcess, AProviderLoadedInFipsModeReachesNoAlgorithm) {
    LoopbackHttpServer approved(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer chacha(LoopbackHttpServer::Scheme::HttpsChaCha20Only);
    ASSERT_TRUE(approved.started() && chacha.started());
    TrustedFile trusted({&approved, &chacha});
    searchTheShippedProviders();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            StartedIn start(true);
            ASSERT_TRUE(start.started());
            OSSL_PROVIDER* lateDefault = OSSL_PROVIDER_load(nullptr, "default");
            EXPECT_NE(nullptr, lateDefault);
            // New to the process in the first round, refused; known in the second, parked.
            OSSL_PROVIDER* lateLegacy = OSSL_PROVIDER_load(nullptr, "legacy");
            if (round == 0) {
                EXPECT_EQ(nullptr, lateLegacy);
            }
            ERR_clear_error();
            EXPECT_EQ(1, FIPS_mode());
            expectTheQueriesOf(true);
            EXPECT_FALSE(reachOutsideTheFipsProvider().md4);
            EXPECT_TRUE(pemRoundTrip());
            EXPECT_EQ(Result::Success, tlsDownload(approved));
            EXPECT_EQ(Result::TlsError, tlsDownload(chacha));
            // Loaded again by the same module: still nothing of its own, also when a module asks
            // the providers for their algorithms itself before fetching.
            OSSL_PROVIDER* again = OSSL_PROVIDER_load(nullptr, "default");
            EXPECT_EQ(lateDefault, again);
            askEveryProviderForDigests();
            expectTheQueriesOf(true);

            ASSERT_EQ(1, FIPS_mode_set(0));
            expectTheQueriesOf(false);
            EXPECT_TRUE(reachOutsideTheFipsProvider().md4 == (lateLegacy != nullptr));
            for (OSSL_PROVIDER* provider : {lateDefault, again, lateLegacy}) {
                if (provider != nullptr) {
                    EXPECT_EQ(1, OSSL_PROVIDER_unload(provider));
                }
            }
        }
        StartedIn start(false);
        ASSERT_TRUE(start.started());
        expectTheQueriesOf(false);
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        ASSERT_NE(nullptr, legacy);
        EXPECT_TRUE(reachOutsideTheFipsProvider().md4);
        EXPECT_EQ(1, OSSL_PROVIDER_unload(legacy));
        EXPECT_EQ(Result::Success, tlsDownload(chacha));
    }
}

// A provider the process loaded and unloaded before its first switch, loaded again while FIPS
// mode is on: the core keeps that activation even though the switch refuses it.
TEST(FipsModeOfTheProcess, AProviderUnloadedBeforeTheFirstSwitchComesBackParked) {
    searchTheShippedProviders();
    // Loading ends OpenSSL's fallback to the default provider, which start-up needs.
    ASSERT_NE(nullptr, OSSL_PROVIDER_load(nullptr, "default"));
    OSSL_PROVIDER* before = OSSL_PROVIDER_load(nullptr, "legacy");
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(1, OSSL_PROVIDER_unload(before));
    {
        StartedIn start(true);
        ASSERT_TRUE(start.started());
        OSSL_PROVIDER* late = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
        EXPECT_FALSE(reachOutsideTheFipsProvider().md4);
        expectTheQueriesOf(true);
        ASSERT_EQ(1, FIPS_mode_set(0));
        if (late != nullptr) {
            EXPECT_EQ(1, OSSL_PROVIDER_unload(late));
        }
    }
    StartedIn start(false);
    ASSERT_TRUE(start.started());
    OSSL_PROVIDER* after = OSSL_PROVIDER_load(nullptr, "legacy");
    ASSERT_NE(nullptr, after);
    EXPECT_TRUE(reachOutsideTheFipsProvider().md4);
    EXPECT_EQ(1, OSSL_PROVIDER_unload(after));
}

}  // namespace
