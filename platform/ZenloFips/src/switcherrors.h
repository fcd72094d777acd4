// The switches' own reasons on OpenSSL's error queue, in an error library of their own whose
// texts are registered with OpenSSL, so that a record shows words and not "lib(128)".
#pragma once

#include <openssl/err.h>

namespace zenlofips {

enum SwitchReason {
    kModuleConfigurationUnreadable = 1,
    kModuleNotActivated,
    kFipsModeRequired,
    kProviderNotParked,
};

// The switches' error library, its texts registered on first use.
int errorLibrary();

}  // namespace zenlofips

// ERR_raise_data with the switches' library: a reason and a printf-style detail.
#define ZENLOFIPS_RAISE(reason, ...) ERR_raise_data(zenlofips::errorLibrary(), (reason), __VA_ARGS__)
