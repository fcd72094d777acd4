#include "truststore.h"

#include <windows.h>

// The certificate store functions build on the Windows types.
#include <wincrypt.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "transfer.h"
#include "win/lock.h"
#include "win/scopedhandle.h"
#include "win/utf.h"

namespace HttpDownloader {
namespace detail {

namespace {

constexpr std::size_t kMaxTrustedCertificatesBytes = HttpDownloader::kMaxTrustedCertificatesBytes;

void closeCertStore(HCERTSTORE store) { CertCloseStore(store, 0); }
using UniqueCertStore = orvaniutils::win::UniqueAny<HCERTSTORE, &closeCertStore>;
using UniqueX509Store = orvaniutils::win::UniqueAny<X509_STORE*, &X509_STORE_free>;
using UniqueX509 = orvaniutils::win::UniqueAny<X509*, &X509_free>;

// Whether a root of the Windows store may vouch for TLS servers: valid now, allowed to sign
// certificates when its key usage says anything, and meant for server authentication when
// its enhanced key usage (extension or properties) says anything. The same selection as
// libcurl's CURLSSLOPT_NATIVE_CA, which the transfers used before the store was shared.
bool vouchesForServers(PCCERT_CONTEXT root, std::vector<BYTE>& usageBuffer) {
    if (root->pbCertEncoded == nullptr) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (CompareFileTime(&root->pCertInfo->NotBefore, &now) > 0 ||
        CompareFileTime(&now, &root->pCertInfo->NotAfter) > 0)
        return false;

    BYTE keyUsage[2];
    if (CertGetIntendedKeyUsage(root->dwCertEncodingType, root->pCertInfo, keyUsage, sizeof(keyUsage))) {
        if (!(keyUsage[0] & CERT_KEY_CERT_SIGN_KEY_USAGE)) return false;
    } else if (GetLastError()) {
        return false;
    }

    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(root, 0, nullptr, &size)) return false;
    if (size > usageBuffer.size()) usageBuffer.resize(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(usageBuffer.data());
    if (size == 0 || !CertGetEnhancedKeyUsage(root, 0, usage, &size)) return false;
    // No usage listed: CRYPT_E_NOT_FOUND means good for all, anything else for none.
    if (usage->cUsageIdentifier == 0) return static_cast<HRESULT>(GetLastError()) == CRYPT_E_NOT_FOUND;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_SERVER_AUTH) == 0) return true;
    return false;
}

// The encoded roots that vouch for servers, in the store's order. Opening the store is not
// cheap either (about 50 ms under Wine, which reads it from the registry each time), so the
// selection is kept until Windows reports a change of the store.
class ServerRoots {
public:
    // Called under the shared store's lock. A new generation means new roots.
    unsigned generation() {
        if (!store_ || (changed_ && WaitForSingleObject(changed_.get(), 0) == WAIT_OBJECT_0)) reread();
        return generation_;
    }
    std::vector<std::string> const& roots() const { return roots_; }

private:
    void reread() {
        ++generation_;
        roots_.clear();
        store_.reset(CertOpenSystemStoreW(0, L"ROOT"));
        if (!store_) return;
        // Armed before the roots are read, so that a change while reading is not missed. Wine
        // accepts the request but never signals: there the roots are read once per process.
        changed_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        HANDLE event = changed_.get();
        if (changed_ && !CertControlStore(store_.get(), 0, CERT_STORE_CTRL_NOTIFY_CHANGE, &event))
            changed_.reset();
        std::vector<BYTE> usageBuffer;
        for (PCCERT_CONTEXT root = CertEnumCertificatesInStore(store_.get(), nullptr); root != nullptr;
             root = CertEnumCertificatesInStore(store_.get(), root)) {
            if (vouchesForServers(root, usageBuffer))
                roots_.emplace_back(reinterpret_cast<const char*>(root->pbCertEncoded), root->cbCertEncoded);
        }
    }

