// Hands functions from any thread to the UI thread through a hidden message-only window.
#pragma once

#include <basetsd.h>

#include <functional>
#include <utility>

#include "orvaniutils/export.h"

struct HWND__;

namespace orvaniutils {

// A fixed underlying type, so that any value a caller passes is a value of the type.
enum MessageQueueOperationMode : int {
    DirectPost = 0,     // each request is a window message of its own
    QueuedDispatch = 1  // requests go through the library's queue, drained in batches
};

// A function travelling to the UI thread; whoever runs it deletes it.
class IFunctionWrapper {
public:
    virtual ~IFunctionWrapper() {}
    virtual void execute() = 0;
};

template <class Function>
class FunctionWrapper : public IFunctionWrapper {
public:
    explicit FunctionWrapper(Function function) : function_(std::move(function)) {}
    void execute() override { function_(); }

private:
    Function function_;
};

// The dispatcher is a window of the UI thread: what it is handed runs only while that thread
// pumps its messages, as a UI thread does anyway. The smallest loop that does:
//
//     MSG message;
//     while (GetMessageW(&message, nullptr, 0, 0) > 0) {
//         TranslateMessage(&message);
//         DispatchMessageW(&message);
//     }
//
// A UI thread that blocks (waits, sleeps, a long computation) runs nothing it was handed until
// it pumps again.
// Every request wraps a copy of the caller's function. An empty function is refused with a
// warning: nothing is queued and nothing runs. An exception that leaves a function is not
// caught; it ends the process as on any other UI-thread callback.
// Any program of the desktop can post to the dispatcher window. Its work message carries the
// number of an item that the dispatcher itself recorded as outstanding, never an address, and
// numbers are drawn at random, so that another program can neither guess them nor reorder the
// work: a message with any other value runs nothing (a debug record notes it), and no item
// runs twice. Nor does another program's WM_CLOSE end the window.
// Only the public operations are exported; the class's private parts stay inside the library.
class WindowsMessageQueueHelper {
public:
    WindowsMessageQueueHelper() = delete;

    // Called on the UI thread, before anything is dispatched. Records the mode and the calling
    // thread as the UI thread even when the window cannot be created (isInitialized then
    // stays false, and a later call may try again). Once the dispatcher window exists,
    // further calls change nothing (they are logged as warnings). The window's procedure
    // lives in this library, so a successful call keeps the library loaded for the life of
    // the process.
    ORVANIUTILS_API static void initialize(MessageQueueOperationMode mode);
    // True while the dispatcher window exists (it ends with the UI thread).
    ORVANIUTILS_API static bool isInitialized();
    // True on the thread that called initialize.
    ORVANIUTILS_API static bool checkThreadAffinity();

    // Before initialize, and once the UI thread has ended, requests are dropped unrun.
    ORVANIUTILS_API static void dispatchForExecution(std::function<void()> function);
    ORVANIUTILS_API static void dispatchForExecutionTr1(std::function<void()> function);
    // Posted straight to the window in every mode, bypassing the queue.
    ORVANIUTILS_API static void dispatchForExecutionUrgent(std::function<void()> function);
    // Returns once the UI thread has run the function; on the UI thread runs it at once.
    ORVANIUTILS_API static void dispatchForExecution_blockUntilExecuted(std::function<void()> function);
    ORVANIUTILS_API static void dispatchForExecution_blockUntilExecutedTr1(std::function<void()> function);
    // At once on the UI thread, otherwise as dispatchForExecution.
    ORVANIUTILS_API static void runOnMainThread(std::function<void()> function);

    class MessageQueue;

private:
    // Retries every 25 ms until the message is posted. False when it was given up: on the UI
    // thread, which cannot wait for its own queue, and when the window no longer exists.
    static bool PostMessageGuaranteed(HWND__* window, unsigned int message, UINT_PTR wParam, LONG_PTR lParam);
};

}  // namespace orvaniutils
