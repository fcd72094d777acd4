// Runs a function once on a thread of its own. Either the caller disposes of the thread and
// its work object, or the library does so on the UI thread once the function has returned.
#pragma once

#include <functional>
#include <utility>

#include "orvaniutils/dmq/runnable.h"
#include "orvaniutils/dmq/thread.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

// The work object of ThreadHelper::executeOnNewThread.
class ORVANIUTILS_API MyRunnable : public dmq::Runnable {
public:
    MyRunnable(std::function<void()> function, dmq::Thread* thread, bool cleanUpWhenDone);
    ~MyRunnable() override;
    MyRunnable(MyRunnable const&) = delete;
    MyRunnable& operator=(MyRunnable const&) = delete;

    void run() override;

private:
    std::function<void()> function_;
    dmq::Thread* thread_;  // not owned
    bool cleanUpWhenDone_;
};

// The work object of ThreadHelper::executeOnNewThreadTr1; behaves as MyRunnable.
class ORVANIUTILS_API RunnableTr1 : public dmq::Runnable {
public:
    RunnableTr1(std::function<void()> function, dmq::Thread* thread, bool cleanUpWhenDone);
    ~RunnableTr1() override;
    RunnableTr1(RunnableTr1 const&) = delete;
    RunnableTr1& operator=(RunnableTr1 const&) = delete;

    void run() override;

private:
    std::function<void()> function_;
    dmq::Thread* thread_;  // not owned
    bool cleanUpWhenDone_;
};

class ORVANIUTILS_API ThreadHelper {
public:
    ThreadHelper() = delete;

    // Runs a copy of the function once on a new thread and returns the thread and the work
    // object (a MyRunnable). With cleanUpWhenDone the library joins the thread and deletes
    // both on the UI thread, through WindowsMessageQueueHelper, once the function has
    // returned: the pointers must not be used once it may have finished, and without an
    // initialised dispatcher both stay allocated. Otherwise the caller calls join() on the
    // thread, then deletes the thread and the work object.
    // An empty function runs nothing; an exception that leaves the function is printed to
    // standard output and does not end the thread abnormally.
    static std::pair<dmq::Thread*, dmq::Runnable*> executeOnNewThread(std::function<void()> function,
                                                                      bool cleanUpWhenDone);
    // The same with a RunnableTr1 as the work object.
    static std::pair<dmq::Thread*, dmq::Runnable*> executeOnNewThreadTr1(std::function<void()> function,
                                                                         bool cleanUpWhenDone);
};

}  // namespace orvaniutils
