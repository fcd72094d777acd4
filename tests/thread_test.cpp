// dmq::Thread, dmq::Mutex and dmq::ScopedLock on real threads: starting and joining, what
// the handle and the operating-system thread do, a start that is overtaken by its own work or
// by a join, naming the thread for a debugger, the printed diagnostic of a failed creation,
// and the lock's exclusion and re-entry.
#include "orvaniutils/dmq/thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dmq/mutex.h"
#include "dmq/thread_internal.h"
#include "support/childprocess.h"
#include "support/scopedseam.h"
#include "support/testsupport.h"
#include "support/threadprobes.h"
#include "win/lock.h"

namespace {

using testsupport::CapturedThreads;
using testsupport::Event;
using testsupport::exitCodeOf;
using testsupport::Handle;

// Both observers in these tests, the vectored handler and the debugger loop, filter on this code,
// so other exceptions raised in the process are not recorded as naming.
const DWORD kSetThreadNameException = 0x406D1388;
const DWORD kWait = Event::kWait;

// Adapts a callable to the interface that dmq::Thread runs and records how often and on which
// thread it ran. The test keeps ownership and must keep the object alive until run() has returned,
// because run() uses its members on the other thread.
class FunctionRunnable : public dmq::Runnable {
public:
    explicit FunctionRunnable(
        std::function<void()> work = [] {}, bool* destroyed = nullptr)
        : work_(std::move(work)), destroyed_(destroyed) {}
    ~FunctionRunnable() override {
        if (destroyed_) *destroyed_ = true;
    }
    void run() override {
        // Stored before the work is called, so work that signals an event has already published
        // its thread id to whoever waits for that event.
        threadId = GetCurrentThreadId();
        ++runs;
        work_();
    }

    // These are atomic because the new thread writes them while a test may read them without
    // having joined, as the ThreadDestroy test does with threadId.
    std::atomic<int> runs{0};
    std::atomic<DWORD> threadId{0};

private:
    std::function<void()> work_;
    // May be null, which means that nobody wants to know. Otherwise the flag must outlive this
    // object, since the destructor writes to it.
    bool* destroyed_;
};

// What a vectored handler registered first, ahead of the library's and the thread runtime's, sees
// of each naming exception.
struct NamingRecord {
    DWORD flags;
    DWORD argumentCount;
    ULONG_PTR type;
    std::string name;
    DWORD namedThread;
    ULONG_PTR reserved;
    DWORD raisingThread;
};

class NamingObserver {
public:
    NamingObserver() {
        instance_ = this;
        handler_ = AddVectoredExceptionHandler(1, observe);
    }
    ~NamingObserver() {
        RemoveVectoredExceptionHandler(handler_);
        instance_ = nullptr;
    }
    std::vector<NamingRecord> records() {
        auto guard = lock_.lockExclusive();
        return records_;
    }

private:
    static LONG WINAPI observe(EXCEPTION_POINTERS* info) {
        EXCEPTION_RECORD const& record = *info->ExceptionRecord;
        NamingObserver* self = instance_;
        if (self && record.ExceptionCode == kSetThreadNameException && record.NumberParameters >= 4) {
            auto guard = self->lock_.lockExclusive();
            self->records_.push_back({record.ExceptionFlags, record.NumberParameters,
                                      record.ExceptionInformation[0],
                                      reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                                      static_cast<DWORD>(record.ExceptionInformation[2]),
                                      record.ExceptionInformation[3], GetCurrentThreadId()});
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    static std::atomic<NamingObserver*> instance_;
    PVOID handler_;
    orvaniutils::win::SrwLock lock_;
    std::vector<NamingRecord> records_;
};

std::atomic<NamingObserver*> NamingObserver::instance_{nullptr};

TEST(ThreadJoin, BeforeStartReturnsZeroAtOnce) {
    dmq::Thread thread;
    EXPECT_EQ(0, thread.join());
    EXPECT_EQ(0, thread.join());
}

TEST(ThreadStart, RunsTheWorkOnceOnANewThreadThatEndsWithExitCodeZero) {
    FunctionRunnable work;
    dmq::Thread thread;
    CapturedThreads captured;
    ASSERT_EQ(0, thread.start(&work));
    EXPECT_EQ(0, thread.join());
    captured.stop();
    EXPECT_EQ(1, work.runs);
    EXPECT_NE(GetCurrentThreadId(), work.threadId);
    ASSERT_EQ(1, captured.count());
    EXPECT_EQ(work.threadId, GetThreadId(captured.at(0)));
    // A zero timeout does not wait but only asks whether the thread has already ended, so the
    // check fails if join() came back early.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(captured.at(0), 0))
        << "join returned before the thread ended";
    EXPECT_EQ(0u, exitCodeOf(captured.at(0)));
}

TEST(ThreadStart, WithoutWorkTheThreadEndsWithExitCodeZeroAndIsNotNamed) {
    // Registered before the thread starts, so that an empty list at the end means no naming
    // exception was raised, not that one was missed.
    NamingObserver naming;
    CapturedThreads captured;
    dmq::Thread thread;
    ASSERT_EQ(0, thread.start(nullptr));
    EXPECT_EQ(0, thread.join());
    captured.stop();
    ASSERT_EQ(1, captured.count());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(captured.at(0), 0));
    EXPECT_EQ(0u, exitCodeOf(captured.at(0)));
    EXPECT_TRUE(naming.records().empty());
}

TEST(ThreadJoin, ClosesTheHandleAndASecondJoinReturnsAtOnce) {
    FunctionRunnable work;
    dmq::Thread thread;
    ASSERT_EQ(0, thread.start(&work));
    EXPECT_EQ(0, thread.join());
    // An ended thread's object, and with it its id, lasts only while a handle is open.
    Handle reopened(OpenThread(SYNCHRONIZE, FALSE, work.threadId));
    EXPECT_EQ(nullptr, reopened.get());
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, thread.join());
}

// Holds start() between creating the thread and storing its handle, for as long as the test's
// pause says, so that whatever can overtake start does so.
class PauseInStart {
public:
    explicit PauseInStart(std::function<void()> pause)
        : pausing_(dmq::internal::afterThreadCreated, armed(std::move(pause))) {}
    ~PauseInStart() {
        pausing_.end();
        pause_ = nullptr;
    }
    PauseInStart(PauseInStart const&) = delete;
    PauseInStart& operator=(PauseInStart const&) = delete;

private:
    static void run() { pause_(); }
    // The pause point, once it knows what to wait for.
    static decltype(&run) armed(std::function<void()> pause) {
        pause_ = std::move(pause);
        return &PauseInStart::run;
    }
    static std::function<void()> pause_;

