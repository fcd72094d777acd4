// The automation roles over real UDP on 127.0.0.1, each on a thread of its own, with the test
// playing the test framework, a host or a client; records go to the plug-in runtime stand-in's
// file. The objects are process-wide and start once, so each test runs in a process of its own
// (as ctest runs them).
#include "orvaniutils/automationutils.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "support/foreignwindow.h"
#include "support/testsupport.h"
#include "support/udppeer.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/scopedhandle.h"
#include "win/socket.h"

namespace {

using orvaniutils::AutomationUtils;
using testsupport::UdpPeer;
using testsupport::waitUntil;

constexpr WPARAM kWindowCommand = 35768;

// A port of 127.0.0.1 for a role, or one that nobody listens on.
unsigned short freePort() { return orvaniutils::win::freeLoopbackPort(SOCK_DGRAM); }

class Automation : public testing::Test {
protected:
    void SetUp() override {
        bootstrap_ = std::make_unique<testsupport::ScopedEnv>(L"ORVANI_BOOTSTRAP_FILE",
                                                              folder_.file(L"bootstrap.properties").c_str());
        writeBootstrap("");
        runtime_ = createFilePluginRuntime(folder_.file(L"runtime.log").c_str(), 5, true);
        AutomationUtils::InitInstances(runtime_);
    }
    // The objects keep the runtime until the process ends.
    void TearDown() override { stopRoles(); }

    // A stop only reaches a role that is running: asked again until each role has returned.
    void stopRoles() {
        for (auto& role : roles_) {
            EXPECT_TRUE(waitUntil([&role] {
                role.object->StopAutomation();
                return role.finished->load();
            }));
            role.thread.join();
        }
        roles_.clear();
    }

    void writeBootstrap(std::string const& content) {
        testsupport::writeFile(folder_.file(L"bootstrap.properties"), content);
    }
    std::string records() { return testsupport::readFile(folder_.file(L"runtime.log")); }
    bool logged(std::string const& text) {
        return waitUntil([&] { return records().find(text) != std::string::npos; }, 10000);
    }
    // A record of the message written in the name of the function (as records qualify it).
    bool loggedBy(std::string const& function, std::string const& message) {
        return waitUntil(
            [&] {
                std::istringstream lines(records());
                for (std::string line; std::getline(lines, line);) {
                    if (line.find(" orvaniutils::AutomationUtils::" + function + " [") != std::string::npos &&
                        line.find("] - " + message + "\r") != std::string::npos)
                        return true;
                }
                return false;
            },
            10000);
    }

    unsigned short startListener() {
        const unsigned short port = freePort();
        start(AutomationUtils::GetTestInstance(),
              [port](AutomationUtils* o) { o->StartAutomationListener(port); });
        EXPECT_TRUE(testsupport::automationListenerAnswers(port));
        return port;
    }
    // A listener whose client is ready, started by the framework's "ready".
    unsigned short startAfterTheHandshakeOf(UdpPeer& framework) {
        const unsigned short port = startListener();
        AutomationUtils::GetTestInstance()->SetReadyState(0);
        EXPECT_EQ(framework.ask(port, "ready"), "Ready");
        return port;
    }
    template <class Role>
    void start(AutomationUtils* object, Role role) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        roles_.push_back({object, finished, std::thread([object, role, finished] {
                              role(object);
                              *finished = true;
                          })});
    }

    orvaniutils::win::WinsockScope winsock_;  // for freePort
    testsupport::TempDir folder_;
    std::unique_ptr<testsupport::ScopedEnv> bootstrap_;
    IPluginRuntime* runtime_ = nullptr;
    struct Running {
        AutomationUtils* object;
        std::shared_ptr<std::atomic<bool>> finished;
        std::thread thread;
    };
    std::vector<Running> roles_;
};

