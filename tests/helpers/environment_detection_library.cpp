// A stand-in for the client's environment detection library. Built several times, each
// answering the ENVIRONMENT_ANSWER it was compiled with (or without the export at all, when
// ENVIRONMENT_NO_EXPORT is set). Every load and every call is counted in an environment
// variable of the process, so that a test can see how often the library was used.
#include <windows.h>

#include <string>

namespace {

void count(const wchar_t* variable) {
    wchar_t buffer[32] = {};
    DWORD length = GetEnvironmentVariableW(variable, buffer, 32);
    long value = (length > 0 && length < 32) ? std::stol(buffer) : 0;
    SetEnvironmentVariableW(variable, std::to_wstring(value + 1).c_str());
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) count(L"ORVANI_TEST_DETECTION_LOADS");
    return TRUE;
}

#ifndef ENVIRONMENT_NO_EXPORT
extern "C" __declspec(dllexport) int GetEnvironment() {
    count(L"ORVANI_TEST_DETECTION_CALLS");
    // Long enough for the other threads of the test to arrive while the first detection runs.
    Sleep(200);
    return ENVIRONMENT_ANSWER;
}
#endif
