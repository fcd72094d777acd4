// Small tools for tests of threads: an owned handle, the threads the process starts while a
// test watches, and whether a heap block is still allocated (and, from support/waiting.h, an
// event with bounded waits). Include it in one source
// file per test program only: it registers a TLS callback of that program.
#pragma once

#include <windows.h>
// After windows.h, whose types they use.
#include <malloc.h>
#include <tlhelp32.h>

#include <atomic>

#include "support/waiting.h"
#include "win/scopedhandle.h"

namespace testsupport {

using Handle = orvaniutils::win::UniqueHandle;

inline DWORD exitCodeOf(HANDLE thread) {
    DWORD code = 0xDEADBEEF;
    GetExitCodeThread(thread, &code);
    return code;
}

// Whether the C runtime's heap, which every module of the process shares, holds an allocated
// block at this address.
inline bool isHeapBlockInUse(const void* block) {
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._pentry == block) return entry._useflag == _USEDENTRY;
    return false;
}

namespace threadcapture {

// Every new thread passes through the program's TLS callbacks before its start routine runs;
// that is how a test holds a thread whose only handle the library keeps.
const int kMaxThreads = 8;
inline std::atomic<bool> active{false};
inline std::atomic<int> claimed{0};  // slots handed to new threads
inline Handle threads[kMaxThreads];
// Set once the slot's thread has put its handle there: a slot is claimed before.
inline std::atomic<bool> filled[kMaxThreads];

// A thread created before the capture began may announce itself only after; these are skipped.
const int kMaxEarlierThreads = 256;
inline DWORD earlierThreads[kMaxEarlierThreads];
inline int earlierThreadCount = 0;

inline bool isEarlierThread(DWORD id) {
    for (int i = 0; i < earlierThreadCount; ++i)
        if (earlierThreads[i] == id) return true;
    return false;
}

inline void noteEarlierThreads() {
    earlierThreadCount = 0;
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more && earlierThreadCount < kMaxEarlierThreads;
         more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            earlierThreads[earlierThreadCount++] = entry.th32ThreadID;
}

inline void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH || !active || isEarlierThread(GetCurrentThreadId())) return;
    int slot = claimed++;
    if (slot >= kMaxThreads) return;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), threads[slot].receive(),
                    SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
    filled[slot] = true;
}

__attribute__((section(".CRT$XLF"), used)) static const PIMAGE_TLS_CALLBACK callback = onThreadEvent;

}  // namespace threadcapture

// The threads that start while this object lives (until stop()).
class CapturedThreads {
public:
    CapturedThreads() {
        threadcapture::noteEarlierThreads();
        for (int i = 0; i < threadcapture::kMaxThreads; ++i) {
            threadcapture::threads[i].reset();
            threadcapture::filled[i] = false;
        }
        threadcapture::claimed = 0;
        threadcapture::active = true;
    }
    ~CapturedThreads() {
        stop();
        for (int i = 0; i < count(); ++i) threadcapture::threads[i].reset();
    }
    CapturedThreads(CapturedThreads const&) = delete;
    CapturedThreads& operator=(CapturedThreads const&) = delete;
    void stop() { threadcapture::active = false; }
    // A new thread announces itself on its own, shortly after it was created.
    bool waitForCount(int expected) const {
        return waitUntil([this, expected] {
            if (count() < expected) return false;
            for (int i = 0; i < expected && i < threadcapture::kMaxThreads; ++i)
                if (!threadcapture::filled[i]) return false;
            return true;
        });
    }
    // The threads that have started (a thread counts before its handle is in place).
    int count() const {
        int n = threadcapture::claimed;
        return n < threadcapture::kMaxThreads ? n : threadcapture::kMaxThreads;
    }
    // The handle of the i-th thread, once that thread has put it in place.
    HANDLE at(int i) const {
        waitUntil([i] { return threadcapture::filled[i].load(); });
        return threadcapture::threads[i].get();
    }
};

}  // namespace testsupport
