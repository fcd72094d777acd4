// A UDP peer on 127.0.0.1 for the tests that talk to the automation roles or to a tool over
// real datagrams: it plays the test framework, a host or a client machine.
//
//     testsupport::UdpPeer framework;
//     EXPECT_EQ(framework.ask(listenerPort, "hello"), "hello");
#pragma once

#include <winsock2.h>

#include <optional>
#include <string>

#include "win/socket.h"

namespace testsupport {

// A UDP socket bound to 127.0.0.1 at a port the system chose, with a receive time-out. It starts
// Windows Sockets for its own life, so a test needs no start-up of its own for it.
class UdpPeer {
public:
    // What receive() answers when nothing arrived within the time-out.
    static constexpr const char* kNothing = "<nothing>";

    explicit UdpPeer(DWORD receiveTimeoutMs = 5000);
    UdpPeer(UdpPeer const&) = delete;
    UdpPeer& operator=(UdpPeer const&) = delete;

    // The peer's own port; 0 when it could not be opened.
    unsigned short port() const { return port_; }

    void sendTo(unsigned short port, std::string const& text) const;  // to 127.0.0.1
    void sendTo(sockaddr_in const& peer, std::string const& text) const;

    // The next datagram within the time-out, whoever sent it, and its sender; none when nothing
    // arrived.
    std::optional<std::string> tryReceive(sockaddr_in* sender = nullptr) const;
    // The same, kNothing when nothing arrived: reads well in an expectation.
    std::string receive(sockaddr_in* sender = nullptr) const;
    // Sends the text to the port on 127.0.0.1 and waits for the next datagram.
    std::string ask(unsigned short port, std::string const& text) const;

private:
    orvaniutils::win::WinsockScope winsock_;  // before the socket, which it outlives
    orvaniutils::win::UniqueSocket socket_;
    unsigned short port_ = 0;
};

// Asks "hello" until the automation listener at the port answers it, for up to ten seconds;
// whether it did. A listener that has just been started is ready to be talked to then.
bool automationListenerAnswers(unsigned short port);

}  // namespace testsupport
