#include <openssl/bio.h>
#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ZenloFips.h"
#include "providerpark.h"
#include "switcherrors.h"
#include "win/environment.h"
#include "win/lock.h"
#include "win/modulepath.h"
#include "win/pathlimits.h"
#include "win/utf.h"

namespace {

using namespace zenlofips;

orvaniutils::win::SrwLock switchMutex;
// Set once the FIPS and base providers were activated; they stay loaded for the process
// (outside FIPS mode the default query no longer asks for them), so the self-test runs once.
bool fipsProviderLoaded = false;
OSSL_PROVIDER* defaultProvider = nullptr;
// The modes as the last switch left them, written under switchMutex. The mode questions are
// answered from these alone: OpenSSL's default properties are replaced by a switch without
// any lock, so reading them while another thread switches would read freed memory.
std::atomic<bool> fipsMode{false};
std::atomic<bool> ccMode{false};

struct ConfDeleter {
    void operator()(CONF* conf) const { NCONF_free(conf); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::wstring folderOf(std::wstring const& path) {
    std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// The environment override first: a deployment (or a test) that keeps the module elsewhere.
// An override that is set but unusable gives no folder rather than falling back silently.
std::wstring moduleFolder() {
    std::wstring overridden;
    if (orvaniutils::win::readEnvironmentVariable(L"ZENLO_FIPS_MODULE_DIR", overridden)) return overridden;
    std::wstring const self = orvaniutils::win::modulePath(orvaniutils::win::thisModule());
    if (self.empty()) return std::wstring();
    return folderOf(self) + L"\\ossl-modules";
}

// OpenSSL loads provider modules with the ANSI functions, so the search path goes in the
// ANSI code page, and those functions take no path past MAX_PATH: a longer folder goes by its
// short name where the volume keeps short names.
std::string ansiPath(std::wstring path) {
    if (path.size() >= orvaniutils::win::kMaxPath) {
        std::wstring const longForm = L"\\\\?\\" + path;
        std::wstring shortForm(longForm.size() + 1, L'\0');
        DWORD const length =
            GetShortPathNameW(longForm.c_str(), &shortForm[0], static_cast<DWORD>(shortForm.size()));
        if (length > 0 && length < shortForm.size()) {
            shortForm.resize(length);
            if (shortForm.compare(0, 4, L"\\\\?\\") == 0) shortForm.erase(0, 4);
            path = shortForm;
        }
    }
    int size = WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string text(static_cast<std::string::size_type>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &text[0], size, nullptr,
                            nullptr);
    return text;
}

bool readWholeFile(std::wstring const& path, std::string& text) {
    std::ifstream stream(path.c_str(), std::ios::binary);
    if (!stream) return false;
    std::ostringstream content;
    content << stream.rdbuf();
    text = content.str();
    return true;
}

bool isActivateLine(std::string const& line) {
    std::string::size_type key = line.find_first_not_of(" \t");
    if (key == std::string::npos || line.compare(key, 8, "activate") != 0) return false;
    std::string::size_type next = line.find_first_not_of(" \t", key + 8);
    return next != std::string::npos && line[next] == '=';
}

// The installed module configuration (the provider's MAC and self-test state) wrapped in a
// configuration that makes it known to OpenSSL without activating it. Activated by the
// configuration, a provider that fails (a missing module, a wrong MAC) counts as a success
// of the configuration, and OpenSSL drops the provider's own errors with it; activated by
// name, its errors stay on the queue. Loaded from memory, so nothing is written anywhere and
// the module's own file stays byte-exact.
std::string registrationConfiguration(std::string const& moduleConfiguration) {
    std::string configuration = "openssl_conf = zenlo_fips_init\n";
    std::istringstream lines(moduleConfiguration);
    for (std::string line; std::getline(lines, line);)
        if (!isActivateLine(line)) configuration += line + "\n";
    return configuration +
           "[zenlo_fips_init]\nproviders = zenlo_fips_providers\n"
           "[zenlo_fips_providers]\nfips = fips_sect\n";
}

// The module's configuration, read from the module folder and made known to OpenSSL. Once per
// process: OpenSSL keeps the first configuration it was given for a provider name.
bool registerFipsModule() {
    static bool registered = false;
    if (registered) return true;
    static std::once_flag builtinModules;
    std::call_once(builtinModules, [] { OPENSSL_load_builtin_modules(); });

    std::wstring folder = moduleFolder();
    std::string moduleConfiguration;
    if (folder.empty() || !readWholeFile(folder + L"\\fipsmodule.cnf", moduleConfiguration)) {
        ZENLOFIPS_RAISE(kModuleConfigurationUnreadable, "no fipsmodule.cnf in \"%s\"",
                        orvaniutils::win::utf16ToUtf8(folder).c_str());
        return false;
    }
    if (!OSSL_PROVIDER_set_default_search_path(nullptr, ansiPath(folder).c_str())) return false;

    std::string configuration = registrationConfiguration(moduleConfiguration);
    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(configuration.data(), static_cast<int>(configuration.size())));
    std::unique_ptr<CONF, ConfDeleter> conf(NCONF_new_ex(nullptr, nullptr));
    long errorLine = 0;
    if (!bio || !conf || NCONF_load_bio(conf.get(), bio.get(), &errorLine) <= 0 ||
        CONF_modules_load(conf.get(), nullptr, 0) <= 0) {
        ZENLOFIPS_RAISE(kModuleConfigurationUnreadable, "fipsmodule.cnf in \"%s\" not accepted (line %ld)",
                        orvaniutils::win::utf16ToUtf8(folder).c_str(), errorLine);
        return false;
    }
    registered = true;
    return true;
}

bool loadFipsProvider() {
    if (fipsProviderLoaded) return true;
    if (!registerFipsModule()) return false;
    if (OSSL_PROVIDER_load(nullptr, "fips") == nullptr) {
        ZENLOFIPS_RAISE(kModuleNotActivated, "the FIPS provider did not activate");
        return false;
    }
    if (OSSL_PROVIDER_load(nullptr, "base") == nullptr) {
        ZENLOFIPS_RAISE(kModuleNotActivated, "the base provider did not activate");
        return false;
    }
    fipsProviderLoaded = true;
    return true;
}

// Activating the FIPS and base providers explicitly ends OpenSSL's fallback to the default
// provider, so outside FIPS mode it is loaded by name.
bool ensureDefaultProvider() {
    if (OSSL_PROVIDER_available(nullptr, "default")) return true;
    if (defaultProvider == nullptr) defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    return defaultProvider != nullptr;
}

// The FIPS provider's own algorithms and the base provider's encoders and decoders.
const std::vector<std::string> kProvidersOfFipsMode{"fips", "base"};

// "fips=yes" as the default query is not enough: a caller's own query ("-fips", "fips=no",
// "provider=default") would still reach the default provider. So every other provider is
// parked while FIPS mode is on.
int switchOn() {
    bool wasOn = EVP_default_properties_is_fips_enabled(nullptr) != 0;
    if (!loadFipsProvider()) {
        // A half-done activation must not take the default provider from a process that stays
        // out of FIPS mode; the reason stays first on the error queue.
        if (!wasOn) ensureDefaultProvider();
        return 0;
    }
    if (!zenlofips::parkProvidersExcept(kProvidersOfFipsMode)) return 0;
    if (!EVP_default_properties_enable_fips(nullptr, 1)) {
        if (!wasOn) zenlofips::unparkProviders();
        return 0;
    }
    return 1;
}

int switchOff() {
    if (!EVP_default_properties_enable_fips(nullptr, 0)) return 0;
    zenlofips::unparkProviders();
    return ensureDefaultProvider() ? 1 : 0;
}

// Read under switchMutex, where nothing replaces OpenSSL's state meanwhile.
bool fipsModeInForce() {
    return EVP_default_properties_is_fips_enabled(nullptr) && OSSL_PROVIDER_available(nullptr, "fips");
}

}  // namespace

extern "C" {

int FIPS_mode_set(int mode) {
    auto lock = switchMutex.lockExclusive();
    int switched = mode != 0 ? switchOn() : switchOff();
    // Common Criteria mode ends before FIPS mode does, so that it is never seen without it.
    bool inForce = fipsModeInForce();
    if (!inForce) ccMode = false;
    fipsMode = inForce;
    return switched;
}

int FIPS_mode(void) { return fipsMode ? 1 : 0; }

int FIPS_cc_set(int on) {
    auto lock = switchMutex.lockExclusive();
    if (on != 0 && !fipsMode) {
        ZENLOFIPS_RAISE(kFipsModeRequired, "Common Criteria mode requires FIPS mode");
        return 0;
    }
    ccMode = on != 0;
    return 1;
}

int FIPS_cc_mode(void) { return ccMode ? 1 : 0; }

}  // extern "C"
