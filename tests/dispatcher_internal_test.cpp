// WindowsMessageQueueHelper with its post and send calls replaced: the system refusing posts,
// which Wine never does, and the UI thread ending between the check and the send of a
// blocking request, which no test could otherwise time.
//
// The dispatcher is process-wide and initialised once, so every test needs a process of its
// own, which is how ctest runs them (by hand: one --gtest_filter per run).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dmqlogger.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/mainlog.h"
#include "support/scopedseam.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/lock.h"
#include "windowsmessagequeuehelper_internal.h"

namespace {

using orvaniutils::MessageQueueOperationMode;
using Dispatcher = orvaniutils::WindowsMessageQueueHelper;
namespace internal = orvaniutils::internal;
using testsupport::Event;
using testsupport::MainLog;
using testsupport::ScopedSeam;
using testsupport::waitUntil;

constexpr DWORD kRefusal = ERROR_NOT_ENOUGH_QUOTA;  // what Windows answers a full message queue
constexpr double kRetryMs = 25;
// What a timer that rounds may take off the pause between tries.
constexpr double kTimerSlackMs = 5;

// Milliseconds on the performance counter. (Wine's tick count is refreshed in steps, so under
// load two readings can be closer than the time that passed between them.)
double nowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Copies of every dispatched function; once its wrapper is deleted, the counts meet.
struct CopyCounter {
    static std::atomic<long> live;
    CopyCounter() { ++live; }
    CopyCounter(CopyCounter const&) { ++live; }
    ~CopyCounter() { --live; }
};
std::atomic<long> CopyCounter::live{0};

// Refuses the first posts made on one thread, and notes when each attempt was made.
class RefusingPosts {
public:
    RefusingPosts(DWORD thread, int refusals) : refusing_(internal::postMessage, armed(thread, refusals)) {}
    RefusingPosts(RefusingPosts const&) = delete;
    RefusingPosts& operator=(RefusingPosts const&) = delete;

    static std::vector<double> attempts() {
        auto guard = lock_.lockExclusive();
        return attempts_;
    }

private:
    // The replacement, once it knows whom to refuse and how often.
    static internal::PostFunction armed(DWORD thread, int refusals) {
        thread_ = thread;
        refusalsLeft_ = refusals;
        return &RefusingPosts::post;
    }

    static BOOL WINAPI post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (GetCurrentThreadId() == thread_) {
            {
                auto guard = lock_.lockExclusive();
                attempts_.push_back(nowMs());
            }
            if (refusalsLeft_ > 0) {
                --refusalsLeft_;
                SetLastError(kRefusal);
                return FALSE;
            }
        }
        return PostMessageW(window, message, wParam, lParam);
    }

    static std::atomic<DWORD> thread_;
    static std::atomic<int> refusalsLeft_;
    static orvaniutils::win::SrwLock lock_;
    static std::vector<double> attempts_;

    ScopedSeam<decltype(internal::postMessage)> refusing_;
};
std::atomic<DWORD> RefusingPosts::thread_{0};
std::atomic<int> RefusingPosts::refusalsLeft_{0};
orvaniutils::win::SrwLock RefusingPosts::lock_;
std::vector<double> RefusingPosts::attempts_;

size_t countRecords(std::vector<testsupport::LogRecord> const& records, std::string const& level,
                    std::string const& message) {
    size_t count = 0;
    for (auto const& record : records)
        if (record.level == level && record.message == message) ++count;
    return count;
}

class RefusedPostFromAWorker : public testing::TestWithParam<MessageQueueOperationMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, RefusedPostFromAWorker,
                         testing::Values(orvaniutils::DirectPost, orvaniutils::QueuedDispatch),
                         [](testing::TestParamInfo<MessageQueueOperationMode> const& mode) {
                             return mode.param == orvaniutils::QueuedDispatch ? "Queued" : "Direct";
                         });

// The worker's one post (the item itself, or the drain message in queued mode) is refused
// three times, then taken.
TEST_P(RefusedPostFromAWorker, IsLoggedOncePerTryAbout25MsApartAndTheItemThenRunsOnce) {
    const int kRefusals = 3;
    ASSERT_TRUE(MainLog::instance().started());
    size_t logStart = MainLog::instance().size();
    const MessageQueueOperationMode mode = GetParam();
    testsupport::UiThread ui([mode] { Dispatcher::initialize(mode); });
    std::atomic<int> runs{0};
    std::atomic<DWORD> ranOn{0};
    std::thread worker([&] {
        RefusingPosts refusing(GetCurrentThreadId(), kRefusals);
        Dispatcher::dispatchForExecution([&, counter = CopyCounter()] {
            ranOn = GetCurrentThreadId();
            ++runs;
        });
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return runs.load() > 0; }));
    Sleep(50);  // nothing runs twice
    EXPECT_EQ(1, runs.load());
    EXPECT_EQ(ui.id(), ranOn.load());
    EXPECT_TRUE(waitUntil([] { return CopyCounter::live == 0; }));

    std::vector<double> attempts = RefusingPosts::attempts();
    ASSERT_EQ(static_cast<size_t>(kRefusals + 1), attempts.size());
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_LE(kRetryMs - kTimerSlackMs, attempts[i] - attempts[i - 1]) << "try " << i << " came too soon";
    auto records = MainLog::instance().recordsSince(logStart);
    EXPECT_EQ(static_cast<size_t>(kRefusals),
              countRecords(records, "ERROR", "PostMessage failed, error: " + std::to_string(kRefusal)));
    EXPECT_EQ(0u, countRecords(records, "FATAL",
                               "PostMessage failed on UI thread, nothing can be done, ignoring event"));
}

