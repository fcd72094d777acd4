// The hidden meeting-invitation window with the meetings application played by a helper
// process: each copy-data code reaches the right observer call, malformed blocks are read no
// further than their byte count, the window a sender names is never waited on, no observer
// brings this process's main window (and no other program's) to the front, and the window
// lives as long as its users.
#include "orvaniutils/hidewnd.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/foreignwindow.h"
#include "support/mainlog.h"
#include "support/testsupport.h"
#include "support/waiting.h"
#include "win/scopedhandle.h"

namespace {

// FindWindowW and the intruder helper's command line share this name, so the window has to be
// registered under it for the tests to reach it.
constexpr wchar_t kClassName[] = L"RvnTriFrameWnd_Qandor_c52a7d10-6be3-4f8a-b91d-0e47a3f6c259";
using testsupport::kPatienceMs;

// One observer call, whichever of the two methods received it. The wide flag carries meaning for
// invitations alone; text calls store false there.
struct Call {
    std::wstring text;
    bool wide;
    bool isText;
};

// Both kinds of call go into one list, so a test can check their order across kinds as well as
// their content. The list has no lock and relies on the calls arriving on the test's own thread,
// while runPumping handles its messages.
class RecordingObserver : public IMeetingObserver {
public:
    void onMeetingInvite(std::wstring const& invitation, bool wide) override {
        calls.push_back({invitation, wide, false});
    }
    void onMeetingText(std::wstring const& text) override { calls.push_back({text, false, true}); }
    std::vector<Call> calls;
};

// Looks among all top-level windows of the desktop, hidden ones included, and gives null when
// there is none of this class.
HWND findHiddenWindow() { return FindWindowW(kClassName, nullptr); }

// A window of another thread of this process that handles nothing until it is let go, as a
// busy worker's window would; it counts the requests for its title that reach it.
class StalledThreadWindow {
public:
    StalledThreadWindow() : thread_([this] { run(); }) { created_.wait(); }
    ~StalledThreadWindow() { release(); }
    StalledThreadWindow(StalledThreadWindow const&) = delete;
    StalledThreadWindow& operator=(StalledThreadWindow const&) = delete;

    HWND window() const { return window_; }
    // Lets the thread go and waits for it; false when it had stopped waiting on its own, which
    // it does only after the patience of the tests.
    bool release() {
        released_.set();
        if (thread_.joinable()) thread_.join();
        return !gaveUp_;
    }
    int titleRequests() const { return titleRequests_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_GETTEXT)
            if (auto* self = reinterpret_cast<StalledThreadWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                ++self->titleRequests_;
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void run() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = L"OrvaniStalledThreadWindow";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"Busy Worker", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
        if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        created_.set();
        gaveUp_ = !released_.wait();
        // Answers what waited for it meanwhile, so that nothing stays blocked on the window.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (window_) DestroyWindow(window_);
    }

    testsupport::Event created_;
    testsupport::Event released_;
    HWND window_ = nullptr;
    std::atomic<int> titleRequests_{0};
    bool gaveUp_ = false;
    std::thread thread_;
};

// The quit messages that runPumping took from this thread's queue.
int quitMessagesTaken = 0;

// Runs a helper program and handles this thread's messages until it ends: the helper waits
// in SendMessage for this thread, which owns the window.
unsigned long runPumping(std::wstring commandLine) {
    testsupport::StartedChild child = testsupport::startChild(std::move(commandLine));
    if (!child) return testsupport::kChildNotStarted;
    orvaniutils::win::UniqueHandle const& process = child.process;
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    for (;;) {
        const DWORD left = static_cast<DWORD>(deadline > GetTickCount64() ? deadline - GetTickCount64() : 0);
        HANDLE waitFor = process.get();
        const DWORD woke = MsgWaitForMultipleObjects(1, &waitFor, FALSE, left, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) break;
        if (woke != WAIT_OBJECT_0 + 1) {
            TerminateProcess(process.get(), testsupport::kChildTimedOut);
            return testsupport::kChildTimedOut;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) ++quitMessagesTaken;
            DispatchMessageW(&message);
        }
    }
    DWORD code = testsupport::kChildNotStarted;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

// The arguments are the copy-data code, the form of the block and mostly its text, as in "11 utf16
// abc". The result is the helper's exit code, which the tests expect to be 0.
unsigned long send(std::wstring const& arguments) { return runPumping(L"copydata_sender.exe " + arguments); }

// Each test takes one use of the shared window in SetUp and gives it back in TearDown, so the
// count of users is balanced from test to test.
class HiddenWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::MainLog::instance().started());
        // Taken before Initialize, so log() also covers what the window writes while it is
        // created.
        logStart_ = testsupport::MainLog::instance().size();
        window_.Initialize();
        ASSERT_TRUE(findHiddenWindow());
        window_.RegisterObserver(&observer_);
    }
    // GoogleTest calls this even after a failed assertion in SetUp, possibly before Initialize
    // ran. That is harmless, since an unmatched DestroyWindow leaves the count at zero.
    void TearDown() override {
        window_.UnregisterObserver();
        window_.DestroyWindow();
    }
    std::string log() { return testsupport::MainLog::instance().textSince(logStart_); }

    size_t logStart_ = 0;
    CHideWnd& window_ = CHideWnd::GetInstance();
    // The window is given this object's address, so it has to be unregistered before the fixture
    // goes away.
    RecordingObserver observer_;
};

