// The system pieces behind ExceptionHandlingHelper, replaceable so that tests reach every path
// on systems that lack them or only pretend to keep a setting.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>
// clang-format on

namespace orvaniutils {
namespace internal {

struct UserModeExceptionPolicyFunctions {
    BOOL(WINAPI* get)(LPDWORD flags);
    BOOL(WINAPI* set)(DWORD flags);
};

// Replaces kernel32's functions until called again; null goes back to them. A replacement with
// a null member stands for a system without the functions.
void setUserModeExceptionPolicyFunctions(UserModeExceptionPolicyFunctions const* functions);

// Makes COM's global-options object; the default calls CoCreateInstance in process.
using GlobalOptionsFactory = HRESULT (*)(IGlobalOptions** options);
// Replaces the factory until called again; null goes back to COM's.
void setGlobalOptionsFactory(GlobalOptionsFactory factory);

}  // namespace internal
}  // namespace orvaniutils
