// The Windows building blocks of src/shared/win: the resource owners, the registry key, the message
// window and the UTF conversion, against the real system.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "registry_test_support.h"
#include "support/systemsupport.h"
#include "support/testsupport.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/environment.h"
#include "win/messagewindow.h"
#include "win/modulepath.h"
#include "win/regkey.h"
#include "win/scopedhandle.h"
#include "win/socket.h"
#include "win/systemfolder.h"
#include "win/utf.h"

namespace {

using namespace orvaniutils::win;

// The event is unnamed, so two calls give two separate kernel objects. That lets the tests hold
// several at once and tell them apart by handle.
UniqueHandle newEvent() { return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// GetHandleInformation fails for a number that names no open handle. Windows may hand a closed
// number out again, so ask before anything else opens a handle.
bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

// ---- Owners ----

TEST(UniqueHandle, NullAndInvalidHandleValueAreBothEmpty) {
    EXPECT_FALSE(UniqueHandle());
    EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE));
    // An invalid handle is never closed: closing it would close the current process's
    // pseudo-handle's namesake and fail.
    UniqueHandle invalid(INVALID_HANDLE_VALUE);
    SetLastError(1234);
    invalid.reset();
    EXPECT_EQ(1234u, GetLastError());
}

TEST(UniqueHandle, ClosesOnResetAndDestructionAndKeepsTheCallersLastError) {
    UniqueHandle event = newEvent();
    ASSERT_TRUE(event);
    // The bare number is kept aside because the owner forgets it on reset, and isOpen() still
    // needs it afterwards.
    HANDLE raw = event.get();
    // Stands for an error the caller has yet to read. If reset() let its own calls change the
    // code, cleanup placed between a failing call and GetLastError() would hide the cause.
    SetLastError(ERROR_FILE_NOT_FOUND);
    event.reset();
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(isOpen(raw));
    EXPECT_FALSE(event.isValid());

    {
        UniqueHandle scoped = newEvent();
        raw = scoped.get();
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(UniqueHandle, MovesReleasesAndReceives) {
    UniqueHandle first = newEvent();
    HANDLE raw = first.get();
    UniqueHandle second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from owner is empty
    EXPECT_EQ(raw, second.get());

    UniqueHandle third = newEvent();
    HANDLE replaced = third.get();
    // The target already holds a handle here, so the move has two duties: close the old one and
    // take over the new one. Dropping the first would leak a handle on each such assignment.
    third = std::move(second);
    EXPECT_EQ(raw, third.get());
    EXPECT_FALSE(isOpen(replaced)) << "the handle held before the move was not closed";

    // release() gives the handle up without closing it, so from here the caller must see to it.
    // The owner named again takes it back and closes it at the end of the test.
    HANDLE released = third.release();
    EXPECT_FALSE(third);
    EXPECT_TRUE(isOpen(released));
    UniqueHandle again(released);

    // receive() closes what is held and takes what the function writes.
    UniqueHandle readEnd, writeEnd = newEvent();
    HANDLE heldBefore = writeEnd.get();
    // Called in a statement of its own because receive() closes the held handle at once. Inside
    // the CreatePipe call there would be no moment to check that before new handles are opened.
    // The pointer leads into writeEnd, which must stay in place until it is written.
    HANDLE* writeEndOut = writeEnd.receive();
    EXPECT_FALSE(isOpen(heldBefore));  // checked now: the pipe may reuse the number
    ASSERT_TRUE(CreatePipe(readEnd.receive(), writeEndOut, nullptr, 0));
    EXPECT_TRUE(readEnd);
    EXPECT_TRUE(writeEnd);
}

TEST(UniqueFindHandle, ClosesASearch) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file(L"a.txt"), "a");
    WIN32_FIND_DATAW data;
    // The search is declared after the directory and so is closed before it, since locals go in
    // reverse order. An open search could keep the directory from being removed.
    UniqueFindHandle find(FindFirstFileW(dir.file(L"*.txt").c_str(), &data));
    ASSERT_TRUE(find);
    EXPECT_STREQ(L"a.txt", data.cFileName);
    // FindFirstFileW reports a search without matches as INVALID_HANDLE_VALUE, not null, so an
    // owner testing for null alone would take this failure for a search.
    UniqueFindHandle none(FindFirstFileW(dir.file(L"*.none").c_str(), &data));
    EXPECT_FALSE(none);
}

