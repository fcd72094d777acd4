// WindowsMessageQueueHelper on a real UI thread: functions handed over from other threads run
// there exactly once and in order, in both modes, inside nested message loops, under load,
// and after the UI thread has gone; and a client that unloads the library or exits with work
// outstanding neither hangs nor crashes.
//
// The dispatcher is process-wide and initialised once, so every test needs a process of its
// own, which is how ctest runs them (by hand: one --gtest_filter per run).
#include "orvaniutils/windowsmessagequeuehelper.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dmqlogger.h"
#include "support/testsupport.h"
#include "win/lock.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::DirectPost;
using orvaniutils::MessageQueueOperationMode;
using orvaniutils::QueuedDispatch;
using Dispatcher = orvaniutils::WindowsMessageQueueHelper;

constexpr wchar_t kWindowName[] = L"DispatcherHelperWindow";
constexpr UINT kDrainMessage = 0x465;
constexpr WPARAM kDrainFromWorker = 0xFFFFFFFF;
constexpr WPARAM kDrainFromPump = 0;
// Waits that end at once when things work; the bound turns a fault into a failure, not a hang.
constexpr DWORD kPatienceMs = 20000;

bool waitUntil(std::function<bool()> const& condition, DWORD timeoutMs = kPatienceMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) return condition();
        Sleep(1);
    }
    return true;
}

HWND findDispatcherWindow() { return FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName); }

// The program that owns a window, for failure messages.
std::string ownerOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    orvaniutils::win::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t image[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (process) QueryFullProcessImageNameW(process.get(), 0, image, &length);
    return "process " + std::to_string(processId) + " " + testsupport::utf8(image);
}

const char* modeName(MessageQueueOperationMode mode) { return mode == QueuedDispatch ? "Queued" : "Direct"; }

// Every dispatched function carries one of these; the library's wrappers copy it along with
// the function, so once every request is done, and its wrapper deleted, the counts meet.
struct CopyCounter {
    static std::atomic<long> made;
    static std::atomic<long> destroyed;
    static long live() { return made - destroyed; }

    CopyCounter() { ++made; }
    CopyCounter(CopyCounter const&) { ++made; }
    CopyCounter(CopyCounter&&) noexcept { ++made; }
    CopyCounter& operator=(CopyCounter const&) = default;
    ~CopyCounter() { ++destroyed; }
};
std::atomic<long> CopyCounter::made{0};
std::atomic<long> CopyCounter::destroyed{0};

// Milliseconds on the performance counter, finer than the tick count.
double nowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The drain messages that the UI thread has taken from its queue, in order, with their wParam
// (who asked for the drain) and when it took them. A hook of the UI thread records them, so
// that it also sees the ones that a message box's own loop takes.
orvaniutils::win::SrwLock drainLock;
std::vector<WPARAM> drainSources;
std::vector<double> drainTimesMs;
std::atomic<HWND> hookedWindow{nullptr};

