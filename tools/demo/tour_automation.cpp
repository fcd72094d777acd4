// The tour's test automation: a listener on a loopback port, asked by the demo as the test
// framework would ask it.
#include <winsock2.h>

#include <string>
#include <thread>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/socket.h"

namespace {

namespace win = orvaniutils::win;

std::string ask(SOCKET socket, unsigned short port, std::string const& command) {
    win::sendTextTo(socket, command, win::loopbackAddress(port));
    char answer[1024];
    const int received = recv(socket, answer, sizeof answer, 0);
    return received < 0 ? std::string("(no answer)") : std::string(answer, static_cast<size_t>(received));
}

void tourAutomation() {
    demo::heading("Test automation");
    const win::WinsockScope winsock;
    const win::UniqueSocket framework = win::openUdpSocket();
    win::setReceiveTimeout(framework.get(), 300);
    const unsigned short port = win::freeLoopbackPort(SOCK_DGRAM);

    orvaniutils::AutomationUtils* test = orvaniutils::AutomationUtils::GetTestInstance();
    std::thread role([test, port] { test->StartAutomationListener(port); });
    std::string hello;
    for (int tries = 0; tries < 20 && hello != "hello"; ++tries) hello = ask(framework.get(), port, "hello");
    demo::show("\"hello\" answered with", hello);
    demo::show("\"ready\" while the client is busy", ask(framework.get(), port, "ready"));
    test->SetReadyState(0);
    demo::show("\"ready\" once it is ready", ask(framework.get(), port, "ready"));
    test->Enqueue(std::string("the client says hi"));
    char queued[1024];
    const int received = recv(framework.get(), queued, sizeof queued, 0);
    demo::show("a text the client queued",
               received < 0 ? "(nothing)" : std::string(queued, static_cast<size_t>(received)));
    test->StopAutomation();
    role.join();
}

const demo::TourRegistration registration({{160, tourAutomation}});

}  // namespace
