// A named Windows thread that runs one Runnable and can be joined.
#pragma once

#include "orvaniutils/dmq/runnable.h"
#include "orvaniutils/export.h"

namespace dmq {

class ORVANIUTILS_API Thread {
public:
    // Named "Unknown name", default stack size.
    Thread();
    // Neither joins nor closes the thread: join first.
    ~Thread();
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    // Starts a thread running work->run() (nothing for a null work). 0 on success,
    // otherwise the system error code of the failed creation.
    int start(Runnable* work);
    // Waits for the thread to end and closes its handle. 0 when there was no thread or the
    // handle closed cleanly, 1 when closing it failed.
    int join();

    struct Record;

private:
    Record* record;
};

}  // namespace dmq
