#include "support/udppeer.h"

#include "support/waiting.h"

namespace testsupport {

namespace win = orvaniutils::win;

UdpPeer::UdpPeer(DWORD receiveTimeoutMs) : socket_(win::openUdpSocket()) {
    if (!socket_) return;
    port_ = win::bindToLoopback(socket_.get());
    win::setReceiveTimeout(socket_.get(), receiveTimeoutMs);
}

void UdpPeer::sendTo(unsigned short port, std::string const& text) const {
    sendTo(win::loopbackAddress(port), text);
}

void UdpPeer::sendTo(sockaddr_in const& peer, std::string const& text) const {
    win::sendTextTo(socket_.get(), text, peer);
}

std::optional<std::string> UdpPeer::tryReceive(sockaddr_in* sender) const {
    // Larger than any datagram of the protocol, so that an oversized answer shows as such.
    char buffer[2048];
    sockaddr_in from{};
    const int received = win::receiveFrom(socket_.get(), buffer, sizeof buffer, from);
    if (received < 0) return std::nullopt;
    if (sender) *sender = from;
    return std::string(buffer, static_cast<size_t>(received));
}

std::string UdpPeer::receive(sockaddr_in* sender) const { return tryReceive(sender).value_or(kNothing); }

std::string UdpPeer::ask(unsigned short port, std::string const& text) const {
    sendTo(port, text);
    return receive();
}

bool automationListenerAnswers(unsigned short port) {
    const UdpPeer probe(200);
    return waitUntil([&] { return probe.ask(port, "hello") == "hello"; }, 10000);
}

}  // namespace testsupport
