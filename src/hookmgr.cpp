#include "orvaniutils/hookmgr.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "hookmgrhooks.h"
#include "logging.h"
#include "win/scopedhandle.h"

ORVANI_LOG_CATEGORY("hook-manager");

// Windows calls a hook procedure with three arguments and no context. Each hook object has a
// small piece of code, its entry stub, that loads the object's address into ECX and jumps to
// one common dispatcher; the stub is what Windows is given as the hook procedure. The
// dispatcher is a fastcall function: ECX (the object) and EDX (left as it is) are its first
// two parameters, and the three arguments Windows pushed are the rest, which it pops itself,
// as a hook procedure must.
//
// A stub lives in memory of its own, written while it is only readable and writable and then
// made executable and read-only, so that no page of the process is ever writable and
// executable; it is released with its hook. The dispatcher never follows the object's
// address: it looks the hook up in a registry of the hooks that exist and copies what the call
// needs, so that an observer may destroy its own hook from its callback, and another thread
// may destroy a hook while its procedure runs.

namespace orvaniutils {
namespace hookmgrhooks {

std::atomic<ProtectFunction> protectMemory{&::VirtualProtect};

}  // namespace hookmgrhooks
}  // namespace orvaniutils

class IHook {
public:
    virtual bool hook(unsigned long threadId) = 0;
    virtual void unhook() = 0;
    virtual bool is_hooked() const = 0;
    virtual ~IHook() = default;
    virtual LRESULT hook_proc(int code, WPARAM wParam, LPARAM lParam) = 0;
};

namespace {

using namespace orvaniutils;

// What one call of a hook needs, copied out of the registry.
struct HookCall {
    IHookProcedure* observer = nullptr;
    HHOOK handle = nullptr;
    void (*notify)(IHookProcedure*, WPARAM, LPARAM) = nullptr;

    // The event always goes on; Windows takes the next hook from the chain, not from the handle.
    LRESULT run(int code, WPARAM wParam, LPARAM lParam) const {
        if (code == HC_ACTION && observer && lParam != 0) notify(observer, wParam, lParam);
        return CallNextHookEx(handle, code, wParam, lParam);
    }
};

// The hooks that exist. A hook enters before its Windows hook is set and leaves before it is
// removed, so a call that Windows makes after the object is gone finds nothing to follow.
class HookRegistry {
public:
    void enter(IHook const* hook, HookCall const& call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_[hook] = call;
    }
    void setHandle(IHook const* hook, HHOOK handle) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = calls_.find(hook);
        if (found != calls_.end()) found->second.handle = handle;
    }
    void leave(IHook const* hook) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.erase(hook);
    }
    // The call of a hook that exists; an empty one (the event only goes on) for any other.
    HookCall find(IHook const* hook) const {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = calls_.find(hook);
        return found == calls_.end() ? HookCall() : found->second;
    }

private:
    mutable std::mutex lock_;
    std::map<IHook const*, HookCall> calls_;
};

HookRegistry& registry() {
    static HookRegistry hooks;
    return hooks;
}

LRESULT __attribute__((fastcall))
dispatchToHook(IHook const* hook, std::uintptr_t /*edx*/, int code, WPARAM wParam, LPARAM lParam) {
    return registry().find(hook).run(code, wParam, lParam);
}

// The library's module handle, which SetWindowsHookEx wants with a procedure in this module.
HMODULE thisModule() {
    MEMORY_BASIC_INFORMATION memory{};
    VirtualQuery(reinterpret_cast<const void*>(&thisModule), &memory, sizeof memory);
    return static_cast<HMODULE>(memory.AllocationBase);
}

// The procedure exists only in this process: a hook of thread 0 would reach every thread of
// the desktop, one of another process would run there at an address that means nothing.
bool isThreadOfThisProcess(unsigned long threadId) {
    if (threadId == 0) return false;
    win::UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId));
    return thread && GetProcessIdOfThread(thread.get()) == GetCurrentProcessId();
}

#pragma pack(push, 1)
struct EntryStub {
    unsigned char loadEcx;  // 0xB9: mov ecx, imm32
    std::uint32_t object;
    unsigned char jump;  // 0xE9: jmp rel32
    std::uint32_t displacement;
};
#pragma pack(pop)
static_assert(sizeof(EntryStub) == 10, "the stub is ten bytes of code");

// One hook's entry stub in memory of its own.
class EntryStubMemory {
public:
    // Writes the stub for the object and makes it executable; false, with a record, when the
    // memory cannot be had or made executable.
    bool build(IHook const* object) {
        memory_.reset(VirtualAlloc(nullptr, sizeof(EntryStub), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!memory_) {
            ORVANI_LOG(DMQ_LOG_ERROR, "No memory for a hook's entry stub, error " << GetLastError());
            return false;
        }
        auto* stub = static_cast<EntryStub*>(memory_.get());
        stub->loadEcx = 0xB9;
        stub->object = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
        stub->jump = 0xE9;
        const auto next = reinterpret_cast<std::uintptr_t>(stub) + sizeof(EntryStub);
        stub->displacement =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&dispatchToHook) - next);
        DWORD previous = 0;
        if (!hookmgrhooks::protectMemory.load()(memory_.get(), sizeof(EntryStub), PAGE_EXECUTE_READ,
                                                &previous)) {
            ORVANI_LOG(DMQ_LOG_ERROR,
                       "A hook's entry stub could not be made executable, error " << GetLastError());
            memory_.reset();
            return false;
        }
        FlushInstructionCache(GetCurrentProcess(), memory_.get(), sizeof(EntryStub));
        return true;
    }

    bool isReady() const { return memory_.isValid(); }
    HOOKPROC procedure() const { return reinterpret_cast<HOOKPROC>(memory_.get()); }