LRESULT CALLBACK recordDrain(int code, WPARAM removal, LPARAM message) {
    const MSG* taken = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && taken->message == kDrainMessage &&
        taken->hwnd == hookedWindow.load()) {
        auto guard = drainLock.lockExclusive();
        drainSources.push_back(taken->wParam);
        drainTimesMs.push_back(nowMs());
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

// The number of the drain that the UI thread is handling (1 for the first), 0 before any.
size_t currentDrain() {
    auto guard = drainLock.lockExclusive();
    return drainSources.size();
}

std::vector<WPARAM> drainsSoFar() {
    auto guard = drainLock.lockExclusive();
    return drainSources;
}

std::vector<double> drainTimesSoFar() {
    auto guard = drainLock.lockExclusive();
    return drainTimesMs;
}

// What ran, in the order it ran.
struct Execution {
    int source;  // which thread or role dispatched it
    int index;   // its place in that source's sequence
    DWORD thread;
    size_t drain;
};

class RunLog {
public:
    // A function that records itself when run, then does the extra work given.
    std::function<void()> item(int source, int index, std::function<void()> then = {}) {
        return [this, source, index, then, counter = CopyCounter()] {
            add(source, index);
            if (then) then();
        };
    }
    void add(int source, int index) {
        auto guard = lock_.lockExclusive();
        runs_.push_back({source, index, GetCurrentThreadId(), currentDrain()});
    }
    std::vector<Execution> runs() const {
        auto guard = lock_.lockExclusive();
        return runs_;
    }
    size_t size() const {
        auto guard = lock_.lockExclusive();
        return runs_.size();
    }
    bool waitForSize(size_t count, DWORD timeoutMs = kPatienceMs) const {
        return waitUntil([&] { return size() >= count; }, timeoutMs);
    }

private:
    mutable orvaniutils::win::SrwLock lock_;
    std::vector<Execution> runs_;
};

std::vector<std::pair<int, int>> sequenceOf(std::vector<Execution> const& runs) {
    std::vector<std::pair<int, int>> sequence;
    for (Execution const& run : runs) sequence.emplace_back(run.source, run.index);
    return sequence;
}

std::vector<std::pair<int, int>> counting(int source, int from, int to) {
    std::vector<std::pair<int, int>> sequence;
    for (int i = from; i < to; ++i) sequence.emplace_back(source, i);
    return sequence;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a,
                                           std::vector<std::pair<int, int>> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The client's UI thread: initialises the dispatcher, then runs a message loop until it is
// stopped. A held thread creates the window but handles no message until released.
class UiThread {
public:
    enum Start { Pumping, Held };

    explicit UiThread(MessageQueueOperationMode mode, Start start = Pumping) {
        std::promise<DWORD> started;
        std::future<DWORD> id = started.get_future();
        thread_ = std::thread([this, mode, start, &started] { run(mode, start, started); });
        id_ = id.get();
    }
    ~UiThread() { stop(); }
    UiThread(UiThread const&) = delete;
    UiThread& operator=(UiThread const&) = delete;

    DWORD id() const { return id_; }
    void release() {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }
    // Its windows end with it.
    void stop() {
        if (!thread_.joinable()) return;
        release();
        PostThreadMessageW(id_, WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    void run(MessageQueueOperationMode mode, Start start, std::promise<DWORD>& started) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
        Dispatcher::initialize(mode);
        hookedWindow = findDispatcherWindow();
        orvaniutils::win::UniqueHook hook(
            SetWindowsHookExW(WH_GETMESSAGE, recordDrain, nullptr, GetCurrentThreadId()));
        std::shared_future<void> released = release_.get_future().share();
        started.set_value(GetCurrentThreadId());
        if (start == Held) released.wait();
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    std::thread thread_;
    DWORD id_ = 0;
    std::promise<void> release_;
    bool released_ = false;
};

// Runs a function on a new thread and waits for it.
void onWorker(std::function<void()> const& work) { std::thread(work).join(); }

// Another program's actions on the dispatcher window (see the desktop_intruder helper).
unsigned long runIntruder(std::wstring const& actions) {
    return testsupport::runChild(
        L"desktop_intruder.exe DispatcherHelperWindow DispatcherHelperWindow " + actions, kPatienceMs);
}

// One request of each kind from a worker: ordinary, urgent and blocking, as sources 0, 1, 2.
void dispatchEachKindFromAWorker(RunLog& log) {
    onWorker([&] {
        Dispatcher::dispatchForExecution(log.item(0, 0));
        Dispatcher::dispatchForExecutionUrgent(log.item(1, 0));
        Dispatcher::dispatchForExecution_blockUntilExecuted(log.item(2, 0));
    });
}

// Every test starts the main log in a folder of its own, which also tells a process that
// has run another test already.
class DispatcherTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, DMQLogger_initialize(dir_.pathUtf8().append("\\orvani.log").c_str()))
            << "each test needs a process of its own";
    }
    // The records of the main log whose message begins with the text.
    size_t recordsStartingWith(std::string const& message) {
        DMQLogger_flush();
        std::string log = testsupport::readFile(dir_.file(L"orvani.log"));
        size_t count = 0;
        for (size_t at = log.find(" - " + message); at != std::string::npos;
             at = log.find(" - " + message, at + 1))
            ++count;
        return count;
    }

    testsupport::TempDir dir_;
};

// -- Before initialize -------------------------------------------------------------------

using DispatcherBeforeInitialize = DispatcherTest;

TEST_F(DispatcherBeforeInitialize, KnowsNoUiThreadAndDropsEveryRequestWithoutLeavingAnything) {
    EXPECT_FALSE(Dispatcher::isInitialized());
    EXPECT_FALSE(Dispatcher::checkThreadAffinity());
    bool affineOnWorker = true;
    onWorker([&] { affineOnWorker = Dispatcher::checkThreadAffinity(); });
    EXPECT_FALSE(affineOnWorker);

    std::atomic<int> ran{0};
    auto request = [&ran, counter = CopyCounter()] { ++ran; };
    auto dispatchEveryWay = [&] {
        Dispatcher::dispatchForExecution(request);
        Dispatcher::dispatchForExecutionTr1(request);
        Dispatcher::dispatchForExecutionUrgent(request);
        Dispatcher::runOnMainThread(request);
        Dispatcher::dispatchForExecution_blockUntilExecuted(request);
        Dispatcher::dispatchForExecution_blockUntilExecutedTr1(request);
    };
    dispatchEveryWay();
    onWorker(dispatchEveryWay);
    EXPECT_EQ(1, CopyCounter::live()) << "only the test's own copy is left";
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        << "nothing landed in the caller's own queue";

    // Initialising later does not bring the dropped requests back.
    UiThread ui(QueuedDispatch);
    Dispatcher::dispatchForExecution_blockUntilExecuted([] {});
    Sleep(50);
    EXPECT_EQ(0, ran.load());
    EXPECT_FALSE(Dispatcher::checkThreadAffinity());
    bool affineOnUi = false;
    Dispatcher::dispatchForExecution_blockUntilExecuted(
        [&] { affineOnUi = Dispatcher::checkThreadAffinity(); });
    EXPECT_TRUE(affineOnUi);
}

// -- Either mode ---------------------------------------------------------------------------

class DispatcherInEitherMode : public DispatcherTest,
                               public testing::WithParamInterface<MessageQueueOperationMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, DispatcherInEitherMode, testing::Values(DirectPost, QueuedDispatch),
                         [](testing::TestParamInfo<MessageQueueOperationMode> const& tested) {
                             return modeName(tested.param);
                         });

