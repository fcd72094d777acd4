// The dispatcher through the C interface: a caller's function pointer and context travel to
// the UI thread inside a std::function of the C++ dispatcher.
#include "orvaniutils/c/dispatcher.h"

#include <functional>
#include <memory>

#include "interface.h"
#include "orvaniutils/windowsmessagequeuehelper.h"

using namespace orvaniutils::c_interface;
using orvaniutils::WindowsMessageQueueHelper;

namespace {

// Shared by every copy the dispatcher makes of the request's function, so that the discard
// callback runs once, when the last copy goes without the request having run.
class Request {
public:
    Request(OuCallback function, OuCallback discard, void* context)
        : function_(function), discard_(discard), context_(context) {}
    ~Request() {
        if (!ran_ && discard_) discard_(context_);
    }
    Request(Request const&) = delete;
    Request& operator=(Request const&) = delete;

    void run() {
        ran_ = true;
        function_(context_);
    }

private:
    OuCallback function_;
    OuCallback discard_;
    void* context_;
    bool ran_ = false;
};

template <class Dispatch>
OuStatus* dispatched(OuCallback function, OuCallback discard, void* context, Dispatch&& dispatch) noexcept {
    if (!function) return makeStatus(OU_INVALID_ARGUMENT, "the function is null");
    std::shared_ptr<Request> request;
    try {
        request = std::make_shared<Request>(function, discard, context);
    } catch (...) {
        if (discard) discard(context);
        return makeStatus(OU_OUT_OF_MEMORY, "out of memory");
    }
    return guarded([&]() -> OuStatus* {
        dispatch(std::function<void()>([shared = std::move(request)] { shared->run(); }));
        return nullptr;
    });
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_Dispatcher_Initialize(OuDispatchMode mode) {
    return guarded([&]() -> OuStatus* {
        if (mode != OU_DIRECT_POST && mode != OU_QUEUED_DISPATCH)
            throw ArgumentError("no such dispatch mode");
        WindowsMessageQueueHelper::initialize(mode == OU_DIRECT_POST ? orvaniutils::DirectPost
                                                                     : orvaniutils::QueuedDispatch);
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Dispatcher_IsInitialized(int* result) {
    return guarded([&]() -> OuStatus* {
        outParameter(result) = asInt(WindowsMessageQueueHelper::isInitialized());
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Dispatcher_CheckThreadAffinity(int* result) {
    return guarded([&]() -> OuStatus* {
        outParameter(result) = asInt(WindowsMessageQueueHelper::checkThreadAffinity());
        return nullptr;
    });
}

OuStatus* OU_CALL ou_dispatchForExecution(OuCallback function, OuCallback discard, void* context) {
    return dispatched(function, discard, context, &WindowsMessageQueueHelper::dispatchForExecution);
}

OuStatus* OU_CALL ou_dispatchForExecutionUrgent(OuCallback function, OuCallback discard, void* context) {
    return dispatched(function, discard, context, &WindowsMessageQueueHelper::dispatchForExecutionUrgent);
}

OuStatus* OU_CALL ou_dispatchForExecution_blockUntilExecuted(OuCallback function, OuCallback discard,
                                                             void* context) {
    return dispatched(function, discard, context,
                      &WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecuted);
}

OuStatus* OU_CALL ou_runOnMainThread(OuCallback function, OuCallback discard, void* context) {
    return dispatched(function, discard, context, &WindowsMessageQueueHelper::runOnMainThread);
}

}  // extern "C"