TEST(UniqueLocal, FreesWhatCommandLineToArgvWAllocates) {
    int count = 0;
    // CommandLineToArgvW returns one block that holds both the pointers and the strings, so a
    // single LocalFree of the array releases everything. The quotes join a and b, which gives
    // three arguments: program, "a b" and c.
    UniqueLocal<LPWSTR*> arguments(CommandLineToArgvW(L"program \"a b\" c", &count));
    ASSERT_TRUE(arguments);
    ASSERT_EQ(3, count);
    EXPECT_STREQ(L"a b", arguments.get()[1]);
}

TEST(UniqueVirtualMemory, ReleasesTheWholeReservation) {
    void* base = nullptr;
    {
        // Reserved and committed in one call, so the owner has both to undo. Decommitting alone
        // would leave the region in the state MEM_RESERVE, which the check for MEM_FREE below
        // would catch.
        UniqueVirtualMemory memory(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_TRUE(memory);
        base = memory.get();
        static_cast<char*>(base)[0] = 1;
    }
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_EQ(sizeof region, VirtualQuery(base, &region, sizeof region));
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), region.State);
}

// ---- Windows Sockets ----

// A socket can be made only while a start-up is in force.
bool socketsWork() { return openUdpSocket().isValid(); }

TEST(WinsockScope, EachScopeEndsItsOwnStartUpOnlyAndAMovedOneHandsItOver) {
    ASSERT_FALSE(socketsWork()) << "Windows Sockets was started before the test";
    {
        const WinsockScope first;
        ASSERT_TRUE(first.started());
        EXPECT_EQ(0, first.error());
        EXPECT_TRUE(socketsWork());
        {
            WinsockScope second;
            EXPECT_TRUE(second.started());
            {
                const WinsockScope taken(std::move(second));
                EXPECT_TRUE(taken.started());
                EXPECT_FALSE(second.started());
                EXPECT_EQ(WSANOTINITIALISED, second.error());
            }
            EXPECT_TRUE(socketsWork()) << "a nested scope ended the first one's start-up";
        }
        EXPECT_TRUE(socketsWork()) << "the scope moved from ended the start-up it had handed over";
    }
    EXPECT_FALSE(socketsWork()) << "the last scope left Windows Sockets started";
}

TEST(LoopbackSockets, ADatagramArrivesWithItsSendersAddressAndNothingElseWaits) {
    const WinsockScope winsock;
    const UniqueSocket receiver = openUdpSocket(), sender = openUdpSocket();
    const unsigned short receiverPort = bindToLoopback(receiver.get());
    const unsigned short senderPort = bindToLoopback(sender.get());
    ASSERT_NE(0, receiverPort);
    ASSERT_NE(0, senderPort);
    EXPECT_NE(receiverPort, senderPort);
    EXPECT_EQ(receiverPort, boundPort(receiver.get()));
    ASSERT_TRUE(setReceiveTimeout(receiver.get(), 5000));
    EXPECT_EQ(5, sendTextTo(sender.get(), "hello", loopbackAddress(receiverPort)));
    char buffer[16] = {};
    sockaddr_in from{};
    ASSERT_EQ(5, receiveFrom(receiver.get(), buffer, sizeof buffer, from));
    EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), from.sin_addr.s_addr);
    EXPECT_EQ(senderPort, ntohs(from.sin_port));
    // Nothing more: the receive gives up after its time-out.
    ASSERT_TRUE(setReceiveTimeout(receiver.get(), 50));
    EXPECT_EQ(SOCKET_ERROR, receiveFrom(receiver.get(), buffer, sizeof buffer, from));
    EXPECT_EQ(WSAETIMEDOUT, WSAGetLastError());
}