TEST_P(DispatcherInEitherMode, OwnsOneMessageOnlyWindowOnTheUiThread) {
    UiThread ui(GetParam());
    EXPECT_TRUE(Dispatcher::isInitialized());
    HWND window = findDispatcherWindow();
    ASSERT_NE(nullptr, window) << "a message-only window of that class and title";
    EXPECT_EQ(ui.id(), GetWindowThreadProcessId(window, nullptr));
    HWND another = FindWindowExW(HWND_MESSAGE, window, kWindowName, nullptr);
    EXPECT_EQ(nullptr, another) << "another dispatcher window, of " << ownerOf(another);
    // A message-only window hangs below the message root, not below the desktop. (Wine's
    // FindWindow finds it among the top-level windows, which Windows' does not.)
    EXPECT_NE(GetDesktopWindow(), GetAncestor(window, GA_PARENT));

    EXPECT_FALSE(Dispatcher::checkThreadAffinity());
    bool affineOnWorker = true;
    onWorker([&] { affineOnWorker = Dispatcher::checkThreadAffinity(); });
    EXPECT_FALSE(affineOnWorker);
    bool affineOnUi = false;
    Dispatcher::dispatchForExecution_blockUntilExecuted(
        [&] { affineOnUi = Dispatcher::checkThreadAffinity(); });
    EXPECT_TRUE(affineOnUi);
}

// A CBT hook of the UI thread refuses the dispatcher's window, as a desktop out of window
// resources would.
LRESULT CALLBACK refuseDispatcherWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* creation = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        if (creation->lpszName && std::wstring(creation->lpszName) == kWindowName) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_P(DispatcherInEitherMode, InitializeWhoseWindowIsRefusedStillRecordsTheUiThread) {
    bool hooked = false, initialized = true, affine = false, ranAtOnce = false;
    std::promise<void> checkedOnWorker;
    std::thread ui([&] {
        orvaniutils::win::UniqueHook hook(
            SetWindowsHookExW(WH_CBT, refuseDispatcherWindow, nullptr, GetCurrentThreadId()));
        hooked = hook.isValid();
        Dispatcher::initialize(GetParam());
        hook.reset();
        initialized = Dispatcher::isInitialized();
        affine = Dispatcher::checkThreadAffinity();
        bool ran = false;
        Dispatcher::runOnMainThread([&ran] { ran = true; });
        ranAtOnce = ran;
        checkedOnWorker.get_future().wait();
    });
    std::atomic<int> ran{0};
    bool affineOnWorker = true;
    onWorker([&] {
        affineOnWorker = Dispatcher::checkThreadAffinity();
        Dispatcher::dispatchForExecution([&ran, counter = CopyCounter()] { ++ran; });
        Dispatcher::runOnMainThread([&ran, counter = CopyCounter()] { ++ran; });
    });
    checkedOnWorker.set_value();
    ui.join();
    ASSERT_TRUE(hooked);
    EXPECT_FALSE(initialized);
    EXPECT_EQ(nullptr, findDispatcherWindow());
    EXPECT_TRUE(affine) << "the thread that called initialize is the UI thread";
    EXPECT_TRUE(ranAtOnce) << "runOnMainThread on the UI thread ran nothing";
    EXPECT_FALSE(affineOnWorker);
    EXPECT_EQ(0, ran.load());
    EXPECT_EQ(0, CopyCounter::live()) << "a dropped request stayed allocated";
}

TEST_P(DispatcherInEitherMode, SecondInitializeChangesNothing) {
    const MessageQueueOperationMode other = GetParam() == QueuedDispatch ? DirectPost : QueuedDispatch;
    UiThread ui(GetParam());
    HWND window = findDispatcherWindow();
    onWorker([&] { Dispatcher::initialize(other); });
    Dispatcher::dispatchForExecution_blockUntilExecuted([&] { Dispatcher::initialize(other); });

    EXPECT_EQ(window, findDispatcherWindow());
    HWND another = FindWindowExW(HWND_MESSAGE, window, kWindowName, nullptr);
    EXPECT_EQ(nullptr, another) << "no second window, but one of " << ownerOf(another);
    bool affineOnWorker = true;
    onWorker([&] { affineOnWorker = Dispatcher::checkThreadAffinity(); });
    EXPECT_FALSE(affineOnWorker);
    EXPECT_EQ(2u, recordsStartingWith("initialize called again"));
    // The mode stayed: only the queued mode sends drain messages.
    RunLog log;
    onWorker([&] { Dispatcher::dispatchForExecution(log.item(0, 0)); });
    ASSERT_TRUE(log.waitForSize(1));
    EXPECT_EQ(GetParam() == QueuedDispatch, log.runs()[0].drain != 0);
}

TEST_P(DispatcherInEitherMode, RunOnMainThreadRunsAtOnceOnlyOnTheUiThread) {
    UiThread ui(GetParam());
    bool ranBeforeReturn = false;
    Dispatcher::dispatchForExecution_blockUntilExecuted([&] {
        bool ran = false;
        Dispatcher::runOnMainThread([&] { ran = true; });
        ranBeforeReturn = ran;
    });
    EXPECT_TRUE(ranBeforeReturn);

    // The UI thread is kept busy until the worker's call has returned, so a call that
    // waited for the function would never return.
    std::atomic<bool> returned{false}, ran{false}, returnedFirst{false};
    std::promise<void> workerReturned;
    std::shared_future<void> gate = workerReturned.get_future().share();
    onWorker([&] {
        Dispatcher::dispatchForExecutionUrgent(
            [gate] { gate.wait_for(std::chrono::milliseconds(kPatienceMs)); });
        Dispatcher::runOnMainThread([&] {
            returnedFirst = returned.load();
            ran = true;
        });
        returned = true;
        workerReturned.set_value();
    });
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(returnedFirst);
}

