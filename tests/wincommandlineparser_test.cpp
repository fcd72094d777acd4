// CWinCommandLineParser: slash options and their values, the first occurrence winning, what
// parsing leaves of the text, and command lines of the Windows maximum length parsed on a
// small stack (a recursive matcher would overflow it).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "orvaniutils/commandlinehelper.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using Options = std::map<std::wstring, std::wstring>;
using testsupport::repeated;

Options parse(std::wstring text) {
    CWinCommandLineParser parser(&text[0]);
    parser.init();
    return parser.getOptions();
}

// Surrogates written as code units: a literal may not hold a lone one.
const std::wstring kLoneSurrogate(1, static_cast<wchar_t>(0xD800));
const std::wstring kEmoji = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};

struct Case {
    std::wstring commandLine;
    Options options;
};

class ParserCases : public testing::TestWithParam<Case> {};

TEST_P(ParserCases, GiveTheseOptions) { EXPECT_EQ(GetParam().options, parse(GetParam().commandLine)); }

INSTANTIATE_TEST_SUITE_P(
    Options, ParserCases,
    testing::Values(Case{L"prog.exe /a /b:c", {{L"/a", L""}, {L"/b", L"c"}}},
                    Case{L"/k  : :  v", {{L"/k", L"v"}}},            // every space and colon skipped
                    Case{L"/k \"one two\"", {{L"/k", L"one two"}}},  // quotes taken off
                    Case{L"/k \"", {{L"/k", L""}}},                  // a lone quote
                    Case{L"/k:\"open", {{L"/k", L"\"open"}}},        // one quote only stays
                    Case{L"/k:a/b", {{L"/k", L"a"}, {L"/b", L""}}},  // a slash ends the value
                    Case{L"/x:1 /x:2", {{L"/x", L"1"}}},             // the first wins
                    Case{L"/A /a", {{L"/A", L""}, {L"/a", L""}}},    // case kept
                    Case{L"no slash at all", {}},
                    Case{L"//x//", {{L"/x", L""}}},  // a slash before a slash or the end starts nothing
                    Case{L"a / b", {{L"/", L"b"}}},  // but one before a space does
                    Case{L"/uri:tel:+1 555", {{L"/uri", L"tel:+1 555"}}},  // the first colon separates
                    Case{L"\t/name\t:\tvalue \r\n",
                         {{L"/name\t", L"\tvalue"}}},  // only space and colon separate
                    Case{L"/\u00E9t\u00E9:" + kEmoji, {{L"/\u00E9t\u00E9", kEmoji}}},
                    Case{L"/lone:" + kLoneSurrogate + L"x/" + kLoneSurrogate,
                         {{L"/lone", kLoneSurrogate + L"x"}, {L"/" + kLoneSurrogate, L""}}}));

TEST(CWinCommandLineParser, EmptyTextTakesTheProcessCommandLine) {
    CWinCommandLineParser parser;
    EXPECT_TRUE(parser.init()) << "this program's command line is never empty";
    // ctest passes --gtest_filter=..., which holds no slash-introduced option of its own
    // unless the path does; either way the parser must not invent an empty name.
    for (auto const& option : parser.getOptions()) EXPECT_EQ(L'/', option.first[0]);
}

TEST(CWinCommandLineParser, TextWithoutOptionsStillParsesAndStaysForTheNextInit) {
    wchar_t text[] = L"plain words";
    CWinCommandLineParser parser(text);
    EXPECT_TRUE(parser.init());
    EXPECT_TRUE(parser.getOptions().empty());
    EXPECT_TRUE(parser.init()) << "the unmatched text stays and is parsed again";
}

TEST(CWinCommandLineParser, ParsingConsumesTheTextSoASecondInitReadsTheProcessCommandLine) {
    wchar_t text[] = L"/only:one";
    CWinCommandLineParser parser(text);
    ASSERT_TRUE(parser.init());
    CWinCommandLineParser copy(parser);
    EXPECT_EQ((Options{{L"/only", L"one"}}), copy.getOptions());
    EXPECT_TRUE(parser.init());
    EXPECT_EQ(1u, parser.getOptions().count(L"/only")) << "options of the first parse stay";
}

// A thread with a 64 KiB stack: a matcher that recurses per character overflows it long before
// the end of a 32,767-character command line.
template <class Work>
DWORD WINAPI runWork(void* work) {
    (*static_cast<Work*>(work))();
    return 0;
}

template <class Work>
bool runOnSmallStack(Work work) {
    orvaniutils::win::UniqueHandle thread(
        CreateThread(nullptr, 64 * 1024, &runWork<Work>, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) return false;
    bool finished = WaitForSingleObject(thread.get(), 60000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeThread(thread.get(), &code);
    return finished && code == 0;
}

TEST(CWinCommandLineParser, CommandLinesOfTheWindowsMaximumParseOnASmallStack) {
    constexpr size_t kMaximum = 32767;
    struct Long {
        const char* what;
        std::wstring text;
        size_t options;
    };
    std::vector<Long> cases = {
        {"one option as long as the line", L"/" + std::wstring(kMaximum - 1, L'v'), 1},
        {"a value full of spaces and colons", L"/k:" + repeated(std::wstring(L" :"), (kMaximum - 3) / 2), 1},
        {"nothing but slashes", std::wstring(kMaximum, L'/'), 0},
        {"as many options as fit", repeated(std::wstring(L"/o"), kMaximum / 2), 1},
        {"distinct names", L"", 0},
    };
    for (size_t i = 0; cases.back().text.size() + 8 <= kMaximum; ++i) {
        cases.back().text += L"/n" + std::to_wstring(i) + L":v";
        ++cases.back().options;
    }
    for (auto const& c : cases) {
        Options options;
        ASSERT_TRUE(runOnSmallStack([&] { options = parse(c.text); })) << c.what;
        EXPECT_EQ(c.options, options.size()) << c.what;
    }
}

}  // namespace
