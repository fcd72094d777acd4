// A thread that plays the client's UI thread: it has a message queue before anyone can post to
// it, runs the test's set-up on itself (initialising the dispatcher, creating windows), then
// pumps messages until it is stopped. Work reaches it through a message-only window of its
// own, so that it also arrives while a modal or nested loop runs there.
//
//     testsupport::UiThread ui([] { Dispatcher::initialize(QueuedDispatch); });
//     ASSERT_TRUE(ui.run([&] { window.reset(CreateWindowExW(...)); }));
//
// Every wait is bounded. A thread that does not answer in time fails the test; one that does
// not end in time ends the test program, since its closures may still refer to the test.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

#include "support/waiting.h"

namespace testsupport {

class UiThread {
public:
    enum class Start {
        Pumping,  // the message loop runs as soon as the set-up is done
        Held      // the set-up runs, then no message is handled until release()
    };

    explicit UiThread(std::function<void()> setUp = {}, Start start = Start::Pumping);
    ~UiThread();
    UiThread(UiThread const&) = delete;
    UiThread& operator=(UiThread const&) = delete;

    DWORD id() const { return id_; }
    // The window that carries run()'s work; its messages are handled on this thread.
    HWND window() const { return window_; }

    // Lets a held thread start its message loop.
    void release();

    // Runs the work on this thread and waits for it: false when it has not run within the
    // time (the work then still runs later, so it must own what it uses), or when the thread
    // has ended.
    bool run(std::function<void()> work, DWORD timeoutMs = kPatienceMs);

    // Ends the message loop (after what was posted before) and waits for the thread.
    void stop(DWORD timeoutMs = kPatienceMs);

private:
    void main(std::function<void()> const& setUp, Start start);

    std::thread thread_;
    DWORD id_ = 0;
    HWND window_ = nullptr;
    Event ready_;
    Event released_;
    Event ended_;
};

// A plain top-level window (100 by 100, not shown) of a window class of the test's, registered
// with the procedure on first use, made on the calling thread: the client's windows that a test
// plays. Null when it cannot be made.
HWND createTestWindow(const wchar_t* className, WNDPROC procedure, const wchar_t* title);

}  // namespace testsupport