private:
    win::UniqueVirtualMemory memory_;
};

template <class T, int Id>
class CHookT : public IHook {
public:
    explicit CHookT(IHookProcedure* observer) : observer_(observer) { stub_.build(this); }
    // This class's own unhook: the derived part is already gone.
    ~CHookT() override { CHookT::unhook(); }
    CHookT(CHookT const&) = delete;
    CHookT& operator=(CHookT const&) = delete;

    bool hook(unsigned long threadId) override {
        if (handle_ || !stub_.isReady()) return is_hooked();
        registry().enter(this, HookCall{observer_, nullptr, &T::notify});
        handle_.reset(SetWindowsHookExW(Id, stub_.procedure(), thisModule(), threadId));
        if (handle_) {
            registry().setHandle(this, handle_.get());
        } else {
            ORVANI_LOG(DMQ_LOG_ERROR,
                       "Hook " << Id << " refused for thread " << threadId << ", error " << GetLastError());
            registry().leave(this);
        }
        return is_hooked();
    }
    void unhook() override {
        registry().leave(this);
        handle_.reset();
    }
    bool is_hooked() const override { return handle_.isValid(); }

    LRESULT hook_proc(int code, WPARAM wParam, LPARAM lParam) override {
        return registry().find(this).run(code, wParam, lParam);
    }

private:
    EntryStubMemory stub_;
    win::UniqueHook handle_;
    IHookProcedure* observer_;
};

class CKeyboardProc : public CHookT<CKeyboardProc, WH_KEYBOARD> {
public:
    using CHookT::CHookT;
    static void notify(IHookProcedure* observer, WPARAM wParam, LPARAM lParam) {
        observer->on_keyboard(wParam, lParam);
    }
};

class CCallWndProc : public CHookT<CCallWndProc, WH_CALLWNDPROC> {
public:
    using CHookT::CHookT;
    static void notify(IHookProcedure* observer, WPARAM, LPARAM lParam) {
        auto const* call = reinterpret_cast<CWPSTRUCT const*>(lParam);
        MSG message{call->hwnd, call->message, call->wParam, call->lParam, 0, {0, 0}};
        observer->on_call_wnd_proc(&message);
    }
};

class CMouseProc : public CHookT<CMouseProc, WH_MOUSE> {
public:
    using CHookT::CHookT;
    static void notify(IHookProcedure* observer, WPARAM wParam, LPARAM lParam) {
        auto const* mouse = reinterpret_cast<MOUSEHOOKSTRUCTEX const*>(lParam);
        MSG message{mouse->hwnd, static_cast<UINT>(wParam), static_cast<WPARAM>(mouse->mouseData), 0, 0,
                    mouse->pt};
        observer->on_mouse(&message);
    }
};

IHook* createHook(hook_type type, IHookProcedure* observer) {
    switch (type) {
        case hook_keyboard:
            return new CKeyboardProc(observer);
        case hook_call_wnd_proc:
            return new CCallWndProc(observer);
        case hook_mouse:
            return new CMouseProc(observer);
    }
    return nullptr;
}

bool isSupported(hook_type type) {
    return type == hook_keyboard || type == hook_call_wnd_proc || type == hook_mouse;
}

class Locked {
public:
    explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Locked() { LeaveCriticalSection(&lock_); }
    Locked(Locked const&) = delete;
    Locked& operator=(Locked const&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

}  // namespace

CHookMgr::CHookMgr() { InitializeCriticalSection(&lock_); }

CHookMgr::~CHookMgr() {
    {
        Locked guard(lock_);
        for (auto& entry : hooks_)
            if (entry.second && isSupported(entry.first)) delete entry.second;
        hooks_.clear();
    }
    DeleteCriticalSection(&lock_);
}

void CHookMgr::install_hook(hook_type type, IHookProcedure* observer, unsigned long threadId) {
    if (!isSupported(type)) return;
    if (!isThreadOfThisProcess(threadId)) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Hook " << static_cast<int>(type) << " refused for thread " << threadId
                                          << ": not a thread of this process");
        return;
    }
    IHook* created = createHook(type, observer);
    if (!created->hook(threadId)) {
        delete created;
        return;
    }
    IHook* replaced = nullptr;
    {
        Locked guard(lock_);
        IHook*& slot = hooks_[type];
        replaced = slot;
        slot = created;
    }
    delete replaced;
}

void CHookMgr::uninstall_hook(hook_type type) {
    Locked guard(lock_);
    auto found = hooks_.find(type);
    if (found == hooks_.end()) return;
    if (found->second && isSupported(found->first)) delete found->second;
    hooks_.erase(found);
}
