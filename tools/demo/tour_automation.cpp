// The tour's test automation: a listener on a loopback port, asked by the demo as the test
// framework would ask it.
#include <winsock2.h>

#include <string>
#include <thread>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/socket.h"

namespace {

// Sends one datagram and waits for one in return. The caller must have set a receive timeout on
// the socket, because a lost datagram would otherwise block recv for good. A timeout, an error or
// a reply longer than the 1024-byte buffer makes recv fail and gives "(no answer)".
std::string ask(SOCKET socket, sockaddr_in const& listener, std::string const& command) {
    sendto(socket, command.data(), static_cast<int>(command.size()), 0,
           reinterpret_cast<const sockaddr*>(&listener), sizeof listener);
    char answer[1024];
    const int received = recv(socket, answer, sizeof answer, 0);
    return received < 0 ? std::string("(no answer)") : std::string(answer, static_cast<size_t>(received));
}

void tourAutomation() {
    demo::heading("Test automation");
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    {
        // The sockets live in this inner block so that they are closed before WSACleanup.
        orvaniutils::win::UniqueSocket framework(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        const DWORD waitMs = 300;
        setsockopt(framework.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs),
                   sizeof waitMs);
        sockaddr_in listener{};
        listener.sin_family = AF_INET;
        listener.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A port nobody uses: the one the system gives a socket bound to port 0.
        {
            orvaniutils::win::UniqueSocket probe(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
            bind(probe.get(), reinterpret_cast<const sockaddr*>(&listener), sizeof listener);
            int length = sizeof listener;
            // Writes the port the system chose into listener, which then serves as the address for
            // every question. The probe closes at the end of its block, which frees the port for
            // the real listener.
            getsockname(probe.get(), reinterpret_cast<sockaddr*>(&listener), &length);
        }
        const int port = ntohs(listener.sin_port);

        orvaniutils::AutomationUtils* test = orvaniutils::AutomationUtils::GetTestInstance();
        std::thread role([test, port] { test->StartAutomationListener(port); });
        std::string hello;
        // The listener's thread may not be receiving yet, so the greeting is repeated: 20 tries of
        // at most 300 ms each, about 6 seconds in all.
        for (int tries = 0; tries < 20 && hello != "hello"; ++tries)
            hello = ask(framework.get(), listener, "hello");
        demo::show("\"hello\" answered with", hello);
        demo::show("\"ready\" while the client is busy", ask(framework.get(), listener, "ready"));
        test->SetReadyState(0);
        demo::show("\"ready\" once it is ready", ask(framework.get(), listener, "ready"));
        test->Enqueue(std::string("the client says hi"));
        char queued[1024];
        // Reads without asking first, as the queued text is expected to come unprompted.
        const int received = recv(framework.get(), queued, sizeof queued, 0);
        demo::show("a text the client queued",
                   received < 0 ? "(nothing)" : std::string(queued, static_cast<size_t>(received)));
        // Must come before the join, which waits for StartAutomationListener to return.
        test->StopAutomation();
        role.join();
    }
    WSACleanup();
}

const demo::TourRegistration registration({{160, tourAutomation}});

}  // namespace
