// Windows functions that the library calls as ordinary imports, but whose DLL loads at the
// first call instead of with the library. user32 alone costs about 30 ms to load under Wine,
// twice the C++ runtime and the platform stand-ins together, and most callers of the library
// never touch a window of its own.
//
// Each line below defines the import slot the compiler calls through (__imp__Name@N), so the
// linker takes it instead of the import library's: the slot starts at a stub that looks the
// function up in the system folder (win::SystemFunction), writes the found address into the
// slot and calls it; later calls go straight to the function. When the DLL or the function is
// missing, the call returns zero (FALSE, null), with GetLastError() saying what was missing,
// which the callers already handle as the function's failure.
//
// A function of one of these DLLs that is called but not listed is imported the ordinary way,
// and the import-table test then names the DLL.
#include <windows.h>

#include <cstddef>
#include <type_traits>

#include "win/systemfunction.h"

namespace {

using orvaniutils::win::SystemFunction;

template <class Function>
struct FirstUse;

template <class Result, class... Args>
struct FirstUse<Result __stdcall(Args...)> {
    using Pointer = Result(__stdcall*)(Args...);

    // The stack bytes a stdcall function of these parameters pops: the N of its "@N" name.
    static constexpr std::size_t kArgumentBytes = (0 + ... + ((sizeof(Args) + 3) / 4 * 4));

    template <Pointer& slot, SystemFunction<Result __stdcall(Args...)>& function>
    static Result __stdcall call(Args... args) {
        Pointer const found = function.get();
        if (found == nullptr) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result();
        }
        __atomic_store_n(&slot, found, __ATOMIC_RELEASE);
        return found(args...);
    }
};

constexpr wchar_t kUser[] = L"user32.dll";

}  // namespace

#define ORVANI_FIRST_USE(dll, name, argumentBytes)                                              \
    static_assert(FirstUse<decltype(::name)>::kArgumentBytes == (argumentBytes),                \
                  #name ": wrong stack size");                                                  \
    namespace {                                                                                 \
    SystemFunction<decltype(::name)> firstUse_##name{dll, #name};                               \
    }                                                                                           \
    extern "C" decltype(&::name) importSlot_##name __asm__("__imp__" #name "@" #argumentBytes); \
    decltype(&::name) importSlot_##name =                                                       \
        &FirstUse<decltype(::name)>::call<importSlot_##name, firstUse_##name>;

ORVANI_FIRST_USE(kUser, AttachThreadInput, 12)
ORVANI_FIRST_USE(kUser, BringWindowToTop, 4)
ORVANI_FIRST_USE(kUser, CallNextHookEx, 16)
ORVANI_FIRST_USE(kUser, CreateWindowExW, 48)
ORVANI_FIRST_USE(kUser, DefWindowProcW, 16)
ORVANI_FIRST_USE(kUser, DestroyWindow, 4)
ORVANI_FIRST_USE(kUser, FindWindowW, 8)
ORVANI_FIRST_USE(kUser, GetForegroundWindow, 0)
ORVANI_FIRST_USE(kUser, GetWindowLongW, 8)
ORVANI_FIRST_USE(kUser, GetWindowTextW, 12)
ORVANI_FIRST_USE(kUser, GetWindowThreadProcessId, 8)
ORVANI_FIRST_USE(kUser, IsIconic, 4)
ORVANI_FIRST_USE(kUser, IsWindow, 4)
ORVANI_FIRST_USE(kUser, LoadCursorW, 8)
ORVANI_FIRST_USE(kUser, PostMessageW, 16)
ORVANI_FIRST_USE(kUser, PostQuitMessage, 4)
ORVANI_FIRST_USE(kUser, RegisterClassExW, 4)
ORVANI_FIRST_USE(kUser, SendMessageW, 16)
ORVANI_FIRST_USE(kUser, SetActiveWindow, 4)
ORVANI_FIRST_USE(kUser, SetFocus, 4)
ORVANI_FIRST_USE(kUser, SetForegroundWindow, 4)
ORVANI_FIRST_USE(kUser, SetWindowLongW, 12)
ORVANI_FIRST_USE(kUser, SetWindowsHookExW, 16)
ORVANI_FIRST_USE(kUser, ShowWindow, 8)
ORVANI_FIRST_USE(kUser, UnhookWindowsHookEx, 4)
