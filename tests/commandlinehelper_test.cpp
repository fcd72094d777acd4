// CommandLineHelper inside one process: cutting out the credential part, extracting
// parameters, reading arguments, the copy-data block and its validation (blocks that end at
// an inaccessible page, so any overread faults), and the hand-off to this process's own
// window with observers called on the UI thread through the dispatcher.
//
// The hand-off state and the dispatcher are process-wide and made once, so every test needs a
// process of its own, which is how ctest runs them (by hand: one --gtest_filter per run).
#include "orvaniutils/commandlinehelper.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwctype>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commandlinehandoff.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/memorysearch.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using dmq::SecureString;
using orvaniutils::CommandLineHelper;
using orvaniutils::CommandLineObserver;
using orvaniutils::SecureStringUtils;
using testsupport::repeated;
namespace handoff = orvaniutils::handoff;

// Passed both as window class and as title in each FindWindowExW call, so a window has to match on
// both to be found.
constexpr wchar_t kWindowName[] = L"OrvaniUtilsCommandLineHelperWindow";

// Gives the text as UTF-8 bytes; expectations below spell non-ASCII letters that way, for example
// "\xC3\xA9" for U+00E9.
std::string plain(SecureString const& text) { return SecureStringUtils::getUnsecureString(text); }

// ---- The Windows argument rules ----

// What CommandLineToArgvW makes of the arguments after a program name.
std::vector<std::wstring> systemArguments(std::wstring const& arguments) {
    int count = 0;
    // CommandLineToArgvW parses the first token by simpler program-name rules, without backslash
    // escapes, so a dummy program name goes in front. It also keeps the input from being empty,
    // for which the function would return the path of the running executable.
    LPWSTR* split = CommandLineToArgvW((L"app.exe " + arguments).c_str(), &count);
    std::vector<std::wstring> result;
    // Starting at 1 drops the dummy program name. The test of split covers a failed call, which
    // then yields an empty list.
    for (int i = 1; split && i < count; ++i) result.emplace_back(split[i]);
    // The pointer array and the strings it points to share one allocation, so this single call
    // releases them all. The strings must have been copied into result by now; LocalFree accepts
    // null.
    LocalFree(split);
    return result;
}

// Counterpart of systemArguments on the library's side. It takes no program name: splitArguments
// finds the raw ranges, and argumentText then resolves quotes and backslashes inside each one.
std::vector<std::wstring> libraryArguments(std::wstring const& arguments) {
    std::vector<std::wstring> result;
    for (handoff::ArgumentSpan span : handoff::splitArguments(arguments))
        result.push_back(handoff::argumentText(arguments, span));
    return result;
}

// Neither test of agreement holds a list of expected arguments: the system's own parser is the
// reference, so a new line can be added without working out its result by hand.
TEST(ArgumentSplitting, AgreesWithTheSystemOnQuotesAndBackslashes) {
    const std::wstring lines[] = {
        L"a b\tc",
        L"  lead and trail  ",
        L"\"a b\" c",
        L"a\"b c\"d e",
        L"\"\"",
        L"\"\" x \"\"\"\"",
        L"a\\\\b",
        L"a\\\"b",
        L"a\\\\\"b c\"",
        L"\"a\\\" b\" c",
        L"\"a\\\\\" b",
        L"\"a\"\"b\" c",
        L"\"a\"\"\"b\" c",
        L"a\"\"\"\"b c",
        L"\"unterminated quote",
        L"trailing\\",
        L"x\"\\\\\"\\\"\" y",
    };
    for (std::wstring const& line : lines)
        EXPECT_EQ(systemArguments(line), libraryArguments(line)) << testsupport::utf8(line);
    // Every line of up to seven characters from the ones that matter.
    const wchar_t alphabet[] = {L'a', L' ', L'\t', L'"', L'\\'};
    // Starts with the empty line, the one line of length 0, from which the loop grows all the
    // others.
    std::vector<std::wstring> all = {L""};
    // Each round appends every alphabet character to the lines of the previous length. Since all
    // holds every shorter line too, the size filter picks the last generation: round 2 extends the
    // 5 one-character lines to 25 and skips the empty one.
    for (size_t length = 1; length <= 7; ++length) {
        std::vector<std::wstring> longer;
        for (std::wstring const& line : all)
            if (line.size() == length - 1)
                for (wchar_t c : alphabet) longer.push_back(line + c);
        // Counted anew for each length. The counter moves only when the two parsers differ, and at
        // most five failures per length are printed, so a broad disagreement does not flood the
        // log.
        size_t disagreements = 0;
        for (std::wstring const& line : longer)
            if (systemArguments(line) != libraryArguments(line) && ++disagreements <= 5)
                ADD_FAILURE() << "disagree on \"" << testsupport::utf8(line) << "\"";
        // Must wait until the loop over all has finished, because inserting while iterating would
        // invalidate its iterators.
        all.insert(all.end(), longer.begin(), longer.end());
    }
    // (5^8 - 1) / 4 = 97656. This guards the generator itself: a mistake there would otherwise
    // shrink the coverage while the test still passed.
    EXPECT_EQ(97656u, all.size()) << "5^0 + 5^1 + ... + 5^7 lines";
}

