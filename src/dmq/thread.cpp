#include "orvaniutils/dmq/thread.h"

#include <windows.h>
#include <process.h>

#include <cstdio>
#include <string>

#include "orvaniutils/dmq/mutex.h"

namespace dmq {

struct Thread::Record {
    std::string name = "Unknown name";
    unsigned stackSize = 0;
    Runnable* runnable = nullptr;
    HANDLE handle = nullptr;
    unsigned threadId = 0;
    Mutex lock;
};

namespace {

const DWORD kSetThreadNameException = 0x406D1388;

#pragma pack(push, 8)
struct ThreadNameInfo {
    DWORD type;        // 0x1000
    LPCSTR name;
    DWORD threadId;
    DWORD flags;
};
#pragma pack(pop)

LONG WINAPI ignoreThreadName(EXCEPTION_POINTERS* info) {
    return info->ExceptionRecord->ExceptionCode == kSetThreadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                           : EXCEPTION_CONTINUE_SEARCH;
}

// Debuggers learn a thread's name from this documented exception; without a debugger the
// handler below swallows it so that the program goes on.
void nameForDebugger(std::string const& name) {
    ThreadNameInfo info{0x1000, name.c_str(), GetCurrentThreadId(), 0};
    PVOID handler = AddVectoredExceptionHandler(1, ignoreThreadName);
    RaiseException(kSetThreadNameException, 0, sizeof info / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
    RemoveVectoredExceptionHandler(handler);
}

unsigned __stdcall threadProcedure(void* argument) {
    auto* record = static_cast<Thread::Record*>(argument);
    if (!record->runnable) return 0;
    if (!record->name.empty()) nameForDebugger(record->name);
    record->runnable->run();
    return 0;
}

}  // namespace

Thread::Thread() : record(new Record) {}

Thread::~Thread() { delete record; }

int Thread::start(Runnable* work) {
    ScopedLock guard(record->lock);
    SetLastError(0);
    record->runnable = work;
    uintptr_t handle = _beginthreadex(nullptr, record->stackSize, threadProcedure, record, 0,
                                      &record->threadId);
    record->handle = reinterpret_cast<HANDLE>(handle);
    if (!record->handle) {
        int error = static_cast<int>(GetLastError());
        std::printf("Error creating thread: %d.\n", error);
        return error;
    }
    return 0;
}

int Thread::join() {
    if (!record->handle) return 0;
    if (WaitForSingleObject(record->handle, INFINITE) != WAIT_OBJECT_0)
        std::printf("Error waiting for thread: %d\n", static_cast<int>(GetLastError()));
    BOOL closed = CloseHandle(record->handle);
    record->handle = nullptr;
    if (closed) return 0;
    std::printf("Error closing thread handle\n");
    return 1;
}

}  // namespace dmq
