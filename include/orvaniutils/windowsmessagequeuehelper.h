// Hands functions from any thread to the UI thread through a hidden message-only window.
#pragma once

#include <functional>

#include "orvaniutils/export.h"

namespace orvaniutils {

enum MessageQueueOperationMode {
    DirectPost = 0,      // each request is a window message of its own
    QueuedDispatch = 1   // requests go through the library's queue, drained in batches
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

class ORVANIUTILS_API WindowsMessageQueueHelper {
public:
    WindowsMessageQueueHelper() = delete;

    // Called on the UI thread, before anything is dispatched.
    static void initialize(MessageQueueOperationMode mode);
    static bool isInitialized();
    // True on the thread that called initialize.
    static bool checkThreadAffinity();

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
    static void PostMessageGuaranteed(void* window, unsigned message, unsigned wParam, long lParam);
};

}  // namespace orvaniutils
