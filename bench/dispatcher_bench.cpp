// How fast work reaches the UI thread through WindowsMessageQueueHelper, beside a baseline that
// posts one raw window message per item to a window of its own on the same UI thread.
//
//   dispatcher_bench [items per round, default 8000]
//
// The dispatcher is process-wide and initialised once, so each mode is measured in a process
// of its own: the program starts itself once per mode ("dispatcher_bench --mode direct|queued")
// and each child measures its mode and the baseline side by side, printing
//   - items per second from 1 and from 8 worker threads, best of several rounds, and their
//     ratio to the baseline's figure in the same process;
//   - the latency from one dispatch on a worker thread to the start of its execution on an
//     idle UI thread, median and 99th percentile over many single dispatches.
// Then, in one table with a row per mode ("dispatcher_bench --flood direct|queued"), the
// flood: 8 workers dispatch 80,000 items as fast as they can while a prober posts an input
// message (WM_KEYDOWN) to a window of the UI thread every millisecond; the row gives the
// items per second and how long the input messages waited from their post to their
// handling, median and 99th percentile. In direct mode every item is a posted message ahead
// of the input in the same queue; in queued mode the queue lets input through between
// batches.
// In queued mode a drain runs at most 32 items and the next drain follows the pump's pause of
// 5 ms, so its rate is bounded near 6,400 items per second by design: what it buys is a short
// Windows message queue and input handled between batches, not speed.
// The default round stays below Windows' limit of 10,000 posted messages per queue, which the
// direct mode and the baseline would otherwise meet.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::MessageQueueOperationMode;
using Dispatcher = orvaniutils::WindowsMessageQueueHelper;
using orvaniutils::win::UniqueHandle;
using orvaniutils::win::UniqueWindow;

constexpr int kRounds = 5;
constexpr int kLatencySamples = 300;
constexpr UINT kRawItemMessage = WM_APP + 1;
constexpr UINT kRunOnUiThread = WM_APP + 2;  // lParam: a std::function<void()>* of the driver
constexpr int kFloodWorkers = 8;
constexpr long kFloodItems = 80000;
constexpr size_t kMaxProbes = 200000;  // a minute of probes, far more than a flood lasts

double secondsNow() {
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerSecond;
}

// What the UI thread does with each item: count it, and stamp the moment the last one ran.
struct Arrivals {
    std::atomic<long> expected{0};
    std::atomic<long> ran{0};
    std::atomic<double> lastAt{0};
    UniqueHandle allRan{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

    void arm(long count) {
        ran = 0;
        expected = count;
    }
    void arrive() {
        if (++ran == expected) {
            lastAt = secondsNow();
            SetEvent(allRan.get());
        }
    }
};

Arrivals arrivals;

LRESULT CALLBACK baselineWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRawItemMessage) {
        arrivals.arrive();
        return 0;
    }
    if (message == kRunOnUiThread) {
        std::unique_ptr<std::function<void()>> function(reinterpret_cast<std::function<void()>*>(lParam));
        (*function)();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of the calling thread with a plain window procedure, so that the
// figures carry no cost of a helper's.
UniqueWindow createPlainWindow(WNDPROC procedure, const wchar_t* className) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    return UniqueWindow(CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr));
}

UniqueWindow createBaselineWindow() {
    return createPlainWindow(baselineWindowProcedure, L"DispatcherBenchBaseline");
}

// One way of handing an item to the UI thread, called on a worker thread.
using Handover = std::function<void()>;

// Items per second for `workers` threads sharing `items` between them, best of the rounds.
// Timed from the workers' release to the last item's execution on the UI thread.
double itemsPerSecond(Handover const& handOver, int workers, long items) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        arrivals.arm(items);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                long share = items / workers + (w < items % workers ? 1 : 0);
                while (!go) std::this_thread::yield();
                for (long i = 0; i < share; ++i) handOver();
            });
        Sleep(20);  // every worker is waiting for the start
        double start = secondsNow();
        go = true;
        for (std::thread& thread : threads) thread.join();
        if (WaitForSingleObject(arrivals.allRan.get(), 60000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "items were lost: %ld of %ld ran\n", arrivals.ran.load(), items);
            std::exit(1);
        }
        best = std::max(best, items / (arrivals.lastAt - start));
    }
    return best;
}

