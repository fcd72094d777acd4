// Runs one dmq::Thread in a process of its own for the thread tests.
//   thread_child name     starts and joins a thread (the parent debugs this process); exits
//                         with 0 when the work ran and join returned 0
//   thread_child exhaust  reserves the whole free address space so that creating the thread
//                         fails, then prints "start=<result> join=<result> ran=<0|1>"
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvaniutils/dmq/thread.h"

namespace {

class MarkRan : public dmq::Runnable {
public:
    void run() override { ran = true; }
    std::atomic<bool> ran{false};
};

int startAndJoin() {
    MarkRan work;
    dmq::Thread thread;
    if (thread.start(&work) != 0) return 3;
    int joined = thread.join();
    if (!work.ran) return 1;
    return joined == 0 ? 0 : 2;
}

// Reserves every free range of at least 64 KiB, largest first; nothing is committed.
std::vector<void*> reserveAddressSpace() {
    std::vector<void*> reservations;
    reservations.reserve(1 << 16);
    for (SIZE_T size = SIZE_T(1) << 30; size >= 64 * 1024; size /= 2) {
        while (reservations.size() < reservations.capacity()) {
            void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (!range) break;
            reservations.push_back(range);
        }
    }
    return reservations;
}

int startWithoutAddressSpace() {
    MarkRan work;
    dmq::Thread thread;
    // The parent compares the very bytes the library printed, without CR insertion; the first
    // line gives stdout its buffer while memory is still there.
    _setmode(_fileno(stdout), _O_BINARY);
    std::printf("exhausting\n");
    std::fflush(stdout);
    std::vector<void*> reservations = reserveAddressSpace();
    int started = thread.start(&work);
    // Given back by hand, deliberately, at once after the start that had to fail without them.
    for (void* range : reservations) VirtualFree(range, 0, MEM_RELEASE);
    int joined = thread.join();
    std::printf("start=%d join=%d ran=%d\n", started, joined, work.ran ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "name") == 0) return startAndJoin();
    if (argc == 2 && std::strcmp(argv[1], "exhaust") == 0) return startWithoutAddressSpace();
    return 64;
}