TEST(LoopbackSockets, AListeningSocketTakesAConnectionAndAFreePortRefusesOne) {
    const WinsockScope winsock;
    const UniqueSocket listener = openTcpSocket();
    const unsigned short port = listenOnLoopback(listener.get());
    ASSERT_NE(0, port);
    const sockaddr_in listening = loopbackAddress(port);
    const UniqueSocket client = openTcpSocket();
    EXPECT_EQ(0, connect(client.get(), reinterpret_cast<const sockaddr*>(&listening), sizeof listening));
    const UniqueSocket accepted(accept(listener.get(), nullptr, nullptr));
    EXPECT_TRUE(accepted);
    const unsigned short freePort = freeLoopbackPort(SOCK_STREAM);
    ASSERT_NE(0, freePort);
    EXPECT_NE(port, freePort);
    const sockaddr_in nobody = loopbackAddress(freePort);
    const UniqueSocket refused = openTcpSocket();
    EXPECT_EQ(SOCKET_ERROR,
              connect(refused.get(), reinterpret_cast<const sockaddr*>(&nobody), sizeof nobody));
    // A socket that was never made binds nowhere and listens nowhere.
    EXPECT_EQ(0, bindToLoopback(INVALID_SOCKET));
    EXPECT_EQ(0, listenOnLoopback(INVALID_SOCKET));
}

// ---- Registry key ----

// A key of the test's own under HKEY_CURRENT_USER, removed with everything under it.
class RegistryKey : public testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's keys. Tests
    // within one process share the path, so they depend on TearDown clearing it. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        path_ = L"Software\\OrvaniUtilsTests\\win_test-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(ERROR_SUCCESS, key_.create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS));
    }
    // The fixture's own handle is closed first, because a deleted key lingers until the last
    // handle to it is closed. The results are not checked, so a leftover key fails no test here.
    void TearDown() override {
        key_.close();
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    }
    // Stores the bytes exactly as given, with no terminator added, to make values that
    // writeString() would not produce. The size counts bytes, not characters. A failed assertion
    // leaves this helper but not the calling test.
    void writeRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), bytes));
    }

    std::wstring path_;
    RegKey key_;
};

