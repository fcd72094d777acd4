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

#include "ZenloFips.h"
#include "win/modulepath.h"
#include "win/utf.h"

namespace {

// Reasons this module puts on OpenSSL's error queue.
enum SwitchReason { kModuleConfigurationUnreadable = 1, kModuleNotActivated = 2, kFipsModeRequired = 3 };

std::mutex switchMutex;
// Set once the FIPS provider was activated; it then stays loaded for the process, since
// OpenSSL offers no way to unload a provider that a configuration activated.
bool fipsProviderLoaded = false;
OSSL_PROVIDER* defaultProvider = nullptr;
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
    DWORD needed = GetEnvironmentVariableW(L"ZENLO_FIPS_MODULE_DIR", nullptr, 0);
    if (needed > 0) {
        std::wstring value(needed, L'\0');
        DWORD length = GetEnvironmentVariableW(L"ZENLO_FIPS_MODULE_DIR", &value[0], needed);
        value.resize(length < needed ? length : 0);
        return value;
    }
    std::wstring const self = orvaniutils::win::modulePath(orvaniutils::win::thisModule());
    if (self.empty()) return std::wstring();
    return folderOf(self) + L"\\ossl-modules";
}

// OpenSSL loads provider modules with the ANSI functions, so the search path goes in the
// ANSI code page, and those functions take no path past MAX_PATH: a longer folder goes by its
// short name where the volume keeps short names.
std::string ansiPath(std::wstring path) {
    if (path.size() >= MAX_PATH) {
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

// The installed module configuration (the provider's MAC and self-test state) wrapped in a
// configuration that activates it with the base provider. Loaded from memory, so nothing is
// written anywhere and the module's own file stays byte-exact.
std::string activationConfiguration(std::string const& moduleConfiguration) {
    return "openssl_conf = zenlo_fips_init\n" + moduleConfiguration +
           "\n[zenlo_fips_init]\nproviders = zenlo_fips_providers\n"
           "[zenlo_fips_providers]\nfips = fips_sect\nbase = zenlo_fips_base\n"
           "[zenlo_fips_base]\nactivate = 1\n";
}

bool loadFipsProvider() {
    if (fipsProviderLoaded) return true;
    static std::once_flag builtinModules;
    std::call_once(builtinModules, [] { OPENSSL_load_builtin_modules(); });

    std::wstring folder = moduleFolder();
    std::string moduleConfiguration;
    if (folder.empty() || !readWholeFile(folder + L"\\fipsmodule.cnf", moduleConfiguration)) {
        ERR_raise_data(ERR_LIB_USER, kModuleConfigurationUnreadable, "no fipsmodule.cnf in %s",
                       orvaniutils::win::utf16ToUtf8(folder).c_str());
        return false;
    }
    if (!OSSL_PROVIDER_set_default_search_path(nullptr, ansiPath(folder).c_str())) return false;

    std::string configuration = activationConfiguration(moduleConfiguration);
    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(configuration.data(), static_cast<int>(configuration.size())));
    std::unique_ptr<CONF, ConfDeleter> conf(NCONF_new_ex(nullptr, nullptr));
    long errorLine = 0;
    if (!bio || !conf || NCONF_load_bio(conf.get(), bio.get(), &errorLine) <= 0) return false;
    if (CONF_modules_load(conf.get(), nullptr, 0) <= 0) return false;
    if (!OSSL_PROVIDER_available(nullptr, "fips")) {
        ERR_raise_data(ERR_LIB_USER, kModuleNotActivated, "the FIPS provider did not activate");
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

int switchOn() {
    if (!loadFipsProvider()) {
        // A half-done activation must not take the default provider from a process that stays
        // out of FIPS mode; the reason stays first on the error queue.
        if (!EVP_default_properties_is_fips_enabled(nullptr)) ensureDefaultProvider();
        return 0;
    }
    return EVP_default_properties_enable_fips(nullptr, 1) ? 1 : 0;
}

int switchOff() {
    if (!EVP_default_properties_enable_fips(nullptr, 0) || !ensureDefaultProvider()) return 0;
    ccMode = false;
    return 1;
}

}  // namespace

extern "C" {

int FIPS_mode_set(int mode) {
    std::lock_guard<std::mutex> lock(switchMutex);
    return mode != 0 ? switchOn() : switchOff();
}

int FIPS_mode(void) {
    return EVP_default_properties_is_fips_enabled(nullptr) && OSSL_PROVIDER_available(nullptr, "fips") ? 1
                                                                                                       : 0;
}

int FIPS_cc_set(int on) {
    std::lock_guard<std::mutex> lock(switchMutex);
    if (on != 0 && !FIPS_mode()) {
        ERR_raise_data(ERR_LIB_USER, kFipsModeRequired, "Common Criteria mode requires FIPS mode");
        return 0;
    }
    ccMode = on != 0;
    return 1;
}

int FIPS_cc_mode(void) { return ccMode && FIPS_mode() ? 1 : 0; }

}  // extern "C"
