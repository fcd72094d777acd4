// ThreadHelper: a copy of the caller's function runs once on a new thread; then either the
// caller joins and deletes the thread and the work object, or the library does so on the UI
// thread through the dispatcher. Empty and throwing functions are guarded.
//
// The dispatcher is process-wide and initialised once per process; ctest runs every test in a
// process of its own, so each mode gets its turn. Run by hand in one process, the tests of the
// mode the first test did not choose are skipped.
#include "orvaniutils/threadhelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/testsupport.h"
#include "support/threadprobes.h"

namespace {

using orvaniutils::MessageQueueOperationMode;
using orvaniutils::ThreadHelper;
using orvaniutils::WindowsMessageQueueHelper;
using testsupport::Event;
using testsupport::Handle;
using testsupport::isHeapBlockInUse;

using Launched = std::pair<dmq::Thread*, dmq::Runnable*>;

// The program's UI thread: started by the first test that needs the dispatcher, it initialises
// the dispatcher in that test's mode (once per process) and pumps messages until the last test
// has run; then it is stopped and joined, so that no thread of the tests outlives them.
class UiThread {
public:
    static UiThread& start(MessageQueueOperationMode mode) {
        static UiThread* thread = [mode] {
            auto* started = new UiThread(mode);
            testing::AddGlobalTestEnvironment(new Stopper(started));
            return started;
        }();
        return *thread;
    }
    MessageQueueOperationMode mode() const { return mode_; }
    DWORD id() const { return id_; }

private:
    // Owns the thread until the program's tests have all run.
    class Stopper : public testing::Environment {
    public:
        explicit Stopper(UiThread* thread) : thread_(thread) {}
        void TearDown() override {
            PostThreadMessageW(thread_->id_, WM_QUIT, 0, 0);
            thread_->thread_.join();
            delete thread_;
        }

    private:
        UiThread* thread_;
    };