// Spans are half-open ranges into the raw line, with quotes and backslashes still in them. Here
// they are [1,3), [4,9) and [10,14); the blanks at 0, 3 and 9 and the two at the end belong to
// none. Code that cuts text out of a line relies on these raw positions.
TEST(ArgumentSplitting, SpansCoverEachArgumentAndNothingBetween) {
    std::wstring line = L" -a \"b c\"\td\\\"e  ";
    std::vector<handoff::ArgumentSpan> spans = handoff::splitArguments(line);
    ASSERT_EQ(3u, spans.size());
    EXPECT_EQ(L"-a", line.substr(spans[0].begin, spans[0].end - spans[0].begin));
    EXPECT_EQ(L"\"b c\"", line.substr(spans[1].begin, spans[1].end - spans[1].begin));
    EXPECT_EQ(L"d\\\"e", line.substr(spans[2].begin, spans[2].end - spans[2].begin));
    EXPECT_TRUE(handoff::splitArguments(L" \t ").empty());
}

TEST(ArgumentSplitting, HostileLinesEndAndAgreeWithTheSystem) {
    // The 8 taken off is the length of "app.exe ", which systemArguments puts in front, so the
    // line of quotes reaches exactly kMaxCommandLineLength there. The last line repeats four
    // characters kMiB / 4 times and so is kMiB characters long.
    const std::wstring lines[] = {
        std::wstring(testsupport::kMaxCommandLineLength - 8, L'"'),
        std::wstring(testsupport::kMaxCommandLineLength - 8, L'\\') + L"\"",
        repeated(std::wstring(L"\\\" "), testsupport::kMaxCommandLineLength / 3),
        repeated(std::wstring(L"\"a\" "), testsupport::kMiB / 4),
    };
    for (std::wstring const& line : lines) EXPECT_EQ(systemArguments(line), libraryArguments(line));
}

// ---- Cutting out the credential part ----

struct CutCase {
    // The text as the caller passes it in; the cut edits it in place.
    std::wstring commandLine;
    // What must be left after the cut. Blanks around the removed part stay, so gaps in this text
    // are significant.
    std::wstring travels;
    std::string userPassword;  // empty: none was cut, or an empty one
};

class CredentialCut : public testing::TestWithParam<CutCase> {};

