// orvani-tool: the library's functions on the command line.
//   orvani-tool [--json] <command> [arguments...]
//   orvani-tool <command> --help
#include <windows.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "win/utf.h"

namespace tool {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

// With --json, what a command prints is gathered here and written as one object at the end.
struct JsonAnswer {
    bool enabled = false;
    std::vector<std::string> output;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> errors;
};

JsonAnswer& jsonAnswer() {
    static JsonAnswer answer;
    return answer;
}

std::string jsonString(std::string const& utf8) {
    std::string quoted = "\"";
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string jsonArray(std::vector<std::string> const& items) {
    std::string array = "[";
    for (size_t i = 0; i < items.size(); ++i) array += (i ? ", " : "") + jsonString(items[i]);
    return array + "]";
}

void printJson(std::string const& command, int exitCode) {
    JsonAnswer const& answer = jsonAnswer();
    std::string fields = "{";
    for (size_t i = 0; i < answer.fields.size(); ++i)
        fields +=
            (i ? ", " : "") + jsonString(answer.fields[i].first) + ": " + jsonString(answer.fields[i].second);
    fields += "}";
    std::printf("{\"command\": %s, \"exitCode\": %d, \"output\": %s, \"fields\": %s, \"errors\": %s}\n",
                jsonString(command).c_str(), exitCode, jsonArray(answer.output).c_str(), fields.c_str(),
                jsonArray(answer.errors).c_str());
}

// A usage error of the parser itself (unknown command, a missing one): exit code 2, or 0
// for a request of help, which the parser also reports as an "error".
int parserExit(CLI::App& app, CLI::ParseError const& error) {
    int code = app.exit(error);
    return code == 0 ? kSuccess : kUsage;
}

}  // namespace

Registration::Registration(std::initializer_list<Command> added) {
    auto& all = registry();
    all.insert(all.end(), added);
    std::sort(all.begin(), all.end(),
              [](Command const& a, Command const& b) { return std::string(a.name) < b.name; });
}

std::vector<Command> const& commands() { return registry(); }

void print(std::string const& utf8) {
    if (jsonAnswer().enabled)
        jsonAnswer().output.push_back(utf8);
    else
        std::printf("%s\n", utf8.c_str());
}

void printError(std::string const& utf8) {
    if (jsonAnswer().enabled) jsonAnswer().errors.push_back(utf8);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

void printField(std::string const& name, std::string const& value) {
    if (jsonAnswer().enabled)
        jsonAnswer().fields.emplace_back(name, value);
    else
        std::printf("%s: %s\n", name.c_str(), value.c_str());
}

}  // namespace tool

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    namespace win = orvaniutils::win;

    CLI::App app("The OrvaniUtils library's functions on the command line.", "orvani-tool");
    app.require_subcommand(1);
    bool json = false;
    app.add_flag("--json", json, "print the answer as one JSON object");

    // The parser reads UTF-8; each command gets its arguments back in UTF-16. A lone
    // surrogate in the command line becomes U+FFFD on the way.
    std::vector<std::string> utf8Arguments;
    for (int i = 0; i < argc; ++i) utf8Arguments.push_back(win::utf16ToUtf8(argv[i]));
    std::vector<char*> parserArguments;
    for (std::string& argument : utf8Arguments) parserArguments.push_back(&argument[0]);

    for (tool::Command const& command : tool::commands()) {
        CLI::App* subcommand = app.add_subcommand(command.name, command.help);
        // Every word after the command's name is the command's own, options too: a command
        // line handed to another instance carries options of the client's.
        subcommand->prefix_command();
        subcommand->footer(std::string("Arguments: ") + command.arguments);
    }

    // The parser would call a word that names no command a stray argument; say what it is.
    for (size_t i = 1; i < utf8Arguments.size(); ++i) {
        std::string const& word = utf8Arguments[i];
        if (!word.empty() && word[0] == '-') continue;
        auto const& all = tool::commands();
        if (std::none_of(all.begin(), all.end(),
                         [&](tool::Command const& command) { return word == command.name; })) {
            tool::printError("unknown command: " + word + " (orvani-tool --help lists them)");
            return tool::kUsage;
        }
        break;
    }

    try {
        app.parse(static_cast<int>(parserArguments.size()), parserArguments.data());
    } catch (CLI::ParseError const& error) {
        return tool::parserExit(app, error);
    }

    for (tool::Command const& command : tool::commands()) {
        CLI::App* subcommand = app.get_subcommand(command.name);
        if (!subcommand->parsed()) continue;
        tool::Arguments arguments;
        std::vector<std::string> words = subcommand->remaining();
        // --help and --json right after the command's name belong to the tool.
        while (!words.empty() &&
               (words.front() == "--help" || words.front() == "-h" || words.front() == "--json")) {
            if (words.front() != "--json") {
                std::printf("%s", subcommand->help().c_str());
                return tool::kSuccess;
            }
            json = true;
            words.erase(words.begin());
        }
        for (std::string const& word : words) arguments.push_back(win::utf8ToUtf16(word));
        tool::jsonAnswer().enabled = json;
        int exitCode = command.run(arguments);
        if (json) tool::printJson(command.name, exitCode);
        return exitCode;
    }
    return tool::kUsage;
}