// A link opens as its target unless asked otherwise; opened itself, it is told from a key and
// deleted without its target.
TEST_F(RegistryKey, ALinkOpensItselfOnRequestAndGoesWithoutItsTarget) {
    RegKey target;
    // The registry creates missing keys along the path, so this one call makes both target and
    // inner.
    ASSERT_EQ(ERROR_SUCCESS, target.create(key_.get(), L"target\\inner", KEY_ALL_ACCESS));
    target.close();
    registrytest::RegistryLink link(path_ + L"\\link", path_ + L"\\target");
    std::vector<std::wstring> names;
    RegKey followed;
    ASSERT_EQ(ERROR_SUCCESS, followed.open(key_.get(), L"link", KEY_READ));
    ASSERT_EQ(ERROR_SUCCESS, followed.subKeyNames(&names));
    EXPECT_EQ(std::vector<std::wstring>{L"inner"}, names);
    EXPECT_FALSE(followed.isLink());
    RegKey itself;
    // Deleting through the open handle needs the DELETE right, which KEY_READ does not include.
    // Without the link option this would open the target, and the deletion below would hit the
    // wrong key.
    ASSERT_EQ(ERROR_SUCCESS, itself.open(key_.get(), L"link", KEY_READ | DELETE, REG_OPTION_OPEN_LINK));
    EXPECT_TRUE(itself.isLink());
    // The vector still holds "inner" from the call before, so an empty result also shows that the
    // list is replaced and not added to.
    ASSERT_EQ(ERROR_SUCCESS, itself.subKeyNames(&names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ERROR_SUCCESS, itself.deleteOpenKey());
    itself.close();
    RegKey after;
    // Opened with the link option again, so that the error speaks of the link itself. The next
    // line then shows that what it pointed to is still there.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, after.open(key_.get(), L"link", KEY_READ, REG_OPTION_OPEN_LINK));
    EXPECT_EQ(ERROR_SUCCESS, after.open(key_.get(), L"target\\inner", KEY_READ));
}

TEST_F(RegistryKey, CreateReportsWhetherTheKeyIsNewAndOpenFindsIt) {
    RegKey child;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, child.create(key_.get(), L"a\\b", KEY_ALL_ACCESS, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    ASSERT_EQ(ERROR_SUCCESS, child.create(key_.get(), L"a\\b", KEY_ALL_ACCESS, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    RegKey opened;
    EXPECT_EQ(ERROR_SUCCESS, opened.open(key_.get(), L"a\\b", KEY_READ));
    EXPECT_TRUE(opened);
    // The object still holds a\b from the open above. A failed open must leave it empty, or a
    // caller that overlooks the error would go on working in the old key.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, opened.open(key_.get(), L"missing", KEY_READ));
    EXPECT_FALSE(opened) << "a failed open kept the key held before";
}

TEST_F(RegistryKey, StringsReadBackWithOrWithoutTheirTerminatorAndNeverPastTheirSize) {
    ASSERT_EQ(ERROR_SUCCESS, key_.writeString(L"plain", L"caf\u00e9"));
    std::wstring value;
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"plain", &value));
    EXPECT_EQ(L"caf\u00e9", value);

    // Written without a terminator, with an odd byte count, and with a NUL inside.
    writeRaw(L"unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"unterminated", &value));
    EXPECT_EQ(L"abc", value);
    // Five bytes are two whole characters and half of a third. The test fixes x and y and leaves
    // open whether a third character follows, but a fourth would mean reading past the stored
    // data.
    writeRaw(L"odd", REG_SZ, L"xyz", 5);
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"odd", &value));
    EXPECT_EQ(L"xy", value.substr(0, 2));
    EXPECT_LE(value.size(), 3u);
    // Eight bytes: a, NUL, b and the terminator. One trailing NUL comes off and the inner one
    // stays, so the length has to come from the stored size and not from a search for the first
    // NUL.
    writeRaw(L"inner", REG_SZ, L"a\0b", 4 * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"inner", &value));
    EXPECT_EQ(std::wstring(L"a\0b", 3), value);
    // With zero bytes stored there is no terminator to take off, and a length reduced by one
    // without a check would wrap around.
    writeRaw(L"empty", REG_SZ, L"", 0);
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"empty", &value));
    EXPECT_EQ(L"", value);

    std::wstring const big(testsupport::kMiB / 4, L'v');
    ASSERT_EQ(ERROR_SUCCESS, key_.writeString(L"big", big));
    ASSERT_EQ(ERROR_SUCCESS, key_.readString(L"big", &value));
    // Compared inside EXPECT_TRUE so that a failure does not print both huge strings.
    EXPECT_TRUE(big == value);
}

TEST_F(RegistryKey, FailedReadsLeaveTheOutParameterAlone) {
    ASSERT_EQ(ERROR_SUCCESS, key_.writeDword(L"number", 42));
    ASSERT_EQ(ERROR_SUCCESS, key_.writeString(L"text", L"42"));
    std::wstring text = L"untouched";
    DWORD number = 7;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key_.readString(L"missing", &text));
    EXPECT_EQ(ERROR_INVALID_DATATYPE, key_.readString(L"number", &text));
    EXPECT_EQ(L"untouched", text);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key_.readDword(L"missing", &number));
    EXPECT_EQ(ERROR_INVALID_DATATYPE, key_.readDword(L"text", &number));
    // The type is right but the size is two bytes instead of four, so a check of the type alone
    // would let a half-filled number through.
    BYTE shortValue[2] = {1, 2};
    writeRaw(L"short", REG_DWORD, shortValue, sizeof shortValue);
    EXPECT_NE(ERROR_SUCCESS, key_.readDword(L"short", &number));
    // Checked once for the three failed reads above: missing value, wrong type and wrong size. The
    // successful read after it shows that the parameter does get written when there is something
    // to write.
    EXPECT_EQ(7u, number);
    ASSERT_EQ(ERROR_SUCCESS, key_.readDword(L"number", &number));
    EXPECT_EQ(42u, number);

    std::vector<std::wstring> names{L"untouched"};
    RegKey closed;
    EXPECT_NE(ERROR_SUCCESS, closed.subKeyNames(&names));
    EXPECT_EQ(std::vector<std::wstring>{L"untouched"}, names);
}