    explicit UiThread(MessageQueueOperationMode mode) : mode_(mode), thread_([this] { pump(); }) {
        ready_.wait();
    }
    void pump() {
        WindowsMessageQueueHelper::initialize(mode_);
        id_ = GetCurrentThreadId();
        ready_.set();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    MessageQueueOperationMode mode_;
    std::atomic<DWORD> id_{0};
    Event ready_;
    std::thread thread_;
};

// Dispatches a function that signals the returned event after it ran on the UI thread. Both
// paths of dispatchForExecution run items in the order of dispatch.
std::shared_ptr<Event> dispatchMarker(std::function<void()> onUiThread = [] {}) {
    auto done = std::make_shared<Event>();
    WindowsMessageQueueHelper::dispatchForExecution([done, onUiThread] {
        onUiThread();
        done->set();
    });
    return done;
}

// Returns once everything dispatched before has run.
bool drainDispatcher() { return dispatchMarker()->wait(); }

// Keeps the UI thread inside an item of its own until released, so that whatever is
// dispatched meanwhile runs afterwards, in one go.
class UiThreadHold {
public:
    UiThreadHold() : gate_(std::make_shared<Event>()) {
        auto holding = std::make_shared<Event>();
        auto gate = gate_;
        WindowsMessageQueueHelper::dispatchForExecution([gate, holding] {
            holding->set();
            gate->wait();
        });
        holding->wait();
    }
    ~UiThreadHold() { release(); }
    UiThreadHold(UiThreadHold const&) = delete;
    UiThreadHold& operator=(UiThreadHold const&) = delete;
    void release() { gate_->set(); }

private:
    std::shared_ptr<Event> gate_;
};

// Follows the copies of a test function: how many live, who called them, and on which thread
// the last one was destroyed. A call blocks until released, so that a test can look at the
// launched objects while the function runs.
struct Tracker {
    std::atomic<int> alive{0};
    std::atomic<int> calls{0};
    std::atomic<DWORD> callingThread{0};
    std::atomic<DWORD> lastDestroyer{0};
    Event called, released, lastDestroyed;
    // Runs on the thread that destroys the last copy, at that moment.
    std::function<void()> atLastDestruction;
};

class Probe {
public:
    explicit Probe(std::shared_ptr<Tracker> tracker) : tracker_(std::move(tracker)) { ++tracker_->alive; }
    // Moves copy too, so every object that ever holds the function is counted.
    Probe(Probe const& other) : tracker_(other.tracker_) { ++tracker_->alive; }
    Probe& operator=(Probe const&) = delete;
    ~Probe() {
        if (--tracker_->alive != 0) return;
        tracker_->lastDestroyer = GetCurrentThreadId();
        if (tracker_->atLastDestruction) tracker_->atLastDestruction();
        tracker_->lastDestroyed.set();
    }
    void operator()() const {
        tracker_->callingThread = GetCurrentThreadId();
        ++tracker_->calls;
        tracker_->called.set();
        tracker_->released.wait();
    }

private:
    std::shared_ptr<Tracker> tracker_;
};

struct Launcher {
    const char* name;
    Launched (*launch)(std::function<void()>, bool);
    bool (*isItsWork)(dmq::Runnable*);
};

const Launcher kLaunchers[] = {
    {"executeOnNewThread", &ThreadHelper::executeOnNewThread,
     [](dmq::Runnable* work) { return dynamic_cast<orvaniutils::MyRunnable*>(work) != nullptr; }},
    {"executeOnNewThreadTr1", &ThreadHelper::executeOnNewThreadTr1,
     [](dmq::Runnable* work) { return dynamic_cast<orvaniutils::RunnableTr1*>(work) != nullptr; }},
};

void PrintTo(Launcher const& launcher, std::ostream* out) { *out << launcher.name; }

std::string launcherName(testing::TestParamInfo<Launcher> const& launcher) { return launcher.param.name; }

// The framework's primitives are compiled into the library for its own use. Of them a client
// reaches what the installed header declares: the thread's public members, which it calls on
// the thread it owns or on one it makes itself.
TEST(LibraryExports, OfTheThreadPrimitivesOnlyTheThreadsPublicMembers) {
    HMODULE library = GetModuleHandleW(L"OrvaniUtils.dll");
    ASSERT_NE(nullptr, library);
    const char* const exported[] = {"_ZN3dmq6Thread4joinEv", "_ZN3dmq6ThreadD1Ev", "_ZN3dmq6ThreadC1Ev",
                                    "_ZN3dmq6Thread5startEPNS_8RunnableE"};
    for (const char* name : exported) EXPECT_NE(nullptr, GetProcAddress(library, name)) << name;
    const char* const internal[] = {
        "_ZN3dmq5MutexC1Ev",
        "_ZN3dmq5Mutex4lockEv",
        "_ZN3dmq5Mutex6unlockEv",
        "_ZN3dmq10ScopedLockC1ERNS_5MutexE",
        "_ZN11orvaniutils25WindowsMessageQueueHelper21PostMessageGuaranteedEPvjji",
        "_ZN11orvaniutils25WindowsMessageQueueHelper21PostMessageGuaranteedEP6HWND__jjl",
    };
    for (const char* name : internal) EXPECT_EQ(nullptr, GetProcAddress(library, name)) << name;
}

// Defined first so that, run by hand in one process, it comes before any test starts the UI thread.
TEST(BeforeTheDispatcherIsInitialised, TheCleanUpNeverRunsAndBothObjectsStay) {
    if (WindowsMessageQueueHelper::isInitialized())
        GTEST_SKIP() << "an earlier test of this process started it";
    auto tracker = std::make_shared<Tracker>();
    Launched launched = ThreadHelper::executeOnNewThread(Probe(tracker), true);
    ASSERT_TRUE(tracker->called.wait());
    DWORD worker = tracker->callingThread;
    Handle watched(OpenThread(SYNCHRONIZE, FALSE, worker));
    ASSERT_NE(nullptr, watched.get());
    tracker->released.set();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watched.get(), Event::kWait));
    watched.reset();
    EXPECT_EQ(1, tracker->calls);
    EXPECT_EQ(1, tracker->alive) << "the work object and its copy of the function were deleted";
    EXPECT_TRUE(isHeapBlockInUse(launched.first));
    EXPECT_TRUE(isHeapBlockInUse(launched.second));
    Handle reopened(OpenThread(SYNCHRONIZE, FALSE, worker));
    EXPECT_NE(nullptr, reopened.get()) << "the library's handle of the ended thread was closed";
}

