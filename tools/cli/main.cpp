// orvani-tool: the library's functions on the command line.
//   orvani-tool <command> [arguments...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "orvaniutils/textutils.h"

namespace tool {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

int usage() {
    std::fprintf(stderr, "usage: orvani-tool <command> [arguments...]\n\ncommands:\n");
    for (auto const& command : commands())
        std::fprintf(stderr, "  %-18s %-24s %s\n", command.name, command.arguments, command.help);
    return kUsage;
}

}  // namespace

Registration::Registration(std::initializer_list<Command> added) {
    auto& all = registry();
    all.insert(all.end(), added);
    std::sort(all.begin(), all.end(), [](Command const& a, Command const& b) { return std::string(a.name) < b.name; });
}

std::vector<Command> const& commands() { return registry(); }

void print(std::string const& utf8) { std::printf("%s\n", utf8.c_str()); }
void printError(std::string const& utf8) { std::fprintf(stderr, "%s\n", utf8.c_str()); }

}  // namespace tool

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    if (argc < 2) return tool::usage();
    std::string name = orvaniutils::toString(argv[1]);
    for (auto const& command : tool::commands()) {
        if (name == command.name) return command.run(tool::Arguments(argv + 2, argv + argc));
    }
    tool::printError("unknown command: " + name);
    return tool::usage();
}