TEST_P(CredentialCut, LeavesThisTextAndKeepsTheFirstValue) {
    // A copy, because the parameter is constant and the function changes its argument.
    std::wstring text = GetParam().commandLine;
    CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(text);
    EXPECT_EQ(GetParam().travels, text);
    // An empty expectation cannot tell "nothing cut" from "an empty value cut"; the comparison of
    // the remaining text above separates the two.
    if (!GetParam().userPassword.empty())
        EXPECT_EQ(GetParam().userPassword, plain(handoff::userPasswordText()));
    else
        EXPECT_TRUE(handoff::userPasswordText().isEmpty());
    // Nothing that reads the rest by the same rules finds the option again.
    EXPECT_EQ(L"", CommandLineHelper::getValueFromCmdline(L"app.exe " + text, L"--userpass"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialCut,
    testing::Values(
        CutCase{L"--userpass abc -x", L" -x", "abc"},
        CutCase{L"app.exe -uri tel:1 --userpass   alice:pw  -y", L"app.exe -uri tel:1   -y", "alice:pw"},
        CutCase{L"--userpassword", L"", "word"},                // the value starts right after the marker
        CutCase{L"-x --userpass   ", L"-x --userpass   ", ""},  // only spaces follow: kept as it is
        CutCase{L"no credentials here", L"no credentials here", ""},
        // Every occurrence goes; only the first value is kept.
        CutCase{L"a --userpass pw1 b --userpass pw2 c", L"a  b  c", "pw1"},
        // A marker right before another one has no value; it goes alone.
        CutCase{L"--userpass pw1 --userpass --userpass pw3", L"  ", "pw1"},
        CutCase{L"--userpass \u00E9t\u00E9 x", L" x", "\xC3\xA9t\xC3\xA9"},
        // Values by the Windows rules: quotes, backslashes, tabs.
        CutCase{L"--userpass \"SENTINEL quoted half2\" -x", L" -x", "SENTINEL quoted half2"},
        CutCase{L"--userpass \"a\\\"b c\" -y", L" -y", "a\"b c"},
        CutCase{L"--userpass \"a\\\\\" -y", L" -y", "a\\"},
        CutCase{L"--userpass a\\\\b -y", L" -y", "a\\\\b"},
        CutCase{L"--userpass pre\"fix mid\"post -y", L" -y", "prefix midpost"},
        CutCase{L"-x\t--userpass\tpw\t-y", L"-x\t\t-y", "pw"},
        CutCase{L"--userpass \"unterminated -y and the rest", L"", "unterminated -y and the rest"},
        CutCase{L"--userpass \"\"  -y", L"  -y", ""},
        // The marker is found ignoring case, as getValueFromCmdline finds names.
        CutCase{L"-x --USERPASS pw -y", L"-x  -y", "pw"}, CutCase{L"-x --UserPass pw", L"-x ", "pw"},
        // The value after "=" in the same argument.
        CutCase{L"--userpass=pw -y", L" -y", "pw"},
        CutCase{L"--USERPASS=\"two words\" -y", L" -y", "two words"}, CutCase{L"--userpass= -y", L" -y", ""},
        // The option is a whole argument, quoted or not; inside another one it is only text.
        CutCase{L"\"--userpass\" pw -y", L" -y", "pw"},
        // The program name by its own rules: a quoted one ends at its second quote, whatever
        // follows, and a backslash there is a plain character; a quote in an unquoted one too.
        CutCase{L"\"C:\\Program Files\\Orvani\\app.exe\"--userpass X -y",
                L"\"C:\\Program Files\\Orvani\\app.exe\" -y", "X"},
        CutCase{L"app\"x --userpass X\"", L"app\"x ", "X"},
        CutCase{L"\"C:\\Orvani\\\" --userpass X -y", L"\"C:\\Orvani\\\"  -y", "X"},
        CutCase{L" --userpass X", L" ", "X"},  // a blank first: the program name is empty
        // Inside another argument the marker goes with the word after it, and its value is
        // not taken.
        CutCase{L"pre--userpass X rest", L"pre rest", ""},
        CutCase{L"app.exe \"note --userpass X\"", L"app.exe \"note ", ""},
        CutCase{L"-msg \"say --userpass x\" -y", L"-msg \"say  -y", ""},
        CutCase{L"--user--userpass xpass y", L"--user y", ""}, CutCase{L"a b--USERPASS\tX\ty", L"a b\ty", ""},
        CutCase{L"a b--userpass  ", L"a b--userpass  ", ""},  // nothing follows: nothing to cut
        CutCase{L"a --userpass X b--userpass Y c", L"a  b c", "X"}));

// What CommandLineToArgvW makes of a whole command line, program name included.
std::vector<std::wstring> systemCommandLine(std::wstring const& line) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> result;
    for (int i = 0; split && i < count; ++i) result.emplace_back(split[i]);
    LocalFree(split);
    return result;
}

// A command line made of pieces that matter to the rules: program names quoted, unquoted,
// with quotes and backslashes; the marker in every case and place; quotes, backslashes, tabs.
// Every word is unique in its line ("w17x"), so a word of a value found in the cut text can
// only have come from that value.
class RandomCommandLines {
public:
    std::wstring next() {
        words_ = 0;
        std::wstring line = pick({L"app.exe", L"\"C:\\Program Files\\" + word() + L"\\app.exe\"",
                                  L"\"C:\\" + word() + L"\\\"", L"app\"" + word(), L"\"\"", L"",
                                  L"\"unterminated " + word(), L"--userpass", L"\"--USERPASS\"",
                                  word() + L"--userpass", L"C:\\" + word() + L"\\\"" + word()});
        const int pieces = static_cast<int>(random_() % 9);
        for (int i = 0; i < pieces; ++i) line += pick({L" ", L"\t", L"  ", L"", L" \t"}) + piece();
        return line;
    }

private:
    std::wstring piece() {
        return pick({L"--userpass", L"--USERPASS", L"--UserPass", L"--userpass=" + word(),
                     L"--userpass" + word(), word(), word(), L"-x", L"\"" + word() + L" " + word() + L"\"",
                     word() + L"\\\"" + word(), word() + L"\\\\\"", L"\"", L"\\", L"\"\"\"", L"pre--userpass",
                     L"\"note --userpass " + word() + L"\"", L"\"--userpass\"", L"--user\"pass\"",
                     word() + L"\"" + word() + L" " + word() + L"\""});
    }
    std::wstring word() { return L"w" + std::to_wstring(++words_) + L"x"; }
    std::wstring pick(std::initializer_list<std::wstring> choices) {
        return *(choices.begin() + random_() % choices.size());
    }

    std::mt19937 random_{20270104};
    int words_ = 0;
};

// The unique words of a text ("w17x"), in order.
std::vector<std::wstring> uniqueWords(std::wstring const& text) {
    std::vector<std::wstring> words;
    for (size_t at = text.find(L'w'); at != std::wstring::npos; at = text.find(L'w', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && iswdigit(text[end])) ++end;
        if (end > at + 1 && end < text.size() && text[end] == L'x')
            words.push_back(text.substr(at, end + 1 - at));
    }
    return words;
}

// Random lines against the system's own reading: the library reads each argument, program name
// included, as CommandLineToArgvW does, and whatever getValueFromCmdline reads as the value of
// "--userpass" is gone from the text that would travel, which no reader finds the option in.
TEST(CredentialCut, RandomCommandLinesAgainstTheSystemsReading) {
    RandomCommandLines lines;
    size_t valuesRead = 0, disagreements = 0, leaks = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::wstring line = lines.next();
        const std::wstring context = L"line: [" + line + L"]";
        if (!line.empty()) {
            std::vector<std::wstring> library;
            std::vector<handoff::ArgumentSpan> spans = handoff::splitCommandLine(line);
            std::wstring name = line.substr(spans[0].begin, spans[0].end - spans[0].begin);
            if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
                name = name.substr(1, name.size() - 2);
            else if (!name.empty() && name.front() == L'"')
                name = name.substr(1);
            library.push_back(name);
            for (size_t a = 1; a < spans.size(); ++a)
                library.push_back(handoff::argumentText(line, spans[a]));
            if (library != systemCommandLine(line) && ++disagreements <= 5)
                ADD_FAILURE() << "the arguments disagree, " << testsupport::utf8(context);
        }
        const std::wstring value = CommandLineHelper::getValueFromCmdline(line, L"--userpass");
        std::wstring travels = line;
        handoff::cutUserPassOptions(travels, nullptr);
        if (!value.empty()) ++valuesRead;
        bool leaked = !CommandLineHelper::getValueFromCmdline(travels, L"--userpass").empty();
        for (std::wstring const& word : uniqueWords(value))
            leaked = leaked || travels.find(word) != std::wstring::npos;
        if (leaked && ++leaks <= 5)
            ADD_FAILURE() << "the value [" << testsupport::utf8(value) << "] travels as ["
                          << testsupport::utf8(travels) << "], " << testsupport::utf8(context);
    }
    EXPECT_EQ(0u, disagreements);
    EXPECT_EQ(0u, leaks);
    EXPECT_LT(1000u, valuesRead) << "too few lines give the option a value to prove anything";
}