TEST_F(Automation, ListenerAnswersHelloAndDiscoveryBeforeAndAfterStarting) {
    const unsigned short port = startListener();
    UdpPeer framework;
    EXPECT_EQ(framework.ask(port, "hello"), "hello");
    EXPECT_EQ(framework.ask(port, "hello_c"), "hello_s");
    EXPECT_EQ(framework.ask(port, "ready"), "-1");
    AutomationUtils::GetTestInstance()->SetReadyState(0);
    EXPECT_EQ(framework.ask(port, "ready"), "Ready");
    EXPECT_EQ(framework.ask(port, "hello"), "hello");
    EXPECT_EQ(framework.ask(port, "hello_c"), "hello_s");
    EXPECT_TRUE(logged("Start automation listener at port [" + std::to_string(port) + "]"));
    EXPECT_TRUE(logged("orvaniutils::AutomationUtils::StartAutomationListener"));
    EXPECT_TRUE(logged("Everything is ready for testing"));
    // "probe" is logged, never answered.
    framework.sendTo(port, "probe");
    EXPECT_TRUE(logged("Probe received"));
}

TEST_F(Automation, QueuedTextsAreDroppedBeforeTheStartAndLeaveInOrderAfter) {
    const unsigned short port = startListener();
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    test->Enqueue(std::string("dropped"));
    UdpPeer framework;
    test->SetReadyState(0);
    ASSERT_EQ(framework.ask(port, "ready"), "Ready");
    test->Enqueue(std::string("first"));
    test->Enqueue(std::wstring(L"second \u00E9"));
    EXPECT_EQ(framework.receive(), "first");
    EXPECT_EQ(framework.receive(), "second \xC3\xA9");
    EXPECT_TRUE(loggedBy("SendCommand", "Send command of 5 bytes to test framework"));
    EXPECT_EQ(records().find("[first]"), std::string::npos) << "a queued text is never logged";
}

// Another program on this machine sends the listener a datagram and takes whatever comes back:
// the queue still goes to the framework that was answered "Ready", each query to its sender.
TEST_F(Automation, QueuedTextsGoToTheFrameworkThatWasAnsweredReadyAndRepliesToEachSender) {
    UdpPeer framework;
    const unsigned short port = startAfterTheHandshakeOf(framework);
    ASSERT_FALSE(HasFailure());
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    // "probe" is never answered: the other program prints only what the queue might send it.
    unsigned long otherProgram = testsupport::kChildNotStarted;
    std::thread other([&] {
        otherProgram = testsupport::runChild(
            L"orvani-tool.exe automation-send " + std::to_wstring(port) + L" probe 3000", 30000);
    });
    const bool probed = logged("Probe received");
    if (probed) test->Enqueue(std::string("[SIGNIN] alice secret"));
    other.join();
    ASSERT_TRUE(probed);
    EXPECT_EQ(otherProgram, 1u) << "the other program received a queued text";
    EXPECT_EQ(framework.receive(), "[SIGNIN] alice secret");

    UdpPeer second;
    EXPECT_EQ(second.ask(port, "hello"), "hello");
    EXPECT_EQ(second.ask(port, "hello_c"), "hello_s");
    test->Enqueue(std::string("after hello"));
    EXPECT_EQ(framework.receive(), "after hello");
    // A later "ready" is answered, but the queue stays with the framework.
    EXPECT_EQ(second.ask(port, "ready"), "Ready");
    test->Enqueue(std::string("still to the framework"));
    EXPECT_EQ(framework.receive(), "still to the framework");
    EXPECT_EQ(second.receive(), "<nothing>");
}