TEST_F(RegistryKey, EnumeratesSubKeysAndValuesAndDeletesATree) {
    std::wstring const longName(16383, L'n');  // the longest value name the registry takes
    ASSERT_EQ(ERROR_SUCCESS, key_.writeString(L"", L"default"));
    ASSERT_EQ(ERROR_SUCCESS, key_.writeDword(longName.c_str(), 1));
    // The second name creates two levels, yet the enumeration below expects "two" and not
    // "deeper", because it lists direct children. The nested key also gives deleteTree() something
    // to descend into.
    for (const wchar_t* name : {L"one", L"two\\deeper"}) {
        RegKey child;
        ASSERT_EQ(ERROR_SUCCESS, child.create(key_.get(), name, KEY_ALL_ACCESS));
    }
    std::vector<std::wstring> keys, values;
    ASSERT_EQ(ERROR_SUCCESS, key_.subKeyNames(&keys));
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), keys);
    ASSERT_EQ(ERROR_SUCCESS, key_.valueNames(&values));
    ASSERT_EQ(2u, values.size());
    // The registry promises no order for values, so both orders pass. The empty name is the key's
    // default value, which is listed and deleted like the others.
    EXPECT_TRUE((values[0] == L"" && values[1] == longName) || (values[1] == L"" && values[0] == longName));

    ASSERT_EQ(ERROR_SUCCESS, key_.deleteTree(L"two"));
    RegKey gone;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, gone.open(key_.get(), L"two", KEY_READ));
    EXPECT_EQ(ERROR_SUCCESS, key_.deleteValue(L""));
    ASSERT_EQ(ERROR_SUCCESS, key_.valueNames(&values));
    EXPECT_EQ(std::vector<std::wstring>{longName}, values);
}

// ---- Message window ----

constexpr UINT kAsk = WM_APP + 5;

TEST(MessageWindowHelper, TheCallbackAnswersWhatItTakesAndTheDefaultProcedureTheRest) {
    MessageWindow window;
    std::vector<UINT> seen;
    ASSERT_TRUE(window.create({L"OrvaniWinTestWindow"}, L"title",
                              [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
                                  // Recorded before the message is accepted or declined, so the
                                  // list also holds those passed on to the default procedure.
                                  seen.push_back(message);
                                  if (message != kAsk) return false;
                                  result = static_cast<LRESULT>(wParam * 2);
                                  return true;
                              }));
    HWND hwnd = window.hwnd();
    ASSERT_NE(nullptr, hwnd);
    // Message-only windows are children of HWND_MESSAGE and are left out of an ordinary top-level
    // search, so finding the window under this parent proves its kind.
    EXPECT_EQ(hwnd, FindWindowExW(HWND_MESSAGE, nullptr, L"OrvaniWinTestWindow", L"title"))
        << "not a message-only window";
    EXPECT_EQ(42, SendMessageW(hwnd, kAsk, 21, 0));
    wchar_t title[16] = {};
    EXPECT_EQ(5, GetWindowTextW(hwnd, title, 16)) << "WM_GETTEXT did not reach the default procedure";
    EXPECT_STREQ(L"title", title);
    EXPECT_FALSE(window.create({L"OrvaniWinTestWindow"}, L"again", nullptr))
        << "a second window on one helper";

    window.destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(nullptr, window.hwnd());
    // WM_NCDESTROY is the last message a window receives. Finding it at the end of the list shows
    // that the callback stays in place until then, so whatever it captures must live that long
    // too.
    EXPECT_EQ(WM_NCDESTROY, seen.back());
}