TEST(CredentialCut, CommandLineOfTheWindowsMaximumFullOfMarkers) {
    // "--userpass v " has 13 characters, so 32767 / 13 = 2520 repetitions make 32760 characters,
    // just within the limit.
    std::wstring text = repeated(std::wstring(L"--userpass v "), 32767 / 13);
    CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(text);
    EXPECT_EQ(std::wstring::npos, text.find(L"--userpass"));
    // The marker contains no "v", so this shows that the values went along with their markers.
    EXPECT_EQ(std::wstring::npos, text.find(L'v'));
    EXPECT_EQ("v", plain(handoff::userPasswordText()));
}

TEST(CredentialCut, ReceivingSideCutsWithoutTakingTheValue) {
    std::wstring text = L"--USERPASS injected -uri tel:1";
    // With a null second argument the options are cut in the same way, but the value is stored
    // nowhere, so a command line from another process cannot replace the credential kept here. The
    // return value tells whether anything was cut.
    EXPECT_TRUE(handoff::cutUserPassOptions(text, nullptr));
    EXPECT_EQ(L" -uri tel:1", text);
    EXPECT_TRUE(handoff::userPasswordText().isEmpty());
    std::wstring clean = L"-uri tel:1";
    // Without the option the result is false and the text must be untouched.
    EXPECT_FALSE(handoff::cutUserPassOptions(clean, nullptr));
    EXPECT_EQ(L"-uri tel:1", clean);
}

// ---- Extracting a parameter ----

struct ParameterCase {
    std::string commandLine;
    std::wstring name;
    std::string value;
    // Index at which the name starts, after any leading blanks, or -1 when the first token is not
    // the name. A name without a value still gives its index, with an empty value.
    int position;
};

class ParameterExtraction : public testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterExtraction, GivesThisValueAndPosition) {
    auto result = CommandLineHelper::extractParameter(SecureString(GetParam().commandLine), GetParam().name);
    EXPECT_EQ(GetParam().value, plain(result.first));
    EXPECT_EQ(GetParam().position, result.second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterExtraction,
    testing::Values(ParameterCase{"-uri tel:+1 555 0100", L"-uri", "tel:+1 555 0100", 0},
                    ParameterCase{"-uri something else", L"-uri", "something", 0},
                    ParameterCase{"  \t-uri   SIP:bob@example.com  x  ", L"-uri", "SIP:bob@example.com  x",
                                  3},
                    ParameterCase{"-URI ClickToCall:1 2", L"-URI", "ClickToCall:1 2", 0},
                    ParameterCase{"-uri zenlotel:5 6", L"-uri", "zenlotel:5 6", 0},
                    ParameterCase{"-uri https://a b", L"-uri", "https://a", 0},
                    ParameterCase{"-x 1 -uri tel:2", L"-uri", "", -1},  // only the first token counts
                    ParameterCase{"-URI tel:1", L"-uri", "", -1},       // the name is compared exactly
                    ParameterCase{"-uri", L"-uri", "", 0}, ParameterCase{"", L"-uri", "", -1},
                    // A no-break space inside UTF-8 (0xC2 0xA0) or a byte 0xA0 of another letter
                    // separates nothing; an invalid byte is just a byte.
                    ParameterCase{"-n J\xC3\xA0rgen\xC2\xA0x", L"-n", "J\xC3\xA0rgen\xC2\xA0x", 0},
                    ParameterCase{"-n \xFF\xFE y", L"-n", "\xFF\xFE", 0},
                    ParameterCase{"-\xC3\xA9 v", L"-\u00E9", "v", 0}));

TEST(ParameterExtraction, HostileCommandLines) {
    // "-uri " takes 5 characters, so the whole line is 32767 long.
    std::string longValue(32767 - 5, 'v');
    auto result = CommandLineHelper::extractParameter(SecureString("-uri " + longValue), L"-uri");
    EXPECT_EQ(longValue, plain(result.first));
    // 2^19 pairs of spaces: a megabyte of blanks without a token, so there is no name to match and
    // the position is -1.
    result = CommandLineHelper::extractParameter(SecureString(repeated("  ", 1 << 19)), L"-uri");
    EXPECT_EQ(-1, result.second);
    result =
        CommandLineHelper::extractParameter(SecureString("-uri tel:" + repeated(" 1", 1 << 19)), L"-uri");
    // The tel: value keeps every space: 2^19 repetitions of the two characters " 1" are 2^20, plus
    // 4 for "tel:".
    EXPECT_EQ((1u << 20) + 4, plain(result.first).size());
}

// ---- Reading an argument ----

struct ArgumentCase {
    std::wstring commandLine;
    std::wstring name;
    std::wstring value;
};

class ArgumentReading : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentReading, GivesThisValue) {
    EXPECT_EQ(GetParam().value,
              CommandLineHelper::getValueFromCmdline(GetParam().commandLine, GetParam().name));
}

