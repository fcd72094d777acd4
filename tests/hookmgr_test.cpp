// Hooks on a real thread with a real window: messages sent to its window procedure, and keyboard
// and mouse input given to that window, reach the observer, and always go on to the hook
// installed before (which sees them only if the manager's hook passes them on).
#include "orvaniutils/hookmgr.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "support/foreignwindow.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/lock.h"
#include "win/scopedhandle.h"

namespace {

using testsupport::waitUntil;

class RecordingObserver : public IHookProcedure {
public:
    LRESULT on_call_wnd_proc(MSG const* message) override {
        auto guard = lock_.lockExclusive();
        calls.push_back(*message);
        return 0;
    }
    LRESULT on_keyboard(WPARAM virtualKey, LPARAM flags) override {
        auto guard = lock_.lockExclusive();
        keys.emplace_back(virtualKey, flags);
        return 0;
    }
    LRESULT on_mouse(MSG const* message) override {
        auto guard = lock_.lockExclusive();
        mice.push_back(*message);
        return 0;
    }

    template <class T>
    size_t count(std::vector<T> const& events) {
        auto guard = lock_.lockExclusive();
        return events.size();
    }
    bool sawCall(UINT message) { return saw(calls, message); }
    bool sawMouse(UINT message) { return saw(mice, message); }

    std::vector<MSG> calls;
    std::vector<std::pair<WPARAM, LPARAM>> keys;
    std::vector<MSG> mice;

private:
    bool saw(std::vector<MSG> const& events, UINT message) {
        auto guard = lock_.lockExclusive();
        for (MSG const& m : events)
            if (m.message == message) return true;
        return false;
    }

    orvaniutils::win::SrwLock lock_;
};

// From the range Windows leaves to applications, so the system does not send it by itself and
// probes can be counted exactly.
constexpr UINT kProbe = WM_APP + 17;

// A UI thread of the test's own with a visible top-level window.
class WindowThread {
public:
    // The window is created inside the function given to the UI thread, because a window belongs
    // to the thread that creates it, and only a hook on that thread sees its messages.
    WindowThread()
        : ui_([this] {
              WNDCLASSW windowClass{};
              windowClass.lpfnWndProc = DefWindowProcW;
              windowClass.lpszClassName = L"OrvaniHookTestWindow";
              windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
              // The class stays registered in the process, so for later WindowThread objects this
              // call fails and the existing class is used.
              RegisterClassW(&windowClass);
              // Placed at the screen's origin, without a frame and topmost, so that the clicks at
              // (50, 50) and (120, 80) fall inside its 400 by 300 pixels and are not caught by
              // another window.
              window_.reset(CreateWindowExW(WS_EX_TOPMOST, L"OrvaniHookTestWindow", L"hook test",
                                            WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                            nullptr));
          }) {}
    // The window goes on its own thread.
    ~WindowThread() {
        // DestroyWindow works only on the thread that created the window, so this cannot be left
        // to the member's destructor, which runs on the test's thread.
        ui_.run([this] { window_.reset(); });
    }

    HWND window() const { return window_.get(); }
    DWORD id() const { return ui_.id(); }
    bool run(std::function<void()> work, DWORD timeoutMs) { return ui_.run(std::move(work), timeoutMs); }

    void bringToFront() {
        SetForegroundWindow(window());
        SetFocus(window());
    }

private:
    orvaniutils::win::UniqueWindow window_;  // before the thread, so that it outlives it
    testsupport::UiThread ui_;
};

// A plain Windows hook installed before the manager's, so after it in the chain: it counts what
// the manager's hook passes on.
struct ChainCounter {
    // Static because a Windows hook procedure gets no argument that could lead to an object, and
    // atomic because the hooked thread increments what the test's thread reads.
    static std::atomic<int> keyboard;
    static std::atomic<int> callWndProc;
    static std::atomic<int> mouse;
    static LRESULT CALLBACK onKeyboard(int code, WPARAM w, LPARAM l) {
        // Keyboard and mouse hooks are also called with another code when a message is only peeked
        // at and stays in the queue. Counting HC_ACTION alone avoids counting such an event twice.
        if (code == HC_ACTION) ++keyboard;
        // Windows ignores the first argument, so the procedure does not need to know its own hook
        // handle.
        return CallNextHookEx(nullptr, code, w, l);
    }
    static LRESULT CALLBACK onCallWndProc(int code, WPARAM w, LPARAM l) {
        // Only the probe is counted: the system sends the window messages of its own, which would
        // make exact numbers impossible.
        if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(l)->message == kProbe) ++callWndProc;
        return CallNextHookEx(nullptr, code, w, l);
    }
    static LRESULT CALLBACK onMouse(int code, WPARAM w, LPARAM l) {
        if (code == HC_ACTION) ++mouse;
        return CallNextHookEx(nullptr, code, w, l);
    }
};
std::atomic<int> ChainCounter::keyboard{0};
std::atomic<int> ChainCounter::callWndProc{0};
std::atomic<int> ChainCounter::mouse{0};

