// The commands of orvani-tool. Each family keeps its commands in a source of its own that
// registers them at start:
//
//     tool::Run defineEscapeJid(CLI::App& command) {
//         auto text = tool::addText(command, "text", "the address");
//         return [text] { ... return tool::kSuccess; };
//     }
//     const tool::Registration registration({
//         {"escape-jid", "escape the node of an XMPP address", defineEscapeJid},
//     });
//
// The tool makes one subcommand of each entry and lets the entry declare its positionals on
// it with CLI11, typed and range-checked, so the parser refuses a wrong word before the
// command runs and the command's --help names them. Every word after the command's name is a
// positional, even one that starts with '-': a command line handed on carries options of
// the client's. The returned function runs once the parser has filled what the definition
// bound, prints the answer and returns the process's exit code: 0 success, 1 the operation
// failed, 2 wrong usage. Errors go to standard error.
//
// With --json the tool prints one JSON object instead: the command, its exit code, its output
// lines, its named fields and its errors. Lines are for people and fields for scripts, so a
// command gives both. Everything the tool writes is UTF-8: bytes that are not become U+FFFD.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tool {

using Json = nlohmann::ordered_json;
using Run = std::function<int()>;

struct Command {
    const char* name;
    const char* help;
    std::function<Run(CLI::App& command)> define;
};

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Adds commands to the tool; the registry keeps them in name order.
class Registration {
public:
    Registration(std::initializer_list<Command> commands);
};

// A required text positional of the command; the parser fills it.
std::shared_ptr<std::string> addText(CLI::App& command, std::string const& name, std::string const& help);

// A number positional checked against [minimum, maximum]; required unless it has a default.
template <class Number>
std::shared_ptr<Number> addNumber(CLI::App& command, std::string const& name, std::string const& help,
                                  Number minimum, Number maximum) {
    auto value = std::make_shared<Number>();
    command.add_option(name, *value, help)->required()->check(CLI::Range(minimum, maximum));
    return value;
}
template <class Number>
std::shared_ptr<Number> addNumber(CLI::App& command, std::string const& name, std::string const& help,
                                  Number minimum, Number maximum, Number byDefault) {
    auto value = std::make_shared<Number>(byDefault);
    command.add_option(name, *value, help)->capture_default_str()->check(CLI::Range(minimum, maximum));
    return value;
}

// A line of the answer on standard output, or an error on standard error.
void print(std::string const& line);
void printError(std::string const& line);
// A named result: a field of the JSON answer (the text answer shows it in its lines).
void field(std::string const& name, Json value);
// A named result that is the whole of a line too.
void printField(std::string const& name, std::string const& value);

}  // namespace tool
