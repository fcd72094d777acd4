#include "orvaniutils/dmq/thread.h"

#include <process.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "dmq/mutex.h"
#include "dmq/thread_internal.h"
#include "win/scopedhandle.h"

namespace dmq {

namespace internal {
orvaniutils::internal::Seam<void (*)()> afterThreadCreated{nullptr};
}  // namespace internal

struct Thread::Record {
    std::string name = "Unknown name";
    unsigned stackSize = 0;
    Runnable* runnable = nullptr;
    orvaniutils::win::UniqueHandle handle;
    unsigned threadId = 0;
    Mutex lock;
};

namespace {

const DWORD kSetThreadNameException = 0x406D1388;
const ULONG_PTR kThreadNameInfoType = 0x1000;

LONG WINAPI continueAfterThreadName(EXCEPTION_POINTERS* info) {
    return info->ExceptionRecord->ExceptionCode == kSetThreadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                           : EXCEPTION_CONTINUE_SEARCH;
}

// Debuggers learn a thread's name from this documented exception; an attached debugger sees
// it first. This compiler has no __try/__except, so a vectored handler stands in for the
// catch-all frame. It is registered last so that, as with such a frame, the process's other
// vectored handlers still see the exception before it is dismissed.
void nameForDebugger(std::string const& name) {
    const ULONG_PTR arguments[] = {kThreadNameInfoType, reinterpret_cast<ULONG_PTR>(name.c_str()),
                                   GetCurrentThreadId(), 0};
    PVOID handler = AddVectoredExceptionHandler(0, continueAfterThreadName);
    // Unhandled, the exception would end the process: no handler, no name.
    if (!handler) return;
    RaiseException(kSetThreadNameException, 0, sizeof arguments / sizeof arguments[0], arguments);
    RemoveVectoredExceptionHandler(handler);
}

unsigned __stdcall threadProcedure(void* argument) {
    auto* record = static_cast<Thread::Record*>(argument);
    Runnable* runnable;
    std::string name;
    {
        // Waits until start() has stored the handle and let go of the record. Otherwise the
        // work could end, and whoever disposes of the thread join and delete it, while start()
        // still writes into the record: join would find no handle to wait for or close.
        ScopedLock published(record->lock);
        runnable = record->runnable;
        if (runnable) name = record->name;
    }
    if (!runnable) return 0;
    if (!name.empty()) nameForDebugger(name);
    runnable->run();
    return 0;
}

// _beginthreadex may fail in its own allocation before it reaches CreateThread; the last-error
// code then still holds the 0 set before the call, which would read as success.
DWORD creationError() {
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

Thread::Thread() : record(new Record) {}

// A thread that was never joined keeps running; its handle stays open with it, as callers of
// a framework thread expect, rather than being closed under a thread that may still use it.
Thread::~Thread() {
    static_cast<void>(record->handle.release());
    delete record;
}

int Thread::start(Runnable* work) {
    ScopedLock guard(record->lock);
    SetLastError(0);
    record->runnable = work;
    uintptr_t handle =
        _beginthreadex(nullptr, record->stackSize, threadProcedure, record, 0, &record->threadId);
    if (!handle) {
        int error = static_cast<int>(creationError());
        std::printf("Error creating thread: %d.\n", error);
        return error;
    }
    if (auto pause = internal::afterThreadCreated.get()) pause();
    record->handle.reset(reinterpret_cast<HANDLE>(handle));
    // Nothing touches the record once the lock is let go: the thread may end, and be joined
    // and deleted, at once.
    return 0;
}

int Thread::join() {
    orvaniutils::win::UniqueHandle thread;
    {
        // A join racing a start on another thread waits until the handle is there.
        ScopedLock guard(record->lock);
        thread.swap(record->handle);
    }
    if (!thread) return 0;
    if (WaitForSingleObject(thread.get(), INFINITE) != WAIT_OBJECT_0)
        std::printf("Error waiting for thread: %d\n", static_cast<int>(GetLastError()));
    if (thread.close()) return 0;
    std::printf("Error closing thread handle\n");
    return 1;
}

}  // namespace dmq