// Names match ignoring case, the first occurrence wins, and quotes are removed from the value. A
// following argument such as "-x" is taken as the next option and not as a value. A missing option
// and an option without a value both give an empty string, so callers cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentReading,
    testing::Values(ArgumentCase{L"app.exe /opt -x", L"/OPT", L""},
                    ArgumentCase{L"app.exe /opt value", L"/OPT", L"value"},
                    ArgumentCase{L"app.exe /opt \"two words\" /opt other", L"/opt", L"two words"},
                    ArgumentCase{L"app.exe /opt", L"/opt", L""}, ArgumentCase{L"app.exe a b", L"/opt", L""},
                    ArgumentCase{L"app.exe -restart true", L"-RESTART", L"true"}));

TEST(ArgumentReading, CommandLineOfTheWindowsMaximum) {
    // Puts 16380 one-letter arguments before the option, so the search has to walk through all of
    // them.
    std::wstring text = L"app.exe" + repeated(std::wstring(L" x"), 16380) + L" /last value";
    EXPECT_EQ(L"value", CommandLineHelper::getValueFromCmdline(text, L"/last"));
    // A line made of nothing but quotes must still end the parse and yield no option.
    EXPECT_EQ(L"", CommandLineHelper::getValueFromCmdline(std::wstring(32767, L'"'), L"/last"));
}

// ---- The block ----

// The system's argument array is a copy of the whole line, the credential part included: the
// reading wipes it, and its own copy of each argument, before the heap takes them back.
TEST(ArgumentReading, LeavesNoCopyOfTheCredentialPartBehind) {
    constexpr std::size_t kLength = 3001;
    constexpr std::size_t kProbeFrom = 1500, kProbeLength = 64;
    std::wstring const head = L"app.exe --userpass ", tail = L" -uri tel:1";
    std::wstring line;
    line.reserve(head.size() + kLength + tail.size());  // grown in place: no copy left behind
    line += head;
    for (std::size_t i = 0; i < kLength; ++i) line += static_cast<wchar_t>(testsupport::secretLetter(i));
    line += tail;
    ASSERT_TRUE(testsupport::privateMemoryHoldsWideSecret(kProbeFrom, kProbeLength))
        << "the search finds the line";

    EXPECT_EQ(L"tel:1", CommandLineHelper::getValueFromCmdline(line, L"-uri"));
    orvaniutils::secureEraseString(line);
    EXPECT_FALSE(testsupport::privateMemoryHoldsWideSecret(kProbeFrom, kProbeLength))
        << "a copy of the credential part was freed unwiped";
}

TEST(HandOffBlock, IsFlagPaddingUtf16AndANulUnit) {
    dmq::WipedBuffer block = handoff::buildBlock(L"a\u00E9", true);
    // Two UTF-16 units of 2 bytes each, plus 4 bytes for the flag, its padding byte and the
    // terminating NUL unit. The size must be certain before the memcmp below reads the block.
    ASSERT_EQ(2u * 2 + 4, block.size());
    // Units are little-endian: U+00E9 is stored as E9 00.
    const unsigned char expected[] = {1, 0, 'a', 0, 0xE9, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, block.data(), sizeof expected));
    EXPECT_EQ(0, handoff::buildBlock(L"", false).data()[0]);
    // 4 bytes is the smallest valid block: flag, padding and the NUL unit of an empty text.
    EXPECT_EQ(4u, handoff::buildBlock(L"", false).size());
}

// Memory that ends at a page nobody may read: a block put at its very end faults on any
// byte read past it.
class GuardedBlock {
public:
    GuardedBlock() : memory_(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
        // VirtualProtect fails when given no place to store the old protection, even though the
        // value is not used here.
        DWORD old = 0;
        // The second of the two pages becomes the barrier. Its start, base() + kPage, is the first
        // address that faults.
        if (memory_) VirtualProtect(base() + kPage, kPage, PAGE_NOACCESS, &old);
    }

