// The parts of the automation protocol that depend on nothing but their inputs: which senders
// the listener answers, a client's index, the text of a datagram and what a command asks for.
// Kept apart so that tests can drive them with any sender and any bytes (under Wine every
// datagram on this machine comes from 127.0.0.1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvaniutils {
namespace automation {

// An IPv4 address in dotted decimal, or 0 with ok false when the text is not one.
std::uint32_t parseAddress(std::string const& text, bool& ok);
std::string formatAddress(std::uint32_t address);

// The addresses of a ";"-separated list in ascending byte order of their texts, as the host
// numbers its clients.
std::vector<std::string> sortedAddressList(std::string const& list);

// The listener answers the loopback range (127.0.0.0/8) and the addresses named in
// "AUTO_SERVER" and "AUTO_CLIENTS"; address is in network byte order.
bool isAllowedPeer(std::uint32_t address, std::string const& autoServer, std::string const& autoClients);

// 1-based place of the address in the sorted client list, or 0.
int clientIndexOf(std::string const& address, std::vector<std::string> const& sortedClients);

// The text of a received datagram: its bytes up to the first NUL, never past received (which
// may be negative for a failed receive, giving the empty text).
std::string datagramText(const char* buffer, int received);

// What the listener does with a command other than the fixed queries.
struct Command {
    enum Kind {
        kIgnoredBeforeStart,  // only "[SIGNIN]" commands are taken before the listener starts
        kMenu,                // menuId holds the chosen item
        kWindow,              // windowTitle names the window that takes the datagram
        kInvalidCommand,      // "Invalid command [...] received"
        kInvalidFormat,       // "Invalid format [...] received"
    };
    Kind kind;
    unsigned long menuId = 0;
    std::string windowTitle;
};

Command parseCommand(std::string const& command, bool started);

// The command as records and replies may show it: of a text that holds "[SIGNIN]", what
// precedes the tag, the tag and, where an "=" field follows the tag at once, the window field;
// the rest only as its length ("<12 bytes>"). A forwarded line ("[1]-" and the command) is
// shown the same way.
std::string loggableCommand(std::string const& command);

}  // namespace automation
}  // namespace orvaniutils