// Another program on this machine sends "ready" after the framework's handshake, is answered
// "Ready", and waits for what comes next: the next queued text still goes to the framework.
TEST_F(Automation, AReadyOfAnotherProgramAfterTheHandshakeLeavesTheQueueWithTheFramework) {
    UdpPeer framework;
    const unsigned short port = startAfterTheHandshakeOf(framework);
    ASSERT_FALSE(HasFailure());
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    testsupport::ChildRun otherProgram;
    std::thread other([&] {
        otherProgram = testsupport::runChildCapturingOutput(
            L"orvani-tool.exe automation-send " + std::to_wstring(port) + L" ready 3000", 30000);
    });
    auto readyAnswers = [this] {
        size_t count = 0;
        const std::string log = records();
        for (size_t at = log.find("Everything is ready for testing"); at != std::string::npos;
             at = log.find("Everything is ready for testing", at + 1))
            ++count;
        return count;
    };
    const bool answered = waitUntil([&] { return readyAnswers() == 2; }, 10000);
    if (answered) test->Enqueue(std::string("[SIGNIN]=x:Main Window;y=alice;Secret-For-Framework"));
    other.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(otherProgram.exitCode, 0u) << otherProgram.output;
    EXPECT_NE(otherProgram.output.find("Ready"), std::string::npos) << otherProgram.output;
    EXPECT_EQ(otherProgram.output.find("Secret-For-Framework"), std::string::npos) << otherProgram.output;
    EXPECT_EQ(framework.receive(), "[SIGNIN]=x:Main Window;y=alice;Secret-For-Framework");
}

std::atomic<int> yesClicks{0};

LRESULT CALLBACK certificateDialogProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_COMMAND && w == 6 && l == 0) ++yesClicks;
    return DefWindowProcW(window, message, w, l);
}

// A "Verify Certificate" dialog of this process that counts the presses of its Yes button.
bool openCertificateDialog(testsupport::UiThread& ui, orvaniutils::win::UniqueWindow& dialog) {
    return ui.run([&] {
        dialog.reset(testsupport::createTestWindow(L"OrvaniCertificateDialog", certificateDialogProcedure,
                                                   L"Verify Certificate"));
    }) && dialog;
}

TEST_F(Automation, ReadyClicksYesOnAnOpenCertificateDialogWhileNotReady) {
    orvaniutils::win::UniqueWindow dialog;
    testsupport::UiThread ui;
    ASSERT_TRUE(openCertificateDialog(ui, dialog));
    const unsigned short port = startListener();
    UdpPeer framework;
    EXPECT_EQ(framework.ask(port, "ready"), "-1");
    EXPECT_EQ(yesClicks.load(), 1);
    AutomationUtils::GetTestInstance()->SetReadyState(3);
    EXPECT_EQ(framework.ask(port, "ready"), "3");
    EXPECT_EQ(yesClicks.load(), 2);
    ui.run([&] { dialog.reset(); });
}

// The dialog of another program with that title is never pressed; this process's is.
TEST_F(Automation, ReadyPressesYesOnlyOnCertificateDialogsOfThisProcess) {
    testsupport::ForeignWindow foreign(L"Verify Certificate");
    ASSERT_NE(foreign.window(), nullptr);
    const unsigned short port = startListener();
    UdpPeer framework;
    EXPECT_EQ(framework.ask(port, "ready"), "-1");
    orvaniutils::win::UniqueWindow dialog;
    testsupport::UiThread ui;
    ASSERT_TRUE(openCertificateDialog(ui, dialog));
    EXPECT_EQ(framework.ask(port, "ready"), "-1");
    EXPECT_EQ(yesClicks.load(), 1);
    ui.run([&] { dialog.reset(); });
    EXPECT_EQ(foreign.close(), 0u) << "the other program's dialog was pressed";
}

TEST_F(Automation, ReadyWaitsForTheHostToConnectEveryConfiguredClient) {
    writeBootstrap("AUTO_CLIENTS=127.0.0.2;127.0.0.3\n");
    const unsigned short port = startListener();
    AutomationUtils::GetTestInstance()->SetReadyState(0);
    UdpPeer framework;
    EXPECT_EQ(framework.ask(port, "ready"), "Not yet, waiting for [127.0.0.2;127.0.0.3]");
    EXPECT_TRUE(logged("Client [127.0.0.2;127.0.0.3] is not ready"));
    AutomationUtils::server_ready = true;
    EXPECT_EQ(framework.ask(port, "ready"), "Ready [127.0.0.2;127.0.0.3]");
}

