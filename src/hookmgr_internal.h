// The hook manager's seam: the call that makes its entry stubs executable, replaceable so that
// a test can make the system refuse the change, which it never does otherwise.
#pragma once

#include <windows.h>

#include "seam.h"

namespace orvaniutils {
namespace internal {

using ProtectFunction = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);

// VirtualProtect.
extern Seam<ProtectFunction> protectMemory;

}  // namespace internal
}  // namespace orvaniutils
