// The path of a loaded module, whatever its length. GetModuleFileNameW cuts a path that does not
// fit the caller's buffer, and a cut path names another file (or none): an installation folder
// past 260 characters would otherwise send the library looking for its DLLs in the wrong place.
//
//     std::wstring const self = win::modulePath(win::thisModule());
//     std::wstring const program = win::modulePath(nullptr);
//
// Header-only, like the other owners: each module that includes it asks about itself.
#pragma once

#include <windows.h>

#include <string>

#include "win/pathlimits.h"

// The linker's name for the first byte of the module being linked, which is its handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace orvaniutils {
namespace win {

// The DLL or program whose code makes the call (each module has its own copy of this function).
inline HMODULE thisModule() noexcept { return reinterpret_cast<HMODULE>(&__ImageBase); }

// Keeps the calling module loaded until the process ends, whatever FreeLibrary calls follow: for
// a module whose code a window or a thread still runs. False (with the last error) on failure.
inline bool pinThisModule() noexcept {
    HMODULE pinned = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(thisModule()), &pinned) != FALSE;
}

// A path from a system function that fills a caller's buffer and returns the length written:
// the buffer grows until the path fits, up to the longest path the system has (32,767
// characters). A path that does not fit comes back cut to the buffer, with or without a
// terminator depending on the function and the Windows version, so only a length short of the
// buffer's last two places shows the whole path. Empty when the function fails.
template <class Fetch>
std::wstring readWholePath(Fetch fetch) {
    // Room for the terminator and the place that tells a whole path from a cut one.
    constexpr DWORD kLongestBuffer = static_cast<DWORD>(kLongestPath) + 2;
    std::wstring path(kMaxPath, L'\0');
    for (;;) {
        DWORD const size = static_cast<DWORD>(path.size());
        DWORD const length = fetch(&path[0], size);
        if (length == 0) return std::wstring();
        if (length + 1 < size) {
            path.resize(length);
            return path;
        }
        if (size >= kLongestBuffer) return std::wstring();
        path.assign(size * 2 < kLongestBuffer ? size * 2 : kLongestBuffer, L'\0');
    }
}

// The full path of a module loaded in this process, the process's executable for null; empty
// when the system knows no such module.
inline std::wstring modulePath(HMODULE module) {
    return readWholePath(
        [module](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

}  // namespace win
}  // namespace orvaniutils
