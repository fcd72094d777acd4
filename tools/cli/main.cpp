// orvani-tool: the library's functions on the command line.
//   orvani-tool [--json] <command> [arguments...]
//   orvani-tool <command> --help
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <set>
#include <sstream>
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

// The parser's form of the words whose UTF-16 text has no exact UTF-8 form (a lone surrogate
// became U+FFFD on the way).
std::set<std::string>& inexactWords() {
    static std::set<std::string> words;
    return words;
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

// --json anywhere among the tool's own words: before the command's positionals begin.
bool asksForJson(std::vector<std::string> const& markedWords) {
    auto positionals = std::find(markedWords.begin(), markedWords.end(), "--");
    return std::find(markedWords.begin(), positionals, "--json") != positionals;
}

std::vector<std::string> linesOf(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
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
    app.add_flag("--json", "print the answer as one JSON object");
    app.set_version_flag("--version", libraryVersion, "print the library's version and exit");

    std::vector<std::pair<CLI::App*, Run>> runs;
    for (Command const& command : registry()) {
        CLI::App* subcommand = app.add_subcommand(command.name, command.help);
        runs.emplace_back(subcommand, command.define(*subcommand));
    }

    size_t name = commandPosition(words);
    std::string unknown = name < words.size() && !isCommand(words[name]) ? words[name] : std::string();
    words = markPositionals(std::move(words));
    jsonAnswer().enabled = asksForJson(words);
    std::vector<char*> parserArguments;
    for (std::string& word : words) parserArguments.push_back(&word[0]);

    try {
        app.parse(static_cast<int>(parserArguments.size()), parserArguments.data());
    } catch (CLI::ParseError const& error) {
        CLI::App* command = chosenCommand(app);
        Json commandName = command ? Json(command->get_name()) : Json();
        // A request for help or for the version comes as an "error" too.
        if (error.get_exit_code() == 0) {
            if (!jsonAnswer().enabled) return app.exit(error);
            if (error.get_name() == "CallForVersion")
                printField("version", libraryVersion());
            else
                for (std::string const& line : linesOf(app.help())) print(line);
            printJson(commandName, kSuccess);
            return kSuccess;
        }
        // The parser would call a word that names no command a stray argument; say what it is.
        if (!unknown.empty())
            printError("unknown command: " + unknown + " (orvani-tool --help lists them)");
        else
            printError(std::string(error.what()) + " (orvani-tool " +
                       (command ? command->get_name() + " " : std::string()) + "--help shows the usage)");
        if (jsonAnswer().enabled) printJson(commandName, kUsage);
        return kUsage;
    }

    CLI::App* command = chosenCommand(app);
    auto chosen =
        std::find_if(runs.begin(), runs.end(), [&](auto const& run) { return run.first == command; });
    if (chosen == runs.end()) return kUsage;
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

namespace {

// Refuses a word the parser saw with U+FFFD for a lone surrogate.
CLI::Validator exactOnly() {
    return CLI::Validator(
        [](std::string& word) {
            return inexactWords().count(word)
                       ? std::string(
                             "holds a lone surrogate (shown as U+FFFD), which the tool cannot pass "
                             "on exactly")
                       : std::string();
        },
        "");
}

}  // namespace

std::shared_ptr<std::wstring> addPath(CLI::App& command, std::string const& name, std::string const& help) {
    auto path = std::make_shared<std::wstring>();
    command
        .add_option_function<std::string>(
            name, [path](std::string const& word) { *path = orvaniutils::win::utf8ToUtf16(word); }, help)
        ->required()
        ->check(exactOnly());
    return path;
}

std::shared_ptr<std::string> addExactText(CLI::App& command, std::string const& name,
                                          std::string const& help) {
    auto text = std::make_shared<std::string>();
    command.add_option(name, *text, help)->required()->check(exactOnly());
    return text;
}

namespace {

// Decimal, or hexadecimal after 0x: the error text, empty when the word is such a number in
// [minimum, maximum].
std::string readCount(std::string const& word, unsigned long long minimum, unsigned long long maximum,
                      unsigned long long& value) {
    bool hexadecimal = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::string digits = hexadecimal ? word.substr(2) : word;
    const std::string allowed = hexadecimal ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return word + " is not a number (decimal, or hexadecimal after 0x)";
    const unsigned long long base = hexadecimal ? 16 : 10;
    value = 0;
    bool inRange = true;
    for (char digit : digits) {
        unsigned long long digitValue =
            static_cast<unsigned long long>(digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
        // Stops before the value could pass the maximum, however many digits follow.
        if (digitValue > maximum || value > (maximum - digitValue) / base) {
            inRange = false;
            break;
        }
        value = value * base + digitValue;
    }
    if (!inRange || value < minimum)
        return word + " is not in [" + std::to_string(minimum) + " - " + std::to_string(maximum) + "]";
    return std::string();
}

}  // namespace

CLI::Option* addCount(CLI::App& command, std::string const& name, std::string const& help,
                      unsigned long long minimum, unsigned long long maximum,
                      std::function<void(unsigned long long)> store) {
    CLI::Validator range(
        [minimum, maximum](std::string& word) {
            unsigned long long ignored = 0;
            return readCount(word, minimum, maximum, ignored);
        },
        "NUMBER in [" + std::to_string(minimum) + " - " + std::to_string(maximum) + "]");
    return command
        .add_option_function<std::string>(
            name,
            [minimum, maximum, store](std::string const& word) {
                unsigned long long value = 0;
                readCount(word, minimum, maximum, value);
                store(value);
            },
            help)
        ->check(range);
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
    // LF line ends: a shell's $(...) strips LF only, and a CR left in a variable fails comparisons.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The parser reads UTF-8. A lone surrogate in the command line becomes U+FFFD on the way,
    // which texts may take as it is and paths may not (addPath).
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        std::wstring word = argv[i];
        words.push_back(orvaniutils::win::utf16ToUtf8(word));
        if (orvaniutils::win::utf8ToUtf16(words.back()) != word) tool::inexactWords().insert(words.back());
    }
    return tool::runTool(std::move(words));
}