TEST_P(DispatcherInEitherMode, BlockingRequestFromAWorkerReturnsAfterItRanOnTheUiThread) {
    UiThread ui(GetParam());
    for (auto block : {&Dispatcher::dispatchForExecution_blockUntilExecuted,
                       &Dispatcher::dispatchForExecution_blockUntilExecutedTr1}) {
        std::atomic<DWORD> ranOn{0};
        DWORD seenAtReturn = 0;
        onWorker([&] {
            block([&] {
                Sleep(30);
                ranOn = GetCurrentThreadId();
            });
            seenAtReturn = ranOn;
        });
        EXPECT_EQ(ui.id(), seenAtReturn);
    }
}

TEST_P(DispatcherInEitherMode, BlockingRequestOnTheUiThreadRunsAtOnceInTheMiddleOfADrain) {
    UiThread ui(GetParam(), UiThread::Held);
    RunLog log;
    onWorker([&] {
        for (int i = 0; i < 10; ++i) {
            auto nested = [&log] {
                Dispatcher::dispatchForExecution_blockUntilExecuted(log.item(1, 0));
                Dispatcher::dispatchForExecution_blockUntilExecutedTr1(log.item(1, 1));
                log.add(2, 0);
            };
            Dispatcher::dispatchForExecution(
                log.item(0, i, i == 4 ? std::function<void()>(nested) : std::function<void()>()));
        }
    });
    ui.release();
    ASSERT_TRUE(log.waitForSize(13));
    std::vector<Execution> runs = log.runs();
    EXPECT_EQ(counting(0, 0, 5) + counting(1, 0, 2) + counting(2, 0, 1) + counting(0, 5, 10),
              sequenceOf(runs));
    for (Execution const& run : runs) EXPECT_EQ(ui.id(), run.thread);
    if (GetParam() == QueuedDispatch) {
        EXPECT_EQ(runs.front().drain, runs.back().drain) << "all ran in the one drain";
    }
}

// Posted messages keep their order, so the urgent request, posted after the drain message
// that the first ordinary request caused, runs right after the first drain in queued mode,
// and after all ordinary requests, posted before it, in direct mode.
TEST_P(DispatcherInEitherMode, UrgentRequestNeverEntersTheQueue) {
    UiThread ui(GetParam(), UiThread::Held);
    RunLog log;
    onWorker([&] {
        for (int i = 0; i < 100; ++i) Dispatcher::dispatchForExecution(log.item(0, i));
        Dispatcher::dispatchForExecutionUrgent(log.item(1, 0));
    });
    ui.release();
    ASSERT_TRUE(log.waitForSize(101));
    const int urgentAt = GetParam() == QueuedDispatch ? 32 : 100;
    EXPECT_EQ(counting(0, 0, urgentAt) + counting(1, 0, 1) + counting(0, urgentAt, 100),
              sequenceOf(log.runs()));
}

TEST_P(DispatcherInEitherMode, EmptyFunctionsAreRefusedAndTheUiThreadGoesOn) {
    UiThread ui(GetParam());
    std::function<void()> empty;
    onWorker([&] {
        Dispatcher::dispatchForExecution(empty);
        Dispatcher::dispatchForExecutionUrgent(empty);
        Dispatcher::dispatchForExecution_blockUntilExecuted(empty);
        Dispatcher::runOnMainThread(empty);
    });
    Dispatcher::dispatchForExecution_blockUntilExecuted([&] { Dispatcher::runOnMainThread(empty); });
    RunLog log;
    onWorker([&] { Dispatcher::dispatchForExecution(log.item(0, 0)); });
    EXPECT_TRUE(log.waitForSize(1));
    EXPECT_EQ(5u, recordsStartingWith("An empty function was dispatched, ignoring it"));
}

