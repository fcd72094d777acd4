// Plays the client's start: logs to the given main log, runs FipsUtils::StartCurlAndSSL and
// writes what became of it to the result file ("started=<0|1> curl=<calls> fips=<0|1>").
// Exits with 0 when start-up succeeded, 1 when it failed, 2 on bad arguments.
//
//   fips_startup_child.exe <main log> <result file>
#include <windows.h>

#include <cstdio>
#include <string>

#include "dmqlogger.h"
#include "orvaniutils/fipsutils.h"
#include "rozovidivid.h"
#include "win/utf.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (DMQLogger_initialize(orvaniutils::win::utf16ToUtf8(argv[1]).c_str()) != 0) return 2;
    bool started = orvaniutils::FipsUtils::StartCurlAndSSL();
    std::string result = "started=" + std::to_string(started ? 1 : 0) +
                         " curl=" + std::to_string(dmq::netutils::GlobalInitLibCurlCallCount()) +
                         " fips=" + std::to_string(orvaniutils::FipsUtils::IsFipsMode() ? 1 : 0);
    DMQLogger_flush();
    FILE* file = _wfopen(argv[2], L"wb");
    if (file == nullptr) return 2;
    std::fwrite(result.data(), 1, result.size(), file);
    std::fclose(file);
    if (started) orvaniutils::FipsUtils::Cleanup();
    return started ? 0 : 1;
}
