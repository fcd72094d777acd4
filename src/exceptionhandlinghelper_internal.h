// ExceptionHandlingHelper's seams: the system pieces behind it, replaceable so that tests reach
// every path on systems that lack them or only pretend to keep a setting.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>
// clang-format on

#include "seam.h"

namespace orvaniutils {
namespace internal {

struct UserModeExceptionPolicyFunctions {
    BOOL(WINAPI* get)(LPDWORD flags);
    BOOL(WINAPI* set)(DWORD flags);
};

// Where the policy functions come from; null, which stands for kernel32's, looked up on every
// call. A replacement with a null member stands for a system without the functions; it must
// outlive its use.
extern Seam<UserModeExceptionPolicyFunctions const*> userModeExceptionPolicyFunctions;

// Makes COM's global-options object.
using GlobalOptionsFactory = HRESULT (*)(IGlobalOptions** options);

// CoCreateInstance in process; E_NOTIMPL where ole32 lacks it.
HRESULT createComGlobalOptions(IGlobalOptions** options);

// The factory the COM policy uses; createComGlobalOptions.
extern Seam<GlobalOptionsFactory> globalOptionsFactory;

}  // namespace internal
}  // namespace orvaniutils