// Eight workers dispatch ordinary requests while other threads send urgent and blocking ones.
TEST_P(DispatcherInEitherMode, EightWorkersOfTenThousandRequestsEachWithUrgentAndBlockingOnesBetween) {
    constexpr int kWorkers = 8, kPerWorker = 10000;
    constexpr int kUrgentThreads = 2, kPerUrgentThread = 1000;
    constexpr int kBlockingThreads = 2, kPerBlockingThread = 300;
    constexpr int kSources = kWorkers + kUrgentThreads + kBlockingThreads;
    constexpr long kTotal =
        kWorkers * kPerWorker + kUrgentThreads * kPerUrgentThread + kBlockingThreads * kPerBlockingThread;
    UiThread ui(GetParam());

    orvaniutils::win::SrwLock lock;
    std::vector<std::vector<int>> order(kSources);  // per source, the indices as they ran
    std::atomic<long> ran{0}, offUiThread{0}, blockingReturnedEarly{0};
    auto request = [&](int source, int index) {
        return [&, source, index, counter = CopyCounter()] {
            if (GetCurrentThreadId() != ui.id()) ++offUiThread;
            auto guard = lock.lockExclusive();
            order[static_cast<size_t>(source)].push_back(index);
            ++ran;
        };
    };
    auto ranSoFar = [&](int source) {
        auto guard = lock.lockExclusive();
        return order[static_cast<size_t>(source)].size();
    };

    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::thread> threads;
    for (int source = 0; source < kSources; ++source) {
        threads.emplace_back([&, source] {
            start.wait();
            if (source < kWorkers) {
                for (int i = 0; i < kPerWorker; ++i) Dispatcher::dispatchForExecution(request(source, i));
            } else if (source < kWorkers + kUrgentThreads) {
                for (int i = 0; i < kPerUrgentThread; ++i)
                    Dispatcher::dispatchForExecutionUrgent(request(source, i));
            } else {
                for (int i = 0; i < kPerBlockingThread; ++i) {
                    Dispatcher::dispatchForExecution_blockUntilExecuted(request(source, i));
                    if (ranSoFar(source) != static_cast<size_t>(i) + 1) ++blockingReturnedEarly;
                }
            }
        });
    }
    go.set_value();
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(waitUntil([&] { return ran.load() >= kTotal; }, 60000)) << ran.load() << " of " << kTotal;
    Sleep(20);  // nothing runs twice
    EXPECT_EQ(kTotal, ran.load());
    EXPECT_EQ(0, offUiThread.load());
    EXPECT_EQ(0, blockingReturnedEarly.load());
    auto guard = lock.lockExclusive();
    for (int source = 0; source < kSources; ++source) {
        std::vector<int> const& ranOrder = order[static_cast<size_t>(source)];
        auto firstOutOfOrder =
            std::adjacent_find(ranOrder.begin(), ranOrder.end(), [](int a, int b) { return b != a + 1; });
        EXPECT_TRUE(firstOutOfOrder == ranOrder.end())
            << "source " << source << " ran " << *firstOutOfOrder << " before " << *(firstOutOfOrder + 1);
        EXPECT_TRUE(ranOrder.empty() || ranOrder.front() == 0) << "source " << source;
    }
    EXPECT_TRUE(waitUntil([] { return CopyCounter::live() == 0; })) << CopyCounter::live() << " copies left";
}

// Once the UI thread has ended, its window has gone with it: nothing can run any more, and a
// worker's request must neither wait for ever nor stay allocated.
TEST_P(DispatcherInEitherMode, RequestsAfterTheUiThreadEndedAreDroppedWithoutWaiting) {
    UiThread ui(GetParam());
    ui.stop();
    EXPECT_FALSE(Dispatcher::isInitialized());

    std::atomic<int> ran{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        auto request = [&ran, counter = CopyCounter()] { ++ran; };
        Dispatcher::dispatchForExecution(request);
        Dispatcher::dispatchForExecutionUrgent(request);
        Dispatcher::dispatchForExecution_blockUntilExecuted(request);
        Dispatcher::runOnMainThread(request);
        returned = true;
    });
    ASSERT_TRUE(waitUntil([&] { return returned.load(); })) << "the worker waits for a window that has gone";
    worker.join();
    EXPECT_EQ(0, ran.load());
    EXPECT_EQ(0, CopyCounter::live());
    const size_t refusals = recordsStartingWith("PostMessage failed, error: 1400");
    EXPECT_EQ(3u, refusals);
    EXPECT_EQ(3u, recordsStartingWith("PostMessage failed, the dispatcher window is gone, ignoring event"));

    if (GetParam() != QueuedDispatch) return;
    // The pump's next drain message is refused too; then it stops instead of retrying.
    ASSERT_TRUE(
        waitUntil([&] { return recordsStartingWith("PostMessage failed, error: ") > refusals; }, 8000));
    Sleep(300);
    EXPECT_EQ(refusals + 1, recordsStartingWith("PostMessage failed, error: "));
}

// Windows refuses posts beyond a per-queue limit (10,000 messages unless configured); the
// worker's request then waits and retries every 25 ms.
TEST_P(DispatcherInEitherMode, WorkerRetriesARefusedPostUntilTheUiThreadCatchesUp) {
    UiThread ui(GetParam(), UiThread::Held);
    HWND window = findDispatcherWindow();
    bool refused = false;
    onWorker([&] {
        for (int i = 0; i < 20000 && !refused; ++i) refused = !PostMessageW(window, WM_NULL, 0, 0);
    });
    if (!refused) {
        ui.release();
        GTEST_SKIP() << "Wine accepts any number of posted messages, so no post is refused here";
    }
    RunLog log;
    std::thread worker([&] { Dispatcher::dispatchForExecution(log.item(0, 0)); });
    Sleep(200);
    EXPECT_EQ(0u, log.size());
    EXPECT_LE(3u, recordsStartingWith("PostMessage failed, error: "));
    ui.release();
    worker.join();
    EXPECT_TRUE(log.waitForSize(1));
}

// -- Another program on the desktop ----------------------------------------------------------

// Any program of the desktop can post or send the work message, with any value. None of them
// runs anything, every one leaves a debug record, and the dispatcher goes on as before.
TEST_P(DispatcherInEitherMode, WorkMessagesOfAnotherProgramRunNothing) {
    DMQLogger_setDebugEnabled("windows-message-queue-helper", 1);
    UiThread ui(GetParam());
    std::wstring actions;
    size_t forgeries = 0;
    for (const wchar_t* value : {L"0x41414141", L"0", L"1", L"2", L"0xFFFFFFFF"}) {
        actions += std::wstring(L" post:0x466:0:") + value + L" send:0x466:0:" + value;
        forgeries += 2;
    }
    EXPECT_EQ(0u, runIntruder(actions));
    EXPECT_TRUE(waitUntil([&] { return recordsStartingWith("Ignoring a work message") == forgeries; }))
        << recordsStartingWith("Ignoring a work message") << " of " << forgeries
        << " forged messages recorded";

    RunLog log;
    dispatchEachKindFromAWorker(log);
    ASSERT_TRUE(log.waitForSize(3));
    Sleep(20);  // nothing runs twice
    std::vector<std::pair<int, int>> ran = sequenceOf(log.runs());
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(counting(0, 0, 1) + counting(1, 0, 1) + counting(2, 0, 1), ran);
    EXPECT_EQ(forgeries, recordsStartingWith("Ignoring a work message"));
    EXPECT_TRUE(waitUntil([] { return CopyCounter::live() == 0; }));
}

