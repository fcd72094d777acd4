// The test harness itself: the UI thread runs work on itself and ends on request, a held one
// handles nothing until released, the main log reads back as records, and a registry root and
// a seam of the library are replaced for a scope only.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "dmqlogger.h"
#include "seam.h"
#include "support/hiveoverride.h"
#include "support/mainlog.h"
#include "support/scopedseam.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/messagewindow.h"
#include "win/regkey.h"

namespace {

using testsupport::UiThread;

// Plain variables are enough here: the constructor returns after the set-up, and run() returns
// true only after the work has finished, so the test reads them when the UI thread is done
// writing.
TEST(UiThreadHarness, RunsSetUpAndWorkOnItsOwnThreadInOrder) {
    DWORD setUpThread = 0;
    UiThread ui([&] { setUpThread = GetCurrentThreadId(); });
    EXPECT_EQ(ui.id(), setUpThread);
    EXPECT_NE(GetCurrentThreadId(), ui.id());
    ASSERT_NE(nullptr, ui.window());

    std::string order;
    DWORD workThread = 0;
    ASSERT_TRUE(ui.run([&] {
        workThread = GetCurrentThreadId();
        order += 'a';
    }));
    ASSERT_TRUE(ui.run([&] { order += 'b'; }));
    EXPECT_EQ(ui.id(), workThread);
    EXPECT_EQ("ab", order);
}

TEST(UiThreadHarness, AWindowMadeInItsSetUpHandlesMessagesOnIt) {
    // Declared before ui, so ui's destructor ends the thread before the window and the handler's
    // captures go away.
    orvaniutils::win::MessageWindow window;
    std::atomic<DWORD> handledOn{0};
    UiThread ui([&] {
        ASSERT_TRUE(window.create({L"OrvaniSupportTestWindow"}, L"",
                                  [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
                                      if (message != WM_APP) return false;
                                      handledOn = GetCurrentThreadId();
                                      result = 42;
                                      return true;
                                  }));
    });
    // SendMessageW blocks until the UI thread's loop handles the message, then returns the
    // handler's result, 42.
    EXPECT_EQ(42, SendMessageW(window.hwnd(), WM_APP, 0, 0));
    EXPECT_EQ(ui.id(), handledOn.load());
    // Windows lets only the thread that created a window destroy it, so the call is sent over
    // there.
    EXPECT_TRUE(ui.run([&] { window.destroy(); }));
    EXPECT_EQ(nullptr, window.hwnd());
}

TEST(UiThreadHarness, HeldThreadRunsNothingUntilReleased) {
    UiThread ui({}, UiThread::Start::Held);
    std::atomic<bool> ran{false};
    // The 200 ms limit ends only the wait. The message stays queued, so the same work runs after
    // release() and sets ran.
    EXPECT_FALSE(ui.run([&ran] { ran = true; }, 200)) << "a held thread ran work";
    EXPECT_FALSE(ran.load());
    ui.release();
    EXPECT_TRUE(testsupport::waitUntil([&ran] { return ran.load(); }));
    EXPECT_TRUE(ui.run([] {}));
}

TEST(UiThreadHarness, StoppedThreadRefusesWorkAtOnce) {
    UiThread ui;
    ui.stop();
    DWORD start = GetTickCount();
    EXPECT_FALSE(ui.run([] {}));
    // ended_ is already set, so run() returns before posting. The limit is half of 30000 ms, which
    // a wait of the full default time would exceed.
    EXPECT_LT(GetTickCount() - start, testsupport::kPatienceMs / 2)
        << "run waited for a thread that has ended";
}

TEST(UiThreadHarness, StopEndsANestedMessageLoop) {
    UiThread ui;
    std::atomic<bool> nestedLoopEnded{false};
    // The work runs its own loop, as a modal dialog would, and returns only at WM_QUIT.
    auto inNestedLoop = std::make_shared<testsupport::Event>();
    // A time-out of 0 gives false because the work cannot finish before stop(). It outlives this
    // call, so it shares ownership of the event.
    EXPECT_FALSE(ui.run(
        [inNestedLoop, &nestedLoopEnded] {
            inNestedLoop->set();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
            nestedLoopEnded = true;
            PostQuitMessage(0);  // handed on to the outer loop, as a modal loop does
        },
        0));
    ASSERT_TRUE(inNestedLoop->wait());
    // The nested loop dispatches the quit request to the carrier window, whose WM_QUIT ends that
    // loop first. Without the second PostQuitMessage the outer loop would keep running and stop()
    // would end the program.
    ui.stop();
    EXPECT_TRUE(nestedLoopEnded.load());
}

TEST(MainLogHarness, ReadsTheRecordsATestAddedWithTheirFields) {
    testsupport::MainLog& log = testsupport::MainLog::instance();
    ASSERT_TRUE(log.started());
    // The log may already hold records of other tests, so only those after this mark are counted.
    size_t before = log.size();
    DMQLogger* category = DMQLogger_getLogger("support-test");
    DMQLog(category, DMQ_LOG_WARNING, "support_test.cpp", 7, "readsRecords",
           std::string("first - with a dash"));
    DMQLog(category, DMQ_LOG_ERROR, "support_test.cpp", 8, "readsRecords", std::wstring(L"caf\u00e9"));
    std::vector<testsupport::LogRecord> records = log.recordsSince(before);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("WARN", records[0].level);
    EXPECT_EQ("support-test", records[0].category);
    EXPECT_EQ("support_test.cpp", records[0].file);
    EXPECT_EQ("readsRecords", records[0].function);
    EXPECT_EQ("first - with a dash", records[0].message);
    EXPECT_EQ("[" + std::to_string(GetCurrentThreadId()) + "]", records[0].thread);
    EXPECT_EQ("ERROR", records[1].level);
    // The wide U+00E9 reads back as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ("caf\xC3\xA9", records[1].message);
    EXPECT_TRUE(log.recordsSince(log.size()).empty());
}

TEST(MainLogHarness, LinesSkipEmptyOnesAndRecordsSkipOtherLines) {
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), testsupport::linesOf("\na\n\nb\n"));
    EXPECT_TRUE(testsupport::recordsOf("__BEGIN__\nnot a record\n").empty());
}