TEST(MessageWindowHelper, AWindowDestroyedByOthersCanBeMadeAgain) {
    MessageWindow window;
    ASSERT_TRUE(window.create({L"OrvaniWinTestWindow"}, L"", nullptr));
    // Goes around the helper, which has to notice the loss by itself. Were it to keep the old
    // handle, the create() below would be refused like the second one in the test above.
    ASSERT_TRUE(DestroyWindow(window.hwnd()));
    EXPECT_EQ(nullptr, window.hwnd());
    EXPECT_TRUE(window.create({L"OrvaniWinTestWindow"}, L"", nullptr));
    EXPECT_NE(nullptr, window.hwnd());
}

TEST(MessageWindowHelper, AReleasedWindowKeepsItsCallbackAfterTheHelperHasGone) {
    // The reference count serves as a probe for the callback's lifetime: one for this variable and
    // one for the copy captured by the callback. It reads 2 while the window holds the callback
    // and 1 once that is freed.
    auto calls = std::make_shared<std::atomic<int>>(0);
    HWND hwnd = nullptr;
    {
        MessageWindow window;
        ASSERT_TRUE(window.create({L"OrvaniWinTestWindow"}, L"",
                                  [calls](UINT message, WPARAM, LPARAM, LRESULT& result) {
                                      if (message != kAsk) return false;
                                      ++*calls;
                                      result = 7;
                                      return true;
                                  }));
        hwnd = window.release();
        EXPECT_EQ(nullptr, window.hwnd());
    }
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(7, SendMessageW(hwnd, kAsk, 0, 0));
    EXPECT_EQ(1, calls->load());
    EXPECT_EQ(2, calls.use_count()) << "the window holds the callback";
    ASSERT_TRUE(DestroyWindow(hwnd));  // released: the window is the caller's now
    EXPECT_EQ(1, calls.use_count()) << "the window's callback outlived it";
}

TEST(MessageWindowHelper, AHelperGoneOnAnotherThreadLeavesTheWindowToCloseOnItsOwn) {
    testsupport::UiThread ui;
    auto window = std::make_unique<MessageWindow>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // A window belongs to the thread that creates it, so creation runs on the UI thread while the
    // helper object itself is owned by the test's thread.
    ASSERT_TRUE(ui.run([&] {
        ASSERT_TRUE(
            window->create({L"OrvaniWinTestWindow"}, L"", [calls](UINT message, WPARAM, LPARAM, LRESULT&) {
                if (message == kAsk) ++*calls;
                return false;
            }));
    }));
    HWND hwnd = window->hwnd();
    ASSERT_TRUE(IsWindow(hwnd));
    window.reset();  // on this thread: the system refuses to destroy the window here
    // The window is closed on its own thread, and no message reaches the helper that has gone.
    EXPECT_TRUE(testsupport::waitUntil([hwnd] { return !IsWindow(hwnd); }));
    EXPECT_EQ(1, calls.use_count());
}

// Any process can overwrite a window's user data (SetWindowLongPtrW succeeds across processes,
// on Windows as under Wine): whatever stands there, each window answers with its own callback.
TEST(MessageWindowHelper, WhatStandsInTheUserDataNeverReachesTheProcedure) {
    std::vector<std::unique_ptr<MessageWindow>> windows;
    // The two windows answer 1 and 2, so a message that reaches the wrong callback shows in the
    // result.
    for (LRESULT answer = 1; answer <= 2; ++answer) {
        windows.push_back(std::make_unique<MessageWindow>());
        ASSERT_TRUE(windows.back()->create({L"OrvaniWinTestWindow"}, L"",
                                           [answer](UINT message, WPARAM, LPARAM, LRESULT& result) {
                                               if (message != kAsk) return false;
                                               result = answer;
                                               return true;
                                           }));
    }
    HWND first = windows[0]->hwnd();
    HWND second = windows[1]->hwnd();
    // The first value is whatever the second window really keeps there. A procedure that took its
    // state from the user data would then make the first window answer 2 instead of 1.
    const LONG_PTR forgeries[] = {GetWindowLongPtrW(second, GWLP_USERDATA), 0x41414141, 1, -1};
    for (LONG_PTR forged : forgeries) {
        SetWindowLongPtrW(first, GWLP_USERDATA, forged);
        EXPECT_EQ(1, SendMessageW(first, kAsk, 0, 0)) << "user data " << forged;
        EXPECT_EQ(2, SendMessageW(second, kAsk, 0, 0)) << "user data " << forged;
        wchar_t title[4] = {L'x'};
        EXPECT_EQ(0, GetWindowTextW(first, title, 4)) << "the default procedure no longer answers";
    }
    // Destroyed with forged user data, the window still frees its own state and nothing else.
    windows[0]->destroy();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(2, SendMessageW(second, kAsk, 0, 0));
}

