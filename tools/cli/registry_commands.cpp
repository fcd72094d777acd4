// Registry commands for support staff: register or unregister this program as a URL scheme's
// handler, and dump a key tree of the current user (passwords masked) to see what the client
// wrote.
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::RegistryUtils;
using orvaniutils::toString;

const wchar_t kClasses[] = L"Software\\Classes\\";
const wchar_t kCommand[] = L"\\shell\\open\\command\\";

std::wstring registeredCommand(std::wstring const& scheme) {
    return RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, kClasses + scheme + kCommand, L"",
                                                     KEY_READ);
}

int registerProtocol(tool::Arguments const& arguments) {
    if (arguments.size() != 2) {
        tool::printError("expected a scheme and its description");
        return tool::kUsage;
    }
    RegistryUtils::RegisterProtocolHandler(arguments[0], arguments[1]);
    if (registeredCommand(arguments[0]).empty()) {
        tool::printError("not registered: a scheme is a letter, then letters, digits, '+', '-' or '.'");
        return tool::kFailure;
    }
    tool::print(toString(RegistryUtils::queryKeyforSubKeysAndValues(kClasses + arguments[0])));
    return tool::kSuccess;
}

int unregisterProtocol(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected a scheme");
        return tool::kUsage;
    }
    RegistryUtils::UnRegisterProtocolHandler(arguments[0], std::wstring());
    std::wstring left = registeredCommand(arguments[0]);
    tool::print(left.empty() ? std::string("removed")
                             : "left in place, registered for another program: " + toString(left));
    return tool::kSuccess;
}

int dumpRegistry(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected a key path under HKEY_CURRENT_USER");
        return tool::kUsage;
    }
    tool::print(toString(RegistryUtils::queryKeyforSubKeysAndValues(arguments[0])));
    return tool::kSuccess;
}

const tool::Registration registration({
    {"register-protocol", "<scheme> <description>",
     "register this program for URLs of the scheme (current user)", registerProtocol},
    {"unregister-protocol", "<scheme>", "remove this program's registration for the scheme",
     unregisterProtocol},
    {"dump-registry", "<key path>", "the key tree under HKEY_CURRENT_USER, passwords masked", dumpRegistry},
});

}  // namespace