    UniqueCertStore store_;
    orvaniutils::win::UniqueHandle changed_;
    std::vector<std::string> roots_;
    unsigned generation_ = 0;
};

// The trusted certificates file as it is now; false when it cannot be read or is larger than
// kMaxTrustedCertificatesBytes (checked while reading too: the file may grow meanwhile).
bool readWholeFile(std::string const& path, std::string& bytes) {
    orvaniutils::win::UniqueHandle file(CreateFileW(orvaniutils::win::utf8ToUtf16(path).c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // A pipe or a device has no size to ask; the limit then holds while reading.
    LARGE_INTEGER size;
    if (GetFileSizeEx(file.get(), &size)) {
        if (size.QuadPart > static_cast<LONGLONG>(kMaxTrustedCertificatesBytes)) return false;
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[16384];
    for (DWORD got = 0;; bytes.append(chunk, got)) {
        // A pipe's data ends as the C runtime sees it end.
        if (!ReadFile(file.get(), chunk, sizeof(chunk), &got, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;
        if (got == 0) return true;
        if (got > kMaxTrustedCertificatesBytes - bytes.size()) return false;
    }
}

using UniqueBio = orvaniutils::win::UniqueAny<BIO*, &BIO_free_all>;

void freeX509Infos(STACK_OF(X509_INFO) * infos) { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
using UniqueX509Infos = orvaniutils::win::UniqueAny<STACK_OF(X509_INFO)*, &freeX509Infos>;

// The certificates and revocation lists of PEM text added to the store, as
// X509_STORE_load_file adds a file's; false when the text holds none or one is refused.
bool addPemCertificates(X509_STORE* store, std::string const& pem) {
    UniqueBio text(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!text) return false;
    UniqueX509Infos infos(PEM_X509_INFO_read_bio(text.get(), nullptr, nullptr, nullptr));
    if (!infos) return false;
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
        if (info->x509 != nullptr) {
            if (X509_STORE_add_cert(store, info->x509) != 1) return false;
            ++added;
        }
        if (info->crl != nullptr) {
            if (X509_STORE_add_crl(store, info->crl) != 1) return false;
            ++added;
        }
    }
    return added > 0;
}

// Everything a trust store is built from; a store serves while its sources are unchanged.
struct TrustSources {
    bool fips = false;
    unsigned rootsGeneration = 0;
    std::string trustedPath;
    bool trustedReadable = false;
    std::string trustedBytes;

    bool operator==(TrustSources const& other) const {
        return fips == other.fips && rootsGeneration == other.rootsGeneration &&
               trustedReadable == other.trustedReadable && trustedPath == other.trustedPath &&
               trustedBytes == other.trustedBytes;
    }
};

struct TrustStore {
    TrustSources sources;
    UniqueX509Store store;
    CURLcode failure = CURLE_OK;  // why a connection with these sources cannot verify
};

// Decodes the roots and the trusted certificates file into a store with the flags libcurl
// gives its own: the trusted certificates first when building a chain, and an intermediate
// in the store trusted as an anchor. A file that cannot be loaded is ignored while any root
// is trusted, and fails the connection otherwise (libcurl's rule).
TrustStore build(TrustSources sources, std::vector<std::string> const& roots) {
    TrustStore built;
    built.store.reset(X509_STORE_new());
    if (!built.store) {
        built.failure = CURLE_OUT_OF_MEMORY;
        return built;
    }
    bool imported = false;
    for (std::string const& root : roots) {
        const unsigned char* next = reinterpret_cast<const unsigned char*>(root.data());
        UniqueX509 certificate(d2i_X509(nullptr, &next, static_cast<long>(root.size())));
        // A duplicate, which Windows allows and OpenSSL does not, is simply not added again.
        if (certificate && X509_STORE_add_cert(built.store.get(), certificate.get()) == 1) imported = true;
    }
    // The very bytes the sources were compared by: the file may have changed since.
    if (!sources.trustedPath.empty() &&
        !(sources.trustedReadable && addPemCertificates(built.store.get(), sources.trustedBytes)) &&
        !imported)
        built.failure = CURLE_SSL_CACERT_BADFILE;
    X509_STORE_set_flags(built.store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    // Roots OpenSSL cannot decode are skipped; their errors are no connection's.
    ERR_clear_error();
    built.sources = std::move(sources);
    return built;
}

struct Shared {
    orvaniutils::win::SrwLock mutex;
    ServerRoots roots;
    TrustStore current;
};

// Never destroyed: a transfer library unloaded after OpenSSL's own clean-up must not free
// OpenSSL objects.
Shared& shared() {
    static Shared* state = new Shared;
    return *state;
}

// The shared store for a connection starting now, with a reference of the caller's.
CURLcode acquireStore(UniqueX509Store& store) {
    TrustSources sources;
    // The FIPS mode is read like any other OpenSSL state: switching it does not overlap
    // transfers. The store of the other mode was decoded by the other mode's providers.
    sources.fips = EVP_default_properties_is_fips_enabled(nullptr) != 0;
    sources.trustedPath = trustedCertificatesFile();
    if (!sources.trustedPath.empty())
        sources.trustedReadable = readWholeFile(sources.trustedPath, sources.trustedBytes);

    Shared& state = shared();
    auto lock = state.mutex.lockExclusive();
    sources.rootsGeneration = state.roots.generation();
    if (!state.current.store || !(state.current.sources == sources))
        state.current = build(std::move(sources), state.roots.roots());
    if (state.current.failure != CURLE_OK) return state.current.failure;
    if (!X509_STORE_up_ref(state.current.store.get())) return CURLE_OUT_OF_MEMORY;
    store.reset(state.current.store.get());
    return CURLE_OK;
}

}  // namespace

CURLcode prepareTlsContext(CURL*, void* sslContext, void*) try {
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    UniqueX509Store store;
    CURLcode result = acquireStore(store);
    if (result != CURLE_OK) return result;
    // The context takes the caller's reference.
    SSL_CTX_set_cert_store(context, store.release());
    SSL_CTX_set_read_ahead(context, 1);
    return CURLE_OK;
} catch (...) {
    // An exception must not unwind through libcurl's C frames.
    return CURLE_OUT_OF_MEMORY;
}

}  // namespace detail
}  // namespace HttpDownloader