    testsupport::ScopedSeam<decltype(dmq::internal::afterThreadCreated)> pausing_;
};

std::function<void()> PauseInStart::pause_;

// Long enough for an unhindered thread to run, end and be joined several times over.
const DWORD kOvertakeWindow = 300;

// The launcher's clean-up: the work, as its last act, hands its own thread to another thread
// that joins and deletes it.
TEST(ThreadStart, WorkThatDisposesOfItsThreadWaitsUntilStartHasStoredTheHandle) {
    // Allocated on the heap because the disposer thread deletes it; the test must not touch it
    // once disposeRequested has been set and start() has returned.
    auto* thread = new dmq::Thread();
    Event disposeRequested, disposed;
    std::atomic<int> joined{-1};
    std::thread disposer([&] {
        // If the work never asks for disposal, the wait fails and the disposer leaves without
        // joining or deleting, so disposed stays unset and the later wait reports it.
        if (!disposeRequested.wait()) return;
        joined = thread->join();
        delete thread;
        disposed.set();
    });
    FunctionRunnable work([&] { disposeRequested.set(); });
    bool disposedDuringStart = false;
    int started = -1;
    {
        // Here the timeout is the good outcome: disposed.wait() returning false after 300 ms means
        // the disposer was kept waiting for all of the pause. The enclosing block removes the hook
        // as soon as start() has returned.
        PauseInStart pause([&] { disposedDuringStart = disposed.wait(kOvertakeWindow); });
        started = thread->start(&work);
    }
    ASSERT_EQ(0, started);
    EXPECT_FALSE(disposedDuringStart) << "the thread was joined and deleted before start stored its handle";
    EXPECT_TRUE(disposed.wait());
    disposer.join();
    EXPECT_EQ(0, joined.load());
    EXPECT_EQ(1, work.runs);
    // An ended thread's object, and with it its id, lasts only while a handle is open.
    Handle leaked(OpenThread(SYNCHRONIZE, FALSE, work.threadId));
    EXPECT_EQ(nullptr, leaked.get()) << "the join did not close the thread's handle";
}

TEST(ThreadJoin, RacingAStartOnAnotherThreadWaitsForTheThreadAndClosesItsHandle) {
    dmq::Thread thread;
    Event release, joinedEvent;
    std::atomic<int> joined{-1};
    // The work blocks until released, so a join() that returns before release.set() cannot be
    // explained by the thread having ended.
    FunctionRunnable work([&] { release.wait(); });
    bool joinedDuringStart = false;
    std::thread joiner;
    int started = -1;
    {
        PauseInStart pause([&] {
            // The joiner is created inside the pause, which places its join() after the creation
            // of the thread but before its handle is stored, whatever the scheduler does.
            joiner = std::thread([&] {
                joined = thread.join();
                joinedEvent.set();
            });
            joinedDuringStart = joinedEvent.wait(kOvertakeWindow);
        });
        started = thread.start(&work);
    }
    ASSERT_EQ(0, started);
    EXPECT_FALSE(joinedDuringStart) << "join returned before start had stored the handle";
    // A second window of 300 ms, now with the handle stored and the work still blocked. The first
    // window tests waiting for start(), this one tests waiting for the thread itself.
    EXPECT_FALSE(joinedEvent.wait(kOvertakeWindow)) << "join returned while the thread still ran";
    release.set();
    EXPECT_TRUE(joinedEvent.wait());
    joiner.join();
    EXPECT_EQ(0, joined.load());
    EXPECT_EQ(1, work.runs);
    Handle leaked(OpenThread(SYNCHRONIZE, FALSE, work.threadId));
    EXPECT_EQ(nullptr, leaked.get()) << "the join did not close the thread's handle";
    EXPECT_EQ(0, thread.join());
}

TEST(ThreadDestroy, WithoutJoinLeavesTheThreadRunningWithItsHandleOpenAndTheWorkAlive) {
    Event started, release;
    bool workDestroyed = false;
    auto work = std::make_unique<FunctionRunnable>(
        [&] {
            started.set();
            release.wait();
        },
        &workDestroyed);
    auto thread = std::make_unique<dmq::Thread>();
    ASSERT_EQ(0, thread->start(work.get()));
    ASSERT_TRUE(started.wait());
    // The thread procedure reads the record only before run(), so the object may go now.
    thread.reset();
    EXPECT_FALSE(workDestroyed);
    // Read while the work still exists; it is already set because run() stores it before the
    // callable signals started.
    DWORD id = work->threadId;
    {
        Handle running(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id));
        ASSERT_NE(nullptr, running.get());
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(running.get(), 0));
        release.set();
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(running.get(), kWait));
        EXPECT_EQ(0u, exitCodeOf(running.get()));
    }
    // The block above has ended, so the test's own handle no longer counts. That the id can still
    // be opened shows that destroying the dmq::Thread left its handle open.
    Handle stillThere(OpenThread(SYNCHRONIZE, FALSE, id));
    EXPECT_NE(nullptr, stillThere.get()) << "nothing but the thread's own handle keeps the ended thread";
    work.reset();
    EXPECT_TRUE(workDestroyed);
}

