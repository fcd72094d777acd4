// The restart of SystemUtils seen from both ends. Started without options, it writes its process
// identifier to <ORVANI_RESTART_RESULT>.first and asks SystemUtils to start a new instance; the
// new instance, started with "-restart", writes the command line it received to
// ORVANI_RESTART_RESULT. The first instance logs to ORVANI_RESTART_LOG when that is set.
#include <windows.h>

#include <string>

#include "dmqlogger.h"
#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
#include "support/handlecount.h"
#include "win/scopedhandle.h"

namespace {

bool writeText(std::wstring const& path, std::wstring const& text) {
    std::string bytes = orvaniutils::toString(text);
    orvaniutils::win::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok != FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using orvaniutils::SystemUtils;
    std::wstring result = SystemUtils::getEnvVar(L"ORVANI_RESTART_RESULT");
    if (result.empty()) return 2;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"-restart") return writeText(result, GetCommandLineW()) ? 0 : 1;
    }
    std::wstring log = SystemUtils::getEnvVar(L"ORVANI_RESTART_LOG");
    if (!log.empty()) DMQLogger_initialize(orvaniutils::toString(log).c_str());
    // Handles of the new process left open would show in this count.
    unsigned long handlesBefore = testsupport::openHandleCount();
    SystemUtils::TriggerRestartProcess();
    unsigned long handlesAfter = testsupport::openHandleCount();
    DMQLogger_flush();
    return writeText(result + L".first", std::to_wstring(GetCurrentProcessId()) + L" " +
                                             std::to_wstring(handlesBefore) + L" " +
                                             std::to_wstring(handlesAfter))
               ? 0
               : 1;
}