TEST_F(HiddenWindow, IsAHiddenTopLevelWindowOfTheClassTheMeetingsApplicationLooksFor) {
    HWND window = findHiddenWindow();
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    // The style is compared as a whole, so one extra bit fails the test. The extended style only
    // has to contain the two masked bits and may have others.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), 0x06CF0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & 0x00040100u, 0x00040100u);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)),
              LoadCursorW(nullptr, IDC_ARROW));
    wchar_t title[8] = L"x";
    EXPECT_EQ(GetWindowTextW(window, title, 8), 0);
}

TEST_F(HiddenWindow, EachCodeReachesItsObserverCall) {
    // Holds characters of two and three UTF-8 bytes and one beyond the basic plane, which takes
    // four bytes in UTF-8 and a surrogate pair in UTF-16. A conversion that handles only ASCII or
    // single units would show.
    const std::wstring text = L"Meeting \u00FCber \u4F1A\u8BAE \U0001F600";
    ASSERT_EQ(send(L"1 utf8 \"" + text + L"\""), 0u);
    ASSERT_EQ(send(L"11 utf16 \"" + text + L"\""), 0u);
    ASSERT_EQ(send(L"12 utf16 \"just text\""), 0u);
    // Codes 2, 5 and 0 are still answered normally but reach no observer method: six sends, three
    // calls.
    ASSERT_EQ(send(L"2 utf16 ignored"), 0u);
    ASSERT_EQ(send(L"5 utf16 ignored"), 0u);
    ASSERT_EQ(send(L"0 utf16 ignored"), 0u);
    ASSERT_EQ(observer_.calls.size(), 3u);
    EXPECT_EQ(observer_.calls[0].text, text);
    EXPECT_FALSE(observer_.calls[0].wide);
    EXPECT_FALSE(observer_.calls[0].isText);
    EXPECT_EQ(observer_.calls[1].text, text);
    EXPECT_TRUE(observer_.calls[1].wide);
    EXPECT_EQ(observer_.calls[2].text, L"just text");
    EXPECT_TRUE(observer_.calls[2].isText);

    const std::string records = log();
    // The record gives the message number in decimal: WM_COPYDATA is 0x4A, which is 74. Spelling
    // and spacing of these records have to match to the letter.
    EXPECT_NE(records.find("Recieved Windows Message 0x:74 wParam:"), std::string::npos);
    EXPECT_NE(records.find("CHideWnd::OnCopyData"), std::string::npos);
    EXPECT_NE(
        records.find(
            "Received the RVN_MEETING_INVITE_1_X_ANSI and message source window text : Meetings Sender"),
        std::string::npos);
    EXPECT_NE(
        records.find(
            "Received the RVN_MEETING_INVITE_2_X_UNICODE and message source window text:Meetings Sender"),
        std::string::npos);
}

// Another program overwrites the window's user data, then sends an invitation: the window never
// follows what stands there, and the invitation arrives as any other.
TEST_F(HiddenWindow, UserDataForgedByAnotherProgramIsNeverFollowed) {
    ASSERT_EQ(runPumping(L"desktop_intruder.exe " + std::wstring(kClassName) +
                         L" * userdata:0x41414141 \"copydata:11:forged yet delivered\""),
              0u);
    ASSERT_EQ(observer_.calls.size(), 1u);
    EXPECT_EQ(observer_.calls[0].text, L"forged yet delivered");
    EXPECT_TRUE(observer_.calls[0].wide);
}

// Another program tells the window to close, posted and sent, by WM_CLOSE and by the system
// menu's close, and sends it the messages of a window's end: the window stays and the next
// invitation arrives.
TEST_F(HiddenWindow, CloseMessagesOfAnotherProgramLeaveTheWindow) {
    const std::wstring intruder = L"desktop_intruder.exe " + std::wstring(kClassName) + L" * ";
    ASSERT_EQ(runPumping(intruder + L"post:0x10:0:0 post:0x112:0xF060:0 send:0x10:0:0 send:0x112:0xF060:0 "
                                    L"send:0x2:0:0 send:0x82:0:0"),
              0u);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_TRUE(findHiddenWindow());
    ASSERT_EQ(runPumping(intruder + L"\"copydata:11:after the close\""), 0u);
    ASSERT_EQ(observer_.calls.size(), 1u);
    EXPECT_EQ(observer_.calls[0].text, L"after the close");
}

