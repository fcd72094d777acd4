// Loads OrvaniUtils.dll at run time with the main log started, checks its category handles
// exist, and unloads it. Exit code 0 when all went well.
#include <windows.h>

#include <cstdio>
#include <string>

#include "dmqlogger.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    std::wstring path = argv[1];
    std::string narrowPath(path.begin(), path.end());  // the test's temp paths are ASCII
    if (DMQLogger_initialize(narrowPath.c_str()) != 0) return 3;
    if (DMQLogger_findLogger("executor") != nullptr) return 4;  // not loaded yet
    HMODULE library = LoadLibraryW(L"OrvaniUtils.dll");
    if (!library) return 5;
    int result =
        DMQLogger_findLogger("executor") && DMQLogger_findLogger("windows-message-queue-helper") ? 0 : 6;
    if (!FreeLibrary(library)) result = 7;  // by hand, deliberately: its result is what is checked
    DMQLogger_flush();
    return result;
}
