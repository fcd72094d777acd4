// Commands and threads of their own through the C interface.
#include "orvaniutils/c/threads.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "interface.h"
#include "orvaniutils/dmq/runnable.h"
#include "orvaniutils/dmq/thread.h"
#include "orvaniutils/executor.h"
#include "orvaniutils/threadhelper.h"

// Passes C callbacks to the Executor as commands, or to ThreadHelper as functions for new threads.
// A thread can be started and forgotten, or kept behind a handle that owns its Thread and Runnable
// objects until Release. The context pointer is handed on as it is, so what it points to must stay
// valid until the callback has finished.
struct OuThread {
    dmq::Thread* thread;
    dmq::Runnable* work;
    bool joined = false;
};

using namespace orvaniutils::c_interface;
using orvaniutils::ThreadHelper;

namespace {

class CallbackCommand : public orvaniutils::Command {
public:
    CallbackCommand(OuCallback function, void* context, std::string description)
        : perform_(function), context_(context), description_(std::move(description)) {}
    // Calls without a null check, because ou_Executor_execute refuses a null function before it
    // builds the command.
    void perform() override { perform_(context_); }
    std::string describe() override { return description_; }

private:
    OuCallback perform_;
    void* context_;
    std::string description_;
};

std::function<void()> callbackFunction(OuCallback function, void* context) {
    // Checked while still on the caller's thread, so the error comes back as a status and does not
    // surface on the new thread.
    if (!function) throw ArgumentError("the function is null");
    // Captured by value, since the function runs after this call has returned and references would
    // dangle.
    return [function, context] { function(context); };
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_Executor_execute(OuCallback perform, void* context, char const* description,
                                      std::size_t descriptionLength) {
    return guarded([&]() -> OuStatus* {
        if (!perform) throw ArgumentError("the function is null");
        orvaniutils::Executor::execute(
            new CallbackCommand(perform, context, inText(description, descriptionLength)));
        return nullptr;
    });
}

OuStatus* OU_CALL ou_ThreadHelper_executeOnNewThread(OuCallback function, void* context, OuThread** thread) {
    return guarded([&]() -> OuStatus* {
        OuThread*& handle = outParameter(thread);
        handle = nullptr;
        // Allocated before the thread starts, so that running out of memory cannot leave a running
        // thread without a handle.
        auto made = std::make_unique<OuThread>();
        // The false asks for a thread whose two objects the handle keeps; the forgetting variant
        // passes true and ignores the returned pair.
        std::pair<dmq::Thread*, dmq::Runnable*> const started =
            ThreadHelper::executeOnNewThread(callbackFunction(function, context), false);
        made->thread = started.first;
        made->work = started.second;
        handle = made.release();
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Thread_Join(OuThread* thread, int* result) {
    return guarded([&]() -> OuStatus* {
        if (!thread) throw ArgumentError("the thread is null");
        int& joinResult = outParameter(result);
        // A handle without a Thread object has nothing to wait for and answers 0.
        joinResult = thread->thread ? thread->thread->join() : 0;
        // Set only after join has returned, so that Release does not join a second time.
        thread->joined = true;
        return nullptr;
    });
}

void OU_CALL ou_Thread_Release(OuThread* thread) {
    if (!thread) return;
    // Waits for the callback if nobody has joined yet, because the deletes below take away objects
    // the running thread may still use.
    if (!thread->joined && thread->thread) thread->thread->join();
    delete thread->thread;
    delete thread->work;
    delete thread;
}

OuStatus* OU_CALL ou_ThreadHelper_executeOnNewThreadAndForget(OuCallback function, void* context) {
    return guarded([&]() -> OuStatus* {
        ThreadHelper::executeOnNewThread(callbackFunction(function, context), true);
        return nullptr;
    });
}

}  // extern "C"
