// One sentinel password pushed through every flow of the library that carries secrets, with
// debug records on for every category (DMQLOGGER_DEBUG=* and the plug-in runtime at its most
// verbose), then looked for in every log file and every captured output, in UTF-8 and in
// UTF-16: it may appear only where the value is meant to be stored.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IPluginRuntime.h"
#include "dmqlogger.h"
#include "orvaniutils/orvaniutils.h"
#include "support/loopbackhttpserver.h"
#include "support/testsupport.h"
#include "support/udppeer.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/regkey.h"
#include "win/socket.h"

namespace {

using namespace orvaniutils;
using testsupport::TempDir;

const std::string kSentinel = "Sentinel-Pa55w0rd-7f3c9e";
const std::wstring kWideSentinel = L"Sentinel-Pa55w0rd-7f3c9e";

// Where the sentinel shows in a text of bytes: as UTF-8 or as UTF-16LE.
bool carriesSentinel(std::string const& bytes) {
    const std::string utf16(reinterpret_cast<const char*>(kWideSentinel.data()),
                            kWideSentinel.size() * sizeof(wchar_t));
    return bytes.find(kSentinel) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

// Every file below a folder, with its path, for the scan.
void collectFiles(std::wstring const& folder, std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW found;
    win::UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search.isValid()) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collectFiles(path, files);
        else
            files.push_back(path);
    } while (FindNextFileW(search.get(), &found));
}

class SecretSweep : public testing::Test {
protected:
    static void SetUpTestSuite() {
        logs_ = new TempDir;
        ASSERT_EQ(0, DMQLogger_initialize(logs_->pathUtf8().append("\\orvani.log").c_str()));
        runtime_ = createFilePluginRuntime(logs_->file(L"runtime.log").c_str(), 5, true);
        AutomationUtils::InitInstances(runtime_);
    }

    // The files that may hold the value, because holding it is what they are for.
    void allowStoredIn(std::wstring const& path) { stores_.push_back(path); }

    // Fails for every log file and captured output that shows the sentinel.
    void expectNoSentinelOutsideTheStores(std::vector<std::wstring> const& folders,
                                          std::string const& captured) {
        DMQLogger_flush();
        std::vector<std::wstring> files;
        collectFiles(logs_->path(), files);
        for (std::wstring const& folder : folders) collectFiles(folder, files);
        ASSERT_FALSE(files.empty());
        for (std::wstring const& file : files) {
            bool store = false;
            for (std::wstring const& allowed : stores_) store = store || allowed == file;
            if (!store) {
                EXPECT_FALSE(carriesSentinel(testsupport::readFile(file))) << testsupport::utf8(file);
            }
        }
        EXPECT_FALSE(carriesSentinel(captured)) << "captured output";
    }

    std::vector<std::wstring> stores_;
    static TempDir* logs_;  // lives until the process ends, as the main log does
    static IPluginRuntime* runtime_;
};

TempDir* SecretSweep::logs_ = nullptr;
IPluginRuntime* SecretSweep::runtime_ = nullptr;

TEST_F(SecretSweep, SecureStringsAndTheCommandLineHandOff) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        dmq::SecureString secure(kSentinel);
        dmq::SecureString copy = secure;
        std::string plain = SecureStringUtils::getUnsecureString(copy);
        EXPECT_EQ(plain, kSentinel);
        secureEraseString(plain);
        std::wstring wide = SecureStringUtils::getUnsecureWideString(secure);
        secureEraseString(wide);
    }
    std::wstring commandLine =
        L"orvani.exe -uri sip:alice@example.com --userpass alice:" + kWideSentinel + L" -x";
    CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(commandLine);
    EXPECT_EQ(commandLine.find(kWideSentinel), std::wstring::npos) << "the credential part is cut out";
    auto parameter = CommandLineHelper::extractParameter(
        dmq::SecureString("--userpass alice:" + kSentinel + " -uri sip:a@b"), L"--userpass");
    static_cast<void>(parameter);
    CommandLineHelper::getValueFromCmdline(L"orvani.exe -name value --userpass " + kWideSentinel, L"-name");
    std::wstring options = L"/user:alice /password:" + kWideSentinel;
    CWinCommandLineParser parser(&options[0]);
    parser.init();
    std::string captured = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    expectNoSentinelOutsideTheStores({}, captured);
}

