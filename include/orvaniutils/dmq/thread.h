// A named Windows thread that runs one Runnable and can be joined. Compiled into the library
// and not exported as a class: callers meet it only as the thread that ThreadHelper hands
// out, which they join and delete, so those two members alone are exported.
#pragma once

#include "orvaniutils/dmq/runnable.h"
#include "orvaniutils/export.h"

namespace dmq {

class Thread {
public:
    // Named "Unknown name", default stack size.
    Thread();
    // Neither joins nor closes the thread: join first.
    ORVANIUTILS_API ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // Starts a thread running work->run() (nothing for a null work). 0 on success,
    // otherwise the system error code of the failed creation. The new thread begins its work
    // only once start has stored its handle and is done with the thread object, so the thread
    // may be joined and deleted as soon as the work has ended.
    int start(Runnable* work);
    // Waits for the thread to end and closes its handle. 0 when there was no thread or the
    // handle closed cleanly, 1 when closing it failed. A join that races a start on another
    // thread waits for the start to finish first.
    ORVANIUTILS_API int join();

    struct Record;

private:
    Record* record;
};

}  // namespace dmq
