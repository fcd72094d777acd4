#include "automationprotocol.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "NLXCoreUtils.h"
#include "dmq/wiping.h"
#include "orvaniutils/textutils.h"
#include "win/systemtext.h"

namespace orvaniutils {
namespace automation {

std::uint32_t parseAddress(std::string const& text, bool& ok) {
    in_addr address{};
    ok = !text.empty() && win::reachesWin32Whole(text) && inet_pton(AF_INET, text.c_str(), &address) == 1;
    return ok ? address.s_addr : 0;
}

std::string formatAddress(std::uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &value, text, sizeof text) ? std::string(text) : std::string();
}

std::vector<std::string> sortedAddressList(std::string const& list) {
    std::vector<std::string> addresses;
    NLXCoreUtils::split(list, addresses, ";");
    for (std::string& address : addresses) address = trim(address);
    addresses.erase(std::remove(addresses.begin(), addresses.end(), std::string()), addresses.end());
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

bool isAllowedPeer(std::uint32_t address, std::string const& autoServer, std::string const& autoClients) {
    if ((ntohl(address) >> 24) == 127) return true;
    std::vector<std::string> named;
    NLXCoreUtils::split(autoClients, named, ";");
    named.push_back(autoServer);
    for (std::string const& entry : named) {
        bool ok = false;
        const std::uint32_t allowed = parseAddress(trim(entry), ok);
        // Without ok, an entry that does not parse would match the address 0.0.0.0.
        if (ok && allowed == address) return true;
    }
    return false;
}

// Positions count from 1, as 0 means not listed; the text must match exactly.
int clientIndexOf(std::string const& address, std::vector<std::string> const& sortedClients) {
    auto found = std::find(sortedClients.begin(), sortedClients.end(), address);
    return found == sortedClients.end() ? 0 : static_cast<int>(found - sortedClients.begin()) + 1;
}

std::string datagramText(const char* buffer, int received) {
    if (received <= 0) return std::string();
    // Bounded by the received count, so the buffer needs no terminating NUL.
    const size_t length = strnlen(buffer, static_cast<size_t>(received));
    return std::string(buffer, length);
}

namespace {

const char kSignInTag[] = "[SIGNIN]";

// The title in a window command's second token: between its last ':' and its last ';', both
// past the token's first character and in that order.
bool windowTitleOf(std::string const& token, std::string& title) {
    const size_t colon = token.rfind(':');
    const size_t semicolon = token.rfind(';');
    if (colon == std::string::npos || semicolon == std::string::npos || colon == 0 || semicolon == 0)
        return false;
    // An empty title would name every untitled window of the process.
    if (semicolon <= colon + 1) return false;
    // For "x:Log;y" the colon is at 1 and the semicolon at 5, so three characters from 2 on give
    // "Log".
    title = token.substr(colon + 1, semicolon - colon - 1);
    return true;
}

}  // namespace

Command parseCommand(std::string const& command, bool started) {
    const bool signIn = command.find(kSignInTag) != std::string::npos;
    // Wiped however the parse ends: the tokens of a sign-in hold its password.
    std::vector<std::string> tokens;
    dmq::WipeOnExit wipeTokens(tokens);
    NLXCoreUtils::split(command, tokens, signIn ? "=" : "-");
    Command parsed{Command::kInvalidFormat, 0, std::string()};
    if (tokens.empty()) return parsed;
    std::string const& tag = tokens[0];
    if (!started && tag != kSignInTag) {
        parsed.kind = Command::kIgnoredBeforeStart;
        return parsed;
    }
    if (tag == "[MENU]") {
        if (tokens.size() < 2 || tokens[1].size() < 2) {
            parsed.kind = Command::kInvalidCommand;
            return parsed;
        }
        parsed.kind = Command::kMenu;
        parsed.menuId = toUnsignedLong(toWideString(tokens[1].substr(1, tokens[1].size() - 2)));
        return parsed;
    }
    if (tokens.size() <= 2) return parsed;
    parsed.kind = windowTitleOf(tokens[1], parsed.windowTitle) ? Command::kWindow : Command::kInvalidCommand;
    return parsed;
}

std::string loggableCommand(std::string const& command) {
    const size_t tag = command.find(kSignInTag);
    if (tag == std::string::npos) return command;
    const size_t tagEnd = tag + std::strlen(kSignInTag);
    // What comes before the tag stays (a client's number in a forwarded line), and so does the
    // window field of a window command (a third field follows it); without an "=" field right
    // at the tag, nothing after the tag does.
    size_t kept = command.find('=');
    if (kept == std::string::npos || kept > tagEnd) {
        kept = tagEnd;
    } else {
        const size_t afterField = command.find('=', kept + 1);
        kept = (afterField != std::string::npos ? afterField : kept) + 1;
    }
    const size_t hidden = command.size() - kept;
    if (hidden == 0) return command;
    return command.substr(0, kept) + "<" + std::to_string(hidden) + " bytes>";
}

}  // namespace automation
}  // namespace orvaniutils
