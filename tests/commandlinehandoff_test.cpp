// The hand-off between two real instances: two processes of one helper program (the same
// executable, as the client's instances are), a window of another program with the same class
// and title, a first instance that does not answer, and malformed blocks sent from another
// process. Nothing secret may reach the other process or any log file written meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"
#include "support/testsupport.h"
#include "win/messagewindow.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::win::UniqueHandle;
using testsupport::TempDir;

constexpr wchar_t kWindowName[] = L"OrvaniUtilsCommandLineHelperWindow";
constexpr DWORD kPatienceMs = 30000;
// Passwords and parameter values that must never show up where they do not belong.
constexpr char kSecondPassword[] = "Sentinel-Pw-7Q9";
constexpr char kFirstPassword[] = "FirstPw-Sentinel1";

std::wstring helperPath() { return testsupport::besideThisProgram(L"commandline_instance.exe"); }

std::wstring helperCommand(std::wstring const& arguments) {
    return L"\"" + helperPath() + L"\" " + arguments;
}

// A program started without waiting for it; ended if it is still running at the end.
class Process {
public:
    explicit Process(std::wstring commandLine)
        : process_(testsupport::startChild(std::move(commandLine)).process) {}
    ~Process() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), testsupport::kChildTimedOut);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;

    bool started() const { return process_.isValid(); }
    DWORD exitCode(DWORD timeoutMs = kPatienceMs) {
        if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0)
            return testsupport::kChildTimedOut;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    UniqueHandle process_;
};

// An instance of the client played by the helper program.
class Instance : public Process {
public:
    explicit Instance(std::wstring const& arguments) : Process(helperCommand(arguments)) {}
};

bool waitFor(std::function<bool()> const& condition, DWORD timeoutMs = kPatienceMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(10);
    }
    return true;
}

std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Every log file of the folder, read whole.
std::vector<std::pair<std::wstring, std::string>> logFiles(TempDir const& dir) {
    std::vector<std::pair<std::wstring, std::string>> files;
    WIN32_FIND_DATAW found;
    orvaniutils::win::UniqueFindHandle find(FindFirstFileW(dir.file(L"*.log*").c_str(), &found));
    if (!find) return files;
    do {
        files.emplace_back(found.cFileName, testsupport::readFile(dir.file(found.cFileName)));
    } while (FindNextFileW(find.get(), &found));
    return files;
}

void expectNoSecretInLogs(TempDir const& dir, std::vector<std::string> const& secrets) {
    auto files = logFiles(dir);
    EXPECT_FALSE(files.empty()) << "the instances wrote no log: the scan below would prove nothing";
    for (auto const& file : files) {
        for (std::string const& secret : secrets) {
            EXPECT_EQ(std::string::npos, file.second.find(secret))
                << testsupport::utf8(file.first) << " holds \"" << secret << "\"";
            EXPECT_EQ(std::string::npos, file.second.find(testsupport::utf8(testsupport::utf16(secret))));
        }
    }
}

class HandOffBetweenProcesses : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(nullptr, FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName))
            << "another command-line window exists; tests that make one must not run at once";
    }
    bool waitUntilReady() {
        return waitFor([this] { return testsupport::fileExists(dir_.file(L"ready.txt")); });
    }
    std::wstring folder() const { return L"\"" + dir_.path() + L"\""; }
    DWORD runSecond(std::wstring const& notifyAgain, std::string const& commandLine,
                    DWORD timeoutMs = kPatienceMs) {
        return testsupport::runChild(helperCommand(L"second " + folder() + L" " + notifyAgain + L" -- " +
                                                   testsupport::utf16(commandLine)),
                                     timeoutMs);
    }

    // Another program's actions on the hand-off window (see the desktop_intruder helper).
    static DWORD runIntruder(std::wstring const& actions) {
        return testsupport::runChild(
            std::wstring(L"desktop_intruder.exe ") + kWindowName + L" " + kWindowName + L" " + actions,
            kPatienceMs);
    }
    std::vector<std::string> heard() const { return lines(testsupport::readFile(dir_.file(L"heard.txt"))); }

    TempDir dir_;
};

