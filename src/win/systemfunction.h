// A function of a Windows system library, looked up at its first use instead of imported.
//
// Every DLL in a module's import table is loaded with the module, and some cost tens of
// milliseconds (URL monikers, the Internet functions, the shell). The functions that need one
// of them reach it through a SystemFunction instead: the DLL is loaded from the system folder
// at the first call (never from the application's or the current folder, where anybody could
// put a DLL of that name) and stays loaded, so the pointer stays valid for the process's life.
//
//     constexpr wchar_t kUrlmon[] = L"urlmon.dll";
//     win::SystemFunction<decltype(::IsValidURL)> isValidUrl{kUrlmon, "IsValidURL"};
//     auto* const function = isValidUrl.get();
//     if (function == nullptr) return false;  // GetLastError() says what was missing
//     return function(nullptr, url, 0) == S_OK;
//
// A SystemFunction has a constexpr constructor: one at namespace scope is constant data and
// costs nothing at load. get() may run on several threads at once; all of them get the same
// answer (a race only loads the DLL twice, which the loader counts).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cwchar>

namespace orvaniutils {
namespace win {

// Loads a DLL of the system folder, or gives null with the loader's error.
inline HMODULE loadSystemLibrary(wchar_t const* dll) {
    // LOAD_LIBRARY_SEARCH_SYSTEM32; Windows 7 without its loader update refuses the flag.
    constexpr DWORD kSearchSystem32 = 0x00000800;
    HMODULE module = LoadLibraryExW(dll, nullptr, kSearchSystem32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    wchar_t path[MAX_PATH];
    UINT const folderLength = GetSystemDirectoryW(path, MAX_PATH);
    std::size_t const nameLength = std::wcslen(dll);
    if (folderLength == 0 || folderLength + 1 + nameLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[folderLength] = L'\\';
    std::wmemcpy(path + folderLength + 1, dll, nameLength + 1);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Loads a DLL that lives beside this library (the client's own libraries, such as the crypto
// library), by its full path, so that neither the current folder nor the search path can
// supply another; its own dependencies are looked for in its folder first.
inline HMODULE loadLibraryBesideThisOne(wchar_t const* dll) {
    static char const anchor = 0;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&anchor), &self))
        return nullptr;
    wchar_t path[MAX_PATH];
    DWORD const length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::size_t folderLength = length;
    while (folderLength > 0 && path[folderLength - 1] != L'\\' && path[folderLength - 1] != L'/')
        --folderLength;
    std::size_t const nameLength = std::wcslen(dll);
    if (folderLength + nameLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::wmemcpy(path + folderLength, dll, nameLength + 1);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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

    wchar_t const* dll() const noexcept { return dll_; }
    char const* name() const noexcept { return name_; }

private:
    Function* resolve() const noexcept {
        HMODULE const module =
            folder_ == LibraryFolder::System ? loadSystemLibrary(dll_) : loadLibraryBesideThisOne(dll_);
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