TEST(ThreadName, DefaultThreadNamesItselfUnknownNameByTheDocumentedException) {
    NamingObserver naming;
    FunctionRunnable work;
    dmq::Thread thread;
    ASSERT_EQ(0, thread.start(&work));
    ASSERT_EQ(0, thread.join());
    std::vector<NamingRecord> records = naming.records();
    ASSERT_EQ(1u, records.size());
    NamingRecord const& record = records[0];
    EXPECT_EQ(0u, record.flags) << "a continuable exception without flags";
    EXPECT_EQ(4u, record.argumentCount);
    EXPECT_EQ(0x1000u, record.type);
    EXPECT_EQ("Unknown name", record.name);
    EXPECT_EQ(work.threadId, record.namedThread);
    EXPECT_EQ(0u, record.reserved);
    EXPECT_EQ(work.threadId, record.raisingThread);
    EXPECT_EQ(1, work.runs) << "the thread went on after naming itself";
}

// Reads one byte at a time because the length is unknown and a larger read could run into unmapped
// memory and fail as a whole. For "Unknown name" twelve reads append a character and the
// thirteenth finds the terminator and stops before appending it. A failed read yields the text
// gathered so far, and 256 characters is the limit.
std::string readRemoteText(HANDLE process, ULONG_PTR address) {
    std::string text;
    for (char c = 0; text.size() < 256; text += c) {
        SIZE_T got = 0;
        if (!ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address + text.size()), &c, 1, &got) ||
            got != 1 || c == '\0')
            break;
    }
    return text;
}

// What the debugger loop saw. If finished is false, the child did not start or an event did not
// arrive in time, and exitCode keeps its nonzero default. Entry i of names belongs to entry i of
// namingEvents.
struct DebugSession {
    bool finished = false;
    DWORD exitCode = 0xFFFFFFFF;
    DWORD mainThread = 0;
    std::vector<DEBUG_EVENT> namingEvents;
    std::vector<std::string> names;
};