TEST_F(HandOffBetweenProcesses, SecondInstanceHandsItsCommandLineOverAndKeepsItsCredentials) {
    Instance first(L"first " + folder() + L" 5 -- --userpass " + testsupport::utf16(kFirstPassword));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runSecond(L"1", std::string("--userpass ") + kSecondPassword + " -uri tel:+1 555 0199"))
        << "sent to the first instance's window";
    ASSERT_EQ(0u, first.exitCode()) << "the first instance heard all five callbacks";

    // The first instance's own command line (its observers hear its own password), then the
    // second's with notify-again: every observer again, in key order, with the first
    // instance's password and never the second's.
    std::vector<std::string> expected = {
        std::string("commandLine||") + kFirstPassword,
        std::string("--userpass||") + kFirstPassword,
        std::string("--userpass||") + kFirstPassword,
        "-uri|tel:+1 555 0199|",
        std::string("commandLine| -uri tel:+1 555 0199|") + kFirstPassword,
    };
    std::string heard = testsupport::readFile(dir_.file(L"heard.txt"));
    EXPECT_EQ(expected, lines(heard));
    EXPECT_EQ(std::string::npos, heard.find(kSecondPassword));

    std::string firstLog = testsupport::readFile(dir_.file(L"first.log"));
    EXPECT_NE(std::string::npos, firstLog.find("Incoming command line received"));
    EXPECT_NE(std::string::npos,
              testsupport::readFile(dir_.file(L"second.log")).find("Submitting command line."));
    expectNoSecretInLogs(dir_, {kSecondPassword, kFirstPassword, "555 0199", "-uri tel", "--userpass"});
}

TEST_F(HandOffBetweenProcesses, WithoutNotifyAgainOnlyObserversThatHeardNothingYetHearIt) {
    // At start "commandLine" hears "-plain start"; "-uri" and "--userpass" are notified too,
    // though nothing matched them.
    Instance first(L"first " + folder() + L" 3 -- -plain start");
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runSecond(L"0", "-uri tel:1"));
    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:2"));
    ASSERT_EQ(0u, first.exitCode());
    std::vector<std::string> expected = {"commandLine|-plain start|", "-uri|tel:2|",
                                         "commandLine|-uri tel:2|"};
    EXPECT_EQ(expected, lines(testsupport::readFile(dir_.file(L"heard.txt")))) << "tel:1 reached nobody";
}

TEST_F(HandOffBetweenProcesses, OnlyTheTextWithoutCredentialsTravelsInTheBlock) {
    Instance raw(L"raw " + folder());
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runSecond(L"1", std::string("-x --userpass ") + kSecondPassword + " -y --userpass again"));
    ASSERT_EQ(0u, raw.exitCode());
    std::string record = testsupport::readFile(dir_.file(L"raw.bin"));
    std::wstring travels = L"-x  -y ";
    std::string block("\x01", 1);
    block += '\0';
    for (wchar_t c : travels) block += std::string{static_cast<char>(c), '\0'};
    block += std::string(2, '\0');
    ASSERT_EQ(8 + block.size(), record.size());
    EXPECT_EQ(std::string("\x92\x10\0\0", 4), record.substr(0, 4)) << "dwData 0x1092";
    EXPECT_EQ(static_cast<char>(2 * travels.size() + 4), record[4]) << "cbData 2n + 4";
    EXPECT_EQ(block[0], record[8]) << "notify-again flag";
    EXPECT_EQ(block.substr(2), record.substr(10)) << "the text after the padding byte";
    expectNoSecretInLogs(dir_, {kSecondPassword, "-x", "again"});
}

// The credential option in every form a user or a link may give it: the second instance cuts
// it by the Windows argument rules, so that none of its bytes reaches the block, the first
// instance's observers or either process's log.
struct CredentialCase {
    const char* name;
    const char* commandLine;
    const char* travels;
};