    // Copies the bytes so that they end where the readable page does.
    void const* place(std::string const& bytes) {
        // A 3-byte block starts at offset 4093 and ends at 4095, so reading a fourth byte hits
        // offset 4096 and faults. An empty block gives the address of the barrier itself, where
        // even the first read faults. The bytes must fit in one page, and each call overwrites
        // what the previous one placed.
        unsigned char* at = base() + kPage - bytes.size();
        memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    // Protection applies to whole pages, so this has to match the system's page size for the
    // barrier to begin exactly at kPage.
    static constexpr size_t kPage = 4096;
    unsigned char* base() const { return static_cast<unsigned char*>(memory_.get()); }
    orvaniutils::win::UniqueVirtualMemory memory_;
};

// Accepted blocks have an even size of at least 4 bytes and a NUL unit within that size. Anything
// else must be refused, and a read beyond the given size ends the test with an access violation.
TEST(HandOffBlock, MalformedBlocksAreRefusedWithoutReadingPastTheirSize) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
        std::wstring text;
    };
    // 202 bytes of even size without a terminator: a search for the NUL that ignored the size
    // would run into the barrier. The explicit length is needed because a string built from a
    // plain literal stops at its first NUL.
    const std::string noNul = std::string("\x01\x00", 2) + repeated(std::string("x\x00", 2), 100);
    // The literals are split after "\x00" because a hex escape takes in every hex digit that
    // follows: "\x00a" would be one character. The lone surrogate shows that the text is handed
    // over unit by unit, without a check that it is well-formed UTF-16.
    const Case cases[] = {
        {"empty", "", false, L""},
        {"flag only", std::string("\x01", 1), false, L""},
        {"three bytes", std::string("\x01\x00\x00", 3), false, L""},
        {"odd size",
         std::string("\x01\x00"
                     "a\x00\x00\x00\x00",
                     7),
         false, L""},
        {"no NUL unit", noNul, false, L""},
        {"NUL only in a half unit",
         std::string("\x00\x00"
                     "a\x00"
                     "b",
                     5),
         false, L""},
        {"empty text", std::string("\x00\x00\x00\x00", 4), true, L""},
        {"text up to its first NUL",
         std::string("\x01\x00"
                     "a\x00\x00\x00"
                     "b\x00\x00\x00",
                     10),
         true, L"a"},
        {"lone surrogate", std::string("\x00\x00\x00\xD8\x00\x00", 6), true,
         std::wstring(1, wchar_t(0xD800))},
    };
    GuardedBlock memory;
    for (Case const& c : cases) {
        bool notifyAgain = false;
        // Filled beforehand so that the accepted empty text proves readBlock overwrites the output
        // instead of leaving it alone.
        std::wstring text = L"previous";
        bool accepted = handoff::readBlock(memory.place(c.bytes), c.bytes.size(), notifyAgain, text);
        EXPECT_EQ(c.accepted, accepted) << c.what;
        // After a refusal the test makes no demand on text, so callers should not rely on its
        // content then.
        if (accepted) {
            EXPECT_EQ(c.text, text) << c.what;
        }
        // Also the receiving side as a whole.
        handoff::receiveBlock(memory.place(c.bytes), c.bytes.size());
    }
    bool notifyAgain = false;
    std::wstring text;
    // A null pointer must be refused even when the size claims 8 bytes.
    EXPECT_FALSE(handoff::readBlock(nullptr, 8, notifyAgain, text));
    std::string flagged("\x01\x00\x00\x00", 4);
    // Complements the cases above, which do not look at the flag: a first byte of 1 must come back
    // as true.
    ASSERT_TRUE(handoff::readBlock(memory.place(flagged), 4, notifyAgain, text));
    EXPECT_TRUE(notifyAgain);
}

// ---- The hand-off to this process's own window ----

struct Heard {
    std::wstring key;
    std::string value;
    std::string userPass;
    // The thread the callback ran on. The comparison below leaves it out, so expected entries
    // carry 0 here.
    DWORD thread;
};

class Recorder : public CommandLineObserver {
public:
    // Keeps a reference to the log, which must therefore outlive the recorder. The fixture owns
    // the log and is destroyed after the local observers of a test body.
    Recorder(std::wstring key, std::vector<Heard>& log) : key_(std::move(key)), log_(log) {}
    void commandLineCallback(SecureString value, SecureString userPass) override {
        log_.push_back({key_, plain(value), plain(userPass), GetCurrentThreadId()});
    }

private:
    std::wstring key_;
    std::vector<Heard>& log_;
};

// Ignores thread on purpose, since thread ids differ from run to run; the one test that cares
// about the thread checks it separately.
bool operator==(Heard const& a, Heard const& b) {
    return a.key == b.key && a.value == b.value && a.userPass == b.userPass;
}

// Lets GoogleTest print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& out, Heard const& h) {
    return out << "{" << testsupport::utf8(h.key) << ", \"" << h.value << "\", \"" << h.userPass << "\"}";
}

class HandOff : public testing::Test {
protected:
    void SetUp() override {
        // Must run before any observer registers, since callbacks travel through this dispatcher,
        // and on the thread that later pumps the messages.
        orvaniutils::WindowsMessageQueueHelper::initialize(orvaniutils::DirectPost);
        // HWND_MESSAGE as parent limits the search to message-only windows. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ(nullptr, FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName))
            << "another command-line window exists; tests that make one must not run at once";
    }

