// Owners for Win32 handles: one template, and per handle kind a traits class that says which
// value means "no handle" and how a handle is released. A handle is owned from the moment it is
// obtained, so it is released on every path out of the function that obtained it.
#pragma once

#include <windows.h>

namespace orvaniutils {
namespace win {

template <class Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() noexcept : handle_(Traits::invalid()) {}
    explicit ScopedHandle(Handle handle) noexcept : handle_(handle) {}
    ~ScopedHandle() { reset(); }

    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ScopedHandle(ScopedHandle const&) = delete;
    ScopedHandle& operator=(ScopedHandle const&) = delete;

    Handle get() const noexcept { return handle_; }
    bool isValid() const noexcept { return Traits::isValid(handle_); }
    explicit operator bool() const noexcept { return isValid(); }

    // For functions that hand out a new handle through a pointer; the one held is released
    // first.
    Handle* receive() noexcept {
        reset();
        return &handle_;
    }
    Handle release() noexcept {
        Handle handle = handle_;
        handle_ = Traits::invalid();
        return handle;
    }
    void reset(Handle handle = Traits::invalid()) noexcept {
        if (Traits::isValid(handle_)) Traits::close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_;
};

// Processes, threads, events, files, pipes. The functions that open them disagree on the value
// they return on failure, so both null and INVALID_HANDLE_VALUE mean no handle.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() noexcept { return nullptr; }
    static bool isValid(Handle handle) noexcept {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void close(Handle handle) noexcept { CloseHandle(handle); }
};

// Memory that a system function allocates for its caller with LocalAlloc (FormatMessage with
// FORMAT_MESSAGE_ALLOCATE_BUFFER, for example).
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle invalid() noexcept { return nullptr; }
    static bool isValid(Handle memory) noexcept { return memory != nullptr; }
    static void close(Handle memory) noexcept { LocalFree(memory); }
};

using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;
using ScopedLocalMemory = ScopedHandle<LocalMemoryTraits>;

}  // namespace win
}  // namespace orvaniutils