const CredentialCase kCredentialCases[] = {
    {"Quoted", "--userpass \"Sentinel quoted Half2\" -x", " -x"},
    {"UpperCase", "-x --USERPASS SentinelUpper -y", "-x  -y"},
    {"MixedCaseLast", "-x --UserPass SentinelMixed", "-x "},
    {"EqualsForm", "--userpass=SentinelEquals -x", " -x"},
    {"EqualsQuoted", "--USERPASS=\"Sentinel equals Quoted\" -x", " -x"},
    {"EscapedQuote", "--userpass \"Sentinel\\\" still Inside\" -z", " -z"},
    {"Repeated", "-a --userpass SentinelOne -b --Userpass SentinelTwo -c", "-a  -b  -c"},
    {"AmongOptions", "-msg \"a b\" --userpass \"Sentinel among Options\" -uri2 tel:1",
     "-msg \"a b\"  -uri2 tel:1"},
    // The program name read by its own rules, as CommandLineToArgvW reads it.
    {"QuotedProgramNameRightBeforeTheOption",
     "\"C:\\Program Files\\Orvani\\app.exe\"--userpass SentinelQuotedName -x",
     "\"C:\\Program Files\\Orvani\\app.exe\" -x"},
    {"QuoteInAnUnquotedProgramName", "app\"x --userpass SentinelUnquotedName\"", "app\"x "},
    {"BackslashBeforeTheProgramNamesQuote", "\"C:\\Orvani\\\" --userpass SentinelBackslash -x",
     "\"C:\\Orvani\\\"  -x"},
    // Inside another argument the marker goes with the word after it.
    {"InsideAWord", "pre--userpass SentinelPre rest", "pre rest"},
    {"InsideAQuotedArgument", "app.exe \"note --userpass SentinelNote\"", "app.exe \"note "},
};

void PrintTo(CredentialCase const& c, std::ostream* out) { *out << c.name; }

class CredentialOptionBetweenProcesses : public HandOffBetweenProcesses,
                                         public testing::WithParamInterface<CredentialCase> {};

INSTANTIATE_TEST_SUITE_P(Forms, CredentialOptionBetweenProcesses, testing::ValuesIn(kCredentialCases),
                         [](testing::TestParamInfo<CredentialCase> const& tested) {
                             return tested.param.name;
                         });

TEST_P(CredentialOptionBetweenProcesses, NeverLeavesTheSecondInstance) {
    const std::vector<std::string> secrets = {"Sentinel", "Half2", "Inside", "Quoted", "Options"};
    {
        Instance raw(L"raw " + folder());
        ASSERT_TRUE(waitUntilReady());
        EXPECT_EQ(0u, runSecond(L"1", GetParam().commandLine));
        ASSERT_EQ(0u, raw.exitCode());
    }
    std::string record = testsupport::readFile(dir_.file(L"raw.bin"));
    std::wstring travels = testsupport::utf16(GetParam().travels);
    ASSERT_EQ(8 + 2 * travels.size() + 4, record.size());
    std::string text;
    for (wchar_t c : travels) text += std::string{static_cast<char>(c), '\0'};
    EXPECT_EQ(text, record.substr(10, 2 * travels.size())) << "the text in the block";
    for (std::string const& secret : secrets) {
        EXPECT_EQ(std::string::npos, record.find(secret)) << secret << " in the block";
        std::string wide;
        for (char c : secret) wide += std::string{c, '\0'};
        EXPECT_EQ(std::string::npos, record.find(wide)) << secret << " in the block";
    }

    DeleteFileW(dir_.file(L"ready.txt").c_str());
    Instance first(L"first " + folder() + L" 1 -- ");
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runSecond(L"1", GetParam().commandLine));
    ASSERT_EQ(0u, first.exitCode());
    std::vector<std::string> expected = {std::string("commandLine|") + GetParam().travels + "|"};
    EXPECT_EQ(expected, heard());
    expectNoSecretInLogs(dir_, secrets);
}

// Another program hands the first instance a block whose command line carries the credential
// option: it is cut on receipt, so it reaches no observer, neither as the user-password text
// nor as a parameter or inside the whole command line.
TEST_F(HandOffBetweenProcesses, CredentialOptionInAReceivedBlockIsCutBeforeTheObserversHearIt) {
    Instance first(L"first " + folder() + L" 2 -- ");
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runIntruder(L"\"handoff:--userpass InjectedSentinel -uri tel:1\""));
    ASSERT_EQ(0u, first.exitCode());
    std::vector<std::string> expected = {"-uri|tel:1|", "commandLine| -uri tel:1|"};
    EXPECT_EQ(expected, heard());
    expectNoSecretInLogs(dir_, {"InjectedSentinel"});
}