TEST_F(SecretSweep, TheRegistryDumpMasksConnectionPasswords) {
    const std::wstring base = L"Software\\OrvaniUtilsSecretSweep" + std::to_wstring(GetCurrentProcessId());
    {
        win::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  key.create(HKEY_CURRENT_USER, (base + L"\\Profile").c_str(), KEY_ALL_ACCESS));
        ASSERT_EQ(ERROR_SUCCESS, key.writeString(L"ConnectionPassword", kWideSentinel));
        ASSERT_EQ(ERROR_SUCCESS, key.writeString(L"user", L"alice"));
        win::RegKey lower;
        ASSERT_EQ(ERROR_SUCCESS,
                  lower.create(HKEY_CURRENT_USER, (base + L"\\Profile\\Other").c_str(), KEY_ALL_ACCESS));
        ASSERT_EQ(ERROR_SUCCESS, lower.writeString(L"connectionpassword", kWideSentinel));
    }
    testing::internal::CaptureStdout();
    std::wstring dump = RegistryUtils::queryKeyforSubKeysAndValues(base);
    std::string captured = testing::internal::GetCapturedStdout() + testsupport::utf8(dump);
    RegistryUtils::RegDelnode(HKEY_CURRENT_USER, base);
    EXPECT_NE(dump.find(L"user=\"alice\""), std::wstring::npos) << "the dump shows the other values";
    expectNoSentinelOutsideTheStores({}, captured);
}