// The messages of a window's end, posted or sent by another program, do not end the client's
// message loop as the window's real end does: the window is not ending.
TEST_F(HiddenWindow, DestroyMessagesOfAnotherProgramLeaveTheMessageLoopRunning) {
    const std::wstring intruder = L"desktop_intruder.exe " + std::wstring(kClassName) + L" * ";
    quitMessagesTaken = 0;
    ASSERT_EQ(runPumping(intruder + L"post:0x2:0:0 send:0x2:0:0"), 0u);
    ASSERT_EQ(runPumping(intruder + L"\"copydata:11:after the forged end\""), 0u);
    EXPECT_EQ(quitMessagesTaken, 0) << "the client's message loop was told to end";
    ASSERT_EQ(observer_.calls.size(), 1u);
    EXPECT_EQ(observer_.calls[0].text, L"after the forged end");
}

TEST_F(HiddenWindow, WithoutASourceWindowNoTitleIsReadOrLogged) {
    ASSERT_EQ(send(L"1 utf8 invite no-source"), 0u);
    ASSERT_EQ(observer_.calls.size(), 1u);
    const std::string records = log();
    EXPECT_NE(records.find("wParam:4294967295"), std::string::npos);
    EXPECT_NE(records.find("Received the RVN_MEETING_INVITE_1_X_ANSI"), std::string::npos);
    EXPECT_EQ(records.find("message source window text"), std::string::npos);
}

// A sender may name any window as its own, such as a window of another thread of the client
// that is busy: its title is read without waiting for that thread, which is let go only after
// both invitations have arrived.
TEST_F(HiddenWindow, TheWindowASenderNamesIsNeverWaitedOn) {
    StalledThreadWindow worker;
    ASSERT_TRUE(worker.window());
    const std::wstring source = L" source:" + std::to_wstring(reinterpret_cast<UINT_PTR>(worker.window()));
    ASSERT_EQ(send(L"1 utf8 narrow" + source), 0u);
    ASSERT_EQ(send(L"11 utf16 wide" + source), 0u);
    ASSERT_EQ(observer_.calls.size(), 2u);
    EXPECT_TRUE(worker.release()) << "the thread had to give up waiting before the invitations went on";
    EXPECT_EQ(worker.titleRequests(), 0);
    EXPECT_EQ(observer_.calls[0].text, L"narrow");
    EXPECT_EQ(observer_.calls[1].text, L"wide");
    const std::string records = log();
    EXPECT_NE(records.find("RVN_MEETING_INVITE_1_X_ANSI and message source window text : Busy Worker"),
              std::string::npos);
    EXPECT_NE(records.find("RVN_MEETING_INVITE_2_X_UNICODE and message source window text:Busy Worker"),
              std::string::npos);
}

// Blocks without a NUL, with an odd byte count, with none at all or of a megabyte are read no
// further than their count.
TEST_F(HiddenWindow, MalformedBlocksAreReadNoFurtherThanTheirByteCount) {
    ASSERT_EQ(send(L"11 utf16-unterminated abc"), 0u);
    ASSERT_EQ(send(L"12 odd abc"), 0u);
    // An empty block still produces a call, with an empty text, for either invitation code.
    ASSERT_EQ(send(L"11 empty"), 0u);
    ASSERT_EQ(send(L"1 empty"), 0u);
    ASSERT_EQ(send(L"12 huge"), 0u);
    ASSERT_EQ(send(L"1 odd xy"), 0u);
    ASSERT_EQ(observer_.calls.size(), 6u);
    EXPECT_EQ(observer_.calls[0].text, L"abc");
    EXPECT_EQ(observer_.calls[1].text, L"abc");
    EXPECT_EQ(observer_.calls[2].text, L"");
    EXPECT_EQ(observer_.calls[3].text, L"");
    // 1 << 19 is 524288 characters of two bytes each, which makes the 1048576 bytes of the block.
    EXPECT_EQ(observer_.calls[4].text, std::wstring(1 << 19, L'm'));
    // The UTF-16 bytes of "xy" and a stray byte, read as UTF-8 up to the first NUL: "x".
    EXPECT_EQ(observer_.calls[5].text, L"x");
}

