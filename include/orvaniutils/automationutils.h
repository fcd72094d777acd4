// Test automation: three process-wide objects on which the client runs the automation roles
// over UDP (a listener that the test framework talks to, a host that coordinates client
// machines, a client that reports to a host), each with a queue of outgoing text and the state
// the client application sets. Records go to the client's plug-in runtime.
//
// The listener answers only the loopback range and the addresses named in the bootstrap
// properties "AUTO_SERVER" and "AUTO_CLIENTS"; a datagram from any other sender is dropped
// before anything of it is kept. Each query is answered to its own sender. Queued texts go to
// the test framework: the sender of the first "ready" that the running listener answered
// "Ready", never to whoever sent last; a later "ready", from any sender, is answered as before
// but does not move the queue. Of a "[SIGNIN]" command, records and the "[ERROR]" reply show
// the tag and the window field only, the rest as its length ("<12 bytes>"). Window commands
// and certificate dialogs are handled for windows of this process only. The host finds its
// client machines at the UDP port in the bootstrap property "AUTO_CLIENT_PORT" (45678 when not
// set).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "IPluginRuntime.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API AutomationUtils {
public:
    // The objects named "TestInstance", "HostInstance" and "ClientInstance"; null until made.
    // They live until the process ends.
    static AutomationUtils* testInstance;
    static AutomationUtils* hostInstance;
    static AutomationUtils* clientInstance;
    // This process's host has connected every configured client.
    static bool server_ready;

    // Makes each object that does not exist yet, with the runtime (call from one thread).
    static void InitInstances(IPluginRuntime* runtime);
    // The object, made first without a runtime (so it never logs) if it does not exist yet.
    static AutomationUtils* GetTestInstance();
    static AutomationUtils* GetHostInstance();
    static AutomationUtils* GetClientInstance();

    void SetGlobalMenuId(int id);
    // The menu item the test framework chose; each id is read once (the read resets it to 0).
    int GetGlobalMenuId();
    void SetReadyState(int state);  // 0: ready for testing
    int GetReadyState();
    // Called by the client's window procedure when it takes a window command. The command
    // arrives as WM_COMMAND with wParam 35768 and lParam pointing at a copy of the listener's
    // 1024-byte receive buffer followed by a NUL (1025 bytes: the datagram's text, terminated).
    // The copy belongs to the window it is sent to, whether or not that window takes the
    // command: the library never frees it. It is allocated with HeapAlloc on the process heap
    // (GetProcessHeap()), so any module frees it with HeapFree(GetProcessHeap(), 0, block),
    // during the message or at any time later; a sign-in's copy holds its password, so wipe it
    // (SecureZeroMemory) before freeing it.
    void SetMsgProcessed(bool processed);

    // Queues a text for the role's peer; dropped while the role has not started.
    void Enqueue(std::string const& text);
    void Enqueue(std::wstring const& text);  // sent as UTF-8

    // The role loops; each runs on the calling thread. The listener and the host return only
    // when they cannot start (or when stopped); the client also returns when the host refuses it.
    void StartAutomationListener(int port);
    void StartAutomationHost(int port);
    void StartAutomationClient(int port);

    // Ends the role loop running on this object (and the listener's sender) within about two
    // seconds; for tests and an orderly shutdown, the client application never needs it. Only
    // the role running at the call stops: a role started on the object afterwards runs (a stop
    // asked before the role has started does not reach it). The object stays as it is
    // otherwise (started stays set).
    void StopAutomation();

    struct State;

private:
    AutomationUtils(IPluginRuntime* runtime, std::string name);
    ~AutomationUtils();
    AutomationUtils(AutomationUtils const&) = delete;
    AutomationUtils& operator=(AutomationUtils const&) = delete;

    void SendCommand();
    void answerListenerCommand(std::string const& command);
    void answerHostDatagram(std::string const& text, bool wasStarted,
                            std::vector<std::string> const& clients);
    static BOOL CALLBACK EnumWindowsProc(HWND window, LPARAM object);
    void AutoAcceptCertDialog();

    State* state_;
};

}  // namespace orvaniutils
