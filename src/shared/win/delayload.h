// Functions of DLLs looked up on first use instead of through the import table, so that loading
// OrvaniUtils.dll does not load (and pay for) every DLL some rarely used function needs: URL
// monikers and the Internet functions alone cost tens of milliseconds.
//
//     static const win::SystemFunction<decltype(::PlaySoundW)> playSound(L"winmm.dll", "PlaySoundW");
//     if (playSound) playSound.get()(name, nullptr, SND_ASYNC);
//
// A system DLL is loaded from the system folder only (a DLL of the same name beside the client
// or in the current folder is never taken); the client's own libraries (LibraryFolder::
// ThisLibrary) from this library's folder, by full path. The DLL stays loaded for the life of
// the process, as with the linker's own delay-loading: the function pointer handed out must
// stay valid. A missing DLL or function gives null, with GetLastError() saying which; callers
// decide what that means for them.
//
// The constructor is constexpr and does nothing: an object at namespace scope is constant data
// that costs nothing at load, and the lookup happens at the first get(). get() may run on
// several threads at once; all of them get the same answer (a race only loads the DLL twice,
// which the loader counts).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <string>

#include "win/modulepath.h"
#include "win/pathlimits.h"
#include "win/systemfolder.h"

namespace orvaniutils {
namespace win {

// The system folder's copy of the DLL; null when the system folder has none. The caller owns the
// reference it gets (a win::UniqueModule), unless it keeps the DLL loaded on purpose.
inline HMODULE loadSystemModule(wchar_t const* dll) noexcept {
    wchar_t path[kMaxPath];
    if (!systemFolderFile(dll, path)) return nullptr;
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Loads a DLL that lives beside this library (the client's own libraries, such as the crypto
// library), by its full path, so that neither the current folder nor the search path can
// supply another; its own dependencies are looked for in its folder first. The folder may be
// of any length.
inline HMODULE loadLibraryBesideThisOne(wchar_t const* dll) noexcept {
    try {
        std::wstring path = modulePath(thisModule());
        std::size_t const folderEnd = path.find_last_of(L"\\/");
        if (folderEnd == std::wstring::npos) return nullptr;
        path.replace(folderEnd + 1, std::wstring::npos, dll);
        return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } catch (std::bad_alloc const&) {
        // Called from import stubs, which cannot pass an exception on.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Where a SystemFunction's DLL comes from.
enum class LibraryFolder { System, ThisLibrary };

template <class Function>
class SystemFunction {
public:
    constexpr SystemFunction(wchar_t const* dll, char const* name,
                             LibraryFolder folder = LibraryFolder::System) noexcept
        : dll_(dll), name_(name), folder_(folder) {}
    SystemFunction(SystemFunction const&) = delete;
    SystemFunction& operator=(SystemFunction const&) = delete;

    // The function, or null when its DLL or the function is missing; GetLastError() then gives
    // ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND or whatever else the loader reported.
    Function* get() const noexcept {
        if (Function* const known = function_.load(std::memory_order_acquire)) return known;
        DWORD const knownError = missing_.load(std::memory_order_acquire);
        if (knownError != 0) {
            SetLastError(knownError);
            return nullptr;
        }
        return resolve();
    }

    explicit operator bool() const noexcept { return get() != nullptr; }

    wchar_t const* dll() const noexcept { return dll_; }
    char const* name() const noexcept { return name_; }

private:
    Function* resolve() const noexcept {
        HMODULE const module =
            folder_ == LibraryFolder::System ? loadSystemModule(dll_) : loadLibraryBesideThisOne(dll_);
        if (module == nullptr) return remember(nullptr, GetLastError());
        // GetProcAddress gives a generic pointer that the caller's declaration types.
        auto* const function =
            reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name_)));
        // The module stays loaded either way: a found pointer must stay valid, and another
        // function of the same DLL is likely to follow.
        return remember(function, function == nullptr ? GetLastError() : 0);
    }

    Function* remember(Function* function, DWORD error) const noexcept {
        if (function != nullptr) {
            function_.store(function, std::memory_order_release);
        } else {
            DWORD const reported = error == 0 ? DWORD(ERROR_PROC_NOT_FOUND) : error;
            missing_.store(reported, std::memory_order_release);
            SetLastError(reported);
        }
        return function;
    }

    wchar_t const* dll_;
    char const* name_;
    LibraryFolder folder_;
    mutable std::atomic<Function*> function_{nullptr};
    mutable std::atomic<DWORD> missing_{0};
};

}  // namespace win
}  // namespace orvaniutils
