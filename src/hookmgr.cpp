#include "orvaniutils/hookmgr.h"

#include <cstdint>
#include <cstring>

#include "win/scopedhandle.h"

// Windows calls a hook procedure with three arguments and no context. Each hook object carries
// a small piece of code, its entry stub, that loads the object's address into ECX and jumps to
// one common dispatcher, which calls the object's hook_proc; the stub is what Windows is given
// as the hook procedure. The dispatcher is a fastcall function: ECX (the object) and EDX (left
// as it is) are its first two parameters, and the three arguments Windows pushed are the rest,
// which it pops itself, as a hook procedure must.

class IHook {
public:
    virtual bool hook(unsigned long threadId) = 0;
    virtual void unhook() = 0;
    virtual bool is_hooked() const = 0;
    virtual ~IHook() = default;
    virtual LRESULT hook_proc(int code, WPARAM wParam, LPARAM lParam) = 0;
};

namespace {

LRESULT __attribute__((fastcall)) dispatchToHook(IHook* hook, std::uintptr_t /*edx*/, int code, WPARAM wParam,
                                                 LPARAM lParam) {
    return hook->hook_proc(code, wParam, lParam);
}

// The library's module handle, which SetWindowsHookEx wants with a procedure in this module.
HMODULE thisModule() {
    MEMORY_BASIC_INFORMATION memory{};
    VirtualQuery(reinterpret_cast<const void*>(&thisModule), &memory, sizeof memory);
    return static_cast<HMODULE>(memory.AllocationBase);
}

#pragma pack(push, 1)
struct EntryStub {
    unsigned char loadEcx;     // 0xB9: mov ecx, imm32
    std::uint32_t object;
    unsigned char jump;        // 0xE9: jmp rel32
    std::uint32_t displacement;
};
#pragma pack(pop)
static_assert(sizeof(EntryStub) == 10, "the stub is ten bytes of code");

template <class T, int Id>
class CHookT : public IHook {
public:
    explicit CHookT(IHookProcedure* observer) : observer_(observer) { buildStub(); }
    ~CHookT() override { unhook(); }
    CHookT(CHookT const&) = delete;
    CHookT& operator=(CHookT const&) = delete;

    bool hook(unsigned long threadId) override {
        if (!handle_)
            handle_.reset(SetWindowsHookExW(Id, reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(&stub_)),
                                            thisModule(), threadId));
        return is_hooked();
    }
    void unhook() override { handle_.reset(); }
    bool is_hooked() const override { return handle_.isValid(); }

    LRESULT hook_proc(int code, WPARAM wParam, LPARAM lParam) override {
        if (code == HC_ACTION && observer_ && lParam != 0) T::notify(observer_, wParam, lParam);
        return handle_ ? CallNextHookEx(handle_.get(), code, wParam, lParam) : 0;
    }

private:
    void buildStub() {
        stub_.loadEcx = 0xB9;
        stub_.object = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(static_cast<IHook*>(this)));
        stub_.jump = 0xE9;
        const auto next = reinterpret_cast<std::uintptr_t>(&stub_) + sizeof stub_;
        stub_.displacement =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&dispatchToHook) - next);
        // With execution protection on, data is not code until it is marked so.
        if (IsProcessorFeaturePresent(PF_NX_ENABLED)) {
            DWORD previous = 0;
            VirtualProtect(&stub_, sizeof stub_, PAGE_EXECUTE_READWRITE, &previous);
        }
        FlushInstructionCache(GetCurrentProcess(), &stub_, sizeof stub_);
    }

    EntryStub stub_{};
    orvaniutils::win::UniqueHook handle_;
    IHookProcedure* observer_;
};

class CKeyboardProc : public CHookT<CKeyboardProc, WH_KEYBOARD> {
public:
    using CHookT::CHookT;
    static void notify(IHookProcedure* observer, WPARAM wParam, LPARAM lParam) { observer->on_keyboard(wParam, lParam); }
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
        MSG message{mouse->hwnd, static_cast<UINT>(wParam), static_cast<WPARAM>(mouse->mouseData), 0, 0, mouse->pt};
        observer->on_mouse(&message);
    }
};

IHook* createHook(hook_type type, IHookProcedure* observer) {
    switch (type) {
    case hook_keyboard: return new CKeyboardProc(observer);
    case hook_call_wnd_proc: return new CCallWndProc(observer);
    case hook_mouse: return new CMouseProc(observer);
    }
    return nullptr;
}

bool isSupported(hook_type type) { return type == hook_keyboard || type == hook_call_wnd_proc || type == hook_mouse; }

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
