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
// failed (a check's "invalid" too), 2 wrong usage. Errors go to standard error.
//
// With --json the tool prints one JSON object instead: the command, its exit code, its output
// lines, its named fields and its errors; wrong usage and --help answer so too. Lines are for
// people and fields for scripts, so a command gives both. Everything the tool writes is UTF-8
// (bytes that are not become U+FFFD) with LF line ends, so that $(...) in a shell holds no CR.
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
    std::string help;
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

// A required path positional: exactly the UTF-16 text the tool was given. A word the parser
// could only see with U+FFFD in place of a lone surrogate is wrong usage, since a file of the
// U+FFFD name may well exist and be another one.
std::shared_ptr<std::wstring> addPath(CLI::App& command, std::string const& name, std::string const& help);
// A required text positional that names a program or a file in a UTF-8 text (a command line
// to run), refused alike when it holds a lone surrogate.
std::shared_ptr<std::string> addExactText(CLI::App& command, std::string const& name,
                                          std::string const& help);

// A number positional: decimal, or hexadecimal after 0x (a leading 0 is not octal), checked
// against [minimum, maximum], which are never negative. Required unless it has a default.
CLI::Option* addCount(CLI::App& command, std::string const& name, std::string const& help,
                      unsigned long long minimum, unsigned long long maximum,
                      std::function<void(unsigned long long)> store);
template <class Number>
std::shared_ptr<Number> addNumber(CLI::App& command, std::string const& name, std::string const& help,
                                  Number minimum, Number maximum) {
    auto value = std::make_shared<Number>();
    addCount(command, name, help, static_cast<unsigned long long>(minimum),
             static_cast<unsigned long long>(maximum),
             [value](unsigned long long read) { *value = static_cast<Number>(read); })
        ->required();
    return value;
}
template <class Number>
std::shared_ptr<Number> addNumber(CLI::App& command, std::string const& name, std::string const& help,
                                  Number minimum, Number maximum, Number byDefault) {
    auto value = std::make_shared<Number>(byDefault);
    addCount(command, name, help, static_cast<unsigned long long>(minimum),
             static_cast<unsigned long long>(maximum),
             [value](unsigned long long read) { *value = static_cast<Number>(read); })
        ->default_str(std::to_string(byDefault));
    return value;
}

// A line of the answer on standard output, or an error on standard error.
void print(std::string const& line);
void printError(std::string const& line);
// A named result: a field of the JSON answer (the text answer shows it in its lines).
void field(std::string const& name, Json value);
// A named result that is the whole of a line too.
void printField(std::string const& name, std::string const& value);

// The library's version as its DLL's version resource gives it ("1.2.3.4"), or "unknown".
std::string libraryVersion();

}  // namespace tool
