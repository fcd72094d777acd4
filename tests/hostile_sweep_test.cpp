// Every exported function that takes text, given a mebibyte of text, invalid UTF-8, lone
// surrogates, an embedded NUL and the empty text, each in a child process with a time bound.
// The answer to hostile text is a result, never a crash or a hang: each case names the
// inputs that crashed (with the exception code) or hung.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/testsupport.h"
#include "sweep/textcases.h"

namespace {

constexpr unsigned long kChildTimeBoundMs = 30000;

std::wstring childPath() { return testsupport::besideThisProgram(L"hostile_text_child.exe"); }

std::string describe(unsigned long code) {
    if (code == testsupport::kChildTimedOut) return "hung";
    if (code == testsupport::kChildNotStarted) return "did not start";
    char text[32];
    std::snprintf(text, sizeof text, "crashed (0x%08lX)", code);
    return text;
}

class HostileSweep : public testing::TestWithParam<std::size_t> {};

TEST_P(HostileSweep, EveryHostileInputGivesAResult) {
    const std::size_t caseIndex = GetParam();
    std::string failures;
    for (std::size_t input = 0; input < sweep::kHostileInputCount; ++input) {
        std::wstring commandLine =
            L"\"" + childPath() + L"\" " + std::to_wstring(caseIndex) + L" " + std::to_wstring(input);
        unsigned long code = testsupport::runChild(commandLine, kChildTimeBoundMs);
        if (code != 0)
            failures += std::string(failures.empty() ? "" : ", ") + sweep::kHostileInputs[input].name + ": " +
                        describe(code);
    }
    EXPECT_EQ(failures, "") << sweep::kTextCases[caseIndex].name;
}

std::string caseName(testing::TestParamInfo<std::size_t> const& parameter) {
    std::string name;
    for (const char* c = sweep::kTextCases[parameter.param].name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + "_" + std::to_string(parameter.param);
}

INSTANTIATE_TEST_SUITE_P(TextFunctions, HostileSweep, testing::Range<std::size_t>(0, sweep::kTextCaseCount),
                         caseName);

}  // namespace
