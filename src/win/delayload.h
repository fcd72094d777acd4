// Functions of system DLLs looked up on first use instead of through the import table, so that
// loading OrvaniUtils.dll does not load (and pay for) every system DLL some rarely used
// function needs:
//
//     static const win::SystemFunction<decltype(::PlaySoundW)> playSound(L"winmm.dll", "PlaySoundW");
//     if (playSound) playSound.get()(name, nullptr, SND_ASYNC);
//
// The DLL is loaded from the system folder only (a DLL of the same name beside the client or
// in the current folder is never taken) and stays loaded for the life of the process, as with
// the linker's own delay-loading: the function pointer handed out must stay valid. A missing
// DLL or function gives an empty SystemFunction; callers decide what that means for them.
#pragma once

#include <windows.h>

#include <string>

namespace orvaniutils {
namespace win {

// The system folder's copy of the DLL; null when the system folder has none. The caller owns the
// reference it gets (a win::UniqueModule), unless it keeps the DLL loaded on purpose.
inline HMODULE loadSystemModule(const wchar_t* dllName) noexcept {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += dllName;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A function of a system DLL. Meant for function-local statics, whose initialisation the
// compiler makes thread-safe, so the lookup happens once.
template <class Function>
class SystemFunction {
public:
    SystemFunction(const wchar_t* dllName, const char* functionName) noexcept {
        // Never released: the function pointer must stay valid for the life of the process.
        HMODULE module = loadSystemModule(dllName);
        if (module)
            function_ =
                reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, functionName)));
    }

    Function* get() const noexcept { return function_; }
    explicit operator bool() const noexcept { return function_ != nullptr; }

private:
    Function* function_ = nullptr;
};

}  // namespace win
}  // namespace orvaniutils