// The UI thread cannot wait for its own queue to empty: its refused post drops the item.
TEST(RefusedPostOnTheUiThread, IsLoggedOnceAndDropsTheItem) {
    size_t logStart = MainLog::instance().size();
    testsupport::UiThread ui([] { Dispatcher::initialize(orvaniutils::DirectPost); });
    std::atomic<int> runs{0};
    ASSERT_TRUE(ui.run([&] {
        RefusingPosts refusing(GetCurrentThreadId(), 1);
        Dispatcher::dispatchForExecutionUrgent([&, counter = CopyCounter()] { ++runs; });
    }));
    EXPECT_EQ(1u, RefusingPosts::attempts().size()) << "the UI thread retried";
    EXPECT_EQ(0, CopyCounter::live.load()) << "the dropped item was not freed";
    ASSERT_TRUE(ui.run([] {}));  // anything posted has been handled by now
    EXPECT_EQ(0, runs.load());
    auto records = MainLog::instance().recordsSince(logStart);
    EXPECT_EQ(1u, countRecords(records, "ERROR", "PostMessage failed, error: " + std::to_string(kRefusal)));
    EXPECT_EQ(1u, countRecords(records, "FATAL",
                               "PostMessage failed on UI thread, nothing can be done, ignoring event"));
}

// Every work message reaches the window twice, as if another program repeated what it saw.
BOOL WINAPI postWorkTwice(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr UINT kWorkMessage = 0x466;
    if (message == kWorkMessage && !PostMessageW(window, message, wParam, lParam)) return FALSE;
    return PostMessageW(window, message, wParam, lParam);
}

TEST(RepeatedWorkMessage, RunsItsItemOnceAndTheRepeatIsRecorded) {
    DMQLogger_setDebugEnabled("windows-message-queue-helper", 1);
    size_t logStart = MainLog::instance().size();
    testsupport::UiThread ui([] { Dispatcher::initialize(orvaniutils::DirectPost); });
    std::atomic<int> runs{0};
    {
        ScopedSeam repeating(internal::postMessage, &postWorkTwice);
        std::thread worker([&] {
            Dispatcher::dispatchForExecution([&, counter = CopyCounter()] { ++runs; });
            Dispatcher::dispatchForExecutionUrgent([&, counter = CopyCounter()] { ++runs; });
        });
        worker.join();
    }
    ASSERT_TRUE(ui.run([] {}));  // posted after the repeats, so handled after them
    EXPECT_EQ(2, runs.load());
    EXPECT_EQ(0, CopyCounter::live.load());
    size_t repeats = 0;
    for (auto const& record : MainLog::instance().recordsSince(logStart))
        if (record.level == "DEBUG" && record.message.rfind("Ignoring a work message", 0) == 0) ++repeats;
    EXPECT_EQ(2u, repeats);
}

// The UI thread ends after the blocking request has found its window, right before the send.
testsupport::UiThread* endingUiThread = nullptr;

LRESULT WINAPI endUiThreadThenSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    endingUiThread->stop();
    return SendMessageW(window, message, wParam, lParam);
}

TEST(BlockingRequest, WhoseUiThreadEndsRightBeforeTheSendIsFreedAndNotRun) {
    testsupport::UiThread ui([] { Dispatcher::initialize(orvaniutils::QueuedDispatch); });
    endingUiThread = &ui;
    std::atomic<int> runs{0};
    std::atomic<bool> returned{false};
    {
        ScopedSeam ending(internal::sendMessage, &endUiThreadThenSend);
        std::thread worker([&] {
            Dispatcher::dispatchForExecution_blockUntilExecuted([&, counter = CopyCounter()] { ++runs; });
            returned = true;
        });
        EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
        worker.join();
    }
    EXPECT_FALSE(Dispatcher::isInitialized());
    EXPECT_EQ(0, runs.load());
    EXPECT_EQ(0, CopyCounter::live.load()) << "the request's wrapper was left allocated";
}

}  // namespace