// ---- Module paths ----

TEST(ModulePath, NamesTheProgramAndTheModuleOfTheCallingCode) {
    wchar_t program[MAX_PATH] = {};
    DWORD const length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::wstring(program, length), modulePath(nullptr));
    EXPECT_EQ(GetModuleHandleW(nullptr), thisModule());
    HMODULE const runtime = GetModuleHandleW(L"libgcc_s_dw2-1.dll");
    ASSERT_NE(nullptr, runtime);
    EXPECT_EQ(testsupport::besideThisProgram(L"libgcc_s_dw2-1.dll"), modulePath(runtime));
}

TEST(ModulePath, AnAddressThatIsNoModuleGivesAnEmptyPath) {
    EXPECT_EQ(L"", modulePath(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7FFE0000))));
}

// A DLL copied to a path of exactly that many characters, around the first buffer's size and
// its doublings, and far past the old limit.
TEST(ModulePath, APathOfAnyLengthComesBackWhole) {
    testsupport::TempDir dir;
    // With its terminator, a path of 259 characters exactly fills a buffer of 260, while one of
    // 260 no longer fits. The same edge returns at 519 and 520 for a buffer of 520.
    for (size_t wanted : {size_t(259), size_t(260), size_t(261), size_t(519), size_t(520), size_t(1100)}) {
        SCOPED_TRACE(wanted);
        std::wstring folder = dir.path() + L"\\" + std::to_wstring(wanted);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        // Adds 151 characters per pass until the file name needs at most 200, since a single path
        // component may not exceed 255. For a wanted length of 1100 and a folder of 80, six passes
        // give 986, which leaves 109 for the name before ".dll".
        while (folder.size() + 1 + 200 + 4 < wanted) {
            folder += L"\\" + std::wstring(150, L'f');
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        }
        // Leaves at least one character for the name. The subtraction below is unsigned and would
        // wrap to a huge count if the temporary folder were already too long.
        ASSERT_LT(folder.size() + 1 + 4, wanted);
        std::wstring const copy =
            folder + L"\\" + std::wstring(wanted - folder.size() - 1 - 4, L'm') + L".dll";
        ASSERT_EQ(wanted, copy.size());
        ASSERT_TRUE(CopyFileW(testsupport::besideThisProgram(L"YRDDll.dll").c_str(), copy.c_str(), FALSE));
        UniqueModule module(LoadLibraryExW(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        // Skipping ends the whole test, so the lengths after the first refused one are not tried.
        if (!module) GTEST_SKIP() << "this system loads no module from a path of " << wanted << " characters";
        EXPECT_EQ(copy, modulePath(module.get()));
    }
}

// ---- Environment and system folder ----

// Only the helper tells a variable set empty from an unset one; a stand-in takes its folder
// from a variable "when it is set", so the two must stay apart in both forms.
TEST(EnvironmentVariable, TellsSetEmptyFromUnsetInBothForms) {
    const wchar_t kName[] = L"ORVANI_WIN_TEST_VARIABLE";
    std::wstring wide = L"stale";
    std::string narrow = "stale";
    {
        testsupport::ScopedEnv unset(kName, nullptr);
        EXPECT_FALSE(readEnvironmentVariable(kName, wide));
        EXPECT_FALSE(readEnvironmentVariable("ORVANI_WIN_TEST_VARIABLE", narrow));
        EXPECT_EQ(L"", wide);
        EXPECT_EQ("", narrow);
    }
    {
        testsupport::ScopedEnv empty(kName, L"");
        wide = L"stale";
        EXPECT_TRUE(readEnvironmentVariable(kName, wide));
        EXPECT_TRUE(readEnvironmentVariable("ORVANI_WIN_TEST_VARIABLE", narrow));
        EXPECT_EQ(L"", wide);
    }
    // Around the first read's buffer and at the system's longest value, in both forms.
    for (std::size_t length : {std::size_t(255), std::size_t(256), std::size_t(257), kLongestPath - 1}) {
        SCOPED_TRACE(length);
        std::string const value(length, 'v');
        testsupport::ScopedEnv set(kName, std::wstring(value.begin(), value.end()).c_str());
        EXPECT_EQ(length, environmentVariable(kName).size());
        EXPECT_EQ(value, environmentVariable("ORVANI_WIN_TEST_VARIABLE"));
    }
}

TEST(SystemFolderFile, NamesTheFileInTheSystemFolderOrNothing) {
    wchar_t folder[kMaxPath];
    UINT const folderLength = GetSystemDirectoryW(folder, static_cast<UINT>(kMaxPath));
    ASSERT_GT(folderLength, 0u);
    wchar_t path[kMaxPath];
    ASSERT_TRUE(systemFolderFile(L"kernel32.dll", path));
    EXPECT_EQ(std::wstring(folder) + L"\\kernel32.dll", path);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
    // A name that fits the buffer alone but not after the folder.
    std::wstring const tooLong(kMaxPath - folderLength - 1, L'n');
    EXPECT_FALSE(systemFolderFile(tooLong.c_str(), path));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    EXPECT_TRUE(systemFolderFile(tooLong.substr(1).c_str(), path));
}

// ---- UTF-8 and UTF-16 ----

TEST(UtfConversion, RoundTripsEveryPlaneAndKeepsEmbeddedNuls) {
    // The length is given because the literal holds a NUL. It counts 7 UTF-16 units, the emoji
    // taking two. In UTF-8 the same text takes 1+1+2+3+4+1 = 12 bytes.
    std::wstring const wide = std::wstring(L"a\0\u00e9\u4F1A\U0001F600z", 7);
    std::string const narrow = utf16ToUtf8(wide);
    EXPECT_EQ(std::string("a\0\xC3\xA9\xE4\xBC\x9A\xF0\x9F\x98\x80z", 12), narrow);
    EXPECT_EQ(wide, utf8ToUtf16(narrow));
    EXPECT_EQ(L"", utf8ToUtf16(""));
    EXPECT_EQ("", utf16ToUtf8(L""));
}

TEST(UtfConversion, InvalidInputBecomesReplacementCharacters) {
    // The literals are split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(
        L"a\xFFFD"
        L"b",
        utf8ToUtf16("a\xFF"
                    "b"));
    EXPECT_EQ(L"\xFFFD", utf8ToUtf16("\xC3"));  // truncated sequence
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b",
        utf16ToUtf8(std::wstring(L"a\xD800"
                                 L"b")));
    EXPECT_EQ("\xEF\xBF\xBD", utf16ToUtf8(std::wstring(1, wchar_t(0xDC00))));
    // A lone continuation byte becomes one replacement character of its own, so the output has as
    // many characters as the input has bytes. A buffer sized for fewer would fail here.
    std::string const invalid(testsupport::kMiB, '\x80');
    std::wstring const replaced = utf8ToUtf16(invalid);
    EXPECT_EQ(testsupport::kMiB, replaced.size());
    EXPECT_EQ(std::wstring::npos, replaced.find_first_not_of(L'\xFFFD'));
}

}  // namespace