// ---- Registry root redirection ----

// A key that only a redirected local machine holds: what the tests write through the root.
const wchar_t kMachineProbe[] = L"Software\\OrvaniUtilsTestsHiveProbe";
const wchar_t kOwnRoot[] = L"Software\\OrvaniUtilsTests\\HiveOverride";

bool machineHasProbe() {
    orvaniutils::win::RegKey key;
    return key.open(HKEY_LOCAL_MACHINE, kMachineProbe, KEY_READ) == ERROR_SUCCESS;
}

HKEY redirectionTarget = nullptr;

void failWhileRedirected() {
    testsupport::HiveOverride machine(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(ERROR_SUCCESS, machine.redirect(redirectionTarget));
    ASSERT_TRUE(machineHasProbe());
    FAIL() << "a failing assertion while the root is redirected";
}

TEST(HiveOverrideHarness, RedirectsTheRootForItsScopeAndEndsOnAFailingAssertion) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kOwnRoot);
    ASSERT_FALSE(machineHasProbe()) << "the local machine itself holds the probe key";
    orvaniutils::win::RegKey own;
    ASSERT_EQ(ERROR_SUCCESS, own.create(HKEY_CURRENT_USER, kOwnRoot, KEY_ALL_ACCESS));
    orvaniutils::win::RegKey probe;
    ASSERT_EQ(ERROR_SUCCESS, probe.create(own.get(), kMachineProbe, KEY_READ));
    probe.close();
    {
        testsupport::HiveOverride machine(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(machine.redirected());
        ASSERT_EQ(ERROR_SUCCESS, machine.redirect(own.get()));
        EXPECT_TRUE(machine.redirected());
        EXPECT_TRUE(machineHasProbe());
        machine.end();
        EXPECT_FALSE(machineHasProbe());
        ASSERT_EQ(ERROR_SUCCESS, machine.redirect(own.get()));
        EXPECT_TRUE(machineHasProbe());
    }
    EXPECT_FALSE(machineHasProbe());

    redirectionTarget = own.get();
    EXPECT_FATAL_FAILURE(failWhileRedirected(), "a failing assertion while the root is redirected");
    EXPECT_FALSE(machineHasProbe());
    own.close();
    RegDeleteTreeW(HKEY_CURRENT_USER, kOwnRoot);
}

// ---- Seam replacement ----

int libraryAnswer() { return 1; }
int testAnswer() { return 2; }

orvaniutils::internal::Seam<int (*)()> answer{&libraryAnswer};

void failWhileReplaced() {
    testsupport::ScopedSeam replaced(answer, &testAnswer);
    ASSERT_EQ(2, answer.get()());
    FAIL() << "a failing assertion while the seam is replaced";
}

TEST(ScopedSeamHarness, ReplacesTheSeamForItsScopeAndRestoresItOnAFailingAssertion) {
    ASSERT_EQ(&libraryAnswer, answer.get());
    {
        testsupport::ScopedSeam outer(answer, &testAnswer);
        EXPECT_EQ(2, answer.get()());
        {
            testsupport::ScopedSeam inner(answer, nullptr);
            EXPECT_EQ(nullptr, answer.get());
        }
        EXPECT_EQ(&testAnswer, answer.get()) << "the inner replacement did not give back the outer one";
        outer.end();
        EXPECT_EQ(&libraryAnswer, answer.get());
        answer.replace(&testAnswer);  // a later change of the test's own is not undone twice
    }
    EXPECT_EQ(&testAnswer, answer.get());
    answer.replace(&libraryAnswer);

    EXPECT_FATAL_FAILURE(failWhileReplaced(), "a failing assertion while the seam is replaced");
    EXPECT_EQ(&libraryAnswer, answer.get());
    EXPECT_EQ(1, answer.get()());
}

}  // namespace