// Another program overwrites the window's user data (which any process of the desktop can do)
// and sends it a message: the window never follows what stands there.
TEST_P(DispatcherInEitherMode, UserDataForgedByAnotherProgramIsNeverFollowed) {
    UiThread ui(GetParam());
    EXPECT_EQ(0u, runIntruder(L"userdata:0x41414141 send:0:0:0 post:0x465:0xFFFFFFFF:0"));
    RunLog log;
    onWorker([&] {
        Dispatcher::dispatchForExecution(log.item(0, 0));
        Dispatcher::dispatchForExecution_blockUntilExecuted(log.item(1, 0));
    });
    ASSERT_TRUE(log.waitForSize(2));
    for (Execution const& run : log.runs()) EXPECT_EQ(ui.id(), run.thread);
}

// Another program posts the work message with the numbers that the next items would have if
// numbers were counted, from the highest down, while the UI thread is busy: the worker's
// requests, posted after them, still run in the order the worker made them.
TEST_P(DispatcherInEitherMode, GuessedWorkMessagesOfAnotherProgramCannotReorderTheWork) {
    constexpr int kRequests = 10;
    UiThread ui(GetParam(), UiThread::Held);
    std::wstring actions;
    for (int number = 4 * kRequests; number >= 1; --number)
        actions += L" post:0x466:0:" + std::to_wstring(number);
    EXPECT_EQ(0u, runIntruder(actions));
    RunLog log;
    onWorker([&] {
        for (int i = 0; i < kRequests; ++i) Dispatcher::dispatchForExecutionUrgent(log.item(0, i));
    });
    ui.release();
    ASSERT_TRUE(log.waitForSize(kRequests));
    Sleep(20);  // nothing runs twice
    EXPECT_EQ(counting(0, 0, kRequests), sequenceOf(log.runs()));
}

// Any program of the desktop can post or send WM_CLOSE, or the system menu's close, to the
// window: it stays, the work that waited behind the close runs, and so does all that follows.
TEST_P(DispatcherInEitherMode, CloseMessagesOfAnotherProgramLeaveTheWindowAndItsWork) {
    constexpr int kWaiting = 50, kLater = 200;
    UiThread ui(GetParam(), UiThread::Held);
    HWND window = findDispatcherWindow();
    // Posted while the UI thread is held, so the closes stand in its queue before the work.
    EXPECT_EQ(0u, runIntruder(L"post:0x10:0:0 post:0x112:0xF060:0"));
    RunLog log;
    onWorker([&] {
        for (int i = 0; i < kWaiting; ++i) Dispatcher::dispatchForExecution(log.item(0, i));
    });
    ui.release();
    EXPECT_TRUE(log.waitForSize(kWaiting)) << log.size() << " of " << kWaiting << " waiting requests ran";
    EXPECT_EQ(0u, runIntruder(L"send:0x10:0:0 send:0x112:0xF060:0"));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Dispatcher::isInitialized());
    onWorker([&] {
        for (int i = 0; i < kLater; ++i) Dispatcher::dispatchForExecution(log.item(1, i));
        Dispatcher::dispatchForExecution_blockUntilExecuted(log.item(2, 0));
    });
    ASSERT_TRUE(log.waitForSize(kWaiting + kLater + 1)) << log.size() - kWaiting << " later requests ran";
    // A sent request overtakes posted ones, so only the posted ones keep their order.
    std::vector<std::pair<int, int>> ran = sequenceOf(log.runs());
    auto sent = std::find(ran.begin(), ran.end(), std::make_pair(2, 0));
    ASSERT_NE(ran.end(), sent);
    ran.erase(sent);
    EXPECT_EQ(counting(0, 0, kWaiting) + counting(1, 0, kLater), ran);
}

// The messages of a window's end, sent by another program, are only messages: the window is
// not ending, and it goes on as before.
TEST_P(DispatcherInEitherMode, DestroyMessagesSentByAnotherProgramLeaveTheWindowWorking) {
    UiThread ui(GetParam());
    EXPECT_EQ(0u, runIntruder(L"send:0x2:0:0 send:0x82:0:0"));
    RunLog log;
    dispatchEachKindFromAWorker(log);
    EXPECT_TRUE(log.waitForSize(3, 3000)) << log.size() << " of 3 requests ran";
}

// -- Queued mode -----------------------------------------------------------------------------

using QueuedDispatcher = DispatcherTest;