    // The caller has to hold the returned pointer for as long as the observer should hear
    // anything; a released observer is expected to drop out. The key "commandLine" stands for the
    // whole command line, and any other key names a parameter.
    std::shared_ptr<Recorder> listen(std::wstring const& key) {
        auto observer = std::make_shared<Recorder>(key, heard_);
        if (key == L"commandLine")
            CommandLineHelper::listenForCommandLine(observer);
        else
            CommandLineHelper::listenForCommandLineParameter(observer, key);
        return observer;
    }

    static void submit(std::string const& commandLine, bool notifyAgain) {
        SecureString secure(commandLine);
        CommandLineHelper::submitCommandLine(secure, notifyAgain);
    }

    // Runs the UI thread's messages until count callbacks arrived (or a bound passed).
    bool pumpUntilHeard(size_t count) {
        // Ten seconds is the bound for a callback that never comes; the wait ends early when
        // enough have arrived.
        ULONGLONG deadline = GetTickCount64() + 10000;
        while (heard_.size() < count && GetTickCount64() < deadline) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(1);
        }
        return heard_.size() >= count;
    }

    std::vector<Heard> heard_;
};

TEST_F(HandOff, FirstInstanceCachesItsCommandLineAndHandsItToEachObserverThatRegisters) {
    // Nobody listens yet, so this line is only cached; the registrations below are what deliver
    // it.
    submit("-uri tel:+1 555 0100 --userpass pw1", true);
    EXPECT_FALSE(CommandLineHelper::commandLineEmpty());
    EXPECT_EQ(nullptr, FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName)) << "no listener yet";

    auto whole = listen(L"commandLine");
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName);
    ASSERT_NE(nullptr, window);
    DWORD windowThread = GetWindowThreadProcessId(window, nullptr);
    EXPECT_TRUE(heard_.empty()) << "callbacks run through the dispatcher, after the window procedure";
    auto uri = listen(L"-uri");
    auto userPass = listen(L"--userpass");
    auto missing = listen(L"-absent");
    // Four observers but three callbacks, because "-absent" does not occur in the command line.
    ASSERT_TRUE(pumpUntilHeard(3));
    // Cutting "--userpass pw1" leaves the space before it, which the whole line keeps and the -uri
    // value drops. The credential goes to the observers of the whole line and of --userpass, while
    // the -uri observer gets an empty one.
    std::vector<Heard> expected = {{L"commandLine", "-uri tel:+1 555 0100 ", "pw1", 0},
                                   {L"-uri", "tel:+1 555 0100", "", 0},
                                   {L"--userpass", "", "pw1", 0}};
    EXPECT_EQ(expected, heard_);
    // Each callback must run on the thread that owns the window, which the next check shows to be
    // the test's own.
    for (Heard const& h : heard_) EXPECT_EQ(windowThread, h.thread);
    EXPECT_EQ(GetCurrentThreadId(), windowThread);
    EXPECT_FALSE(CommandLineHelper::commandLineEmpty()) << "the cached command line is kept";
}

TEST_F(HandOff, WindowIsMessageOnlyAndFoundAmongTheDesktopsWindows) {
    auto whole = listen(L"commandLine");
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName);
    ASSERT_NE(nullptr, window);
    // With the desktop window as parent, FindWindowExW looks through top-level windows, where a
    // message-only window does not appear.
    EXPECT_EQ(nullptr, FindWindowExW(GetDesktopWindow(), nullptr, kWindowName, kWindowName))
        << "not top-level";
    // Windows documents that a search with neither parent nor predecessor also covers
    // message-only windows; the library searches them explicitly, so it does not depend on it.
    HWND found = FindWindowExW(nullptr, nullptr, kWindowName, kWindowName);
    if (!found) GTEST_SKIP() << "Wine: FindWindowEx without parent finds no message-only window";
    EXPECT_EQ(window, found);
}

TEST_F(HandOff, NotifiedObserversHearAgainOnlyWithTheNotifyAgainFlag) {
    auto whole = listen(L"commandLine");
    auto uri = listen(L"-uri");
    // Without the flag, a submission serves observers that have not been notified yet and uses up
    // their turn, even if their parameter is missing.
    submit("-other 1", false);    // heard by commandLine; -uri misses it and is notified anyway
    submit("-uri tel:2", false);  // nobody is waiting any more
    // The flag addresses observers already notified, so both hear this one: one callback from the
    // first submission, none from the second and two from this make three.
    submit("-uri tel:3", true);
    ASSERT_TRUE(pumpUntilHeard(3));
    // Keys in code-unit order: "-uri" before "commandLine".
    std::vector<Heard> expected = {{L"commandLine", "-other 1", "", 0},
                                   {L"-uri", "tel:3", "", 0},
                                   {L"commandLine", "-uri tel:3", "", 0}};
    EXPECT_EQ(expected, heard_);
}

// Registering the same observer again must not double its callbacks, and one destroyed before the
// first submission must not be called. All share one log, so either mistake would show up as an
// extra entry.
TEST_F(HandOff, RepeatedRegistrationsAndVanishedObserversChangeNothing) {
    auto whole = listen(L"commandLine");
    CommandLineHelper::listenForCommandLine(whole);
    auto gone = listen(L"commandLine");
    gone.reset();
    submit("-x 1", true);
    CommandLineHelper::listenForCommandLine(whole);  // already notified: still ignored
    submit("-x 2", true);
    ASSERT_TRUE(pumpUntilHeard(2));
    std::vector<Heard> expected = {{L"commandLine", "-x 1", "", 0}, {L"commandLine", "-x 2", "", 0}};
    EXPECT_EQ(expected, heard_);
}

