// The client's start-up sequence is written against OpenSSL's 1.1 interface.
#define OPENSSL_API_COMPAT 0x10100000L
#define OPENSSL_SUPPRESS_DEPRECATED

#include "orvaniutils/fipsutils.h"

#include <curl/curl.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "NLXCoreUtils.h"
#include "ZenloFips.h"
#include "bootstrapproperties.h"
#include "logging.h"
#include "orvaniutils/registryutils.h"
#include "rozovidivid.h"

ORVANI_LOG_CATEGORY("fips-utils");

namespace orvaniutils {

namespace {

constexpr int kFipsModeOn = 2;
constexpr const wchar_t* kFipsPolicyKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa\\FipsAlgorithmPolicy";
constexpr const wchar_t* kFipsPolicyValue = L"Enabled";
constexpr unsigned long kRegistryRead = 0x20019;

constexpr const wchar_t* kErrorBoxTitle = L"Zenlo Orvani";
constexpr const wchar_t* kErrorBoxText =
    L"Security issue prevented Orvani from launching \n\n"
    L"There is a problem with the FIPS security settings on this system. "
    L"The Orvani security self test has failed. Please contact your administrator for more information";

// Written only by tests, read from any thread.
std::atomic<bool> fipsModeOverrideIsSet{false};
// Consulted by IsFipsMode only while fipsModeOverrideIsSet is true; otherwise the value stored
// here has no effect.
std::atomic<bool> fipsModeOverrideValue{false};

// One error taken off OpenSSL's queue: its code and OpenSSL's text for it, with the detail
// that was raised with it.
struct OpenSslError {
    unsigned long code = 0;
    std::string text;
};

// Removes the oldest entry from the calling thread's error queue. An empty queue gives code 0 and
// empty text, which is what ends the logging loop in SetFips.
OpenSslError takeOpenSslError() {
    const char* data = nullptr;
    int flags = 0;
    OpenSslError error;
    error.code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
    if (error.code == 0) return error;
    char text[256] = {};
    ERR_error_string_n(error.code, text, sizeof text);
    error.text = text;
    // The detail is readable text only when ERR_TXT_STRING is set. It is copied at once because
    // the pointer refers to memory that OpenSSL keeps and may reuse for a later error.
    if (data != nullptr && (flags & ERR_TXT_STRING) != 0 && *data != '\0')
        error.text += std::string(" (") + data + ")";
    return error;
}

// Converted by toInt: a number value arrives as its decimal text, a missing one as empty.
int machineFipsPolicy() {
    return NLXCoreUtils::toInt(RegistryUtils::readRegistryKeyStringValue(HKEY_LOCAL_MACHINE, kFipsPolicyKey,
                                                                         kFipsPolicyValue, kRegistryRead),
                               0);
}

}  // namespace

// The steps run in a fixed order and stop at the first failure: OpenSSL is set up, then its FIPS
// mode is chosen, and only then does libcurl start. A FIPS failure is also shown to the user,
// while the other two are only logged.
bool FipsUtils::StartCurlAndSSL() {
    if (!InitSSL()) return false;
    if (!SetFips()) {
        MessageBoxExW(nullptr, kErrorBoxText, kErrorBoxTitle, MB_OK | MB_ICONSTOP, 0);
        return false;
    }
    return InitCurl();
}

// Only the last OPENSSL_init_ssl call and the random generator's state decide the result; what the
// loaders before them return is not examined.
bool FipsUtils::InitSSL() {
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    ERR_load_ERR_strings();
    ERR_load_BIO_strings();
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    ENGINE_load_builtin_engines();
    // If libssl cannot be loaded, the first-use import makes this call return 0, so a missing DLL
    // ends here too.
    if (OPENSSL_init_ssl(0, nullptr) == 0) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Initializing ZenloSSL failed: " << ERR_get_error());
        return false;
    }
    if (RAND_status() == 0) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Error - RNG not seeded: " << ERR_get_error());
        return false;
    }
    return true;
}

bool FipsUtils::InitCurl() {
    if (dmq::netutils::GlobalInitLibCurlOnly() != 0) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Initialise LIbCurl failed");
        return false;
    }
    return true;
}

// A missing or empty CC_MODE counts as off. The property is read again at each call, not cached.
bool FipsUtils::CCEnabled() {
    std::string value = readBootstrapProperty("CC_MODE");
    return !value.empty() && NLXCoreUtils::toBool(value);
}

// Three sources in order of precedence: CC_MODE on forces FIPS on whatever FIPS_MODE says, then a
// non-empty FIPS_MODE decides, and the machine policy counts only when neither has settled it. So
// with CC_MODE off and a FIPS_MODE that toBool reads as false, FIPS stays off even if the registry
// holds 1.
bool FipsUtils::FipsEnabled() {
    std::string value = readBootstrapProperty("FIPS_MODE");
    if (CCEnabled()) return true;
    if (!value.empty()) return NLXCoreUtils::toBool(value);
    return machineFipsPolicy() >= 1;
}

// Reports the mode actually in force, where FipsEnabled reports the configured one.
bool FipsUtils::IsFipsMode() {
    if (fipsModeOverrideIsSet) return fipsModeOverrideValue;
    return FIPS_mode() != 0;
}

// The test override does not reach this query.
bool FipsUtils::IsCCMode() { return FIPS_cc_mode() != 0; }

bool FipsUtils::SetIsFipsModeValueForTest(bool overrideIsSet, bool value) {
    ORVANI_LOG(DMQ_LOG_DEBUG, "SetIsFipsModeValueForTest called should only be called from tests");
    fipsModeOverrideIsSet = overrideIsSet;
    fipsModeOverrideValue = value;
    return true;
}

// Releases libcurl only; OpenSSL and the FIPS mode stay as start-up left them.
bool FipsUtils::Cleanup() {
    curl_global_cleanup();
    return true;
}

// The Common Criteria switch is touched only on the way into FIPS mode.
bool FipsUtils::SetFips() {
    bool fips = FipsEnabled();
    ORVANI_LOG(DMQ_LOG_INFO, (fips ? "FIPS_mode_set = ON" : "FIPS_mode_set = OFF"));
    // The switch is also called with 0 when FIPS is off, so a failure to turn it off stops
    // start-up as well.
    int switched = FIPS_mode_set(fips ? kFipsModeOn : 0);
    // Taken straight after the switch, before another OpenSSL call can add to the queue. After a
    // success it is simply dropped.
    OpenSslError error = takeOpenSslError();
    const char* failure = switched == 0 ? "FIPS_mode_set failed, last error: " : nullptr;
    if (fips && failure == nullptr) {
        bool commonCriteria = CCEnabled();
        ORVANI_LOG(DMQ_LOG_INFO, (commonCriteria ? "CC_mode_set = ON" : "CC_mode_set = OFF"));
        switched = FIPS_cc_set(commonCriteria ? 1 : 0);
        // Replaces the error from the first switch, so that the code logged below belongs to the
        // step named in the failure text.
        error = takeOpenSslError();
        if (switched == 0) failure = "CC_mode_set failed, last error: ";
    }
    if (failure == nullptr) return true;

    // The number alone rarely tells an administrator why; OpenSSL's words for it and for every
    // error queued after it follow.
    ORVANI_LOG(DMQ_LOG_ERROR, failure << error.code);
    // Begins with the error already taken. With two errors queued it logs both texts and stops at
    // the empty third; with none queued, the line above shows code 0 and the loop does not run.
    for (; error.code != 0; error = takeOpenSslError())
        ORVANI_LOG(DMQ_LOG_ERROR, "OpenSSL error: " << error.text);
    return false;
}

}  // namespace orvaniutils