TEST_F(Automation, MenuCommandsAreTakenOnlyOnceStartedAndEachIdIsReadOnce) {
    const unsigned short port = startListener();
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    UdpPeer framework;
    framework.sendTo(port, "[MENU]-[12]");
    ASSERT_EQ(framework.ask(port, "hello"), "hello");  // the menu command has been handled by now
    EXPECT_EQ(test->GetGlobalMenuId(), 0);
    test->SetReadyState(0);
    ASSERT_EQ(framework.ask(port, "ready"), "Ready");
    framework.sendTo(port, "[MENU]-[12]");
    ASSERT_EQ(framework.ask(port, "hello"), "hello");
    EXPECT_EQ(test->GetGlobalMenuId(), 12);
    EXPECT_EQ(test->GetGlobalMenuId(), 0);
    test->SetGlobalMenuId(7);
    EXPECT_EQ(test->GetGlobalMenuId(), 7);
    EXPECT_EQ(test->GetGlobalMenuId(), 0);
    // A malformed menu command is refused and the listener goes on.
    for (const char* malformed : {"[MENU]", "[MENU]-x", "[MENU]-"}) {
        framework.sendTo(port, malformed);
        ASSERT_EQ(framework.ask(port, "hello"), "hello") << malformed;
        EXPECT_TRUE(logged(std::string("Invalid command [") + malformed + "] received"));
    }
}

// What one window of the test did with the window commands it took.
struct Target {
    enum Handling { kFreesTheBlock, kKeepsTheBlock };
    explicit Target(Handling withHandling = kFreesTheBlock) : handling(withHandling) {}
    Handling handling;
    std::atomic<int> calls{0};
    std::string lastText;
    std::atomic<bool> everyFreeSucceeded{true};
    std::vector<char*> kept;
};

constexpr size_t kBlockSize = 1025;  // the 1024-byte buffer and a terminator

// A window of the client written to the header's contract: it reads the block, says it took the
// command, then frees the block (wiped first, it may hold a password) or keeps it for later.
LRESULT CALLBACK commandTargetProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_COMMAND && w == kWindowCommand) {
        auto* target = reinterpret_cast<Target*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        char* block = reinterpret_cast<char*>(l);
        target->lastText = block;
        ++target->calls;
        AutomationUtils::GetTestInstance()->SetMsgProcessed(true);
        if (target->handling == Target::kKeepsTheBlock) {
            target->kept.push_back(block);
        } else {
            SecureZeroMemory(block, kBlockSize);
            if (!HeapFree(GetProcessHeap(), 0, block)) target->everyFreeSucceeded = false;
        }
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Top-level windows of this process, on a UI thread of the test's, each taking window commands
// for a Target.
class CommandTargets {
public:
    ~CommandTargets() {
        ui_.run([this] { windows_.clear(); });
    }

    bool add(const wchar_t* title, Target& target) {
        HWND made = nullptr;
        ui_.run([&] {
            windows_.emplace_back(
                testsupport::createTestWindow(L"OrvaniAutomationTarget", commandTargetProcedure, title));
            made = windows_.back().get();
            SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&target));
        });
        return made != nullptr;
    }

private:
    std::vector<orvaniutils::win::UniqueWindow> windows_;  // before the thread, so that it outlives it
    testsupport::UiThread ui_;
};

