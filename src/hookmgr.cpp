#include "orvaniutils/hookmgr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "hookmgr_internal.h"
#include "logging.h"
#include "win/lock.h"
#include "win/scopedhandle.h"

ORVANI_LOG_CATEGORY("hook-manager");

// Windows calls a hook procedure with three arguments and no context. Each hook has a small
// piece of code, its entry stub, that loads the hook's number into ECX and jumps to one common
// dispatcher; the stub is what Windows is given as the hook procedure. The dispatcher is a
// fastcall function: ECX (the number) and EDX (left as it is) are its first two parameters,
// and the three arguments Windows pushed are the rest, which it pops itself, as a hook
// procedure must.
//
// Windows may still call a hook's procedure after UnhookWindowsHookEx has returned: an event
// that another thread had already taken on its way into the hook. So stubs are never
// released: they are made a page at a time, written while the page is only readable and
// writable and then made executable and read-only (no page of the process is ever writable and
// executable), and a number whose hook is gone is given to a later hook of the same type. The
// dispatcher looks the number up in a registry of the hooks that exist and copies what the
// call needs, so that an observer may destroy its own hook from its callback, another thread
// may destroy a hook while its procedure runs, and a late event finds either nothing (and only
// goes on) or a hook of the same type on the same thread.

namespace orvaniutils {
namespace internal {

Seam<ProtectFunction> protectMemory{&::VirtualProtect};

}  // namespace internal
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
    DWORD thread = 0;  // the hooked thread

    // The event always goes on; Windows takes the next hook from the chain, not from the handle.
    // A late event of a hook whose number has gone to a hook of another thread only goes on.
    LRESULT run(int code, WPARAM wParam, LPARAM lParam) const {
        if (code == HC_ACTION && observer && lParam != 0 && thread == GetCurrentThreadId())
            notify(observer, wParam, lParam);
        return CallNextHookEx(handle, code, wParam, lParam);
    }
};

// The number that a hook's entry stub hands to the dispatcher.
using HookNumber = std::uint32_t;

// The hooks that exist, by number. A hook enters before its Windows hook is set and leaves
// before it is removed, so a call that Windows makes after the hook is gone finds nothing to
// follow.
class HookRegistry {
public:
    void enter(HookNumber hook, HookCall const& call) {
        auto guard = lock_.lockExclusive();
        calls_[hook] = call;
    }
    void setHandle(HookNumber hook, HHOOK handle) {
        auto guard = lock_.lockExclusive();
        auto found = calls_.find(hook);
        if (found != calls_.end()) found->second.handle = handle;
    }
    void leave(HookNumber hook) {
        auto guard = lock_.lockExclusive();
        calls_.erase(hook);
    }
    // The call of a hook that exists; an empty one (the event only goes on) for any other.
    HookCall find(HookNumber hook) const {
        auto guard = lock_.lockShared();
        auto found = calls_.find(hook);
        return found == calls_.end() ? HookCall() : found->second;
    }

private:
    mutable win::SrwLock lock_;
    std::map<HookNumber, HookCall> calls_;
};

HookRegistry& registry() {
    static HookRegistry hooks;
    return hooks;
}

LRESULT __attribute__((fastcall))
dispatchToHook(HookNumber hook, std::uintptr_t /*edx*/, int code, WPARAM wParam, LPARAM lParam) {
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
    std::uint32_t number;
    unsigned char jump;  // 0xE9: jmp rel32
    std::uint32_t displacement;
};
#pragma pack(pop)
static_assert(sizeof(EntryStub) == 10, "the stub is ten bytes of code");

// The entry stubs of the process, made a page at a time and kept until the process ends. A
// number that no hook has had yet goes to a hook of any type; once its hook is destroyed, it
// serves only later hooks of that type, so that a late event always meets the procedure of its
// own type. Numbers never used come first, then the one given back longest ago, so that a late
// event meets a new hook as seldom as can be.
class StubPool {
public:
    // A number and its stub for a new hook of the type; false, with a record, when no stub can
    // be had or made executable.
    bool take(int type, HookNumber& number, HOOKPROC& procedure) {
        auto guard = lock_.lockExclusive();
        std::deque<HookNumber>& givenBack = givenBack_[type];
        std::deque<HookNumber>& from = !neverUsed_.empty() || givenBack.empty() ? neverUsed_ : givenBack;
        if (from.empty() && !addPage()) return false;
        number = from.front();
        from.pop_front();
        procedure = reinterpret_cast<HOOKPROC>(&pages_[number / kStubsPerPage][number % kStubsPerPage]);
        return true;
    }

    void giveBack(int type, HookNumber number) {
        auto guard = lock_.lockExclusive();
        givenBack_[type].push_back(number);
    }

private:
    static constexpr std::size_t kPageSize = 4096;
    static constexpr HookNumber kStubsPerPage = kPageSize / sizeof(EntryStub);

