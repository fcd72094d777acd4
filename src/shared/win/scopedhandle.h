// Owners for Windows resources: one template, and one line per resource kind. A resource is
// owned from the moment it is obtained, so it is released on every path out of the function
// that obtained it.
//
//     win::UniqueHandle process(OpenProcess(...));
//     if (!process) return false;
//
// Header-only: the library, the platform stand-ins and the tests all reach it through the
// orvani_win target. Sockets and libxml2 documents have owners of their own (socket.h,
// xmldocument.h) so that this header pulls in neither Winsock nor libxml2.
#pragma once

#include <windows.h>

#include <utility>

#include "win/gdi.h"

namespace orvaniutils {
namespace win {

// Emptiness rules. Most kinds use null; kernel handles have two "no handle" values because
// the functions that open them disagree on which one they return on failure.
template <class T>
struct NullIsEmpty {
    static constexpr T empty() noexcept { return T{}; }
    static bool isEmpty(T value) noexcept { return value == T{}; }
};

struct NullOrInvalidHandleIsEmpty {
    static constexpr HANDLE empty() noexcept { return nullptr; }
    static bool isEmpty(HANDLE value) noexcept { return value == nullptr || value == INVALID_HANDLE_VALUE; }
};

// Move-only owner of one resource of type T, released with Close. Releasing keeps the
// caller's last-error code, so "obtain, fail, clean up, report GetLastError()" reads the
// error of the failing call, not of the clean-up.
template <class T, auto Close, class Emptiness = NullIsEmpty<T>>
class UniqueAny {
public:
    using Handle = T;

    // constexpr, so that an owner of static storage is ready before any code runs.
    constexpr UniqueAny() noexcept : value_(Emptiness::empty()) {}
    constexpr explicit UniqueAny(T value) noexcept : value_(value) {}
    ~UniqueAny() { reset(); }

    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueAny(UniqueAny const&) = delete;
    UniqueAny& operator=(UniqueAny const&) = delete;

    T get() const noexcept { return value_; }
    bool isValid() const noexcept { return !Emptiness::isEmpty(value_); }
    explicit operator bool() const noexcept { return isValid(); }

    // For functions that hand out a new resource through a pointer: the one held is released
    // first, and the owner takes whatever the function writes.
    T* receive() noexcept {
        reset();
        return &value_;
    }

    // Gives up ownership; the caller now releases the resource.
    [[nodiscard]] T release() noexcept {
        T value = value_;
        value_ = Emptiness::empty();
        return value;
    }

    void reset(T value = Emptiness::empty()) noexcept {
        if (!Emptiness::isEmpty(value_)) {
            DWORD lastError = GetLastError();
            Close(value_);
            SetLastError(lastError);
        }
        value_ = value;
    }

    void swap(UniqueAny& other) noexcept { std::swap(value_, other.value_); }

    // Releases the resource now and hands back the release function's own result, for the
    // callers that report a failed release. The owner must hold a resource.
    auto close() noexcept {
        T value = value_;
        value_ = Emptiness::empty();
        return Close(value);
    }

private:
    T value_;
};

// Processes, threads, events, semaphores, files, pipes, tokens, tool-help snapshots.
using UniqueHandle = UniqueAny<HANDLE, &::CloseHandle, NullOrInvalidHandleIsEmpty>;
// FindFirstFile's search handles.
using UniqueFindHandle = UniqueAny<HANDLE, &::FindClose, NullOrInvalidHandleIsEmpty>;
// Registry keys; the predefined roots (HKEY_CURRENT_USER and the others) are never put in one.
using UniqueHKey = UniqueAny<HKEY, &::RegCloseKey>;
// Windows destroyed by their owner (DestroyWindow must run on the window's thread).
using UniqueWindow = UniqueAny<HWND, &::DestroyWindow>;
// Modules loaded with LoadLibrary.
using UniqueModule = UniqueAny<HMODULE, &::FreeLibrary>;
// Windows hooks.
using UniqueHook = UniqueAny<HHOOK, &::UnhookWindowsHookEx>;
// Fonts, pens, brushes, bitmaps, regions.
template <class Gdi>
using UniqueGdiObject = UniqueAny<Gdi, &gdi::deleteObjectIfAny>;
// Device contexts made with CreateCompatibleDC or CreateDC (not GetDC: see WindowDC).
using UniqueDC = UniqueAny<HDC, &gdi::deleteDCIfAny>;
// Memory a system function allocates for its caller with LocalAlloc: FormatMessage's buffer,
// CommandLineToArgvW's array.
template <class Pointer>
using UniqueLocal = UniqueAny<Pointer, &::LocalFree>;
using UniqueLocalMemory = UniqueLocal<HLOCAL>;

inline BOOL releaseVirtualMemory(void* memory) noexcept { return VirtualFree(memory, 0, MEM_RELEASE); }
// Memory reserved and committed with VirtualAlloc, released whole.
using UniqueVirtualMemory = UniqueAny<void*, &releaseVirtualMemory>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(WindowDC const&) = delete;
    WindowDC& operator=(WindowDC const&) = delete;

    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and selects the previous one back at the end.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(gdi::select(dc, object)) {}
    ~ScopedSelectObject() {
        if (previous_ && previous_ != HGDI_ERROR) gdi::select(dc_, previous_);
    }
    ScopedSelectObject(ScopedSelectObject const&) = delete;
    ScopedSelectObject& operator=(ScopedSelectObject const&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace win
}  // namespace orvaniutils
