// How many handles this process has open. GetProcessHandleCount where the system counts (Wine
// answers 0); otherwise every handle value of the first 16,384 is tried, which counts the same
// for a process of a test's size (handle values are handed out from the lowest free one).
#pragma once

#include <windows.h>

namespace testsupport {

inline unsigned long openHandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value < (1u << 16); value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

}  // namespace testsupport
