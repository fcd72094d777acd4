// orvani-tool: the library's functions on the command line.
//   orvani-tool [--json] <command> [arguments...]
//   orvani-tool <command> --help
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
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
    Json fields = Json::object();
    std::vector<std::string> errors;
};

JsonAnswer& jsonAnswer() {
    static JsonAnswer answer;
    return answer;
}

constexpr auto kReplaceInvalid = Json::error_handler_t::replace;

// The JSON writer's rule for invalid UTF-8 serves the text answer too, so both show the same
// characters: each maximal invalid sequence becomes one U+FFFD.
std::string validUtf8(std::string const& bytes) {
    return Json::parse(Json(bytes).dump(-1, ' ', false, kReplaceInvalid)).get<std::string>();
}

// fwrite rather than printf: what a peer or a child program answered may hold a NUL.
void writeLine(std::FILE* stream, std::string const& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
}

void printJson(Json command, int exitCode) {
    JsonAnswer const& answer = jsonAnswer();
    Json object;
    object["command"] = std::move(command);
    object["exitCode"] = exitCode;
    object["output"] = answer.output;
    object["fields"] = answer.fields;
    object["errors"] = answer.errors;
    writeLine(stdout, object.dump(-1, ' ', false, kReplaceInvalid));
}

// The tool's own options come before the command's name, which is the first other word.
size_t commandPosition(std::vector<std::string> const& words) {
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i].empty() || words[i][0] != '-') return i;
    return words.size();
}

bool isCommand(std::string const& word) {
    auto const& all = registry();
    return std::any_of(all.begin(), all.end(), [&](Command const& command) { return word == command.name; });
}

// The words after the command's name are all its positionals. --help and --json right after
// the name still belong to the tool, and a "--" the caller wrote there already marks the rest.
std::vector<std::string> markPositionals(std::vector<std::string> words) {
    size_t name = commandPosition(words);
    if (name == words.size() || !isCommand(words[name])) return words;
    auto rest = std::find_if(
        words.begin() + static_cast<std::ptrdiff_t>(name) + 1, words.end(),
        [](std::string const& word) { return word != "--help" && word != "-h" && word != "--json"; });
    if (rest != words.end() && *rest != "--") words.insert(rest, "--");
    return words;
}

CLI::App* chosenCommand(CLI::App& app) {
    std::vector<CLI::App*> chosen = app.get_subcommands();
    return chosen.empty() ? nullptr : chosen.front();
}

// Runs the tool; what a command throws fails the operation.
int runTool(std::vector<std::string> words) {
    CLI::App app("The OrvaniUtils library's functions on the command line.", "orvani-tool");
    app.require_subcommand(1);
    // --json after the command's name is the tool's option too.
    app.fallthrough();
    CLI::Option* jsonOption = app.add_flag("--json", "print the answer as one JSON object");

    std::vector<std::pair<CLI::App*, Run>> runs;
    for (Command const& command : registry()) {
        CLI::App* subcommand = app.add_subcommand(command.name, command.help);
        runs.emplace_back(subcommand, command.define(*subcommand));
    }

    size_t name = commandPosition(words);
    std::string unknown = name < words.size() && !isCommand(words[name]) ? words[name] : std::string();
    words = markPositionals(std::move(words));
    std::vector<char*> parserArguments;
    for (std::string& word : words) parserArguments.push_back(&word[0]);

    try {
        app.parse(static_cast<int>(parserArguments.size()), parserArguments.data());
    } catch (CLI::ParseError const& error) {
        // A request for help comes as an "error" too.
        if (error.get_exit_code() == 0) return app.exit(error);
        jsonAnswer().enabled = jsonOption->count() > 0;
        CLI::App* command = chosenCommand(app);
        // The parser would call a word that names no command a stray argument; say what it is.
        if (!unknown.empty())
            printError("unknown command: " + unknown + " (orvani-tool --help lists them)");
        else
            printError(std::string(error.what()) + " (orvani-tool " +
                       (command ? command->get_name() + " " : std::string()) + "--help shows the usage)");
        if (jsonAnswer().enabled) printJson(command ? Json(command->get_name()) : Json(), kUsage);
        return kUsage;
    }

    CLI::App* command = chosenCommand(app);
    auto chosen =
        std::find_if(runs.begin(), runs.end(), [&](auto const& run) { return run.first == command; });
    if (chosen == runs.end()) return kUsage;
    jsonAnswer().enabled = jsonOption->count() > 0;
    int exitCode = kFailure;
    try {
        exitCode = chosen->second();
    } catch (std::exception const& error) {
        printError(error.what());
    }
    if (jsonAnswer().enabled) printJson(command->get_name(), exitCode);
    return exitCode;
}

}  // namespace

Registration::Registration(std::initializer_list<Command> added) {
    auto& all = registry();
    all.insert(all.end(), added);
    std::sort(all.begin(), all.end(),
              [](Command const& a, Command const& b) { return std::string(a.name) < b.name; });
}

std::shared_ptr<std::string> addText(CLI::App& command, std::string const& name, std::string const& help) {
    auto text = std::make_shared<std::string>();
    command.add_option(name, *text, help)->required();
    return text;
}

void print(std::string const& line) {
    if (jsonAnswer().enabled)
        jsonAnswer().output.push_back(validUtf8(line));
    else
        writeLine(stdout, validUtf8(line));
}

void printError(std::string const& line) {
    std::string valid = validUtf8(line);
    if (jsonAnswer().enabled) jsonAnswer().errors.push_back(valid);
    writeLine(stderr, valid);
}

void field(std::string const& name, Json value) { jsonAnswer().fields[name] = std::move(value); }

void printField(std::string const& name, std::string const& value) {
    print(value);
    field(name, value);
}

}  // namespace tool

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    // The parser reads UTF-8. A lone surrogate in the command line becomes U+FFFD on the way.
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.push_back(orvaniutils::win::utf16ToUtf8(argv[i]));
    return tool::runTool(std::move(words));
}
