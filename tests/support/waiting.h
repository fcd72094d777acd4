// Bounded waits for tests: a fault makes a test fail after a while instead of hanging it.
#pragma once

#include <windows.h>

#include "win/scopedhandle.h"

namespace testsupport {

// How long a test waits for something that should happen at once.
constexpr DWORD kPatienceMs = 30000;

// Polls the condition until it holds or the time is up; true when it held.
template <class Condition>
bool waitUntil(Condition const& condition, DWORD timeoutMs = kPatienceMs) {
    for (DWORD start = GetTickCount();; Sleep(1)) {
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return condition();
    }
}

// A manual-reset event.
class Event {
public:
    static const DWORD kWait = kPatienceMs;
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void set() { SetEvent(handle_.get()); }
    bool isSet() const { return WaitForSingleObject(handle_.get(), 0) == WAIT_OBJECT_0; }
    bool wait(DWORD ms = kWait) { return WaitForSingleObject(handle_.get(), ms) == WAIT_OBJECT_0; }
    HANDLE get() const { return handle_.get(); }

private:
    orvaniutils::win::UniqueHandle handle_;
};

}  // namespace testsupport
