/*
 * Runs closures on a dedicated thread that has a message queue and a carrier window of its own.
 * The constructor starts main() and returns once ready_ is set, by which time id_ and window_ are
 * written and can be read from other threads. run() posts a heap pointer to a shared task; the
 * window's handler runs the work and sets the task's event. stop() releases a held thread, asks
 * the loop to quit and joins after ended_ is set, which also makes later run() calls fail at once.
 */
#include "support/uithread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "win/messagewindow.h"

namespace testsupport {

namespace {

constexpr UINT kRunWork = WM_APP + 0x3A1;
constexpr UINT kQuitLoop = WM_APP + 0x3A2;

struct Task {
    std::function<void()> work;
    Event done;
};

// A posted message carries one reference to its task; the poster keeps another.
using CarriedTask = std::shared_ptr<Task>;

// TerminateProcess flushes no C streams, so the failure text is flushed first. Leaving normally
// instead would destroy objects the stuck thread may still use. The endless sleep keeps the
// promise of [[noreturn]].
[[noreturn]] void endProgram(const char* what) {
    ADD_FAILURE() << what;
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}

}  // namespace

UiThread::UiThread(std::function<void()> setUp, Start start) {
    thread_ = std::thread([this, setUp = std::move(setUp), start] { main(setUp, start); });
    if (!ready_.wait()) endProgram("the UI thread did not start in time");
}

UiThread::~UiThread() { stop(); }

void UiThread::main(std::function<void()> const& setUp, Start start) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    id_ = GetCurrentThreadId();
    orvaniutils::win::MessageWindow carrier;
    bool const created =
        carrier.create({L"OrvaniTestUiThread"}, L"", [](UINT code, WPARAM, LPARAM lParam, LRESULT& result) {
            if (code == kQuitLoop) {
                PostQuitMessage(0);
                return true;
            }
            if (code != kRunWork) return false;
            // Takes over the reference run() allocated, so it is freed even if the work throws.
            std::unique_ptr<CarriedTask> task(reinterpret_cast<CarriedTask*>(lParam));
            (*task)->work();
            (*task)->done.set();
            result = 0;
            return true;
        });
    EXPECT_TRUE(created) << "the UI thread's window: error " << GetLastError();
    window_ = carrier.hwnd();
    if (setUp) setUp();
    // Set before the held wait, or the constructor of a held thread would time out.
    ready_.set();
    if (start == Start::Held) released_.wait(INFINITE);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Work posted after the loop ended never runs; its tasks are freed with the messages.
    while (window_ && PeekMessageW(&message, window_, kRunWork, kRunWork, PM_REMOVE))
        delete reinterpret_cast<CarriedTask*>(message.lParam);
    ended_.set();
}

void UiThread::release() { released_.set(); }

bool UiThread::run(std::function<void()> work, DWORD timeoutMs) {
    if (!window_ || ended_.isSet()) return false;
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    auto* carried = new CarriedTask(task);
    if (!PostMessageW(window_, kRunWork, 0, reinterpret_cast<LPARAM>(carried))) {
        delete carried;
        return false;
    }
    HANDLE waits[] = {task->done.get(), ended_.get()};
    // The second check catches work that finished just as the wait ran out.
    return WaitForMultipleObjects(2, waits, FALSE, timeoutMs) == WAIT_OBJECT_0 || task->done.isSet();
}

void UiThread::stop(DWORD timeoutMs) {
    if (!thread_.joinable()) return;
    // A held thread must reach its loop first, or it would never see the quit message.
    release();
    // Through the window, so that a nested loop on the thread sees the quit message too.
    if (!window_ || !PostMessageW(window_, kQuitLoop, 0, 0)) PostThreadMessageW(id_, WM_QUIT, 0, 0);
    if (!ended_.wait(timeoutMs)) endProgram("the UI thread did not end in time");
    thread_.join();
}

HWND createTestWindow(const wchar_t* className, WNDPROC procedure, const wchar_t* title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);  // fails harmlessly once the class exists
    return CreateWindowExW(0, className, title, WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

}  // namespace testsupport
