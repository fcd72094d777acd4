// Starting OpenSSL and libcurl in the FIPS 140 or Common Criteria mode that the machine's
// policy and the client's settings demand, once at start, and cleaning up at exit.
#pragma once

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API FipsUtils {
public:
    FipsUtils() = delete;

    // Before any other use of OpenSSL or libcurl, before other threads use them (the mode
    // switch replaces OpenSSL 3.0's default properties, which have no lock, so it must not
    // overlap any other OpenSSL use in the process, by any module): starts OpenSSL,
    // switches the mode (showing a blocking error box "Zenlo Orvani" when that fails, and then
    // not starting libcurl), then starts libcurl. True when all three succeeded; the client
    // must not go on starting on false. A failed switch is logged with OpenSSL's error code
    // and then, one record each, every error on OpenSSL's queue in OpenSSL's words.
    static bool StartCurlAndSSL();
    // Loads OpenSSL's error strings, ciphers, digests and built-in engines and checks that the
    // random generator is seeded. Failures are logged with OpenSSL's error code.
    static bool InitSSL();
    // libcurl's global initialisation through the network-utility library.
    static bool InitCurl();

    // Whether FIPS mode is demanded: by Common Criteria mode; else by the bootstrap key
    // "FIPS_MODE" when it is set (either way); else by the machine policy
    // (HKLM\SYSTEM\CurrentControlSet\Control\Lsa\FipsAlgorithmPolicy, "Enabled" >= 1).
    static bool FipsEnabled();
    // Whether the bootstrap key "CC_MODE" is set and true.
    static bool CCEnabled();

    // What the cryptographic library reports, or the test override while it is set. From
    // any thread, also while a switch runs: the answer is the mode the last switch left.
    static bool IsFipsMode();
    // What the cryptographic library reports, from any thread like IsFipsMode; the test
    // override does not apply.
    static bool IsCCMode();
    // Tests only: while overrideIsSet, IsFipsMode answers value. Always true.
    static bool SetIsFipsModeValueForTest(bool overrideIsSet, bool value);

    // libcurl's global clean-up, once at exit after the last transfer. Always true.
    static bool Cleanup();

private:
    static bool SetFips();
};

}  // namespace orvaniutils