// A window of the class and title made by this test program, another executable, which
// records any copy-data message on a thread of its own.
class ImpostorWindow {
public:
    ImpostorWindow() {
        thread_ = std::thread([this] {
            orvaniutils::win::MessageWindow window;
            window.create({kWindowName}, kWindowName, [this](UINT message, WPARAM, LPARAM, LRESULT& result) {
                if (message != WM_COPYDATA) return false;
                ++received_;
                result = 0;
                return true;
            });
            threadId_ = GetCurrentThreadId();
            ready_ = true;
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        });
        waitFor([this] { return ready_.load(); });
    }
    ~ImpostorWindow() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    int received() const { return received_; }

private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<DWORD> threadId_{0};
    std::atomic<int> received_{0};
};

TEST_F(HandOffBetweenProcesses, WindowOfAnotherProgramNeverReceivesACommandLine) {
    ImpostorWindow impostor;
    ASSERT_NE(nullptr, FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName));
    EXPECT_EQ(10u, runSecond(L"1", "-uri tel:+1 555 0142")) << "passed over, so the command line was cached";
    EXPECT_EQ(0, impostor.received());
    std::string log = testsupport::readFile(dir_.file(L"second.log"));
    EXPECT_NE(std::string::npos, log.find("Passing over a command line helper window of another program"));

    // With the real first instance beside it, the command line goes to the first instance.
    Instance first(L"first " + folder() + L" 1 -- ");
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:+1 555 0142"));
    EXPECT_EQ(0u, first.exitCode());
    EXPECT_EQ(0, impostor.received());
}

// Another program fills the desktop with windows of the hand-off's class and title, before and
// after the first instance makes its own: however many there are, the second instance looks
// at each and finds the first instance behind them.
TEST_F(HandOffBetweenProcesses, WindowsOfAnotherProgramCannotHideTheFirstInstance) {
    constexpr int kWindowsEach = 100;
    TempDir beforeDir, afterDir;
    auto fill = [](TempDir const& dir) {
        return std::make_unique<Process>(std::wstring(L"desktop_intruder.exe ") + kWindowName + L" " +
                                         kWindowName + L" windows " + std::to_wstring(kWindowsEach) + L" \"" +
                                         dir.path() + L"\"");
    };
    auto filled = [](TempDir const& dir) {
        return waitFor([&dir] { return testsupport::fileExists(dir.file(L"intruder-ready.txt")); });
    };
    std::unique_ptr<Process> before = fill(beforeDir);
    ASSERT_TRUE(filled(beforeDir));
    Instance first(L"first " + folder() + L" 2 -- ");
    ASSERT_TRUE(waitUntilReady());
    std::unique_ptr<Process> after = fill(afterDir);
    ASSERT_TRUE(filled(afterDir));

    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:+1 555 0150")) << "sent, not cached for want of a window";
    EXPECT_EQ(0u, first.exitCode());
    std::vector<std::string> expected = {"-uri|tel:+1 555 0150|", "commandLine|-uri tel:+1 555 0150|"};
    EXPECT_EQ(expected, heard());
    for (TempDir const* dir : {&beforeDir, &afterDir})
        testsupport::writeFile(dir->file(L"intruder-stop.txt"), "");
    EXPECT_EQ(0u, before->exitCode()) << "copy-data messages the other program's windows received";
    EXPECT_EQ(0u, after->exitCode());
    std::string log = testsupport::readFile(dir_.file(L"second.log"));
    size_t passedOver = 0;
    for (size_t at = log.find("Passing over"); at != std::string::npos; at = log.find("Passing over", at + 1))
        ++passedOver;
    EXPECT_GE(1u, passedOver) << "one warning for the other program, not one per window";
}

// Another program keeps destroying windows of the hand-off's class and title and making new
// ones, so that the window a search stands on may vanish under it: every command line still
// reaches the first instance.
TEST_F(HandOffBetweenProcesses, WindowsThatVanishUnderTheSearchCannotHideTheFirstInstance) {
    constexpr int kLines = 30;
    Instance first(L"first " + folder() + L" " + std::to_wstring(kLines) + L" -- ");
    ASSERT_TRUE(waitUntilReady());
    TempDir churnDir;
    Process churn(std::wstring(L"desktop_intruder.exe ") + kWindowName + L" " + kWindowName +
                  L" churn 200 \"" + churnDir.path() + L"\"");
    ASSERT_TRUE(waitFor([&] { return testsupport::fileExists(churnDir.file(L"intruder-ready.txt")); }));
    int arrived = 0;
    for (int i = 0; i < kLines; ++i)
        if (runSecond(L"1", "-line " + std::to_string(i)) == 0) ++arrived;
    testsupport::writeFile(churnDir.file(L"intruder-stop.txt"), "");
    EXPECT_EQ(kLines, arrived) << "the others were cached for want of a first instance";
    EXPECT_EQ(0u, first.exitCode()) << "the first instance heard every command line";
    EXPECT_EQ(0u, churn.exitCode()) << "copy-data messages the other program's windows received";
}

