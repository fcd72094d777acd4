// The hook manager's call that makes its entry stubs executable, replaceable so that a test can
// make the system refuse the change, which it never does otherwise. Compiled into the library,
// never exported.
#pragma once

#include <windows.h>

#include <atomic>

namespace orvaniutils {
namespace hookmgrhooks {

using ProtectFunction = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);

// VirtualProtect unless a test has put something else here.
extern std::atomic<ProtectFunction> protectMemory;

}  // namespace hookmgrhooks
}  // namespace orvaniutils
