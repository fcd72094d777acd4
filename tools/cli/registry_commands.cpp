// Registry commands for support staff: register or unregister this program as a URL scheme's
// handler, and dump a key tree of the current user (passwords masked) to see what the client
// wrote.
#include <memory>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"
#include "win/regkey.h"

namespace {

using orvaniutils::RegistryUtils;
using orvaniutils::toString;
using orvaniutils::toWideString;

// Both pieces bring their own backslashes, so a scheme goes between them bare: tel gives
// Software\Classes\tel\shell\open\command\.
const wchar_t kClasses[] = L"Software\\Classes\\";
const wchar_t kCommand[] = L"\\shell\\open\\command\\";

// Both commands below call this after their change to see what the registry really holds. An empty
// text is taken to mean that no command is registered.
std::wstring registeredCommand(std::wstring const& scheme) {
    return RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, kClasses + scheme + kCommand, L"",
                                                     KEY_READ);
}

std::shared_ptr<std::string> addScheme(CLI::App& command) {
    return tool::addText(command, "scheme", "the URL scheme, for example tel");
}

tool::Run registerProtocol(CLI::App& command) {
    auto scheme = addScheme(command);
    auto description =
        tool::addText(command, "description", "what the scheme's links are, for example URL:Call");
    return [scheme, description] {
        std::wstring wideScheme = toWideString(*scheme);
        // No result is taken from this call. Whether it worked is decided by reading the command
        // back, and an empty answer fails the command.
        RegistryUtils::RegisterProtocolHandler(wideScheme, toWideString(*description));
        std::wstring registered = registeredCommand(wideScheme);
        if (registered.empty()) {
            tool::printError("not registered: a scheme is a letter, then letters, digits, '+', '-' or '.'");
            return tool::kFailure;
        }
        // The dump starts at the scheme's own key, above shell, so it shows everything stored for
        // the scheme.
        tool::print(toString(RegistryUtils::queryKeyforSubKeysAndValues(kClasses + wideScheme)));
        tool::field("command", toString(registered));
        return tool::kSuccess;
    };
}

tool::Run unregisterProtocol(CLI::App& command) {
    auto scheme = addScheme(command);
    return [scheme] {
        std::wstring wideScheme = toWideString(*scheme);
        RegistryUtils::UnRegisterProtocolHandler(wideScheme, std::wstring());
        // A command that is still there after the removal is reported as another program's. That
        // counts as success too, so a script has to look at the "removed" field and not at the
        // exit code.
        std::wstring left = registeredCommand(wideScheme);
        tool::print(left.empty() ? std::string("removed")
                                 : "left in place, registered for another program: " + toString(left));
        tool::field("removed", left.empty());
        // The "command" field exists only when something was left in place.
        if (!left.empty()) tool::field("command", toString(left));
        return tool::kSuccess;
    };
}

tool::Run dumpRegistry(CLI::App& command) {
    auto path = tool::addPath(command, "key-path", "the key's path under HKEY_CURRENT_USER");
    return [path] {
        // The library answers an empty tree for a key that is not there, as for an empty key.
        orvaniutils::win::RegKey key;
        if (key.open(HKEY_CURRENT_USER, path->c_str(), KEY_READ) != ERROR_SUCCESS) {
            tool::printError("no such key: HKEY_CURRENT_USER\\" + toString(*path));
            return tool::kFailure;
        }
        std::string tree = toString(RegistryUtils::queryKeyforSubKeysAndValues(*path));
        tool::printField("tree", tree);
        return tool::kSuccess;
    };
}

// Each entry's function only declares the words it needs; the registry is not touched until the
// parser has accepted them and the returned function runs.
const tool::Registration registration({
    {"register-protocol", "register this program for URLs of the scheme (current user)", registerProtocol},
    {"unregister-protocol", "remove this program's registration for the scheme", unregisterProtocol},
    {"dump-registry", "the key tree under HKEY_CURRENT_USER, passwords masked", dumpRegistry},
});

}  // namespace
