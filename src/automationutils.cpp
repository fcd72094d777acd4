#include "orvaniutils/automationutils.h"

// Winsock first, then the headers that build on its types.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <sstream>
#include <vector>

#include "NLXCoreUtils.h"
#include "automationprotocol.h"
#include "bootstrapproperties.h"
#include "dmq/mutex.h"
#include "dmq/wiping.h"
#include "logging.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#include "win/modulepath.h"
#include "win/scopedhandle.h"
#include "win/socket.h"

namespace orvaniutils {

AutomationUtils* AutomationUtils::testInstance = nullptr;
AutomationUtils* AutomationUtils::hostInstance = nullptr;
AutomationUtils* AutomationUtils::clientInstance = nullptr;
bool AutomationUtils::server_ready = false;

namespace {

constexpr int kBufferSize = 1024;
constexpr DWORD kReceiveTimeoutMs = 2000;
constexpr DWORD kIdleSleepMs = 100;
constexpr unsigned short kDefaultClientPort = 45678;
constexpr WPARAM kWindowCommand = 35768;
constexpr WPARAM kYesButton = 6;
constexpr int kTitleLength = 127;

std::wstring widened(std::string const& text) { return toWideString(text); }

// The library's own file path, as the runtime wants it in every record.
std::string moduleFilePath() { return toString(win::modulePath(win::thisModule())); }

unsigned short clientPort() {
    const std::string configured = readBootstrapProperty("AUTO_CLIENT_PORT");
    const unsigned long port = configured.empty() ? 0 : toUnsignedLong(toWideString(configured));
    return port > 0 && port <= 0xFFFF ? static_cast<unsigned short>(port) : kDefaultClientPort;
}

// Windows reports an ICMP port-unreachable for an earlier send as a failed receive; switched
// off so that a silent peer cannot turn a receive loop into a busy one.
void ignoreConnectionResets(SOCKET socket) {
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
}

}  // namespace

struct AutomationUtils::State {
    IPluginRuntime* runtime;
    std::string instanceName;
    std::string modulePath = moduleFilePath();
    std::string targetWindowTitle;
    std::atomic<bool> msgProcessed{false};
    std::deque<std::string> commandQueue;
    dmq::Mutex queueMutex;
    // The sender of the datagram being answered; only the role loop's thread uses it.
    sockaddr_in peer{};
    // Where the listener's queued texts go: the sender of the first "ready" answered "Ready",
    // the framework's handshake; any program of the machine may send "ready" later. Guarded by
    // queueMutex with frameworkKnown: the receive loop writes it, the sender reads it.
    sockaddr_in framework{};
    bool frameworkKnown = false;
    win::UniqueSocket udpSocket;
    std::atomic<bool> started{false};
    std::atomic<int> globalMenuId{0};
    char receiveBuffer[kBufferSize] = {};
    std::string clientIndex;
    std::vector<std::string> connectedClients;
    std::atomic<int> readyState{-1};
    // Ending the loops, for tests: the flag (cleared when a role starts, so that a stop ends
    // only the role running), the port that wakes the listener, and the sender's end.
    std::atomic<bool> stopping{false};
    std::atomic<int> listenerPort{0};
    win::UniqueHandle senderEnded{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    State(IPluginRuntime* withRuntime, std::string name)
        : runtime(withRuntime), instanceName(std::move(name)) {}

    bool wants(int level) const { return runtime && runtime->isLogLevelEnabled(level); }

    void write(int level, int line, const char* function, std::wstring const& message) const {
        runtime->writeLog(level, "automationutils", modulePath, line, function, message);
        if (level <= 3 && IsDebuggerPresent()) {
            std::wostringstream where;
            where << message << L"\r\nautomationutils(" << line << L") : function [" << widened(function)
                  << L"]";
            OutputDebugStringW(where.str().c_str());
        }
    }
};

// The qualified name of the enclosing function as records give it
// ("orvaniutils::AutomationUtils::SendCommand"), in a constant of that name.
#define AUTOMATION_FUNCTION_NAME(name)                                                                \
    static constexpr ::orvaniutils::logging::QualifiedFunctionName<sizeof(__PRETTY_FUNCTION__)> name( \
        __PRETTY_FUNCTION__)

// A record through the plug-in runtime, composed only when the runtime wants its level, in the
// name of the function given: a role's helpers write in the name of their role, so that each
// role's records name the role whichever step writes them.
#define AUTOMATION_LOG_AS(state, level, function, parts)                         \
    do {                                                                         \
        if ((state).wants(level)) {                                              \
            std::wostringstream automationStream_;                               \
            automationStream_ << parts;                                          \
            (state).write(level, __LINE__, (function), automationStream_.str()); \
        }                                                                        \
    } while (0)

// A record in the name of the enclosing function.
#define AUTOMATION_LOG(state, level, parts)                               \
    do {                                                                  \
        AUTOMATION_FUNCTION_NAME(automationFunction_);                    \
        AUTOMATION_LOG_AS(state, level, automationFunction_.text, parts); \
    } while (0)

namespace {

using State = AutomationUtils::State;

// One receive into the buffer (cleared first); the text received, empty on failure. error is
// the socket error of a failed receive, 0 otherwise.
std::string receiveInto(SOCKET socket, char (&buffer)[kBufferSize], sockaddr_in& from, int& error) {
    std::memset(buffer, 0, sizeof buffer);
    const int received = win::receiveFrom(socket, buffer, kBufferSize, from);
    error = received == SOCKET_ERROR ? WSAGetLastError() : 0;
    return automation::datagramText(buffer, received);
}

// What each role logs when it cannot start, step by step: the socket library (the record goes
// on with WSAStartup's error), then its socket.
struct RoleStartFailures {
    const wchar_t* library;
    const wchar_t* create;
    const wchar_t* bind;
    const wchar_t* timeout;
};
constexpr RoleStartFailures kListenerFailures{L"Failed to start socket library for listener with error ",
                                              L"Failed to create socket object for listener",
                                              L"Failed to bind socket for listener", nullptr};
constexpr RoleStartFailures kHostFailures{
    L"Failed to start socket library for host with error ", L"Failed to initialize socket for host",
    L"Failed to bind socket for host", L"Failed to set timeout for client"};
constexpr RoleStartFailures kClientFailures{L"Failed to start socket library for client with error ",
                                            L"Failed to create socket object for client", nullptr,
                                            L"Failed to set timeout for client"};

// Makes a role's UDP socket: bound to the port on any address when the role has a bind step,
// with the receive time-out when it has a time-out step, connection resets not reported. The
// record of the step that failed, or null when the socket is ready; a failed socket is closed.
const wchar_t* openRoleSocket(win::UniqueSocket& socket, int port, RoleStartFailures const& failures) {
    socket = win::openUdpSocket();
    if (!socket) return failures.create;
    const sockaddr_in any = win::ipv4Address(htonl(INADDR_ANY), static_cast<unsigned short>(port));
    if (failures.bind && win::bindTo(socket.get(), any) != 0) {
        socket.reset();
        return failures.bind;
    }
    if (failures.timeout && !win::setReceiveTimeout(socket.get(), kReceiveTimeoutMs)) {
        socket.reset();
        return failures.timeout;
    }
    ignoreConnectionResets(socket.get());
    return nullptr;
}

// The bootstrap setting that names a host's clients or a client's host, read as the role starts
// (which also ends only the stop that was asked of the role running before); empty, after the
// record that says so, when it is not set. Records name the role's function.
std::string startWithSetting(State& state, const char* function, const char* key) {
    state.stopping = false;
    std::string value = readBootstrapProperty(key);
    if (value.empty()) AUTOMATION_LOG_AS(state, 5, function, widened(key) << L" isn't configured");
    return value;
}

// What every role sets up before its loop: Windows Sockets for as long as the role runs, and the
// role's socket in the state. failure is empty when the role can go on, otherwise the record of
// the step that failed, which the role writes in its own name.
struct RoleSockets {
    win::WinsockScope library;
    std::wstring failure;
};

RoleSockets openRole(State& state, int port, RoleStartFailures const& failures) {
    RoleSockets role;
    if (!role.library.started())
        role.failure = failures.library + std::to_wstring(role.library.error());
    else if (const wchar_t* failure = openRoleSocket(state.udpSocket, port, failures))
        role.failure = failure;
    return role;
}

// Sends the queued texts, oldest first and each at once, until the role stops, pausing while the
// queue is empty: each goes to the destination (read under the queue's lock) behind the prefix,
// then it and its copy are wiped and it leaves the queue, sent or not. A queued text may hold a
// sign-in's password: the record names the size only. Records name the role's function and the
// peer ("test framework", "host").
void sendQueuedTexts(State& state, const char* function, sockaddr_in const& destination,
                     std::string const& prefix, const wchar_t* peerName) {
    while (!state.stopping) {
        {
            dmq::ScopedLock guard(state.queueMutex);
            if (!state.commandQueue.empty()) {
                std::string& text = state.commandQueue.front();
                dmq::WipeOnExit wipeQueued(text);
                std::string prefixed;
                dmq::WipeOnExit wipePrefixed(prefixed);
                std::string const& message = prefix.empty() ? text : (prefixed = prefix + text);
                AUTOMATION_LOG_AS(state, 5, function,
                                  L"Send command of " << message.size() << L" bytes to " << peerName);
                win::sendTextTo(state.udpSocket.get(), message, destination);
                wipeQueued.wipeNow();
                state.commandQueue.pop_front();
                continue;
            }
        }
        Sleep(kIdleSleepMs);
    }
}

// The client's handshake: announces itself to the host until the host's own socket answers with
// a number; that number (negative numbers ask for another announcement), or -1 when the role
// was stopped first. Records name the role's function.
long announceToHost(State& state, const char* function, sockaddr_in const& host) {
    while (!state.stopping) {
        AUTOMATION_LOG_AS(state, 5, function, L"Send hello_s to host");
        const ULONGLONG sentAt = GetTickCount64();
        win::sendTextTo(state.udpSocket.get(), "hello_s", host);
        sockaddr_in sender{};
        int error = 0;
        std::string text = receiveInto(state.udpSocket.get(), state.receiveBuffer, sender, error);
        if (error) {
            AUTOMATION_LOG_AS(state, 2, function, L"recvfrom failed in client with error " << error);
            // A refused send comes back at once as a reset: wait out the time-out instead.
            const ULONGLONG waited = GetTickCount64() - sentAt;
            if (waited < kReceiveTimeoutMs) Sleep(static_cast<DWORD>(kReceiveTimeoutMs - waited));
        }
        if (sender.sin_addr.s_addr != host.sin_addr.s_addr || sender.sin_port != host.sin_port) text.clear();
        AUTOMATION_LOG_AS(state, 5, function,
                          L"Receive command [" << widened(automation::loggableCommand(text)) << L"]");
        if (text.empty()) continue;
        const long index = toSignedLong(text);
        if (index >= 0) return index;
    }
    return -1;
}

}  // namespace

AutomationUtils::AutomationUtils(IPluginRuntime* runtime, std::string name)
    : state_(new State(runtime, std::move(name))) {}

// The objects live until the process ends.
AutomationUtils::~AutomationUtils() { delete state_; }

void AutomationUtils::InitInstances(IPluginRuntime* runtime) {
    if (!testInstance) testInstance = new AutomationUtils(runtime, "TestInstance");
    if (!hostInstance) hostInstance = new AutomationUtils(runtime, "HostInstance");
    if (!clientInstance) clientInstance = new AutomationUtils(runtime, "ClientInstance");
}

AutomationUtils* AutomationUtils::GetTestInstance() {
    if (!testInstance) testInstance = new AutomationUtils(nullptr, "TestInstance");
    return testInstance;
}

AutomationUtils* AutomationUtils::GetHostInstance() {
    if (!hostInstance) hostInstance = new AutomationUtils(nullptr, "HostInstance");
    return hostInstance;
}

AutomationUtils* AutomationUtils::GetClientInstance() {
    if (!clientInstance) clientInstance = new AutomationUtils(nullptr, "ClientInstance");
    return clientInstance;
}

void AutomationUtils::SetGlobalMenuId(int id) { state_->globalMenuId = id; }
int AutomationUtils::GetGlobalMenuId() { return state_->globalMenuId.exchange(0); }
void AutomationUtils::SetReadyState(int readyState) { state_->readyState = readyState; }
int AutomationUtils::GetReadyState() { return state_->readyState; }
void AutomationUtils::SetMsgProcessed(bool processed) { state_->msgProcessed = processed; }

void AutomationUtils::Enqueue(std::string const& text) {
    if (!state_->started) return;
    dmq::ScopedLock guard(state_->queueMutex);
    state_->commandQueue.push_back(text);
}

void AutomationUtils::Enqueue(std::wstring const& text) {
    std::string narrow = toString(text);
    dmq::WipeOnExit wipeNarrow(narrow);
    Enqueue(narrow);
}

void AutomationUtils::StopAutomation() {
    State& state = *state_;
    state.stopping = true;
    // The listener waits without a time-out: an empty datagram to its own port wakes it.
    if (const int port = state.listenerPort) {
        const win::UniqueSocket waker = win::openUdpSocket();
        win::sendTextTo(waker.get(), "", win::loopbackAddress(static_cast<unsigned short>(port)));
    }
}

void AutomationUtils::SendCommand() {
    State& state = *state_;
    AUTOMATION_FUNCTION_NAME(function);
    sendQueuedTexts(state, function.text, state.framework, std::string(), L"test framework");
    SetEvent(state.senderEnded.get());
}

namespace {

// The title of a top-level window (at most 127 characters) when the window belongs to this
// process; another program's windows are never read, let alone sent to.
bool titleOfOwnWindow(HWND window, std::wstring& title) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != GetCurrentProcessId()) return false;
    wchar_t text[kTitleLength + 1] = {};
    GetWindowTextW(window, text, kTitleLength + 1);
    title = text;
    return true;
}

struct TitleSearch {
    std::wstring const& title;
    HWND found;
};

BOOL CALLBACK findOwnWindowTitled(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<TitleSearch*>(context);
    std::wstring candidate;
    if (!titleOfOwnWindow(window, candidate) || candidate != search.title) return TRUE;
    search.found = window;
    return FALSE;
}

// The first top-level window of this process with exactly that title, or null.
HWND ownWindowTitled(std::wstring const& title) {
    TitleSearch search{title, nullptr};
    EnumWindows(&findOwnWindowTitled, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

BOOL CALLBACK AutomationUtils::EnumWindowsProc(HWND window, LPARAM object) {
    auto* self = reinterpret_cast<AutomationUtils*>(object);
    State& state = *self->state_;
    std::wstring title;
    if (state.msgProcessed || !titleOfOwnWindow(window, title) || toString(title) != state.targetWindowTitle)
        return TRUE;
    // The block is the window's (see the header): allocated where any module can free it, one
    // byte more than the buffer so that it is always terminated.
    auto* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kBufferSize + 1));
    if (!copy) return TRUE;
    std::memcpy(copy, state.receiveBuffer, kBufferSize);
    AUTOMATION_LOG(state, 5,
                   L"Found top window [" << title << L"] send command ["
                                         << widened(automation::loggableCommand(copy)) << L"]");
    SendMessageW(window, WM_COMMAND, kWindowCommand, reinterpret_cast<LPARAM>(copy));
    return TRUE;
}

void AutomationUtils::AutoAcceptCertDialog() {
    for (const wchar_t* title : {L"Security Alert", L"\u5B89\u5168\u8B66\u62A5", L"Verify Certificate"}) {
        if (HWND dialog = ownWindowTitled(title)) SendMessageW(dialog, WM_COMMAND, kYesButton, 0);
    }
}

void AutomationUtils::StartAutomationListener(int port) {
    State& state = *state_;
    state.stopping = false;
    {
        // Each listener learns its framework from the framework's own handshake.
        dmq::ScopedLock guard(state.queueMutex);
        state.frameworkKnown = false;
    }
    AUTOMATION_LOG(state, 5, L"Start automation listener at port [" << port << L"]");
    const RoleSockets sockets = openRole(state, port, kListenerFailures);
    if (!sockets.failure.empty()) {
        AUTOMATION_LOG(state, 2, sockets.failure);
        return;
    }
    state.listenerPort = port;
    ResetEvent(state.senderEnded.get());
    NLXCoreUtils::ThreadUtils::runInThreadPool([this] { SendCommand(); },
                                               "Start to send command to test client");

    while (!state.stopping) {
        // A sign-in's password stays no longer than its command is handled, whichever way that ends.
        dmq::WipeOnExit wipeBuffer(state.receiveBuffer, sizeof state.receiveBuffer);
        sockaddr_in sender{};
        int error = 0;
        std::string command = receiveInto(state.udpSocket.get(), state.receiveBuffer, sender, error);
        dmq::WipeOnExit wipeCommand(command);
        if (state.stopping) break;
        if (error) AUTOMATION_LOG(state, 2, L"recvfrom failed in listener with error " << error);
        if (!error && !automation::isAllowedPeer(sender.sin_addr.s_addr, readBootstrapProperty("AUTO_SERVER"),
                                                 readBootstrapProperty("AUTO_CLIENTS")))
            continue;
        if (!error) state.peer = sender;
        AUTOMATION_LOG(state, 5,
                       L"Receive command [" << widened(automation::loggableCommand(command)) << L"] ready ["
                                            << state.readyState << L"]");
        answerListenerCommand(command);
    }
    // The sender ends within one idle pause.
    WaitForSingleObject(state.senderEnded.get(), INFINITE);
    state.listenerPort = 0;
    state.udpSocket.reset();
}

void AutomationUtils::answerListenerCommand(std::string const& command) {
    State& state = *state_;
    const SOCKET socket = state.udpSocket.get();
    if (command == "hello") {
        win::sendTextTo(socket, "hello", state.peer);
    } else if (command == "hello_c") {
        win::sendTextTo(socket, "hello_s", state.peer);
    } else if (command == "ready") {
        if (const int readyState = state.readyState) {
            AutoAcceptCertDialog();
            win::sendTextTo(socket, std::to_string(readyState), state.peer);
            return;
        }
        const std::string clients = readBootstrapProperty("AUTO_CLIENTS");
        if (!clients.empty() && !server_ready) {
            AUTOMATION_LOG(state, 5, L"Client [" << widened(clients) << L"] is not ready");
            win::sendTextTo(socket, "Not yet, waiting for [" + clients + "]", state.peer);
            return;
        }
        // Started before the answer leaves: a framework that has read "Ready" may at once make
        // the client queue texts, which must not be dropped.
        {
            dmq::ScopedLock guard(state.queueMutex);
            if (!state.frameworkKnown) state.framework = state.peer;
            state.frameworkKnown = true;
        }
        state.started = true;
        win::sendTextTo(socket, clients.empty() ? std::string("Ready") : "Ready [" + clients + "]",
                        state.peer);
        AUTOMATION_LOG(state, 5, L"Everything is ready for testing");
    } else if (command == "probe") {
        AUTOMATION_LOG(state, 5, L"Probe received");
    } else if (!command.empty()) {
        const automation::Command parsed = automation::parseCommand(command, state.started);
        std::string shown = automation::loggableCommand(command);
        dmq::WipeOnExit wipeShown(shown);
        switch (parsed.kind) {
            case automation::Command::kIgnoredBeforeStart:
                break;
            case automation::Command::kMenu:
                state.globalMenuId = static_cast<int>(parsed.menuId);
                WindowsMessageQueueHelper::runOnMainThread([] { EndMenu(); });
                break;
            case automation::Command::kWindow:
                state.targetWindowTitle = parsed.windowTitle;
                state.msgProcessed = false;
                EnumWindows(&AutomationUtils::EnumWindowsProc, reinterpret_cast<LPARAM>(this));
                if (!state.msgProcessed) {
                    AUTOMATION_LOG(state, 3, L"Message [" << widened(shown) << L"] is not processed");
                    Enqueue("[ERROR][" + shown + "] is not processed");
                }
                break;
            case automation::Command::kInvalidCommand:
                AUTOMATION_LOG(state, 2, L"Invalid command [" << widened(shown) << L"] received");
                break;
            case automation::Command::kInvalidFormat:
                AUTOMATION_LOG(state, 2, L"Invalid format [" << widened(shown) << L"] received");
                break;
        }
    }
}

void AutomationUtils::StartAutomationHost(int port) {
    State& state = *state_;
    AUTOMATION_FUNCTION_NAME(function);
    const std::string list = startWithSetting(state, function.text, "AUTO_CLIENTS");
    if (list.empty()) return;
    AUTOMATION_LOG(state, 5,
                   L"Start automation host at port [" << port << L"] for clients [" << widened(list) << L"]");
    const std::vector<std::string> clients = automation::sortedAddressList(list);
    const RoleSockets sockets = openRole(state, port, kHostFailures);
    if (!sockets.failure.empty()) {
        AUTOMATION_LOG(state, 2, sockets.failure);
        return;
    }
    const unsigned short clientsPort = clientPort();
    // The clients are looked for at most once per receive time-out, also when a receive fails
    // at once (an unreachable client reported as a reset, where that report cannot be switched
    // off), so that polling never becomes a busy loop.
    ULONGLONG lastLook = 0;
    while (!state.stopping) {
        // A forwarded sign-in's password stays no longer than its line is handled.
        dmq::WipeOnExit wipeBuffer(state.receiveBuffer, sizeof state.receiveBuffer);
        int error = 0;
        std::string text = receiveInto(state.udpSocket.get(), state.receiveBuffer, state.peer, error);
        dmq::WipeOnExit wipeReceived(text);
        if (state.stopping) break;
        if (error) AUTOMATION_LOG(state, 2, L"recvfrom failed in host with error " << error);
        const bool wasStarted = state.started;
        AUTOMATION_LOG(state, 5,
                       L"Receive command [" << widened(automation::loggableCommand(text)) << L"] started ["
                                            << (wasStarted ? 1 : 0) << L"]");
        if (!wasStarted && text.empty()) {
            const ULONGLONG now = GetTickCount64();
            if (lastLook != 0 && now - lastLook < kReceiveTimeoutMs) {
                Sleep(static_cast<DWORD>(kReceiveTimeoutMs - (now - lastLook)));
                continue;
            }
            lastLook = GetTickCount64();
            AUTOMATION_LOG(state, 5, L"Start looking for clients [" << widened(list) << L"]");
            for (std::string const& address : clients) {
                bool ok = false;
                const std::uint32_t value = automation::parseAddress(address, ok);
                if (ok)
                    win::sendTextTo(state.udpSocket.get(), "hello_c", win::ipv4Address(value, clientsPort));
                AUTOMATION_LOG(state, 5, L"Send hello to look for client [" << widened(address) << L"]");
            }
            continue;
        }
        answerHostDatagram(text, wasStarted, clients);
    }
    state.udpSocket.reset();
}

void AutomationUtils::answerHostDatagram(std::string const& text, bool wasStarted,
                                         std::vector<std::string> const& clients) {
    State& state = *state_;
    const std::string sender = automation::formatAddress(state.peer.sin_addr.s_addr);
    if (text == "hello_s") {
        const int index = automation::clientIndexOf(sender, clients);
        if (index > 0) {
            AUTOMATION_LOG(state, 5, L"Found client [" << widened(sender) << L"]");
            auto& connected = state.connectedClients;
            if (std::find(connected.begin(), connected.end(), sender) == connected.end())
                connected.push_back(sender);
        }
        AUTOMATION_LOG(state, 5, L"Send index [" << index << L"] to client");
        win::sendTextTo(state.udpSocket.get(), std::to_string(index), state.peer);
        std::sort(state.connectedClients.begin(), state.connectedClients.end());
        if (state.connectedClients == clients) {
            server_ready = true;
            AUTOMATION_LOG(state, 5, L"All clients connected");
            state.started = true;
        } else {
            server_ready = false;
        }
        return;
    }
    auto const& connected = state.connectedClients;
    if (wasStarted && !text.empty() &&
        std::find(connected.begin(), connected.end(), sender) != connected.end() && state.runtime &&
        state.runtime->isRemoteLogEnabled() && state.runtime->isLogLevelEnabled(4)) {
        static constexpr logging::QualifiedFunctionName<sizeof(__PRETTY_FUNCTION__)> function(
            __PRETTY_FUNCTION__);
        state.runtime->writeRemoteLog(4, "automationutils", state.modulePath, __LINE__, function.text,
                                      L"[Orvani]-[REMOTE]-" + widened(automation::loggableCommand(text)));
    }
}

void AutomationUtils::StartAutomationClient(int port) {
    State& state = *state_;
    AUTOMATION_FUNCTION_NAME(function);
    const std::string server = startWithSetting(state, function.text, "AUTO_SERVER");
    if (server.empty()) return;
    AUTOMATION_LOG(
        state, 5,
        L"Start automation client at port [" << port << L"] for server [" << widened(server) << L"]");
    bool ok = false;
    const sockaddr_in host =
        win::ipv4Address(automation::parseAddress(trim(server), ok), static_cast<unsigned short>(port));
    const RoleSockets sockets = openRole(state, port, kClientFailures);
    if (!sockets.failure.empty()) {
        AUTOMATION_LOG(state, 2, sockets.failure);
        return;
    }
    state.clientIndex.clear();

    const long index = announceToHost(state, function.text, host);
    if (index > 0) {
        state.clientIndex = std::to_string(index);
        AUTOMATION_LOG(state, 5, L"Accepte as client #" << index);
        state.started = true;
        sendQueuedTexts(state, function.text, host, "[" + state.clientIndex + "]-", L"host");
    }
    // Stopped, as the listener and the host end: the socket goes before the role's Windows
    // Sockets scope, which must not outlive a socket it would leave behind unowned.
    if (index > 0 || state.stopping) {
        state.udpSocket.reset();
        return;
    }
    AUTOMATION_LOG(state, 5, L"Not accepted as client");
    // Closed by hand, deliberately: the client role reports a failed close and stops.
    if (state.udpSocket.close() != 0) {
        AUTOMATION_LOG(state, 5, L"closesocket failed in client with error " << WSAGetLastError());
        return;
    }
    state.started = false;
    AUTOMATION_LOG(state, 5, L"Exiting client");
}

}  // namespace orvaniutils