// This process's main window, of the class and title the hidden window looks for; not shown.
orvaniutils::win::UniqueWindow createMainWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"yrd_manager1";
    RegisterClassW(&windowClass);
    return orvaniutils::win::UniqueWindow(CreateWindowExW(0, L"yrd_manager1", L"Zenlo Orvani",
                                                          WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                                          nullptr, nullptr, nullptr));
}

// A visible window of this process that holds the foreground until something else takes it.
orvaniutils::win::UniqueWindow createOtherWindow() {
    return orvaniutils::win::UniqueWindow(CreateWindowExW(0, L"STATIC", L"Something else",
                                                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 300, 200,
                                                          nullptr, nullptr, nullptr, nullptr));
}

TEST_F(HiddenWindow, WithoutObserverTheMainWindowComesToTheFront) {
    window_.UnregisterObserver();
    orvaniutils::win::UniqueWindow mainWindow = createMainWindow();
    orvaniutils::win::UniqueWindow other = createOtherWindow();
    ASSERT_TRUE(mainWindow && other);
    ShowWindow(mainWindow.get(), SW_MINIMIZE);
    SetForegroundWindow(other.get());
    ASSERT_EQ(send(L"1 utf8 invite"), 0u);
    EXPECT_EQ(GetForegroundWindow(), mainWindow.get());
    EXPECT_TRUE(IsWindowVisible(mainWindow.get()));
    EXPECT_FALSE(IsIconic(mainWindow.get()));
    EXPECT_TRUE(observer_.calls.empty());
    EXPECT_EQ(log().find("Recieved Windows Message"), std::string::npos);
}

// Another program's hidden window of the main window's class and title, first alone and then in
// front of this process's own main window: it is never shown or brought forward, and only this
// process's window comes to the front.
TEST_F(HiddenWindow, WithoutObserverNoOtherProgramsLookAlikeComesToTheFront) {
    window_.UnregisterObserver();
    testsupport::ForeignWindow lookAlike(L"Zenlo Orvani", L"yrd_manager1");
    ASSERT_TRUE(lookAlike.window());
    orvaniutils::win::UniqueWindow other = createOtherWindow();
    ASSERT_TRUE(other);
    SetForegroundWindow(other.get());
    ASSERT_EQ(send(L"1 utf8 invite"), 0u);
    EXPECT_FALSE(IsWindowVisible(lookAlike.window()));
    EXPECT_NE(GetForegroundWindow(), lookAlike.window());

    orvaniutils::win::UniqueWindow mainWindow = createMainWindow();
    ASSERT_TRUE(mainWindow);
    SetWindowPos(mainWindow.get(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // What a search by class and title alone finds first.
    ASSERT_EQ(FindWindowW(L"yrd_manager1", L"Zenlo Orvani"), lookAlike.window());
    SetForegroundWindow(other.get());
    ASSERT_EQ(send(L"1 utf8 invite"), 0u);
    EXPECT_EQ(GetForegroundWindow(), mainWindow.get());
    EXPECT_TRUE(IsWindowVisible(mainWindow.get()));
    EXPECT_FALSE(IsWindowVisible(lookAlike.window()));
    EXPECT_TRUE(observer_.calls.empty());
    EXPECT_EQ(lookAlike.close(), 0u);
}

// Removes messages up to and including the first WM_QUIT and drops them undispatched. The first
// quit decides: another code gives false without looking further, as does a queue without a quit.
bool quitPostedWithCode(int code) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam) == code;
    return false;
}

TEST(HiddenWindowLife, LastUserDestroysTheWindowWhichEndsTheMessageLoopWithCodeOne) {
    CHideWnd& window = CHideWnd::GetInstance();
    // Two users make the count 2. The first DestroyWindow lowers it to 1 and the window stays; the
    // second lowers it to 0, destroys the window and posts the quit message.
    window.Initialize();
    window.Initialize();
    window.DestroyWindow();
    ASSERT_TRUE(findHiddenWindow());
    EXPECT_FALSE(quitPostedWithCode(1));
    window.DestroyWindow();
    EXPECT_FALSE(findHiddenWindow());
    EXPECT_TRUE(quitPostedWithCode(1));
    // An unmatched call leaves the count at zero, so the next user gets a window again.
    window.DestroyWindow();
    window.Initialize();
    EXPECT_TRUE(findHiddenWindow());
    window.DestroyWindow();
    EXPECT_FALSE(findHiddenWindow());
}

TEST(HiddenWindowLife, TimeChangesAreAnsweredWithZero) {
    CHideWnd& window = CHideWnd::GetInstance();
    window.Initialize();
    // The window belongs to this thread, so SendMessageW calls its procedure directly and no
    // message loop is needed.
    EXPECT_EQ(SendMessageW(findHiddenWindow(), WM_TIMECHANGE, 0, 0), 0);
    window.DestroyWindow();
}

}  // namespace
