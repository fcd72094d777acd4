// Runs one text-taking function of the library on one hostile input, in a temporary working
// folder of its own so that file functions given a hostile name touch nothing else:
//   hostile_text_child <case index> <input index>
// Exit code 0 when the function returned; a crash or a hang is the parent's to see.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "support/testsupport.h"
#include "sweep/textcases.h"

namespace {

// Ends the process with the exception's code at once: no error box, and no debugger that
// Wine would start and that would keep the test runner's pipes open.
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::size_t caseIndex = std::wcstoul(argv[1], nullptr, 10);
    const std::size_t inputIndex = std::wcstoul(argv[2], nullptr, 10);
    if (caseIndex >= sweep::kTextCaseCount || inputIndex >= sweep::kHostileInputCount) return 2;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endWithExceptionCode);
    const sweep::TextInput input = sweep::kHostileInputs[inputIndex].make();
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    {
        testsupport::TempDir folder;
        SetCurrentDirectoryW(folder.path().c_str());
        sweep::kTextCases[caseIndex].call(input);
        SetCurrentDirectoryW(previous);
    }
    return 0;
}