// Microseconds from a dispatch on a worker to the item's start on the idle UI thread.
struct Latency {
    double median;
    double p99;
};

Latency dispatchLatency(std::function<void(std::function<void()>)> const& dispatch) {
    std::vector<double> samples;
    std::atomic<double> ranAt{0};
    UniqueHandle ran(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::thread worker([&] {
        for (int i = 0; i < kLatencySamples; ++i) {
            Sleep(2);  // the UI thread has gone idle again
            double start = secondsNow();
            dispatch([&] {
                ranAt = secondsNow();
                SetEvent(ran.get());
            });
            WaitForSingleObject(ran.get(), INFINITE);
            samples.push_back((ranAt - start) * 1e6);
        }
    });
    worker.join();
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// The UI thread's message loop runs the measurements' driver on a thread of its own and ends
// when the driver is done.
void runWithUiThread(std::function<void()> const& driver) {
    const DWORD uiThread = GetCurrentThreadId();
    std::thread driving([&] {
        driver();
        PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    driving.join();
}

// Starts the dispatcher on this, the UI thread, in the named mode; false for an unknown name
// or a dispatcher that could not make its window.
bool startDispatcher(const char* modeName) {
    const bool queued = std::strcmp(modeName, "queued") == 0;
    if (!queued && std::strcmp(modeName, "direct") != 0) return false;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the UI thread's queue exists before anyone posts
    Dispatcher::initialize(queued ? orvaniutils::QueuedDispatch : orvaniutils::DirectPost);
    return Dispatcher::isInitialized();
}

int measureMode(const char* modeName, long items) {
    const bool started = startDispatcher(modeName);
    UniqueWindow baselineWindow = createBaselineWindow();
    HWND baseline = baselineWindow.get();
    if (!started || !baseline) {
        std::fprintf(stderr, "the windows could not be created\n");
        return 1;
    }
    const Handover raw = [baseline] {
        // Refused only when the queue is full, which the round's size avoids; retry as the
        // dispatcher would, without the wait.
        while (!PostMessageW(baseline, kRawItemMessage, 0, 0)) Sleep(0);
    };
    const Handover dispatched = [] { Dispatcher::dispatchForExecution([] { arrivals.arrive(); }); };

    runWithUiThread([&] {
        std::printf("%-7s workers  raw PostMessage items/s  dispatcher items/s  ratio\n", modeName);
        for (int workers : {1, 8}) {
            double rawRate = itemsPerSecond(raw, workers, items);
            double rate = itemsPerSecond(dispatched, workers, items);
            std::printf("%-7s %7d  %23.0f  %18.0f  %5.2f\n", modeName, workers, rawRate, rate,
                        rate / rawRate);
        }
        Latency rawLatency = dispatchLatency([baseline](std::function<void()> function) {
            // The baseline's item is a raw message too; it carries the function only so that
            // both paths stamp their arrival the same way.
            auto* carried = new std::function<void()>(std::move(function));
            while (!PostMessageW(baseline, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(carried))) Sleep(0);
        });
        Latency latency = dispatchLatency(
            [](std::function<void()> function) { Dispatcher::dispatchForExecution(std::move(function)); });
        std::printf("%-7s latency us  raw median %.1f p99 %.1f  dispatcher median %.1f p99 %.1f\n", modeName,
                    rawLatency.median, rawLatency.p99, latency.median, latency.p99);
    });
    return 0;
}

// The input side of the flood: when each probe was posted and when the UI thread handled it.
struct InputProbes {
    std::vector<double> postedAt = std::vector<double>(kMaxProbes);
    std::vector<double> handledAt = std::vector<double>(kMaxProbes);
    std::atomic<size_t> posted{0};
    std::atomic<size_t> handled{0};
    UniqueHandle allHandled{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

InputProbes probes;

LRESULT CALLBACK inputWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        probes.handledAt[wParam] = secondsNow();
        if (++probes.handled == probes.posted) SetEvent(probes.allHandled.get());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

UniqueWindow createInputWindow() { return createPlainWindow(inputWindowProcedure, L"DispatcherBenchInput"); }

double percentile(std::vector<double> sorted, size_t perHundred) {
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * perHundred / 100)];
}

int measureFlood(const char* modeName) {
    const bool started = startDispatcher(modeName);
    UniqueWindow inputWindow = createInputWindow();
    HWND input = inputWindow.get();
    if (!started || !input) {
        std::fprintf(stderr, "the windows could not be created\n");
        return 1;
    }
    runWithUiThread([&] {
        arrivals.arm(kFloodItems);
        std::atomic<bool> go{false};
        std::atomic<bool> flooding{true};
        std::vector<std::thread> workers;
        for (int w = 0; w < kFloodWorkers; ++w)
            workers.emplace_back([&] {
                while (!go) std::this_thread::yield();
                for (long i = 0; i < kFloodItems / kFloodWorkers; ++i)
                    Dispatcher::dispatchForExecution([] { arrivals.arrive(); });
            });
        std::thread prober([&] {
            while (!go) std::this_thread::yield();
            while (flooding && probes.posted < kMaxProbes) {
                size_t index = probes.posted;
                probes.postedAt[index] = secondsNow();
                ++probes.posted;
                PostMessageW(input, WM_KEYDOWN, index, 0);
                Sleep(1);
            }
        });
        Sleep(20);  // every thread is waiting for the start
        const double start = secondsNow();
        go = true;
        for (std::thread& worker : workers) worker.join();
        const bool allRan = WaitForSingleObject(arrivals.allRan.get(), 300000) == WAIT_OBJECT_0;
        flooding = false;
        prober.join();
        if (!allRan || (probes.handled != probes.posted &&
                        WaitForSingleObject(probes.allHandled.get(), 60000) != WAIT_OBJECT_0)) {
            std::fprintf(stderr, "%s: items or input messages were lost\n", modeName);
            std::exit(1);
        }
        std::vector<double> waits;
        for (size_t i = 0; i < probes.posted; ++i)
            waits.push_back((probes.handledAt[i] - probes.postedAt[i]) * 1e3);
        std::printf("%-7s %7d %7ld %11.0f %9zu %20.2f %18.2f\n", modeName, kFloodWorkers, kFloodItems,
                    kFloodItems / (arrivals.lastAt - start), waits.size(), percentile(waits, 50),
                    percentile(waits, 99));
    });
    return 0;
}

// Runs this program again for one mode, sharing this console.
int runChild(std::wstring const& arguments) {
    std::wstring const self = testsupport::programPath();
    return static_cast<int>(testsupport::runChild(L"\"" + self + L"\" " + arguments, INFINITE, self.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--mode") == 0) return measureMode(argv[2], std::atol(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--flood") == 0) return measureFlood(argv[2]);
    long items = argc > 1 ? std::atol(argv[1]) : 8000;
    if (items < 8) items = 8;
    std::fflush(stdout);
    int failed = 0;
    for (const wchar_t* mode : {L"direct", L"queued"}) {
        failed |= runChild(std::wstring(L"--mode ") + mode + L" " + std::to_wstring(items));
        std::fflush(stdout);
    }
    std::printf("\nflood: input messages posted every millisecond while the workers dispatch\n");
    std::printf("mode    workers   items     items/s    inputs  input wait median ms  input wait p99 ms\n");
    std::fflush(stdout);
    for (const wchar_t* mode : {L"direct", L"queued"}) {
        failed |= runChild(std::wstring(L"--flood ") + mode);
        std::fflush(stdout);
    }
    return failed;
}
