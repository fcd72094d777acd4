/*
 * Splits a command line into slash-led options and keeps them as name and value pairs. init works
 * on the text given to the constructor, or on the process's own command line when that text is
 * empty, and parseCmdline then walks it from left to right, handing each match of findOption to
 * parseOption. The options are filled in only by this pass, so getOptions returns an empty map
 * before init.
 */
#include <windows.h>

#include <locale>

#include "orvaniutils/commandlinehelper.h"

namespace {

// The matches of "/[^/]+" found left to right: a slash and the run of other characters up to
// the next slash or the end. Scanning once keeps a 32,767-character command line linear,
// where a backtracking regular expression recurses per character.
struct OptionMatch {
    size_t begin;
    size_t end;
};

bool findOption(std::wstring const& text, size_t from, OptionMatch& match) {
    for (size_t slash = text.find(L'/', from); slash != std::wstring::npos;
         slash = text.find(L'/', slash + 1)) {
        // A slash needs a character other than a slash after it: "//a" skips the first and gives
        // {1, 3}, and a slash at the very end gives no match.
        if (slash + 1 < text.size() && text[slash + 1] != L'/') {
            size_t next = text.find(L'/', slash + 1);
            match = {slash, next == std::wstring::npos ? text.size() : next};
            return true;
        }
    }
    return false;
}

bool isLocaleSpace(wchar_t c) { return std::isspace(c, std::locale()); }

}  // namespace

CWinCommandLineParser::CWinCommandLineParser(wchar_t* commandLine) {
    if (commandLine) commandLine_ = commandLine;
}

bool CWinCommandLineParser::init() {
    if (commandLine_.empty()) {
        const wchar_t* processCommandLine = GetCommandLineW();
        if (processCommandLine) commandLine_ = processCommandLine;
    }
    return parseCmdline();
}

std::map<std::wstring, std::wstring> CWinCommandLineParser::getOptions() { return options_; }

bool CWinCommandLineParser::parseCmdline() {
    if (commandLine_.empty()) return false;
    size_t rest = 0;
    OptionMatch match{};
    while (findOption(commandLine_, rest, match)) {
        parseOption(commandLine_.substr(match.begin, match.end - match.begin));
        rest = match.end;
    }
    // Without a match rest is still 0, so the text stays whole and the parse succeeds with no
    // options.
    commandLine_.erase(0, rest);
    return true;
}

bool CWinCommandLineParser::parseOption(std::wstring option) {
    size_t first = 0;
    size_t last = option.size();
    while (first < last && isLocaleSpace(option[first])) ++first;
    while (last > first && isLocaleSpace(option[last - 1])) --last;
    std::wstring trimmed = option.substr(first, last - first);

    std::wstring name = trimmed;
    std::wstring value;
    size_t separator = trimmed.find_first_of(L" :");
    if (separator != std::wstring::npos) {
        name = trimmed.substr(0, separator);
        // Skips the whole run of blanks and colons, while later ones stay in the value: "/path:
        // C:\x" gives "/path", slash included, and "C:\x".
        size_t valueStart = trimmed.find_first_not_of(L" :", separator);
        if (valueStart != std::wstring::npos) {
            value = trimmed.substr(valueStart);
            if (value.size() >= 1 && value.front() == L'"' && value.back() == L'"')
                value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::wstring();
        }
    }
    // emplace leaves an existing entry alone, so the first of several options with the same name
    // wins.
    options_.emplace(std::move(name), std::move(value));
    return true;
}
