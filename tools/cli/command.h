// The commands of orvani-tool. Each family keeps its commands in a source of its own that
// registers them at start:
//
//     const tool::Registration registration({
//         {"escape-jid", "<text>", "escape the node of an XMPP address", escapeJidCommand},
//     });
//
// The tool makes one subcommand of each entry, with its own --help. A command gets its
// arguments (after its name, options included: they are the command's business), prints its
// answer on standard output and returns the process's exit code: 0 success, 1 the operation
// failed, 2 wrong usage. Errors go to standard error. With --json the tool prints one JSON
// object instead: the command, its exit code, its output lines, its named fields and errors.
#pragma once

#include <initializer_list>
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
// An answer a script reads by name: "name: value" as text, a field of the JSON object.
void printField(std::string const& name, std::string const& value);

}  // namespace tool
