// Starting a child process the way the tests and benchmarks need it, with its handles owned
// from the start. runChild and runChildCapturingOutput (testsupport.h) wait for it as well;
// startChild is for the callers that wait in their own way (pumping messages, debugging it,
// several children at once).
#pragma once

#include <windows.h>

#include <string>

#include "win/scopedhandle.h"

namespace testsupport {

struct ChildOptions {
    const wchar_t* applicationName = nullptr;  // to CreateProcessW as it is
    const wchar_t* currentFolder = nullptr;
    DWORD creationFlags = 0;
    // When given: the child's standard output and error (errors, when given, the error
    // alone), made inheritable for it alone; its standard input is then empty.
    HANDLE output = nullptr;
    HANDLE errors = nullptr;
    // With output: the child's standard input instead of an empty one.
    HANDLE input = nullptr;
};

struct StartedChild {
    orvaniutils::win::UniqueHandle process;
    orvaniutils::win::UniqueHandle mainThread;
    DWORD id = 0;
    DWORD mainThreadId = 0;
    bool started = false;  // Wine starts a Unix program without giving a process handle

    explicit operator bool() const { return started; }
};

// An empty StartedChild when the process could not be started.
StartedChild startChild(std::wstring commandLine, ChildOptions const& options = {});

}  // namespace testsupport