class LibraryCleanUp : public testing::TestWithParam<std::tuple<MessageQueueOperationMode, Launcher>> {
protected:
    void SetUp() override {
        MessageQueueOperationMode mode = std::get<0>(GetParam());
        ui_ = &UiThread::start(mode);
        if (ui_->mode() != mode) GTEST_SKIP() << "the dispatcher runs in the other mode in this process";
    }
    UiThread* ui_ = nullptr;
};

// What the UI thread found when it destroyed the last copy of the function, that is when it
// deleted the work object.
struct AtDisposal {
    std::atomic<bool> threadObjectFreed{false};
    std::atomic<bool> threadEndedAndClosed{false};
};

TEST_P(LibraryCleanUp, JoinsAndDeletesThreadAndWorkOnTheUiThreadAfterTheFunction) {
    Launcher const& launcher = std::get<1>(GetParam());
    auto tracker = std::make_shared<Tracker>();
    Launched launched = launcher.launch(Probe(tracker), true);
    ASSERT_TRUE(tracker->called.wait());
    EXPECT_TRUE(launcher.isItsWork(launched.second));
    EXPECT_EQ(1, tracker->alive) << "only the work object's copy should be left";
    EXPECT_TRUE(isHeapBlockInUse(launched.first));
    DWORD worker = tracker->callingThread;
    EXPECT_NE(GetCurrentThreadId(), worker);
    EXPECT_NE(ui_->id(), worker);

    auto seen = std::make_shared<AtDisposal>();
    dmq::Thread* thread = launched.first;
    tracker->atLastDestruction = [seen, thread, worker] {
        seen->threadObjectFreed = !isHeapBlockInUse(thread);
        // An ended thread's object, and with it its id, lasts only while a handle is open.
        seen->threadEndedAndClosed = Handle(OpenThread(SYNCHRONIZE, FALSE, worker)).get() == nullptr;
    };
    tracker->released.set();
    ASSERT_TRUE(tracker->lastDestroyed.wait());
    EXPECT_EQ(ui_->id(), tracker->lastDestroyer) << "the work object was deleted on another thread";
    EXPECT_TRUE(seen->threadObjectFreed) << "the thread was not deleted before the work object";
    EXPECT_TRUE(seen->threadEndedAndClosed) << "the thread was not joined before the work object was deleted";
    EXPECT_EQ(1, tracker->calls);
}

INSTANTIATE_TEST_SUITE_P(Modes, LibraryCleanUp,
                         testing::Combine(testing::Values(orvaniutils::DirectPost,
                                                          orvaniutils::QueuedDispatch),
                                          testing::ValuesIn(kLaunchers)),
                         [](testing::TestParamInfo<LibraryCleanUp::ParamType> const& param) {
                             return std::string(std::get<0>(param.param) == orvaniutils::DirectPost
                                                    ? "DirectPost_"
                                                    : "QueuedDispatch_") +
                                    std::get<1>(param.param).name;
                         });

class CallerOwned : public testing::TestWithParam<Launcher> {};

TEST_P(CallerOwned, TheCallerJoinsAndDeletesAndTheLibraryTouchesNeither) {
    UiThread::start(orvaniutils::QueuedDispatch);
    auto tracker = std::make_shared<Tracker>();
    Launched launched = GetParam().launch(Probe(tracker), false);
    ASSERT_TRUE(tracker->called.wait());
    EXPECT_TRUE(GetParam().isItsWork(launched.second));
    DWORD worker = tracker->callingThread;
    tracker->released.set();
    EXPECT_EQ(0, launched.first->join());
    EXPECT_EQ(nullptr, Handle(OpenThread(SYNCHRONIZE, FALSE, worker)).get()) << "join left the handle open";
    EXPECT_EQ(0, launched.first->join());
    // A clean-up dispatched by mistake would have run by now.
    ASSERT_TRUE(drainDispatcher());
    // The marker's wrapper is deleted on the UI thread after it signalled; a blocking request
    // returns only once its own wrapper is gone, so no other thread touches the heap while it
    // is walked below.
    WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecuted([] {});
    EXPECT_EQ(1, tracker->calls);
    EXPECT_EQ(1, tracker->alive) << "the work object must keep the function until the caller deletes it";
    EXPECT_TRUE(isHeapBlockInUse(launched.first));
    delete launched.first;
    delete launched.second;
    EXPECT_EQ(0, tracker->alive);
    EXPECT_EQ(GetCurrentThreadId(), tracker->lastDestroyer);
}

