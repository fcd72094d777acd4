// How many handles this process has open. GetProcessHandleCount where the system counts (Wine
// answers 0); otherwise every handle value the table can hold is tried, which counts the same.
#pragma once

#include <windows.h>

namespace testsupport {

inline unsigned long openHandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
    DWORD flags = 0;
    for (ULONG_PTR value = 4; value < (1u << 20); value += 4) {
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

}  // namespace testsupport