// Windows of this process titled "Main Window": the command reaches the first that takes it;
// another program's window of that title and untitled windows get nothing.
TEST_F(Automation, WindowCommandsReachTheFirstWindowOfTheTitleThatTakesThem) {
    testsupport::ForeignWindow foreign(L"Main Window");
    ASSERT_NE(foreign.window(), nullptr);
    Target first, second, untitled;
    CommandTargets targets;
    ASSERT_TRUE(targets.add(L"Main Window", first));
    ASSERT_TRUE(targets.add(L"Main Window", second));
    ASSERT_TRUE(targets.add(L"", untitled));
    const unsigned short port = startListener();
    UdpPeer framework;
    const std::string command = "[SIGNIN]=x:Main Window;y=z";
    framework.sendTo(port, command);
    ASSERT_EQ(framework.ask(port, "hello"), "hello");
    EXPECT_EQ(first.calls + second.calls, 1);
    EXPECT_EQ(first.lastText + second.lastText, command);
    EXPECT_TRUE(logged("Found top window [Main Window] send command [[SIGNIN]=x:Main Window;y=<1 bytes>]"));
    // A command that no window takes, once started, comes back as an error text.
    AutomationUtils::GetTestInstance()->SetReadyState(0);
    ASSERT_EQ(framework.ask(port, "ready"), "Ready");
    const std::string nobody = "[CLICK]-a:Nobody Here;b-c";
    framework.sendTo(port, nobody);
    EXPECT_EQ(framework.receive(), "[ERROR][" + nobody + "] is not processed");
    EXPECT_TRUE(logged("3 automationutils"));
    EXPECT_TRUE(logged("Message [" + nobody + "] is not processed"));
    // A sign-in that no window takes: records and reply keep its tag and window field only.
    framework.sendTo(port, "[SIGNIN]=x:Nobody Here;y=alice pa55word");
    EXPECT_EQ(framework.receive(), "[ERROR][[SIGNIN]=x:Nobody Here;y=<14 bytes>] is not processed");
    EXPECT_TRUE(logged("Message [[SIGNIN]=x:Nobody Here;y=<14 bytes>] is not processed"));
    // A tag with one field, a title whose ';' comes before its ':', and an empty title.
    framework.sendTo(port, "[SIGNIN]=x:Main Window;y");
    framework.sendTo(port, "[CLICK]-a;b:Main Window-c");
    framework.sendTo(port, "[CLICK]-a:;b-c");
    ASSERT_EQ(framework.ask(port, "hello"), "hello");
    EXPECT_TRUE(logged("Invalid format [[SIGNIN]=<15 bytes>] received"));
    EXPECT_TRUE(logged("Invalid command [[CLICK]-a;b:Main Window-c] received"));
    EXPECT_TRUE(logged("Invalid command [[CLICK]-a:;b-c] received"));
    EXPECT_EQ(first.calls + second.calls, 1);
    EXPECT_EQ(untitled.calls.load(), 0);
    EXPECT_TRUE(first.everyFreeSucceeded && second.everyFreeSucceeded);
    EXPECT_EQ(records().find("pa55word"), std::string::npos);
    EXPECT_EQ(foreign.close(), 0u);
}

// The copy handed with the command is the window's: one window frees each block, another keeps
// its block and reads it after the listener has long gone on.
TEST_F(Automation, TheCommandsCopyBelongsToTheWindowThatReceivesIt) {
    Target freeing(Target::kFreesTheBlock), keeping(Target::kKeepsTheBlock);
    CommandTargets targets;
    ASSERT_TRUE(targets.add(L"Freeing Window", freeing));
    ASSERT_TRUE(targets.add(L"Keeping Window", keeping));
    const unsigned short port = startListener();
    UdpPeer framework;
    for (const char* command : {"[SIGNIN]=x:Freeing Window;y=one", "[SIGNIN]=x:Freeing Window;y=two"}) {
        framework.sendTo(port, command);
        ASSERT_EQ(framework.ask(port, "hello"), "hello");
        EXPECT_EQ(freeing.lastText, command);
    }
    EXPECT_EQ(freeing.calls.load(), 2);
    EXPECT_TRUE(freeing.everyFreeSucceeded) << "the block is not a block of the process heap";
    // A full buffer: 1024 bytes of command, the terminator after them.
    const std::string start = "[SIGNIN]=x:Keeping Window;y=";
    const std::string commands[] = {start + "kept", start + std::string(1024 - start.size(), 'k')};
    for (std::string const& command : commands) {
        framework.sendTo(port, command);
        ASSERT_EQ(framework.ask(port, "hello"), "hello");
    }
    ASSERT_EQ(keeping.kept.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        char* block = keeping.kept[i];
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), kBlockSize);
        EXPECT_EQ(std::string(block), commands[i]);
        SecureZeroMemory(block, kBlockSize);
        EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
    }
}

