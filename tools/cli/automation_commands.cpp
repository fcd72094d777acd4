// Plays the test framework: sends one command to an automation listener on this machine and
// prints what comes back.
#include <winsock2.h>

#include <string>

#include "command.h"
#include "orvaniutils/textutils.h"
#include "win/socket.h"

namespace {

// Prints every answer that arrives within the wait; succeeds when at least one did.
int automationSend(tool::Arguments const& arguments) {
    if (arguments.size() != 2 && arguments.size() != 3) {
        tool::printError("expected <port> <command> [milliseconds to wait for answers, 2000]");
        return tool::kUsage;
    }
    const unsigned long port = orvaniutils::toUnsignedLong(arguments[0]);
    const DWORD waitMs = arguments.size() == 3 ? orvaniutils::toUnsignedLong(arguments[2]) : 2000;
    if (port == 0 || port > 0xFFFF) {
        tool::printError("the port must be 1 to 65535");
        return tool::kUsage;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return tool::kFailure;
    int answers = 0;
    {
        orvaniutils::win::UniqueSocket socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof waitMs);
        // Only the listener on this machine: the tool never sends elsewhere.
        sockaddr_in listener{};
        listener.sin_family = AF_INET;
        listener.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listener.sin_port = htons(static_cast<unsigned short>(port));
        const std::string command = orvaniutils::toString(arguments[1]);
        sendto(socket.get(), command.data(), static_cast<int>(command.size()), 0,
               reinterpret_cast<const sockaddr*>(&listener), sizeof listener);
        char answer[2048];
        int received;
        while ((received = recv(socket.get(), answer, sizeof answer, 0)) >= 0) {
            tool::print(std::string(answer, static_cast<size_t>(received)));
            ++answers;
        }
    }
    WSACleanup();
    if (answers == 0) tool::printError("no answer from 127.0.0.1:" + std::to_string(port));
    return answers > 0 ? tool::kSuccess : tool::kFailure;
}

const tool::Registration registration({
    {"automation-send", "<port> <command> [wait]", "send a command to the automation listener on 127.0.0.1",
     automationSend},
});

}  // namespace