// A plain hook of the thread, counting from zero the probes that the manager's hook passes on.
orvaniutils::win::UniqueHook countProbesGoingOn(DWORD thread) {
    ChainCounter::callWndProc = 0;
    return orvaniutils::win::UniqueHook(
        SetWindowsHookExW(WH_CALLWNDPROC, ChainCounter::onCallWndProc, nullptr, thread));
}

// Each call gives two events, pressed and released, so tests wait for 2 per key. Input goes to
// whatever window has the foreground, which is why the tests call bringToFront first.
void pressKey(WORD virtualKey) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = virtualKey;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

void clickAt(int x, int y) {
    // The pointer moves asynchronously under Wine (through the X server): click once it is there.
    SetCursorPos(x, y);
    waitUntil([x, y] {
        POINT at{};
        return GetCursorPos(&at) && at.x == x && at.y == y;
    });
    // These events carry no position, so the click lands wherever the pointer is at that moment.
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

TEST(HookManager, SentMessagesReachTheObserverWithTimeAndPointZeroAndGoOn) {
    WindowThread ui;
    orvaniutils::win::UniqueHook counter(
        SetWindowsHookExW(WH_CALLWNDPROC, ChainCounter::onCallWndProc, nullptr, ui.id()));
    ASSERT_TRUE(counter);
    RecordingObserver observer;
    CHookMgr hooks;
    hooks.install_hook(hook_call_wnd_proc, &observer, ui.id());

    // SendMessageW returns only after the UI thread has handled the message, hooks included, so
    // the results can be checked without waiting.
    SendMessageW(ui.window(), kProbe, 1234, 5678);
    ASSERT_TRUE(observer.sawCall(kProbe));
    MSG seen{};
    // The hook sees other messages too, so the probe is picked out by its number.
    for (MSG const& m : observer.calls)
        if (m.message == kProbe) seen = m;
    EXPECT_EQ(seen.hwnd, ui.window());
    EXPECT_EQ(seen.wParam, 1234u);
    EXPECT_EQ(seen.lParam, 5678);
    // A WH_CALLWNDPROC hook is handed a CWPSTRUCT, which has neither time nor pointer position, so
    // these fields of the MSG stay zero.
    EXPECT_EQ(seen.time, 0u);
    EXPECT_EQ(seen.pt.x, 0);
    EXPECT_EQ(seen.pt.y, 0);
    EXPECT_EQ(ChainCounter::callWndProc.load(), 1);

    hooks.uninstall_hook(hook_call_wnd_proc);
    const size_t before = observer.count(observer.calls);
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_EQ(observer.count(observer.calls), before);
    // The counter's own hook is still there and goes from 1 to 2, which shows that the second
    // probe did arrive and that only the manager's hook is gone.
    EXPECT_EQ(ChainCounter::callWndProc.load(), 2);
}

TEST(HookManager, UnsupportedTypesAndAbsentEntriesChangeNothing) {
    WindowThread ui;
    RecordingObserver observer;
    CHookMgr hooks;
    for (int type : {0, 1, 3, 5, 13, 14, -1})
        hooks.install_hook(static_cast<hook_type>(type), &observer, ui.id());
    // Nothing is installed under either type, so both calls have to be without effect.
    hooks.uninstall_hook(hook_keyboard);
    hooks.uninstall_hook(static_cast<hook_type>(3));
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_EQ(observer.count(observer.calls), 0u);
    // A thread that does not exist is refused, nothing is registered.
    hooks.install_hook(hook_call_wnd_proc, &observer, 0xFFFFFFF0);
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_EQ(observer.count(observer.calls), 0u);
}

TEST(HookManager, ASecondInstallOfATypeReplacesTheFirstHookWhichIsRemoved) {
    WindowThread ui;
    RecordingObserver first, second;
    CHookMgr hooks;
    hooks.install_hook(hook_call_wnd_proc, &first, ui.id());
    hooks.install_hook(hook_call_wnd_proc, &second, ui.id());
    SendMessageW(ui.window(), kProbe, 0, 0);
    // The second hook passes messages on, so a first hook left in the chain would have seen the
    // probe as well.
    EXPECT_FALSE(first.sawCall(kProbe));
    EXPECT_TRUE(second.sawCall(kProbe));
}

TEST(HookManager, DestroyingTheManagerRemovesEveryHook) {
    WindowThread ui;
    RecordingObserver observer;
    {
        CHookMgr hooks;
        hooks.install_hook(hook_call_wnd_proc, &observer, ui.id());
        hooks.install_hook(hook_keyboard, &observer, ui.id());
        hooks.install_hook(hook_mouse, &observer, ui.id());
        // Shows that the hooks work before the manager goes; otherwise the unchanged counts below
        // would prove nothing.
        SendMessageW(ui.window(), kProbe, 0, 0);
        ASSERT_TRUE(observer.sawCall(kProbe));
    }
    // Input from before (the window appearing under the pointer) may have arrived already.
    const size_t calls = observer.count(observer.calls);
    const size_t keys = observer.count(observer.keys);
    const size_t mice = observer.count(observer.mice);
    // A plain hook shows that the input does arrive.
    ChainCounter::keyboard = 0;
    orvaniutils::win::UniqueHook counter(
        SetWindowsHookExW(WH_KEYBOARD, ChainCounter::onKeyboard, nullptr, ui.id()));
    ui.bringToFront();
    SendMessageW(ui.window(), kProbe, 0, 0);
    pressKey('K');
    clickAt(50, 50);
    // Waits for both events of the one key. Only when the input has demonstrably arrived do
    // unchanged counts mean that the hooks are gone.
    ASSERT_TRUE(waitUntil([] { return ChainCounter::keyboard >= 2; }));
    SendMessageW(ui.window(), WM_NULL, 0, 0);
    EXPECT_EQ(observer.count(observer.calls), calls);
    EXPECT_EQ(observer.count(observer.keys), keys);
    EXPECT_EQ(observer.count(observer.mice), mice);
}

TEST(HookManager, KeyboardInputToTheThreadsWindowReachesTheObserverAndGoesOn) {
    WindowThread ui;
    orvaniutils::win::UniqueHook counter(
        SetWindowsHookExW(WH_KEYBOARD, ChainCounter::onKeyboard, nullptr, ui.id()));
    ASSERT_TRUE(counter);
    RecordingObserver observer;
    CHookMgr hooks;
    hooks.install_hook(hook_keyboard, &observer, ui.id());
    ui.bringToFront();
    pressKey('Q');
    ASSERT_TRUE(waitUntil([&] { return observer.count(observer.keys) >= 2; }))
        << "no keystroke reached the hook";
    EXPECT_EQ(observer.keys[0].first, static_cast<WPARAM>('Q'));
    // Bit 31 of a keyboard hook's LPARAM is 0 while the key goes down and 1 when it is released.
    // The cast keeps the low 32 bits, which hold all the flags.
    EXPECT_EQ(static_cast<unsigned long>(observer.keys[0].second) & 0x80000000u, 0u);  // pressed
    EXPECT_NE(static_cast<unsigned long>(observer.keys[1].second) & 0x80000000u, 0u);  // released
    EXPECT_TRUE(waitUntil([] { return ChainCounter::keyboard >= 2; }));
}

TEST(HookManager, AKeyboardHookWithoutObserverStillPassesEveryEventOn) {
    WindowThread ui;
    // The counts outlive a single test, so they start from zero here.
    ChainCounter::keyboard = 0;
    orvaniutils::win::UniqueHook counter(
        SetWindowsHookExW(WH_KEYBOARD, ChainCounter::onKeyboard, nullptr, ui.id()));
    ASSERT_TRUE(counter);
    CHookMgr hooks;
    // A null observer is accepted: the hook is installed and only passes events on.
    hooks.install_hook(hook_keyboard, nullptr, ui.id());
    ui.bringToFront();
    pressKey('A');
    pressKey('B');
    // Two keys with two events each make 4.
    EXPECT_TRUE(waitUntil([] { return ChainCounter::keyboard >= 4; })) << ChainCounter::keyboard.load();
}

TEST(HookManager, MouseInputReachesTheObserverWithTheWindowMessageAndPoint) {
    WindowThread ui;
    orvaniutils::win::UniqueHook counter(
        SetWindowsHookExW(WH_MOUSE, ChainCounter::onMouse, nullptr, ui.id()));
    ASSERT_TRUE(counter);
    RecordingObserver observer;
    CHookMgr hooks;
    hooks.install_hook(hook_mouse, &observer, ui.id());
    ui.bringToFront();
    clickAt(120, 80);
    // The release is the last event of the click, so once it is recorded the press has been too.
    ASSERT_TRUE(waitUntil([&] { return observer.sawMouse(WM_LBUTTONUP); })) << "no click reached the hook";
    bool sawDown = false;
    for (size_t i = 0; i < observer.count(observer.mice); ++i) {
        MSG const m = observer.mice[i];
        if (m.message != WM_LBUTTONDOWN) continue;
        sawDown = true;
        EXPECT_EQ(m.hwnd, ui.window());
        // The point is in screen coordinates. It equals the place clicked whatever the window's
        // position.
        EXPECT_EQ(m.pt.x, 120);
        EXPECT_EQ(m.pt.y, 80);
        // A mouse hook receives no lParam and no time of the original message, so both are zero.
        EXPECT_EQ(m.lParam, 0);
        EXPECT_EQ(m.time, 0u);
    }
    EXPECT_TRUE(sawDown);
    // Press and release make 2; movements of the pointer may add more.
    EXPECT_GE(ChainCounter::mouse.load(), 2);
}

// The committed private memory of the process that is executable, by region, with its protection.
std::map<const void*, DWORD> executablePrivateMemory() {
    constexpr DWORD kExecutable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    std::map<const void*, DWORD> regions;
    MEMORY_BASIC_INFORMATION region{};
    // VirtualQuery fails beyond the addresses a program can use, and that ends the walk.
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        // MEM_PRIVATE leaves out the code of the program and its libraries, which is mapped from
        // their files. The protection is tested by bits because it can carry additional flags.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE && (region.Protect & kExecutable))
            regions[region.BaseAddress] = region.Protect;
        // The first address after the region: one at 0x10000 of 0x1000 bytes leads to 0x11000.
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // Stops the walk if the sum wraps around at the end of the address space, which would
        // otherwise start it again from the bottom.
        if (next <= at) break;
        at = next;
    }
    return regions;
}