// Plays an attached debugger for thread_child: it answers each naming exception with the
// given status, as a debugger that shows thread names (DBG_CONTINUE) or one that passes
// exceptions on (DBG_EXCEPTION_NOT_HANDLED) does.
DebugSession debugNamedThreadChild(DWORD namingReply) {
    DebugSession session;
    testsupport::ChildOptions debugged;
    // Makes the calling thread the debugger of the child, so the event loop below has to run on
    // this same thread.
    debugged.creationFlags = DEBUG_ONLY_THIS_PROCESS;
    testsupport::StartedChild child = testsupport::startChild(L"thread_child.exe name", debugged);
    if (!child) return session;
    Handle const& process = child.process;
    session.mainThread = child.mainThreadId;
    while (!session.finished) {
        DEBUG_EVENT event{};
        // A child that produces no event within the limit is killed and detached, so it neither
        // hangs the test nor stays behind; finished remains false.
        if (!WaitForDebugEvent(&event, kWait)) {
            TerminateProcess(process.get(), 0xFFFFFFFF);
            DebugActiveProcessStop(child.id);
            break;
        }
        DWORD reply = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                // An unnamed temporary, destroyed at the end of the statement, which closes the
                // file handle at once.
                Handle{event.u.CreateProcessInfo.hFile};  // the debugger owns the image file's handle
                break;
            case LOAD_DLL_DEBUG_EVENT:
                Handle{event.u.LoadDll.hFile};
                break;
            case EXCEPTION_DEBUG_EVENT: {
                EXCEPTION_RECORD const& record = event.u.Exception.ExceptionRecord;
                if (record.ExceptionCode == kSetThreadNameException) {
                    session.namingEvents.push_back(event);
                    // Read before the event is continued: until then the child is suspended, so
                    // the address it passed still points to the name.
                    session.names.push_back(readRemoteText(process.get(), record.ExceptionInformation[1]));
                    reply = namingReply;
                } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {  // the loader's first stop
                    // Leaves other exceptions to the child's own handlers, as they would be
                    // without a debugger. Answering DBG_CONTINUE would swallow them and hide a
                    // crash.
                    reply = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                session.exitCode = event.u.ExitProcess.dwExitCode;
                session.finished = true;
                break;
            default:
                break;
        }
        // Reached for the exit event too, since the child stays suspended until each reported
        // event is continued. The reply matters only for exception events.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    }
    return session;
}

// The parameter is the debugger's reply to the naming exception; the expectations are the same for
// either reply.
class ThreadNameUnderDebugger : public testing::TestWithParam<DWORD> {};

TEST_P(ThreadNameUnderDebugger, SeesUnknownNameOnceAndTheProgramGoesOn) {
    DebugSession session = debugNamedThreadChild(GetParam());
    ASSERT_TRUE(session.finished) << "thread_child did not start or did not end";
    EXPECT_EQ(0u, session.exitCode) << "1: the work did not run, 2: join failed, 3: start failed";
    // Exactly one event matters most for the passed-on reply: if nothing in the child handled the
    // exception, the debugger would get it again as a second chance and the count would be two.
    ASSERT_EQ(1u, session.namingEvents.size());
    EXCEPTION_DEBUG_INFO const& exception = session.namingEvents[0].u.Exception;
    EXPECT_NE(0u, exception.dwFirstChance);
    EXPECT_EQ(4u, exception.ExceptionRecord.NumberParameters);
    EXPECT_EQ(0x1000u, exception.ExceptionRecord.ExceptionInformation[0]);
    EXPECT_EQ("Unknown name", session.names[0]);
    EXPECT_EQ(session.namingEvents[0].dwThreadId, exception.ExceptionRecord.ExceptionInformation[2]);
    EXPECT_NE(session.mainThread, session.namingEvents[0].dwThreadId);
}

INSTANTIATE_TEST_SUITE_P(Replies, ThreadNameUnderDebugger,
                         testing::Values(static_cast<DWORD>(DBG_CONTINUE),
                                         static_cast<DWORD>(DBG_EXCEPTION_NOT_HANDLED)),
                         [](testing::TestParamInfo<DWORD> const& reply) {
                             return reply.param == static_cast<DWORD>(DBG_CONTINUE) ? "Handled" : "PassedOn";
                         });

TEST(ThreadStart, FailedCreationIsPrintedAndReturnedAndTheWorkNeverRuns) {
    testsupport::ChildRun run = testsupport::runChildCapturingOutput(L"thread_child.exe exhaust", kWait);
    std::string const& output = run.output;
    ASSERT_EQ(0u, run.exitCode) << output;
    // None of these starting values is an expected result, so a value that was not parsed cannot
    // pass for a good one.
    int started = -1, joined = -1, ran = -1;
    size_t result = output.find("start=");
    ASSERT_NE(std::string::npos, result) << output;
    ASSERT_EQ(3, std::sscanf(output.c_str() + result, "start=%d join=%d ran=%d", &started, &joined, &ran));
    EXPECT_NE(0, started) << "without address space for a stack the thread cannot be created";
    EXPECT_EQ(0, joined) << "a thread that never started has no handle";
    EXPECT_EQ(0, ran);
    // The error code depends on the system, so the expected text is built from the reported one.
    // With start=12 the printed diagnostic must also say 12, which ties the message to the return
    // value.
    std::string code = std::to_string(started);
    EXPECT_EQ("exhausting\nError creating thread: " + code + ".\nstart=" + code + " join=0 ran=0\n", output);
}

TEST(Mutex, LockAndUnlockReturnZeroAndTheOwnerMayReEnter) {
    dmq::Mutex mutex;
    EXPECT_EQ(0, mutex.lock());
    EXPECT_EQ(0, mutex.lock());
    EXPECT_EQ(0, mutex.unlock());
    EXPECT_EQ(0, mutex.unlock());
}

// Waiting cannot prove that a contender is blocked, only that it did not get in meanwhile.
const DWORD kStaysOutFor = 200;

TEST(Mutex, ReEnteredLockKeepsOthersOutUntilUnlockedAsOftenAsLocked) {
    dmq::Mutex mutex;
    Event entered;
    FunctionRunnable contender([&] {
        mutex.lock();
        entered.set();
        mutex.unlock();
    });
    dmq::Thread thread;
    // Locked twice before the contender starts, so it cannot get in first. The first unlock leaves
    // one level held and the contender must stay out for 200 ms; the second frees the mutex and
    // lets it in.
    mutex.lock();
    mutex.lock();
    ASSERT_EQ(0, thread.start(&contender));
    mutex.unlock();
    EXPECT_FALSE(entered.wait(kStaysOutFor));
    mutex.unlock();
    EXPECT_TRUE(entered.wait());
    EXPECT_EQ(0, thread.join());
}

TEST(ScopedLock, HoldsTheMutexForItsScopeAndNests) {
    dmq::Mutex mutex;
    Event entered;
    FunctionRunnable contender([&] {
        dmq::ScopedLock lock(mutex);
        entered.set();
    });
    dmq::Thread thread;
    {
        dmq::ScopedLock outer(mutex);
        { dmq::ScopedLock inner(mutex); }
        // The inner lock has already been released here. Had its destructor given up the mutex
        // completely, the contender would enter during the wait below.
        ASSERT_EQ(0, thread.start(&contender));
        EXPECT_FALSE(entered.wait(kStaysOutFor));
    }
    // Has to stand outside the block: the contender can only get the mutex once outer has been
    // destroyed.
    EXPECT_TRUE(entered.wait());
    EXPECT_EQ(0, thread.join());
}

TEST(Mutex, KeepsThreadsOutOfEachOthersCriticalSections) {
    const int threadCount = 8, rounds = 20000;
    dmq::Mutex mutex;
    std::atomic<int> occupants{0};
    std::atomic<bool> overlapped{false};
    // Deliberately not atomic, so that the mutex alone protects it and overlapping increments
    // could lose updates. With 8 threads of 20000 rounds the total must be 160000.
    long counter = 0;
    auto body = [&] {
        for (int i = 0; i < rounds; ++i) {
            dmq::ScopedLock lock(mutex);
            // Counts the threads inside the section. A value of 2 or more means that another one
            // is in there, and the flag keeps that fact after the count has dropped again.
            if (++occupants > 1) overlapped = true;
            counter = counter + 1;
            --occupants;
        }
    };
    // Held through pointers so that each object keeps its address when the vectors grow, because
    // threads already started are still using theirs.
    std::vector<std::unique_ptr<FunctionRunnable>> work;
    std::vector<std::unique_ptr<dmq::Thread>> threads;
    for (int i = 0; i < threadCount; ++i) {
        work.push_back(std::make_unique<FunctionRunnable>(body));
        threads.push_back(std::make_unique<dmq::Thread>());
        ASSERT_EQ(0, threads.back()->start(work.back().get()));
    }
    // All threads are joined before the results are read, which makes the plain counter safe to
    // read without the mutex.
    for (auto& thread : threads) EXPECT_EQ(0, thread->join());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(long(threadCount) * rounds, counter);
}

}  // namespace