TEST_F(HandOff, ForceFlagDeliversAnEmptyCommandLine) {
    auto whole = listen(L"commandLine");
    // The unflagged empty submissions before and after the forced one should leave no trace.
    // "-end" goes last, so a wrongly delivered empty line would stand before it in the log.
    submit("", true);  // ignored without the flag
    CommandLineHelper::forceEnableCommandLineCallback();
    submit("", true);
    CommandLineHelper::forceDisableCommandLineCallback();
    submit("", true);
    submit("-end", true);
    ASSERT_TRUE(pumpUntilHeard(2));
    std::vector<Heard> expected = {{L"commandLine", "", "", 0}, {L"commandLine", "-end", "", 0}};
    EXPECT_EQ(expected, heard_);
}

TEST_F(HandOff, ForceFlagResubmitsAnEmptyCachedCommandLineAtRegistration) {
    // Set before registering, because registration is the moment when the cached line, still empty
    // here, is delivered.
    CommandLineHelper::forceEnableCommandLineCallback();
    EXPECT_TRUE(CommandLineHelper::commandLineEmpty());
    auto whole = listen(L"commandLine");
    ASSERT_TRUE(pumpUntilHeard(1));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ((Heard{L"commandLine", "", "", 0}), heard_[0]);
}

TEST_F(HandOff, EveryUserPassGoesAndOnlyTheFirstValueReachesTheObservers) {
    auto whole = listen(L"commandLine");
    auto uri = listen(L"--userpass");
    submit("a --userpass pw1 b --userpass pw2 c", true);
    ASSERT_TRUE(pumpUntilHeard(2));
    // Delivery follows the order of the keys and not of registration: "-" (0x2D) sorts before "c"
    // (0x63), so --userpass hears first although it registered second.
    std::vector<Heard> expected = {{L"--userpass", "", "pw1", 0}, {L"commandLine", "a  b  c", "pw1", 0}};
    EXPECT_EQ(expected, heard_);
}

TEST_F(HandOff, MalformedBlocksSentToTheWindowAreIgnored) {
    auto whole = listen(L"commandLine");
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowName, kWindowName);
    ASSERT_NE(nullptr, window);
    GuardedBlock memory;
    // The four blocks are empty, too short, of odd size, and of valid size but without a NUL unit.
    for (std::string const& bytes : {std::string(), std::string("\x01", 1), std::string("\x01\x00\x41", 3),
                                     std::string("\x01\x00"
                                                 "A\x00",
                                                 4)}) {
        // Uses the code of a genuine hand-off, so the block is turned down for its content. The
        // cast is needed because the structure's data pointer is not const.
        COPYDATASTRUCT copyData{handoff::kCopyDataCode, static_cast<DWORD>(bytes.size()),
                                const_cast<void*>(memory.place(bytes))};
        // The window belongs to this thread, so SendMessageW calls its procedure directly and
        // returns when it is done; the next round may then reuse the guarded page.
        EXPECT_EQ(0, SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData)));
    }
    COPYDATASTRUCT otherCode{0x1093, 0, nullptr};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&otherCode));
    // A valid line afterwards shows that the window still works after the refusals.
    submit("-valid", true);
    ASSERT_TRUE(pumpUntilHeard(1));
    // The result is ignored because no second callback is expected, so a passing run waits out the
    // full ten seconds here.
    pumpUntilHeard(2);  // a stray delivery of a malformed block would show up here
    std::vector<Heard> expected = {{L"commandLine", "-valid", "", 0}};
    EXPECT_EQ(expected, heard_);
}

TEST_F(HandOff, CommandLineOfTheWindowsMaximumWithHostileText) {
    auto whole = listen(L"commandLine");
    auto uri = listen(L"-uri");
    // 9 characters of "-uri tel:", 32747 nines and 4 invalid bytes make 32760 bytes, just under
    // the limit.
    std::string nines(32767 - 20, '9');
    submit("-uri tel:" + nines + "\xFF\xED\xA0\x80", true);
    ASSERT_TRUE(pumpUntilHeard(2));
    // Invalid sequences reach the observers as U+FFFD, after the text before them.
    ASSERT_EQ(L"-uri", heard_[0].key);
    // rfind with position 0 tests for a prefix without searching the rest of the string. It asks
    // for one U+FFFD after the nines and leaves open how many the invalid bytes turn into.
    EXPECT_EQ(0u, heard_[0].value.rfind("tel:" + nines + "\xEF\xBF\xBD", 0));
    EXPECT_EQ(0u, heard_[1].value.rfind("-uri tel:" + nines + "\xEF\xBF\xBD", 0));
    // The byte 0xFF cannot occur in valid UTF-8, so finding it would mean the input passed through
    // unconverted.
    EXPECT_EQ(std::string::npos, heard_[1].value.find('\xFF'));
}

}  // namespace
