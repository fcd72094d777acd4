// Hands functions from any thread to the UI thread through a hidden message-only window.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "orvaniutils/export.h"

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

// Every request wraps a copy of the caller's function. An empty function is refused with a
// warning: nothing is queued and nothing runs. An exception that leaves a function is not
// caught; it ends the process as on any other UI-thread callback.
class ORVANIUTILS_API WindowsMessageQueueHelper {
public:
    WindowsMessageQueueHelper() = delete;

    // Called on the UI thread, before anything is dispatched. Once the dispatcher window
    // exists, further calls change nothing (they are logged as warnings). The window's
    // procedure lives in this library, so a successful call keeps the library loaded for
    // the life of the process.
    static void initialize(MessageQueueOperationMode mode);
    // True while the dispatcher window exists (it ends with the UI thread).
    static bool isInitialized();
    // True on the thread that called initialize.
    static bool checkThreadAffinity();

    // Before initialize, and once the UI thread has ended, requests are dropped unrun.
    static void dispatchForExecution(std::function<void()> function);
    static void dispatchForExecutionTr1(std::function<void()> function);
    // Posted straight to the window in every mode, bypassing the queue.
    static void dispatchForExecutionUrgent(std::function<void()> function);
    // Returns once the UI thread has run the function; on the UI thread runs it at once.
    static void dispatchForExecution_blockUntilExecuted(std::function<void()> function);
    static void dispatchForExecution_blockUntilExecutedTr1(std::function<void()> function);
    // At once on the UI thread, otherwise as dispatchForExecution.
    static void runOnMainThread(std::function<void()> function);

    class MessageQueue;

private:
    // Retries every 25 ms until the message is posted. False when it was given up: on the UI
    // thread, which cannot wait for its own queue, and when the window no longer exists.
    static bool PostMessageGuaranteed(void* window, unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam);
};

}  // namespace orvaniutils