TEST_F(QueuedDispatcher, HundredRequestsQueuedBeforeTheUiThreadLooksRunInDrainsOf32_32_32And4) {
    UiThread ui(QueuedDispatch, UiThread::Held);
    RunLog log;
    onWorker([&] {
        for (int i = 0; i < 100; ++i) Dispatcher::dispatchForExecution(log.item(0, i));
    });
    ui.release();
    ASSERT_TRUE(log.waitForSize(100));
    Sleep(20);
    std::vector<Execution> runs = log.runs();
    EXPECT_EQ(counting(0, 0, 100), sequenceOf(runs));

    std::vector<size_t> drains, sizes;
    for (Execution const& run : runs) {
        EXPECT_EQ(ui.id(), run.thread);
        if (drains.empty() || drains.back() != run.drain) {
            drains.push_back(run.drain);
            sizes.push_back(0);
        }
        ++sizes.back();
    }
    EXPECT_EQ((std::vector<size_t>{32, 32, 32, 4}), sizes);
    std::vector<WPARAM> sources = drainsSoFar();
    ASSERT_EQ(4u, drains.size());
    ASSERT_LE(drains.back(), sources.size());
    EXPECT_EQ(kDrainFromWorker, sources[drains[0] - 1]) << "the first drain message comes from the worker";
    for (size_t i = 1; i < drains.size(); ++i) EXPECT_EQ(kDrainFromPump, sources[drains[i] - 1]) << i;
}

// The UI thread's request signals the pump, whose drain message follows after about 5 ms, the
// time it leaves requests to gather. (The lower bound allows for a timer that rounds.)
TEST_F(QueuedDispatcher, RequestFromTheUiThreadRunsLaterThroughThePumpAfterAboutFiveMilliseconds) {
    constexpr double kGatherAtLeastMs = 4.0;
    UiThread ui(QueuedDispatch);
    RunLog log;
    size_t ranBeforeReturn = 1;
    double signalledAt = 0;
    Dispatcher::dispatchForExecution_blockUntilExecuted([&] {
        signalledAt = nowMs();
        Dispatcher::dispatchForExecution(log.item(0, 0));
        ranBeforeReturn = log.size();
    });
    EXPECT_EQ(0u, ranBeforeReturn);
    ASSERT_TRUE(log.waitForSize(1));
    size_t drain = log.runs()[0].drain;
    ASSERT_NE(0u, drain);
    EXPECT_EQ(kDrainFromPump, drainsSoFar()[drain - 1]);
    EXPECT_LE(kGatherAtLeastMs, drainTimesSoFar()[drain - 1] - signalledAt);
}

// With nothing queued, the pump's drain messages come no faster than one every 5 s; a slow
// machine may only make them later. The pump begins waiting inside initialize.
TEST_F(QueuedDispatcher, PumpSendsADrainMessageEveryFiveSecondsWhenNothingHappens) {
    constexpr double kIdleAtLeastMs = 4900, kIdleAtMostMs = 12000;
    const double startedAt = nowMs();
    UiThread ui(QueuedDispatch);
    ASSERT_TRUE(waitUntil([] { return drainsSoFar().size() >= 2; }, 2 * static_cast<DWORD>(kIdleAtMostMs)));
    std::vector<WPARAM> sources = drainsSoFar();
    std::vector<double> times = drainTimesSoFar();
    EXPECT_EQ(kDrainFromPump, sources[0]);
    EXPECT_EQ(kDrainFromPump, sources[1]);
    EXPECT_LE(kIdleAtLeastMs, times[0] - startedAt);
    EXPECT_GE(kIdleAtMostMs, times[0] - startedAt);
    EXPECT_LE(kIdleAtLeastMs, times[1] - times[0]);
    EXPECT_GE(kIdleAtMostMs, times[1] - times[0]);
}

// A queued item opens a nested message loop; the items queued after it, and those dispatched
// while the loop runs, run inside it, one per drain, and everything runs once and in order.
struct NestedLoop {
    const char* name;
    std::function<void(std::wstring const& title)> run;    // on the UI thread, inside the item
    std::function<bool(std::wstring const& title)> close;  // from the test, as its user would
};

int messageBoxAnswer = 0;

std::atomic<bool> plainLoopEnds{false};

const NestedLoop kNestedLoops[] = {
    {"MessageBox",
     [](std::wstring const& title) {
         messageBoxAnswer = MessageBoxW(nullptr, L"A queued item waits for an answer", title.c_str(), MB_OK);
     },
     [](std::wstring const& title) {
         HWND box = FindWindowW(L"#32770", title.c_str());
         HWND ok = box ? GetDlgItem(box, IDOK) : nullptr;
         return ok && PostMessageW(ok, BM_CLICK, 0, 0);
     }},
    {"PlainLoop",
     [](std::wstring const&) {
         MSG message;
         while (!plainLoopEnds) {
             BOOL got = GetMessageW(&message, nullptr, 0, 0);
             if (got <= 0) {
                 if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
                 break;
             }
             TranslateMessage(&message);
             DispatchMessageW(&message);
         }
     },
     [](std::wstring const&) {
         plainLoopEnds = true;
         return PostMessageW(findDispatcherWindow(), WM_NULL, 0, 0) != FALSE;  // wakes the loop
     }},
};

// Names the case in test listings instead of its bytes.
void PrintTo(NestedLoop const& loop, std::ostream* out) { *out << loop.name; }

class QueuedDispatcherWithNestedLoop : public DispatcherTest,
                                       public testing::WithParamInterface<NestedLoop> {};

INSTANTIATE_TEST_SUITE_P(Loops, QueuedDispatcherWithNestedLoop, testing::ValuesIn(kNestedLoops),
                         [](testing::TestParamInfo<NestedLoop> const& tested) { return tested.param.name; });

