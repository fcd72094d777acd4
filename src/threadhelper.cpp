#include "orvaniutils/threadhelper.h"

#include <cstdio>
#include <exception>

#include "orvaniutils/windowsmessagequeuehelper.h"

namespace orvaniutils {

namespace {

// Once joined, the worker has left run() and ended, so nothing touches either object any more.
void disposeOnUiThread(dmq::Thread* thread, dmq::Runnable* work) {
    if (thread) {
        thread->join();
        delete thread;
    }
    delete work;
}

// Nothing above run() catches: an escaping exception, or the bad_function_call of an empty
// function, would end the whole process and skip the clean-up.
void callGuarded(std::function<void()> const& function) {
    if (!function) return;
    try {
        function();
    } catch (std::exception const& error) {
        std::printf("Exception escaped thread function: %s\n", error.what());
    } catch (...) {
        std::printf("Exception escaped thread function\n");
    }
}

// The one behaviour of both work classes.
void runOnce(std::function<void()> const& function, dmq::Thread* thread, bool cleanUpWhenDone,
             dmq::Runnable* work) {
    callGuarded(function);
    if (cleanUpWhenDone)
        WindowsMessageQueueHelper::dispatchForExecution([thread, work] { disposeOnUiThread(thread, work); });
}

template <class Work>
std::pair<dmq::Thread*, dmq::Runnable*> launch(std::function<void()> function, bool cleanUpWhenDone) {
    auto* thread = new dmq::Thread();
    auto* work = new Work(std::move(function), thread, cleanUpWhenDone);
    // A failed start is printed by the thread; the function then never runs, and the clean-up,
    // queued only by run(), never happens.
    thread->start(work);
    return {thread, work};
}

}  // namespace

MyRunnable::MyRunnable(std::function<void()> function, dmq::Thread* thread, bool cleanUpWhenDone)
    : function_(std::move(function)), thread_(thread), cleanUpWhenDone_(cleanUpWhenDone) {}

MyRunnable::~MyRunnable() = default;

void MyRunnable::run() { runOnce(function_, thread_, cleanUpWhenDone_, this); }

RunnableTr1::RunnableTr1(std::function<void()> function, dmq::Thread* thread, bool cleanUpWhenDone)
    : function_(std::move(function)), thread_(thread), cleanUpWhenDone_(cleanUpWhenDone) {}

RunnableTr1::~RunnableTr1() = default;

void RunnableTr1::run() { runOnce(function_, thread_, cleanUpWhenDone_, this); }

std::pair<dmq::Thread*, dmq::Runnable*> ThreadHelper::executeOnNewThread(std::function<void()> function,
                                                                         bool cleanUpWhenDone) {
    return launch<MyRunnable>(std::move(function), cleanUpWhenDone);
}

std::pair<dmq::Thread*, dmq::Runnable*> ThreadHelper::executeOnNewThreadTr1(std::function<void()> function,
                                                                            bool cleanUpWhenDone) {
    return launch<RunnableTr1>(std::move(function), cleanUpWhenDone);
}

}  // namespace orvaniutils
