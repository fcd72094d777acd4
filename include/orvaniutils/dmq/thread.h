// A named Windows thread that runs one Runnable and can be joined: the thread that ThreadHelper
// hands out, or one a client makes and starts itself. Its public members are exported one by
// one; the record behind it stays inside the library.
#pragma once

#include "orvaniutils/dmq/runnable.h"
#include "orvaniutils/export.h"

namespace dmq {

class Thread {
public:
    // Named "Unknown name", default stack size.
    ORVANIUTILS_API Thread();
    // Neither joins nor closes the thread: join first.
    ORVANIUTILS_API ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // Starts a thread running work->run() (nothing for a null work). 0 on success,
    // otherwise the system error code of the failed creation. The new thread begins its work
    // only once start has stored its handle and is done with the thread object, so the thread
    // may be joined and deleted as soon as the work has ended.
    ORVANIUTILS_API int start(Runnable* work);
    // Waits for the thread to end and closes its handle. 0 when there was no thread or the
    // handle closed cleanly, 1 when closing it failed. A join that races a start on another
    // thread waits for the start to finish first.
    ORVANIUTILS_API int join();

    struct Record;

private:
    Record* record;
};

}  // namespace dmq