TEST_F(SecretSweep, TheMigrationStoresTheConnectionPasswordAndLogsItNowhere) {
    TempDir config;
    testsupport::ScopedEnv configDir(L"ORVANI_CONFIG_DIR", config.path().c_str());
    testsupport::writeFile(config.file(L"userData.properties"),
                           "user: alice\nConnectionPassword: " + kSentinel + "\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    std::string captured = testing::internal::GetCapturedStdout();
    // The migrated store is where the value belongs; the old files stay as they were.
    allowStoredIn(config.file(L"orvaniLocalConfig.xml"));
    allowStoredIn(config.file(L"userData.properties"));
    EXPECT_TRUE(carriesSentinel(testsupport::readFile(config.file(L"orvaniLocalConfig.xml"))));
    expectNoSentinelOutsideTheStores({config.path()}, captured);
}

// The test framework's peer; the time-out is generous: the whole suite runs in parallel.
class Framework : public testsupport::UdpPeer {
public:
    Framework() : UdpPeer(10000) {}
    // Sends the text, then "hello": everything that arrives up to the answer to "hello".
    std::string exchange(unsigned short port, std::string const& text) const {
        sendTo(port, text);
        sendTo(port, "hello");
        std::string answers;
        for (std::string answer; (answer = receive()) != "hello" && answer != kNothing;)
            answers += answer + "\n";
        return answers;
    }
};

TEST_F(SecretSweep, TheAutomationQueueSendsTheTextAndLogsItNowhere) {
    const win::WinsockScope winsock;
    ASSERT_TRUE(winsock.started());
    const unsigned short port = win::freeLoopbackPort(SOCK_DGRAM);
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    std::thread listener([test, port] { test->StartAutomationListener(port); });
    Framework framework;
    ASSERT_TRUE(testsupport::automationListenerAnswers(port));
    test->SetReadyState(0);
    ASSERT_EQ(framework.ask(port, "ready"), "Ready");
    test->Enqueue("[SIGNIN] alice " + kSentinel);
    EXPECT_EQ(framework.receive(), "[SIGNIN] alice " + kSentinel) << "the peer gets the text itself";
    test->StopAutomation();
    listener.join();
    expectNoSentinelOutsideTheStores({}, "");
}

// A client window that takes sign-in commands as the automation header says: it wipes and frees
// the block it is handed.
LRESULT CALLBACK signInWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    constexpr WPARAM kWindowCommand = 35768;
    if (message == WM_COMMAND && w == kWindowCommand) {
        AutomationUtils::GetTestInstance()->SetMsgProcessed(true);
        SecureZeroMemory(reinterpret_cast<void*>(l), 1025);
        HeapFree(GetProcessHeap(), 0, reinterpret_cast<void*>(l));  // the receiver's duty, played here
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Sign-in commands taken by a window, taken by none (recorded, and answered once started) and
// malformed: the password is in no record and no reply.
TEST_F(SecretSweep, AutomationSignInCommandsLeaveThePasswordInNoRecordOrReply) {
    win::UniqueWindow window;
    testsupport::UiThread ui;
    ASSERT_TRUE(ui.run([&] {
        window.reset(testsupport::createTestWindow(L"OrvaniSweepSignInWindow", signInWindowProcedure,
                                                   L"Sweep Main Window"));
    }));
    ASSERT_TRUE(window);
    const win::WinsockScope winsock;
    ASSERT_TRUE(winsock.started());
    const unsigned short port = win::freeLoopbackPort(SOCK_DGRAM);
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    test->SetReadyState(-1);
    std::thread listener([test, port] { test->StartAutomationListener(port); });
    Framework framework;
    std::string captured;
    if (testsupport::automationListenerAnswers(port)) {
        // With an "=" field and without one ("[SIGNIN]" then a blank, or "-" fields).
        const std::vector<std::string> commands = {"[SIGNIN]=x:Sweep Main Window;y=alice " + kSentinel,
                                                   "[SIGNIN]=x:Nobody Here;y=alice " + kSentinel,
                                                   "[SIGNIN]=" + kSentinel,
                                                   "[SIGNIN]==" + kSentinel,
                                                   "[SIGNIN] alice " + kSentinel,
                                                   "[SIGNIN]-x:Sweep Main Window;y-" + kSentinel};
        for (std::string const& command : commands) captured += framework.exchange(port, command);
        test->SetReadyState(0);
        EXPECT_EQ(framework.ask(port, "ready"), "Ready");
        for (std::string const& command : commands) captured += framework.exchange(port, command);
        // The error reply leaves from the queue, maybe after the answer to "hello".
        if (captured.find("[ERROR]") == std::string::npos) captured += framework.receive();
        EXPECT_NE(captured.find("[ERROR][[SIGNIN]=x:Nobody Here;y="), std::string::npos) << captured;
    }
    test->StopAutomation();
    listener.join();
    ui.run([&] { window.reset(); });
    EXPECT_NE(testsupport::readFile(logs_->file(L"runtime.log")).find("Found top window [Sweep Main Window]"),
              std::string::npos);
    expectNoSentinelOutsideTheStores({}, captured);
}

// A client machine forwards sign-in lines, with and without an "=" field, to its host, which
// writes forwarded lines as remote records: the password is in none of them.
TEST_F(SecretSweep, SignInLinesForwardedToTheHostLeaveThePasswordInNoRecord) {
    const win::WinsockScope winsock;
    ASSERT_TRUE(winsock.started());
    const unsigned short listenerPort = win::freeLoopbackPort(SOCK_DGRAM);
    const unsigned short hostPort = win::freeLoopbackPort(SOCK_DGRAM);
    TempDir settings;
    testsupport::writeFile(settings.file(L"bootstrap.properties"),
                           "AUTO_CLIENTS=127.0.0.1\nAUTO_CLIENT_PORT=" + std::to_string(listenerPort) +
                               "\nAUTO_SERVER=127.0.0.1\n");
    testsupport::ScopedEnv bootstrap(L"ORVANI_BOOTSTRAP_FILE",
                                     settings.file(L"bootstrap.properties").c_str());
    // The listener of this process plays the client machine that the host looks for.
    AutomationUtils* listener = AutomationUtils::GetTestInstance();
    AutomationUtils* host = AutomationUtils::GetHostInstance();
    AutomationUtils* client = AutomationUtils::GetClientInstance();
    // A stop reaches only a role that runs: asked again until each role has returned.
    struct Role {
        AutomationUtils* object;
        std::shared_ptr<std::atomic<bool>> finished;
        std::thread thread;
    };
    std::vector<Role> roles;
    auto start = [&roles](AutomationUtils* object, std::function<void()> run) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        roles.push_back({object, finished, std::thread([run, finished] {
                             run();
                             *finished = true;
                         })});
    };
    start(listener, [listener, listenerPort] { listener->StartAutomationListener(listenerPort); });
    start(host, [host, hostPort] { host->StartAutomationHost(hostPort); });
    const std::wstring runtimeLog = logs_->file(L"runtime.log");
    auto recorded = [&](std::string const& text) {
        return testsupport::waitUntil(
            [&] { return testsupport::readFile(runtimeLog).find(text) != std::string::npos; }, 15000);
    };
    if (testsupport::waitUntil([] { return AutomationUtils::server_ready; }, 15000)) {
        start(client, [client, hostPort] { client->StartAutomationClient(hostPort); });
        if (recorded("Accepte as client #1")) {
            client->Enqueue("[SIGNIN]=x:Main Window;y=alice " + kSentinel);
            client->Enqueue("[SIGNIN] alice " + kSentinel);
            client->Enqueue("[SIGNIN]-x:Main Window;y-" + kSentinel);
            // Forwarded in order: the last one recorded, all are.
            EXPECT_TRUE(recorded("[Orvani]-[REMOTE]-[1]-[SIGNIN]<41 bytes>"));
        }
    }
    EXPECT_TRUE(AutomationUtils::server_ready);
    for (Role& role : roles) {
        EXPECT_TRUE(testsupport::waitUntil([&role] {
            role.object->StopAutomation();
            return role.finished->load();
        }));
        role.thread.join();
    }
    expectNoSentinelOutsideTheStores({}, "");
}

TEST_F(SecretSweep, TheDownloadersFormFieldsReachThePeerAndNoLog) {
    testsupport::LoopbackHttpServer server;
    ASSERT_TRUE(server.started());
    std::vector<std::string> names{"user", "password"};
    std::vector<std::string> values{"alice", kSentinel};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (bool multipart : {false, true}) {
        win::UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HttpDownloadResult result = HttpDownloadResult::Cancelled;
        HttpDownloaderNoMsgQueue downloader;
        downloader.UploadDataPost(
            server.url("/form"), names, values, {},
            [&](HttpDownloadResult outcome) {
                result = outcome;
                SetEvent(done.get());
            },
            multipart);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done.get(), 30000));
        EXPECT_EQ(HttpDownloadResult::Success, result);
        EXPECT_TRUE(carriesSentinel(server.postedBody())) << "the peer gets the field itself";
    }
    std::string captured = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    expectNoSentinelOutsideTheStores({}, captured);
}

}  // namespace
