// The commands of orvani-tool. Each family keeps its commands in a source of its own that
// registers them at start:
//
//     const tool::Registration registration({
//         {"escape-jid", "<text>", "escape the node of an XMPP address", escapeJidCommand},
//     });
//
// A command gets its arguments (after its name), prints its answer on standard output and
// returns the process's exit code: 0 success, 1 the operation failed, 2 wrong usage.
#pragma once

#include <string>
#include <vector>

namespace tool {

using Arguments = std::vector<std::wstring>;

struct Command {
    const char* name;
    const char* arguments;  // shown in the usage, for example "<text>"
    const char* help;
    int (*run)(Arguments const& arguments);
};

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Adds commands to the tool; the registry keeps them in name order.
class Registration {
public:
    Registration(std::initializer_list<Command> commands);
};

std::vector<Command> const& commands();

// Prints a line of UTF-8 on standard output or an error on standard error.
void print(std::string const& utf8);
void printError(std::string const& utf8);

}  // namespace tool