// The regions that are new or changed since the earlier picture.
std::map<const void*, DWORD> changedSince(std::map<const void*, DWORD> const& earlier) {
    // Looks in one direction only: a region that has disappeared, or that kept its start and
    // protection but changed its size, is not reported.
    std::map<const void*, DWORD> changed;
    for (auto const& region : executablePrivateMemory()) {
        auto before = earlier.find(region.first);
        if (before == earlier.end() || before->second != region.second) changed.insert(region);
    }
    return changed;
}

// The stubs live in execute-read memory, kept after their hooks, since Windows may still call a
// removed hook's procedure; later hooks reuse them, so hooks that come and go take no more.
TEST(HookManager, EntryStubsLiveInExecuteReadMemoryKeptAndReusedByLaterHooks) {
    WindowThread ui;
    RecordingObserver observer;
    const auto before = executablePrivateMemory();
    std::map<const void*, DWORD> stubs;
    {
        CHookMgr hooks;
        hooks.install_hook(hook_call_wnd_proc, &observer, ui.id());
        hooks.install_hook(hook_keyboard, &observer, ui.id());
        SendMessageW(ui.window(), kProbe, 0, 0);
        ASSERT_TRUE(observer.sawCall(kProbe));
        stubs = changedSince(before);
        EXPECT_EQ(stubs.size(), 1u) << "one page serves many hooks";
        for (auto const& region : stubs)
            EXPECT_EQ(region.second, static_cast<DWORD>(PAGE_EXECUTE_READ))
                << "writable code at " << region.first;
    }
    for (int i = 0; i < 1000; ++i) {
        CHookMgr hooks;
        for (hook_type type : {hook_call_wnd_proc, hook_keyboard, hook_mouse})
            hooks.install_hook(type, &observer, ui.id());
    }
    EXPECT_EQ(changedSince(before), stubs) << "the stubs were kept, and reused rather than made anew";
}

