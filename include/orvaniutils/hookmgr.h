// Windows hooks on one of the client's threads: keyboard input, mouse input and the messages
// sent to window procedures, each handed to an observer of the client's while the event always
// goes on to the next hook.
//
//     CHookMgr hooks;
//     hooks.install_hook(hook_keyboard, &observer, GetCurrentThreadId());
//     ...
//     hooks.uninstall_hook(hook_keyboard);   // or let the manager go: it removes every hook
//
// The hook procedures run on the hooked thread, outside the manager's lock; the observer must
// be safe to call there and must outlive its hook. An observer may remove its own hook from its
// callback, and another thread may remove a hook while its procedure runs: the procedure reads
// nothing of the hook once it has called the observer, and the event still goes on (an event
// already on its way may reach the observer once more while the hook is being removed).
//
// Each hook's procedure is a small piece of code, made executable and read-only once written
// (no page of the process becomes writable and executable). Windows may still call a removed
// hook's procedure for an event it had already taken, so that code is kept for the life of the
// process and serves later hooks of the same type; such a late event only goes on, or reaches
// a later hook of the same type and thread. Failures are recorded in the log category
// "hook-manager".
#pragma once

#include <windows.h>

#include <map>

#include "orvaniutils/export.h"

// The Windows hook identifiers the manager supports. The type is the Windows hook identifier's
// own (int), so that a caller may pass any identifier, also one the manager does not support
// (WH_MSGFILTER is -1), and be refused; without it only the values up to 7 would exist.
enum hook_type : int {
    hook_keyboard = 2,       // WH_KEYBOARD
    hook_call_wnd_proc = 4,  // WH_CALLWNDPROC
    hook_mouse = 7,          // WH_MOUSE
};

// The client's observer. Results are ignored.
class IHookProcedure {
public:
    // A message sent to a window procedure of the hooked thread; time and point are zero.
    virtual LRESULT on_call_wnd_proc(MSG const* message) = 0;
    // A keystroke: the virtual-key code and the keystroke flags.
    virtual LRESULT on_keyboard(WPARAM virtualKey, LPARAM flags) = 0;
    // Mouse input: the window, the mouse message as message, the mouse data as wParam, the point.
    virtual LRESULT on_mouse(MSG const* message) = 0;
    // Declared after the three operations so that they keep their places.
    virtual ~IHookProcedure() = default;
};

class IHook;

class ORVANIUTILS_API CHookMgr {
public:
    CHookMgr();
    // Removes every hook the manager holds.
    virtual ~CHookMgr();
    CHookMgr(CHookMgr const&) = delete;
    CHookMgr& operator=(CHookMgr const&) = delete;

    // Installs a hook of a supported type for the thread with the observer (which may be null:
    // events then only go on). The thread must be one of this process: thread 0 (every thread
    // of the desktop) and other processes' threads are refused, since the hook procedure exists
    // only here. A type that already has a hook gets the new one in its place once the new one
    // is installed: the old hook is removed and destroyed, so the newest request wins and no
    // hook is left installed and unowned. A refused thread, a procedure that cannot be made
    // executable and a hook that Windows refuses change nothing and are logged; an unsupported
    // type does nothing.
    void install_hook(hook_type type, IHookProcedure* observer, unsigned long threadId);

    // Removes and destroys the type's hook; a type without one does nothing.
    void uninstall_hook(hook_type type);

private:
    std::map<hook_type, IHook*> hooks_;
    CRITICAL_SECTION lock_;
};
