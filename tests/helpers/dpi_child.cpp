// DPI awareness can be set once per process, so each scenario runs in a process of its own.
// Calls SystemUtils::setDpiAwareness twice and writes to the file named by its argument:
// "<first result> <second result> <isPerMonitorDPI 0|1> <awareness>", where awareness is what
// the system's GetProcessDpiAwareness reports afterwards (-1 when it can't tell). Logs to the
// file named by its second argument.
#include <windows.h>

#include <string>

#include "dmqlogger.h"
#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
#include "win/scopedhandle.h"

int wmain(int argc, wchar_t** argv) {
    using orvaniutils::SystemUtils;
    if (argc != 3) return 2;
    DMQLogger_initialize(orvaniutils::toString(argv[2]).c_str());
    long first = SystemUtils::setDpiAwareness();
    long second = SystemUtils::setDpiAwareness();
    bool perMonitor = SystemUtils::isPerMonitorDPI();
    int awareness = -1;
    if (orvaniutils::win::UniqueModule shcore{LoadLibraryW(L"shcore.dll")}) {
        using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
        auto get = reinterpret_cast<GetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore.get(), "GetProcessDpiAwareness")));
        if (get && FAILED(get(nullptr, &awareness))) awareness = -1;
    }
    DMQLogger_flush();
    std::string report = std::to_string(first) + " " + std::to_string(second) + " " +
                         (perMonitor ? "1" : "0") + " " + std::to_string(awareness);
    orvaniutils::win::UniqueHandle file(
        CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    return ok ? 0 : 1;
}