// Empty datagrams, a full buffer without terminator, an oversized one and bytes of every value.
TEST_F(Automation, HostileDatagramsLeaveTheListenerAnswering) {
    const unsigned short port = startListener();
    UdpPeer framework;
    framework.sendTo(port, "");
    framework.sendTo(port, std::string(1024, 'q'));
    framework.sendTo(port, std::string(5000, 'r'));
    std::string everyByte;
    for (int i = 1; i < 256; ++i) everyByte += static_cast<char>(i);
    framework.sendTo(port, everyByte);
    framework.sendTo(port, std::string("a\0b-c-d", 7));
    ASSERT_EQ(framework.ask(port, "hello"), "hello");
    // The full buffer is logged whole and no further.
    EXPECT_TRUE(logged("Receive command [" + std::string(1024, 'q') + "] ready [-1]"));
    EXPECT_TRUE(logged("recvfrom failed in listener with error "));
}

TEST_F(Automation, HostNumbersItsClientsAndLogsTheirLinesOnceAllAreConnected) {
    // The listener of this process plays the client machine; the host finds it at its port.
    const unsigned short listenerPort = startListener();
    const unsigned short hostPort = freePort();
    writeBootstrap("AUTO_CLIENTS=127.0.0.1\nAUTO_CLIENT_PORT=" + std::to_string(listenerPort) +
                   "\nAUTO_SERVER=127.0.0.1\n");
    start(AutomationUtils::GetHostInstance(),
          [hostPort](AutomationUtils* o) { o->StartAutomationHost(hostPort); });
    ASSERT_TRUE(waitUntil([] { return AutomationUtils::server_ready; }, 15000));
    EXPECT_TRUE(logged("Found client [127.0.0.1]"));
    EXPECT_TRUE(logged("All clients connected"));
    EXPECT_TRUE(logged("Send hello to look for client [127.0.0.1]"));
    AutomationUtils::GetTestInstance()->SetReadyState(0);
    UdpPeer framework;
    EXPECT_EQ(framework.ask(listenerPort, "ready"), "Ready [127.0.0.1]");

    // A client role of this process announces itself, gets number 1 and forwards its lines.
    start(AutomationUtils::GetClientInstance(),
          [hostPort](AutomationUtils* o) { o->StartAutomationClient(hostPort); });
    ASSERT_TRUE(logged("Accepte as client #1"));
    AutomationUtils::GetClientInstance()->Enqueue(std::string("a line from the client"));
    EXPECT_TRUE(logged("REMOTE 4 automationutils"));
    EXPECT_TRUE(logged("[Orvani]-[REMOTE]-[1]-a line from the client"));
    // A forwarded sign-in line is recorded in its loggable form, with or without an "=" field.
    AutomationUtils::GetClientInstance()->Enqueue(std::string("[SIGNIN]=x:Main Window;y=Remote-Secret-1"));
    AutomationUtils::GetClientInstance()->Enqueue(std::string("[SIGNIN] alice Remote-Secret-2"));
    EXPECT_TRUE(logged("[Orvani]-[REMOTE]-[1]-[SIGNIN]=x:Main Window;y=<15 bytes>"));
    EXPECT_TRUE(logged("[Orvani]-[REMOTE]-[1]-[SIGNIN]<22 bytes>"));
    EXPECT_EQ(records().find("Remote-Secret"), std::string::npos);
    // Any sender of "hello_s" gets its number, 0 for an address outside the list.
    UdpPeer late;
    EXPECT_EQ(late.ask(hostPort, "hello_s"), "1");
    EXPECT_TRUE(AutomationUtils::server_ready);
}

