// The automation protocol's pure parts: IPv4 addresses (against a strict dotted-decimal reading
// and the formatting round trip), the client list, the peer check, datagram texts, and the
// command reading and its loggable form against the protocol's rules read anew.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "automationprotocol.h"
#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;
using automation::Command;

// Four decimal numbers of at most 255 with three dots between; in network byte order.
bool referenceAddress(std::string const& text, std::uint32_t& address) {
    unsigned char bytes[4];
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
        size_t const start = at;
        unsigned value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4)
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        if (at == start || at - start > 3 || value > 255) return false;
        bytes[part] = static_cast<unsigned char>(value);
    }
    if (at != text.size()) return false;
    std::memcpy(&address, bytes, 4);
    return true;
}

std::vector<std::string> pieces(std::string const& text, std::string const& separator) {
    std::vector<std::string> found;
    if (text.empty()) return found;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        found.push_back(text.substr(start, end - start));
    found.push_back(text.substr(start));
    return found;
}

Command referenceCommand(std::string const& command, bool started) {
    bool const signIn = command.find("[SIGNIN]") != std::string::npos;
    std::vector<std::string> const tokens = pieces(command, signIn ? "=" : "-");
    Command expected{Command::kInvalidFormat, 0, std::string()};
    if (tokens.empty()) return expected;
    if (!started && tokens[0] != "[SIGNIN]") return {Command::kIgnoredBeforeStart, 0, std::string()};
    if (tokens[0] == "[MENU]") {
        if (tokens.size() < 2 || tokens[1].size() < 2) return {Command::kInvalidCommand, 0, std::string()};
        // The id between the field's first and last character, read as strtoul reads.
        std::string const digits = toString(toWideString(tokens[1].substr(1, tokens[1].size() - 2)));
        return {Command::kMenu, std::strtoul(digits.c_str(), nullptr, 0), std::string()};
    }
    if (tokens.size() <= 2) return expected;
    std::string const& field = tokens[1];
    size_t const colon = field.rfind(':'), semicolon = field.rfind(';');
    if (colon == std::string::npos || semicolon == std::string::npos || colon == 0 || semicolon <= colon + 1)
        return {Command::kInvalidCommand, 0, std::string()};
    return {Command::kWindow, 0, field.substr(colon + 1, semicolon - colon - 1)};
}

// Read by the fields the "=" splits a sign-in command into: when the first field ends at the
// tag or holds no tag (an "=" before it), the tag field and the window field stay; otherwise
// what comes before the tag and the tag do. The rest shows only as its length.
std::string referenceLoggable(std::string const& command) {
    static const std::string kTag = "[SIGNIN]";
    size_t const tag = command.find(kTag);
    if (tag == std::string::npos) return command;
    std::vector<std::string> const fields = pieces(command, "=");
    std::string shown = command.substr(0, tag + kTag.size());
    if (fields.size() > 1 && (fields[0] == shown || fields[0].find(kTag) == std::string::npos)) {
        shown = fields[0] + "=";
        if (fields.size() > 2) shown += fields[1] + "=";
    }
    if (shown.size() == command.size()) return command;
    return shown + "<" + std::to_string(command.size() - shown.size()) + " bytes>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    bool const started = input.ConsumeBool();
    std::uint32_t const number = input.ConsumeIntegral<std::uint32_t>();
    // What a receive reports: up to two bytes short of the datagram, or a failure.
    int const shortBy = input.ConsumeIntegralInRange<int>(0, 2);
    bool const failed = input.ConsumeBool();
    std::string const address = input.ConsumeRandomLengthString(20);
    std::string const command = input.ConsumeRemainingBytesAsString();

    bool ok = false;
    std::uint32_t const parsed = automation::parseAddress(address, ok);
    std::uint32_t expected = 0;
    bool const expectedOk = referenceAddress(address, expected);
    // Leading zeros are the one point where readings of dotted decimal differ; the library's
    // answer must then still be a plain reading of the digits.
    bool const leadingZero = address.find("00") != std::string::npos || address.rfind('0', 0) == 0 ||
                             address.find(".0") != std::string::npos;
    if (!leadingZero) FUZZ_CHECK(ok == expectedOk);
    if (ok) FUZZ_CHECK(expectedOk && parsed == expected);
    if (!ok) FUZZ_CHECK(parsed == 0);
    FUZZ_CHECK(automation::parseAddress(automation::formatAddress(number), ok) == number && ok);

    std::vector<std::string> clients;
    for (std::string const& piece : pieces(command, ";"))
        if (!trim(piece).empty()) clients.push_back(trim(piece));
    std::sort(clients.begin(), clients.end());
    std::vector<std::string> const sorted = automation::sortedAddressList(command);
    FUZZ_CHECK(sorted == clients);
    if (!clients.empty()) FUZZ_CHECK(automation::clientIndexOf(clients.back(), sorted) >= 1);
    FUZZ_CHECK(automation::clientIndexOf("not listed;", sorted) == 0);

    bool const loopback = (number & 0xFF) == 127;  // network byte order: the first byte is the low one
    bool named = loopback;
    for (std::string const& piece : pieces(command + ";" + address, ";")) {
        std::uint32_t allowed = 0;
        if (referenceAddress(trim(piece), allowed) && allowed == number) named = true;
    }
    bool const allowed = automation::isAllowedPeer(number, address, command);
    if (loopback) FUZZ_CHECK(allowed);
    if (allowed) FUZZ_CHECK(named);

    int const received = failed ? -1 : static_cast<int>(command.size()) - shortBy;
    std::string const within =
        received <= 0 ? std::string() : command.substr(0, static_cast<size_t>(received));
    FUZZ_CHECK(automation::datagramText(command.data(), received) == within.substr(0, within.find('\0')));

    Command const got = automation::parseCommand(command, started);
    Command const want = referenceCommand(command, started);
    FUZZ_CHECK(got.kind == want.kind && got.menuId == want.menuId && got.windowTitle == want.windowTitle);
    FUZZ_CHECK(automation::loggableCommand(command) == referenceLoggable(command));
    return 0;
}