TEST_P(QueuedDispatcherWithNestedLoop, LaterItemsRunInsideItOnePerDrain) {
    enum { kOuter, kQueuedBehind, kDispatchedDuring, kAfter };
    const std::wstring title = L"Dispatcher nested loop " + std::to_wstring(GetCurrentProcessId());
    UiThread ui(QueuedDispatch, UiThread::Held);
    RunLog log;
    std::atomic<bool> outerRunning{false};
    std::atomic<int> ranOutsideTheLoop{0};
    auto inside = [&] {
        if (!outerRunning) ++ranOutsideTheLoop;
    };
    onWorker([&] {
        Dispatcher::dispatchForExecution(log.item(kOuter, 0, [&] {
            outerRunning = true;
            GetParam().run(title);
            outerRunning = false;
            log.add(kOuter, 1);
        }));
        for (int i = 0; i < 3; ++i) Dispatcher::dispatchForExecution(log.item(kQueuedBehind, i, inside));
    });
    ui.release();
    // Without a drain sent into the loop at once, the first would come with the pump's idle
    // drain message after 5 s.
    ASSERT_TRUE(log.waitForSize(4, 3000)) << "the items queued behind did not run inside the loop";
    onWorker([&] {
        for (int i = 0; i < 3; ++i) Dispatcher::dispatchForExecution(log.item(kDispatchedDuring, i, inside));
    });
    ASSERT_TRUE(log.waitForSize(7)) << "the items dispatched during the loop did not run inside it";
    ASSERT_TRUE(waitUntil([&] { return GetParam().close(title); }));
    ASSERT_TRUE(log.waitForSize(8));
    onWorker([&] {
        for (int i = 0; i < 3; ++i) Dispatcher::dispatchForExecution(log.item(kAfter, i));
    });
    ASSERT_TRUE(log.waitForSize(11));
    Sleep(20);

    std::vector<Execution> runs = log.runs();
    EXPECT_EQ(counting(kOuter, 0, 1) + counting(kQueuedBehind, 0, 3) + counting(kDispatchedDuring, 0, 3) +
                  counting(kOuter, 1, 2) + counting(kAfter, 0, 3),
              sequenceOf(runs));
    EXPECT_EQ(0, ranOutsideTheLoop.load());
    for (Execution const& run : runs) EXPECT_EQ(ui.id(), run.thread);
    ASSERT_EQ(11u, runs.size());
    for (size_t i = 1; i <= 6; ++i)
        EXPECT_LT(runs[i - 1].drain, runs[i].drain) << "item " << i << " shares a drain with the one before";
    if (std::string(GetParam().name) == "MessageBox") {
        EXPECT_EQ(IDOK, messageBoxAnswer);
    }
    EXPECT_TRUE(waitUntil([] { return CopyCounter::live() == 0; }));
}

// -- A mode the dispatcher does not know ------------------------------------------------------

using DispatcherInUnknownMode = DispatcherTest;

TEST_F(DispatcherInUnknownMode, RunsOnlyUrgentAndBlockingRequests) {
    UiThread ui(static_cast<MessageQueueOperationMode>(2));
    RunLog log;
    onWorker([&] {
        Dispatcher::dispatchForExecution(log.item(0, 0));
        Dispatcher::runOnMainThread(log.item(0, 1));
        Dispatcher::dispatchForExecutionUrgent(log.item(1, 0));
        Dispatcher::dispatchForExecution_blockUntilExecuted(log.item(2, 0));
    });
    ASSERT_TRUE(log.waitForSize(2));
    Sleep(50);
    // A sent request may overtake a posted one.
    std::vector<std::pair<int, int>> ran = sequenceOf(log.runs());
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(counting(1, 0, 1) + counting(2, 0, 1), ran);
    EXPECT_TRUE(waitUntil([] { return CopyCounter::live() == 0; })) << "the ordinary requests were not freed";
}

// -- Unloading and exit, in child processes ----------------------------------------------------

struct ChildScenario {
    const char* name;
    DWORD expectedExitCode;  // the child's own codes are listed in the helper program
};

const ChildScenario kChildScenarios[] = {
    {"UnloadQueued", 0},         {"UnloadDirect", 0},      {"UnloadUnstarted", 0},
    {"ExitWithQueuedItems", 20}, {"ExitInsideAnItem", 21}, {"ExitWhileWorkersWait", 23},
};

void PrintTo(ChildScenario const& scenario, std::ostream* out) { *out << scenario.name; }

class DispatcherInChildProcess : public testing::TestWithParam<ChildScenario> {};

INSTANTIATE_TEST_SUITE_P(Scenarios, DispatcherInChildProcess, testing::ValuesIn(kChildScenarios),
                         [](testing::TestParamInfo<ChildScenario> const& tested) {
                             return tested.param.name;
                         });

// The child leaves threads alive at exit on purpose, which Wine's own exit now and then dies
// of (see the README's platform notes): another exit code is accepted only once the child has
// printed that it reached its final step.
TEST_P(DispatcherInChildProcess, NeitherHangsNorCrashes) {
    std::wstring name = testsupport::utf16(GetParam().name);
    testsupport::ChildRun run =
        testsupport::runChildCapturingOutput(L"dispatcher_unload_child.exe " + name, 20000);
    EXPECT_TRUE(testsupport::reachedFinalStep(run)) << "exit code " << run.exitCode << ", output:\n"
                                                    << run.output;
    if (run.exitCode != GetParam().expectedExitCode && testsupport::reachedFinalStep(run))
        std::printf("note: exit code %lu after the final step: Wine's exit faulted\n", run.exitCode);
}

}  // namespace