INSTANTIATE_TEST_SUITE_P(Launchers, CallerOwned, testing::ValuesIn(kLaunchers), launcherName);

class GuardedFunction : public testing::TestWithParam<Launcher> {
protected:
    void SetUp() override { ui_ = &UiThread::start(orvaniutils::QueuedDispatch); }
    UiThread* ui_ = nullptr;
};

TEST_P(GuardedFunction, AnEmptyFunctionRunsNothingAndIsStillCleanedUp) {
    // Held, the UI thread runs the clean-up and the check right after each other, with no
    // allocation in between that could take the freed blocks.
    UiThreadHold hold;
    testsupport::CapturedThreads captured;
    Launched launched = GetParam().launch(std::function<void()>(), true);
    ASSERT_TRUE(captured.waitForCount(1));
    captured.stop();
    ASSERT_EQ(1, captured.count());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(captured.at(0), Event::kWait));
    EXPECT_EQ(0u, testsupport::exitCodeOf(captured.at(0))) << "the thread ended abnormally";
    // The worker queued the clean-up before it ended, so it runs before this check.
    auto threadFreed = std::make_shared<std::atomic<bool>>(false);
    auto workFreed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Event> checked = dispatchMarker([launched, threadFreed, workFreed] {
        *threadFreed = !isHeapBlockInUse(launched.first);
        *workFreed = !isHeapBlockInUse(launched.second);
    });
    hold.release();
    ASSERT_TRUE(checked->wait());
    EXPECT_TRUE(*threadFreed);
    EXPECT_TRUE(*workFreed);
}

// Points the C runtime's standard output, which the library shares, at a file for a while.
class CapturedStdout {
public:
    explicit CapturedStdout(std::wstring path) : path_(std::move(path)) {
        std::fflush(stdout);
        saved_ = _dup(1);
        int file = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
        _dup2(file, 1);
        _close(file);
    }
    ~CapturedStdout() { restore(); }
    std::string text() {
        restore();
        return testsupport::readFile(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        _dup2(saved_, 1);
        _close(saved_);
        saved_ = -1;
    }

    std::wstring path_;
    int saved_ = -1;
};

TEST_P(GuardedFunction, AnEscapingExceptionIsPrintedAndTheCleanUpStillHappens) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* printed;
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("socket closed"); },
         "Exception escaped thread function: socket closed\n"},
        {"int", [] { throw 42; }, "Exception escaped thread function\n"},
    };
    testsupport::TempDir dir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto tracker = std::make_shared<Tracker>();
        bool called = false, destroyed = false;
        std::string printed;
        {
            // Nothing may fail between here and text(): gtest would print into the file.
            CapturedStdout output(dir.file(L"stdout.txt"));
            GetParam().launch(
                [probe = Probe(tracker), raise = c.raise] {
                    probe();
                    raise();
                },
                true);
            called = tracker->called.wait();
            tracker->released.set();
            destroyed = tracker->lastDestroyed.wait();
            printed = output.text();
        }
        ASSERT_TRUE(called);
        ASSERT_TRUE(destroyed);
        EXPECT_EQ(ui_->id(), tracker->lastDestroyer);
        EXPECT_EQ(1, tracker->calls);
        EXPECT_EQ(c.printed, printed);
    }
}

INSTANTIATE_TEST_SUITE_P(Launchers, GuardedFunction, testing::ValuesIn(kLaunchers), launcherName);

}  // namespace