TEST_F(HandOffBetweenProcesses, SecondInstanceGivesUpOnAFirstInstanceThatDoesNotAnswer) {
    Instance hung(L"hung " + folder());
    ASSERT_TRUE(waitUntilReady());
    // The bound is 20 s; the child gets twice that before the test calls it a hang.
    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:+1 555 0123", 40000)) << "the send must return on its own";
    std::string log = testsupport::readFile(dir_.file(L"second.log"));
    EXPECT_NE(std::string::npos, log.find("did not answer")) << log;
}

// Another program overwrites the first instance's window's user data, then hands it a command
// line: the window never follows what stands there, and the command line arrives as any other.
TEST_F(HandOffBetweenProcesses, UserDataForgedByAnotherProgramIsNeverFollowed) {
    Instance first(L"first " + folder() + L" 2 -- ");
    ASSERT_TRUE(waitUntilReady());
    EXPECT_EQ(0u, runIntruder(L"userdata:0x41414141 \"handoff:-uri tel:forged\""));
    ASSERT_EQ(0u, first.exitCode()) << "the first instance survived and heard the command line";
    std::vector<std::string> expected = {"-uri|tel:forged|", "commandLine|-uri tel:forged|"};
    EXPECT_EQ(expected, heard());
}

// Another program tells the first instance's window to close, by WM_CLOSE and by the system
// menu's close, posted and sent, and sends it the messages of a window's end: the window stays
// and the next command line arrives.
TEST_F(HandOffBetweenProcesses, CloseMessagesOfAnotherProgramLeaveTheWindow) {
    Instance first(L"first " + folder() + L" 2 -- ");
    ASSERT_TRUE(waitUntilReady());
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName);
    EXPECT_EQ(0u, runIntruder(L"post:0x10:0:0 post:0x112:0xF060:0 send:0x10:0:0 send:0x112:0xF060:0 "
                              L"send:0x2:0:0 send:0x82:0:0"));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:after-close")) << "sent, not cached for want of a window";
    ASSERT_EQ(0u, first.exitCode()) << "the first instance heard the command line";
    std::vector<std::string> expected = {"-uri|tel:after-close|", "commandLine|-uri tel:after-close|"};
    EXPECT_EQ(expected, heard());
}

TEST_F(HandOffBetweenProcesses, MalformedBlocksFromAnotherProcessAreIgnored) {
    Instance first(L"first " + folder() + L" 2 -- ");
    ASSERT_TRUE(waitUntilReady());
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName);
    ASSERT_NE(nullptr, window);
    const std::string blocks[] = {
        std::string(),
        std::string("\x01", 1),
        std::string("\x01\x00\x41", 3),
        std::string("\x01\x00"
                    "A\x00\x00",
                    5),
        std::string("\x01\x00", 2) + std::string(4096, 'A'),  // no NUL unit anywhere
    };
    for (std::string const& bytes : blocks) {
        COPYDATASTRUCT copyData{0x1092, static_cast<DWORD>(bytes.size()),
                                bytes.empty() ? nullptr : const_cast<char*>(bytes.data())};
        DWORD_PTR answer = 1;
        EXPECT_NE(0, SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData),
                                         SMTO_NORMAL, kPatienceMs, &answer))
            << bytes.size() << " bytes: the first instance answers";
    }
    EXPECT_EQ(0u, runSecond(L"1", "-uri tel:7"));
    ASSERT_EQ(0u, first.exitCode()) << "the first instance survived and heard the valid command line";
    std::vector<std::string> expected = {"-uri|tel:7|", "commandLine|-uri tel:7|"};
    EXPECT_EQ(expected, heard());
}

}  // namespace
