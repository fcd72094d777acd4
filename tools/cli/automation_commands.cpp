// Plays the test framework: sends one command to an automation listener on this machine and
// prints what comes back.
#include <winsock2.h>

#include <cstdint>
#include <string>

#include "command.h"
#include "win/socket.h"

namespace {

// Prints every answer that arrives within the wait; succeeds when at least one did.
tool::Run automationSend(CLI::App& command) {
    auto port =
        tool::addNumber<std::uint16_t>(command, "port", "the listener's UDP port on 127.0.0.1", 1, 65535);
    auto text = tool::addText(command, "command", "the command to send");
    // No wait of 0: the socket would then wait for ever.
    auto waitMs =
        tool::addNumber<std::uint32_t>(command, "wait", "milliseconds to wait for answers", 1, 600000, 2000);
    return [port, text, waitMs] {
        namespace win = orvaniutils::win;
        const win::WinsockScope winsock;
        if (!winsock.started()) {
            tool::printError("Winsock did not start");
            return tool::kFailure;
        }
        tool::Json answers = tool::Json::array();
        const win::UniqueSocket socket = win::openUdpSocket();
        win::setReceiveTimeout(socket.get(), *waitMs);
        // Only the listener on this machine: the tool never sends elsewhere.
        win::sendTextTo(socket.get(), *text, win::loopbackAddress(*port));
        char answer[2048];
        int received;
        while ((received = recv(socket.get(), answer, sizeof answer, 0)) >= 0) {
            std::string line(answer, static_cast<size_t>(received));
            tool::print(line);
            answers.push_back(line);
        }
        tool::field("answers", answers);
        if (answers.empty()) tool::printError("no answer from 127.0.0.1:" + std::to_string(*port));
        return answers.empty() ? tool::kFailure : tool::kSuccess;
    };
}

const tool::Registration registration({
    {"automation-send", "send a command to the automation listener on 127.0.0.1", automationSend},
});

}  // namespace