TEST_F(Automation, HostWithoutClientsOrWithAnUnreachableOneNeverSpins) {
    const unsigned short hostPort = freePort();
    AutomationUtils::GetHostInstance()->StartAutomationHost(hostPort);  // returns at once
    EXPECT_TRUE(loggedBy("StartAutomationHost", "AUTO_CLIENTS isn't configured"));
    // Nobody listens at the client port: every hello may come back as a reset.
    writeBootstrap("AUTO_CLIENTS=127.0.0.2\nAUTO_CLIENT_PORT=" + std::to_string(freePort()) + "\n");
    start(AutomationUtils::GetHostInstance(),
          [hostPort](AutomationUtils* o) { o->StartAutomationHost(hostPort); });
    Sleep(6500);
    size_t rounds = 0;
    const std::string all = records();
    for (size_t at = all.find("Start looking for clients"); at != std::string::npos;
         at = all.find("Start looking for clients", at + 1))
        ++rounds;
    EXPECT_GE(rounds, 2u);
    EXPECT_LE(rounds, 5u);  // one round per two seconds, not a busy loop
    // A sender outside the list (this machine's datagrams leave from 127.0.0.1) gets 0.
    UdpPeer stranger;
    EXPECT_EQ(stranger.ask(hostPort, "hello_s"), "0");
    EXPECT_FALSE(AutomationUtils::server_ready);
}

TEST_F(Automation, ClientRefusedByItsHostClosesAndReturns) {
    UdpPeer host(10000);
    AutomationUtils::GetClientInstance()->StartAutomationClient(host.port());  // returns at once
    EXPECT_TRUE(loggedBy("StartAutomationClient", "AUTO_SERVER isn't configured"));
    writeBootstrap("AUTO_SERVER=127.0.0.1\n");
    std::thread client([&] { AutomationUtils::GetClientInstance()->StartAutomationClient(host.port()); });
    sockaddr_in clientAddress{};
    ASSERT_EQ(host.receive(&clientAddress), "hello_s");
    host.sendTo(clientAddress, "0");
    client.join();
    EXPECT_TRUE(logged("Not accepted as client"));
    EXPECT_TRUE(logged("Exiting client"));
}

TEST_F(Automation, ClientNumberedThreePrefixesItsTexts) {
    UdpPeer host(10000);
    writeBootstrap("AUTO_SERVER=127.0.0.1\n");
    start(AutomationUtils::GetClientInstance(),
          [&host](AutomationUtils* o) { o->StartAutomationClient(host.port()); });
    sockaddr_in clientAddress{};
    ASSERT_EQ(host.receive(&clientAddress), "hello_s");
    host.sendTo(clientAddress, "-2");  // negative: the client announces itself again
    ASSERT_EQ(host.receive(&clientAddress), "hello_s");
    host.sendTo(clientAddress, "3");
    ASSERT_TRUE(logged("Accepte as client #3"));
    AutomationUtils::GetClientInstance()->Enqueue(std::string("status ok"));
    EXPECT_EQ(host.receive(), "[3]-status ok");
    // The handshake's and the forwarding's records name the role, whichever step writes them.
    EXPECT_TRUE(loggedBy("StartAutomationClient", "Send hello_s to host"));
    EXPECT_TRUE(loggedBy("StartAutomationClient", "Receive command [-2]"));
    EXPECT_TRUE(loggedBy("StartAutomationClient", "Send command of 13 bytes to host"));
}

// Only the host's own socket numbers the client: another socket on the host's address (another
// program there) can neither refuse the client nor give it a number.
TEST_F(Automation, ClientTakesItsAnswerOnlyFromTheHostsSocket) {
    UdpPeer host(10000);
    UdpPeer intruder;
    writeBootstrap("AUTO_SERVER=127.0.0.1\n");
    start(AutomationUtils::GetClientInstance(),
          [&host](AutomationUtils* o) { o->StartAutomationClient(host.port()); });
    sockaddr_in clientAddress{};
    ASSERT_EQ(host.receive(&clientAddress), "hello_s");
    for (const char* forged : {"0", "7"}) {
        SCOPED_TRACE(forged);
        intruder.sendTo(clientAddress, forged);
        // Ignored: the client announces itself to its host again.
        ASSERT_EQ(host.receive(&clientAddress), "hello_s");
    }
    host.sendTo(clientAddress, "3");
    ASSERT_TRUE(logged("Accepte as client #3"));
    AutomationUtils::GetClientInstance()->Enqueue(std::string("status ok"));
    EXPECT_EQ(host.receive(), "[3]-status ok");
}