    // Released by no one: Windows may still call any stub that was ever handed out.
    bool addPage() {
        void* memory = VirtualAlloc(nullptr, kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!memory) {
            ORVANI_LOG(DMQ_LOG_ERROR, "No memory for a hook's entry stub, error " << GetLastError());
            return false;
        }
        auto* stubs = static_cast<EntryStub*>(memory);
        const auto first = static_cast<HookNumber>(pages_.size() * kStubsPerPage);
        for (HookNumber i = 0; i < kStubsPerPage; ++i) {
            stubs[i].loadEcx = 0xB9;
            stubs[i].number = first + i;
            stubs[i].jump = 0xE9;
            const auto next = reinterpret_cast<std::uintptr_t>(&stubs[i + 1]);
            stubs[i].displacement =
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&dispatchToHook) - next);
        }
        DWORD previous = 0;
        if (!internal::protectMemory.get()(memory, kPageSize, PAGE_EXECUTE_READ, &previous)) {
            ORVANI_LOG(DMQ_LOG_ERROR,
                       "A hook's entry stub could not be made executable, error " << GetLastError());
            VirtualFree(memory, 0, MEM_RELEASE);  // never handed out
            return false;
        }
        FlushInstructionCache(GetCurrentProcess(), memory, kPageSize);
        pages_.push_back(stubs);
        for (HookNumber i = 0; i < kStubsPerPage; ++i) neverUsed_.push_back(first + i);
        return true;
    }

    win::SrwLock lock_;
    std::vector<EntryStub*> pages_;
    std::deque<HookNumber> neverUsed_;
    std::map<int, std::deque<HookNumber>> givenBack_;  // by hook type
};

// Never destroyed: a late event may call a stub while the process's statics go.
StubPool& stubs() {
    static StubPool* const pool = new StubPool;
    return *pool;
}

// One hook's number and entry stub, taken from the pool and given back with the hook.
class EntryStubSlot {
public:
    explicit EntryStubSlot(int type) : type_(type) { ready_ = stubs().take(type, number_, procedure_); }
    ~EntryStubSlot() {
        if (ready_) stubs().giveBack(type_, number_);
    }
    EntryStubSlot(EntryStubSlot const&) = delete;
    EntryStubSlot& operator=(EntryStubSlot const&) = delete;

    bool isReady() const { return ready_; }
    HookNumber number() const { return number_; }
    HOOKPROC procedure() const { return procedure_; }

private:
    int type_;
    bool ready_ = false;
    HookNumber number_ = 0;
    HOOKPROC procedure_ = nullptr;
};

template <class T, int Id>
class CHookT : public IHook {
public:
    explicit CHookT(IHookProcedure* observer) : stub_(Id), observer_(observer) {}
    // This class's own unhook: the derived part is already gone.
    ~CHookT() override { CHookT::unhook(); }
    CHookT(CHookT const&) = delete;
    CHookT& operator=(CHookT const&) = delete;

    bool hook(unsigned long threadId) override {
        if (handle_ || !stub_.isReady()) return is_hooked();
        registry().enter(stub_.number(), HookCall{observer_, nullptr, &T::notify, threadId});
        handle_.reset(SetWindowsHookExW(Id, stub_.procedure(), thisModule(), threadId));
        if (handle_) {
            registry().setHandle(stub_.number(), handle_.get());
        } else {
            ORVANI_LOG(DMQ_LOG_ERROR,
                       "Hook " << Id << " refused for thread " << threadId << ", error " << GetLastError());
            registry().leave(stub_.number());
        }
        return is_hooked();
    }
    void unhook() override {
        if (stub_.isReady()) registry().leave(stub_.number());
        handle_.reset();
    }
    bool is_hooked() const override { return handle_.isValid(); }

    LRESULT hook_proc(int code, WPARAM wParam, LPARAM lParam) override {
        if (!stub_.isReady()) return CallNextHookEx(nullptr, code, wParam, lParam);
        return registry().find(stub_.number()).run(code, wParam, lParam);
    }

private:
    EntryStubSlot stub_;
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

}  // namespace

CHookMgr::CHookMgr() { InitializeCriticalSection(&lock_); }

CHookMgr::~CHookMgr() {
    {
        auto guard = win::enterCriticalSection(lock_);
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
        auto guard = win::enterCriticalSection(lock_);
        IHook*& slot = hooks_[type];
        replaced = slot;
        slot = created;
    }
    delete replaced;
}

void CHookMgr::uninstall_hook(hook_type type) {
    auto guard = win::enterCriticalSection(lock_);
    auto found = hooks_.find(type);
    if (found == hooks_.end()) return;
    if (found->second && isSupported(found->first)) delete found->second;
    hooks_.erase(found);
}