// Thread 0 would hook every thread of the desktop, and another program's thread would run the
// procedure where it does not exist: both are refused, and the other program comes to no harm.
TEST(HookManager, HooksOfThreadZeroOrOfAnotherProcessAreRefused) {
    WindowThread ui;
    testsupport::ForeignWindow foreign(L"Hook Target");
    ASSERT_NE(foreign.window(), nullptr);
    RecordingObserver observer;
    // Two managers, because one manager keeps a single hook of each type and the second request
    // would concern the same entry as the first.
    CHookMgr everyThread, otherProcess;
    everyThread.install_hook(hook_call_wnd_proc, &observer, 0);
    otherProcess.install_hook(hook_call_wnd_proc, &observer, foreign.threadId());
    DWORD_PTR answer = 0;
    // The time limit of 10 seconds keeps the test from hanging if the other program no longer
    // answers.
    SendMessageTimeoutW(foreign.window(), kProbe, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_FALSE(observer.sawCall(kProbe));
    EXPECT_EQ(foreign.close(), 0u) << "the other program ended abnormally";
    // A thread of this process is still hooked as before.
    everyThread.install_hook(hook_call_wnd_proc, &observer, ui.id());
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_TRUE(observer.sawCall(kProbe));
}

// Freed blocks of the sizes a hook object may have, taken again and zero-filled, as the heap
// hands them out to the next allocation: a hook procedure that read its destroyed object
// afterwards would find a null hook handle and no longer pass the event on.
class HeapReuse {
public:
    void takeFreedBlocks() {
        // Sizes 8, 12 and so on up to 64 are 15 sizes with 16 blocks each, 240 in all. Taking many
        // of each size makes it likely that the block just freed is among them.
        for (size_t size = 8; size <= 64; size += 4)
            for (int i = 0; i < 16; ++i) blocks_.push_back(std::calloc(1, size));
    }
    // The blocks are held until here; freeing them earlier would let the heap hand the same memory
    // to someone else, no longer zeroed.
    ~HeapReuse() {
        for (void* block : blocks_) std::free(block);
    }

private:
    std::vector<void*> blocks_;
};

// Removes its hook while the probe is being handed to it: from the callback itself, or, while
// the callback waits, from the test's thread.
class RemovingObserver : public RecordingObserver {
public:
    // Keeps references to the manager and the heap helper, so both have to be declared before the
    // observer and outlive it.
    RemovingObserver(CHookMgr& hooks, HeapReuse& heap, bool fromCallback)
        : hooks_(hooks), heap_(heap), fromCallback_(fromCallback) {}
    LRESULT on_call_wnd_proc(MSG const* message) override {
        // Other messages are left alone, so the removal happens exactly while the probe is being
        // handled. Neither they nor the probe enter the base class's list.
        if (message->message != kProbe) return 0;
        ++probes;
        if (fromCallback_) {
            // Runs on the hooked thread inside the hook procedure itself. If uninstall_hook waited
            // for running procedures to finish, it would wait for itself.
            hooks_.uninstall_hook(hook_call_wnd_proc);
            heap_.takeFreedBlocks();
        } else {
            // Tells the test that the procedure is running, then holds it there until the hook has
            // been removed and its memory taken.
            entered.set();
            proceed.wait();
        }
        return 0;
    }

    std::atomic<int> probes{0};
    testsupport::Event entered;
    testsupport::Event proceed;

private:
    CHookMgr& hooks_;
    HeapReuse& heap_;
    bool fromCallback_;
};

TEST(HookManager, AHookRemovedWhileItsProcedureRunsPassesTheEventOnAndIsGone) {
    for (bool fromCallback : {true, false}) {
        SCOPED_TRACE(fromCallback ? "removed by its observer" : "removed on another thread");
        WindowThread ui;
        orvaniutils::win::UniqueHook counter = countProbesGoingOn(ui.id());
        ASSERT_TRUE(counter);
        HeapReuse heap;
        CHookMgr hooks;
        RemovingObserver observer(hooks, heap, fromCallback);
        hooks.install_hook(hook_call_wnd_proc, &observer, ui.id());
        std::thread sender([&] { SendMessageW(ui.window(), kProbe, 0, 0); });
        if (!fromCallback) {
            const bool entered = observer.entered.wait();
            hooks.uninstall_hook(hook_call_wnd_proc);
            heap.takeFreedBlocks();
            observer.proceed.set();
            EXPECT_TRUE(entered);
        }
        sender.join();
        EXPECT_EQ(observer.probes.load(), 1);
        EXPECT_EQ(ChainCounter::callWndProc.load(), 1) << "the event did not go on";
        SendMessageW(ui.window(), kProbe, 0, 0);
        EXPECT_EQ(observer.probes.load(), 1) << "the hook is still installed";
        EXPECT_EQ(ChainCounter::callWndProc.load(), 2);
    }
}

// Counts what reaches it, and nothing more, however long the test goes on.
class CountingObserver : public IHookProcedure {
public:
    LRESULT on_call_wnd_proc(MSG const*) override { return ++calls, 0; }
    LRESULT on_keyboard(WPARAM, LPARAM) override { return ++keys, 0; }
    LRESULT on_mouse(MSG const*) override { return ++mice, 0; }
    std::atomic<long> calls{0}, keys{0}, mice{0};
};

// Access violations anywhere in the process, seen before any handler can swallow them (a
// fault inside a hook procedure called back from the system may be caught and ignored there,
// as Wine does, and the event is silently lost).
class AccessViolationCounter {
public:
    AccessViolationCounter() : handler_(AddVectoredExceptionHandler(1, &count)) { faults() = 0; }
    ~AccessViolationCounter() { RemoveVectoredExceptionHandler(handler_); }
    AccessViolationCounter(AccessViolationCounter const&) = delete;
    AccessViolationCounter& operator=(AccessViolationCounter const&) = delete;
    long seen() const { return faults(); }

private:
    static std::atomic<long>& faults() {
        static std::atomic<long> count{0};
        return count;
    }
    static LONG CALLBACK count(EXCEPTION_POINTERS* exception) {
        if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++faults();
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler_;
};

// Another thread removes hooks and installs them again for some seconds while the hooked
// thread takes a stream of sent messages and keystrokes: an event already on its way into a
// hook that is being removed must still find a procedure to run, and the event goes on.
TEST(HookManager, HooksRemovedAndInstalledOnAnotherThreadNeverCrashTheHookedThread) {
    constexpr ULONGLONG kChurnMs = 3000;
    WindowThread ui;
    orvaniutils::win::UniqueHook counter = countProbesGoingOn(ui.id());
    ASSERT_TRUE(counter);
    CountingObserver observer;
    CHookMgr hooks;
    AccessViolationCounter faults;
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    // The hooked thread sees a hook set by another thread once it retrieves messages, which it
    // does to take each of these.
    // The hooked thread sees a hook set by another thread once it retrieves messages, which it
    // does between its own sends and to take the other threads' sends.
    auto sendProbes = [&] {
        while (!stop) {
            SendMessageW(ui.window(), kProbe, 0, 0);
            ++sent;
        }
    };
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i) senders.emplace_back(sendProbes);
    senders.emplace_back([&] {
        ui.run(
            [&] {
                for (long i = 0; !stop; ++i) {
                    SendMessageW(ui.window(), kProbe, 0, 0);
                    ++sent;
                    MSG message;
                    if (i % 8 == 0) PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
                }
            },
            kChurnMs + 30000);
    });
    ui.bringToFront();
    long rounds = 0;
    for (const ULONGLONG end = GetTickCount64() + kChurnMs; GetTickCount64() < end; ++rounds) {
        for (hook_type type : {hook_call_wnd_proc, hook_keyboard, hook_mouse})
            hooks.install_hook(type, &observer, ui.id());
        if (rounds % 16 == 0) pressKey('Z');
        for (hook_type type : {hook_call_wnd_proc, hook_keyboard, hook_mouse}) hooks.uninstall_hook(type);
    }
    stop = true;
    for (std::thread& sender : senders) sender.join();
    EXPECT_GT(rounds, 100);
    EXPECT_EQ(faults.seen(), 0) << "access violations while the hooks came and went";
    EXPECT_GT(observer.calls.load(), 0) << "no event reached a hook while it was installed";
    // Every message went on past the manager's hook, installed or not.
    EXPECT_EQ(ChainCounter::callWndProc.load(), sent.load());
    hooks.install_hook(hook_call_wnd_proc, &observer, ui.id());
    const long before = observer.calls;
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_EQ(observer.calls.load(), before + 1) << "the hooked thread and the manager work as before";
}

}  // namespace