// orvani-tool as the test framework: an answer arrives from a listener, none from a silent port.
TEST_F(Automation, TheToolSendsACommandAndPrintsTheAnswer) {
    const unsigned short port = startListener();
    EXPECT_EQ(testsupport::runChild(
                  L"orvani-tool.exe automation-send " + std::to_wstring(port) + L" hello 500", 20000),
              0u);
    EXPECT_EQ(testsupport::runChild(
                  L"orvani-tool.exe automation-send " + std::to_wstring(freePort()) + L" hello 300", 20000),
              1u);
    EXPECT_EQ(testsupport::runChild(L"orvani-tool.exe automation-send 0 hello", 20000), 2u);
}

TEST_F(Automation, StopEndsTheRunningRoleAndALaterRoleOnTheSameObjectRuns) {
    for (int round = 0; round < 2; ++round) {
        const unsigned short port = startListener();
        UdpPeer framework;
        EXPECT_EQ(framework.ask(port, "hello"), "hello") << "listener, round " << round;
        stopRoles();
        EXPECT_EQ(framework.ask(port, "hello"), "<nothing>") << "listener, round " << round;
    }
    writeBootstrap("AUTO_CLIENTS=127.0.0.2\nAUTO_CLIENT_PORT=" + std::to_string(freePort()) + "\n");
    for (int round = 0; round < 2; ++round) {
        const unsigned short hostPort = freePort();
        start(AutomationUtils::GetHostInstance(),
              [hostPort](AutomationUtils* o) { o->StartAutomationHost(hostPort); });
        UdpPeer stranger;
        EXPECT_TRUE(waitUntil([&] { return stranger.ask(hostPort, "hello_s") == "0"; }, 10000))
            << "host, round " << round;
        stopRoles();
    }
}

// A stopped client lets its socket go, as the listener and the host do, before its Windows
// Sockets scope ends: its port can be bound again at once, whether it was stopped while
// forwarding or while still announcing itself.
TEST_F(Automation, AStoppedClientLetsItsSocketGo) {
    writeBootstrap("AUTO_SERVER=127.0.0.1\n");
    for (bool const accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "forwarding" : "announcing");
        UdpPeer host(10000);
        start(AutomationUtils::GetClientInstance(),
              [&host](AutomationUtils* o) { o->StartAutomationClient(host.port()); });
        sockaddr_in clientAddress{};
        ASSERT_EQ(host.receive(&clientAddress), "hello_s");
        if (accepted) {
            host.sendTo(clientAddress, "1");
            ASSERT_TRUE(logged("Accepte as client #1"));
        }
        stopRoles();
        const orvaniutils::win::UniqueSocket again = orvaniutils::win::openUdpSocket();
        EXPECT_EQ(
            0, orvaniutils::win::bindTo(again.get(), orvaniutils::win::ipv4Address(
                                                         htonl(INADDR_ANY), ntohs(clientAddress.sin_port))))
            << "error " << WSAGetLastError();
    }
}

TEST(AutomationObjects, GettersMakeObjectsWithoutRuntimeThatInitLeavesAlone) {
    AutomationUtils* test = AutomationUtils::GetTestInstance();
    EXPECT_EQ(AutomationUtils::testInstance, test);
    EXPECT_EQ(AutomationUtils::hostInstance, nullptr);
    EXPECT_EQ(test->GetReadyState(), -1);
    AutomationUtils::InitInstances(nullptr);
    EXPECT_EQ(AutomationUtils::testInstance, test);
    EXPECT_NE(AutomationUtils::hostInstance, nullptr);
    EXPECT_NE(AutomationUtils::clientInstance, nullptr);
    EXPECT_FALSE(AutomationUtils::server_ready);
}

}  // namespace
