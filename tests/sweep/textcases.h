// The library's exported functions that take text, each behind one entry point that feeds it
// a text in the form it takes (UTF-8 or UTF-16). The hostile-input sweep runs every entry in
// a child process; the random-input driver feeds the parsers and validators among them.
#pragma once

#include <cstddef>
#include <string>

namespace sweep {

// One input in both forms: the narrow bytes as given, the wide units as given (neither is
// converted from the other, so invalid sequences reach each form unmended).
struct TextInput {
    std::string narrow;
    std::wstring wide;
};

struct TextCase {
    const char* name;
    void (*call)(TextInput const& input);
};

extern TextCase const kTextCases[];
extern std::size_t const kTextCaseCount;

// The hostile inputs every entry must survive: a mebibyte of text, invalid UTF-8, lone
// surrogates, an embedded NUL and the empty text.
struct HostileInput {
    const char* name;
    TextInput (*make)();
};

extern HostileInput const kHostileInputs[];
extern std::size_t const kHostileInputCount;

}  // namespace sweep
