// The text toolbox: conversions, formatting and parsing, comparison, case mapping, trimming,
// splitting, search and replace, escaping and erasing, each with hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "NLXCoreUtils.h"
#include "orvaniutils/textutils.h"
#include "support/testsupport.h"

namespace {

using namespace orvaniutils;

using testsupport::kMiB;

// String literals that may hold NULs: the whole literal but its terminator.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the terminator the compiler adds, so N - 1 keeps every character written, embedded
    // NULs included: bytes("a\0b") has N = 4 and gives three characters. Building from the pointer
    // alone would end at the first NUL.
    return std::string(literal, N - 1);
}
template <size_t N>
std::wstring units(const wchar_t (&literal)[N]) {
    return std::wstring(literal, N - 1);
}

// U+FFFD takes three bytes in UTF-8 and a single unit in UTF-16, so one replaced character adds 3
// to a narrow length and 1 to a wide one.
const std::string kReplacementUtf8 = "\xEF\xBF\xBD";
const wchar_t kReplacementUnit = 0xFFFD;

// A mixed text of one-, two-, three- and four-byte UTF-8 sequences, about `size` units long.
std::wstring mixedWideText(size_t size) {
    // Six UTF-16 units, since the last character before the blank needs a surrogate pair; in UTF-8
    // the same piece takes 1 + 2 + 3 + 4 + 1 = 11 bytes.
    const std::wstring piece = L"a\u00e9\u20ac\U0001F600 ";
    std::wstring text;
    // Whole pieces are appended, so a surrogate pair is never cut and the text may run up to five
    // units past the size asked for: a size of 10 gives two pieces, 12 units. The extra reserve
    // covers that overshoot.
    text.reserve(size + piece.size());
    while (text.size() < size) text += piece;
    return text;
}

// ---- Conversions ----

TEST(Conversion, WideToUtf8) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    } const cases[] = {
        {L"", ""},
        {L"plain", "plain"},
        {L"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {units(L"a\0b"), bytes("a\0b")},
        {units(L"\0"), bytes("\0")},
        {std::wstring(1, 0xD83D), kReplacementUtf8},               // lone high surrogate
        {std::wstring(1, 0xDE00), kReplacementUtf8},               // lone low surrogate
        {L"a" + std::wstring(1, 0xD83D), "a" + kReplacementUtf8},  // high surrogate at the end
        {std::wstring(1, 0xDE00) + L"\U0001F600", kReplacementUtf8 + "\xF0\x9F\x98\x80"},
    };
    // PrintToString escapes what a terminal would swallow, so a failing row with a NUL or a lone
    // surrogate can still be told from its neighbours.
    for (auto const& c : cases) EXPECT_EQ(c.utf8, toString(c.wide)) << testing::PrintToString(c.wide);
}

// The reverse direction. Each malformed row expects exactly one U+FFFD, and the valid text around
// the bad byte has to survive: "a\xFFz" keeps both its letters.
TEST(Conversion, Utf8ToWide) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    } const cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"\xC3\xA9\xE2\x82\xAC", L"\u00e9\u20ac"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {bytes("a\0b"), units(L"a\0b")},
        {"\xFF", std::wstring(1, kReplacementUnit)},
        {"a\xFFz", L"a" + std::wstring(1, kReplacementUnit) + L"z"},
        {"a\xC3", L"a" + std::wstring(1, kReplacementUnit)},  // truncated sequence at the end
        {"\x80", std::wstring(1, kReplacementUnit)},          // stray continuation byte
    };
    for (auto const& c : cases) EXPECT_EQ(c.wide, toWideString(c.utf8)) << testing::PrintToString(c.utf8);
}

TEST(Conversion, InvalidSequencesBecomeOnlyReplacementCharacters) {
    // Encoded surrogates, overlong forms and values beyond U+10FFFF: whatever the number of
    // U+FFFD, the result is well-formed UTF-16 and converts back to valid UTF-8.
    const std::string inputs[] = {"\xED\xA0\x80",     "\xED\xBF\xBF",         "\xC0\xAF", "\xE0\x80\xAF",
                                  "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE\xFF"};
    for (auto const& input : inputs) {
        std::wstring wide = toWideString(input);
        EXPECT_FALSE(wide.empty()) << testing::PrintToString(input);
        // How many replacement units an input gives is left open; what counts is that no surrogate
        // or decoded character slips through. The check for emptiness above keeps this loop from
        // passing without looking at anything.
        for (wchar_t unit : wide) EXPECT_EQ(kReplacementUnit, unit) << testing::PrintToString(input);
        // U+FFFD is an ordinary character, so a second trip through UTF-8 must change nothing
        // more.
        EXPECT_EQ(wide, toWideString(toString(wide)));
    }
}

TEST(Conversion, PointerFormsStopAtTheFirstNulAndAcceptNull) {
    // A bare nullptr carries no character type, so the cast says which pointer form is meant.
    EXPECT_EQ("", toString(static_cast<wchar_t const*>(nullptr)));
    EXPECT_EQ(L"", toWideString(static_cast<char const*>(nullptr)));
    // As an argument of a pointer form the literal loses its length, so the text ends at the NUL.
    // The same literal wrapped in units() or bytes() keeps all three characters.
    EXPECT_EQ("a", toString(L"a\0b"));
    EXPECT_EQ(L"a", toWideString("a\0b"));
    EXPECT_EQ("\xC3\xA9", toString(L"\u00e9"));
    EXPECT_EQ(std::wstring(1, kReplacementUnit), toWideString("\xFF"));
}

TEST(Conversion, WideToWideIsACopyIncludingNuls) {
    // The lone surrogate shows that the text is copied unit by unit: a detour through UTF-8 would
    // turn it into U+FFFD.
    std::wstring text = units(L"a\0") + std::wstring(1, 0xD800);
    EXPECT_EQ(text, toWideString(text));
}

TEST(Conversion, OneMebibyteRoundTrips) {
    std::wstring wide = mixedWideText(kMiB);
    std::string utf8 = toString(wide);
    EXPECT_GT(utf8.size(), wide.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, a mebibyte each, when
    // they differ.
    EXPECT_TRUE(wide == toWideString(utf8));
}

TEST(Conversion, OneMebibyteOfInvalidUtf8BecomesReplacementCharacters) {
    // 0xFF can neither start nor continue a UTF-8 sequence, so each byte is replaced by itself and
    // the result has as many units as the input had bytes.
    std::wstring wide = toWideString(std::string(kMiB, '\xFF'));
    EXPECT_EQ(kMiB, wide.size());
    EXPECT_TRUE(std::wstring(kMiB, kReplacementUnit) == wide);
}

TEST(Conversion, OneMebibyteOfLoneSurrogatesBecomesReplacementCharacters) {
    // Low surrogates first, then high ones: no two of them form a pair.
    std::wstring lone = std::wstring(kMiB / 2, 0xDC00) + std::wstring(kMiB / 2, 0xD800);
    // Built by appending, one three-byte replacement per surrogate, so the expected length is
    // three times kMiB.
    std::string expected;
    for (size_t i = 0; i < kMiB; ++i) expected += kReplacementUtf8;
    std::string utf8 = toString(lone);
    EXPECT_EQ(expected.size(), utf8.size());
    EXPECT_TRUE(expected == utf8);
}

// ---- Formatting ----

TEST(Formatting, TruthValues) {
    EXPECT_EQ("true", toString(true));
    EXPECT_EQ("false", toString(false));
    EXPECT_EQ(L"true", toWideString(true));
    EXPECT_EQ(L"false", toWideString(false));
}

TEST(Formatting, IntegersArePlainDecimal) {
    EXPECT_EQ("0", toString(0));
    EXPECT_EQ("1234567", toString(1234567));
    EXPECT_EQ("-42", toString(-42));
    EXPECT_EQ("-2147483648", toString(INT_MIN));
    EXPECT_EQ("2147483647", toString(INT_MAX));
    // A long has 32 bits on Windows, so LONG_MIN gives the same text as INT_MIN above; this row
    // exercises the long form.
    EXPECT_EQ("-2147483648", toString(LONG_MIN));
    EXPECT_EQ("1000000", toString(1000000L));

    EXPECT_EQ(L"-2147483648", toWideString(INT_MIN));
    EXPECT_EQ(L"1234567", toWideString(1234567));
    // Taken as a signed number this would come out as -1, so the row shows that unsigned values
    // are formatted as unsigned. ULONG_MAX below does the same for long.
    EXPECT_EQ(L"4294967295", toWideString(UINT_MAX));
    EXPECT_EQ(L"-7", toWideString(-7L));
    EXPECT_EQ(L"4294967295", toWideString(ULONG_MAX));
    EXPECT_EQ(L"0", toWideString(0UL));
}

// Trailing zeros are dropped, and the exponent form starts when the decimal exponent is below -4
// or reaches 6: 123456 stays plain while 1234567 is rounded to 1.23457e+06, and 0.0001 stays plain
// while 0.00001 becomes 1e-05.
TEST(Formatting, DoublesUseSixSignificantDigits) {
    struct Case {
        double value;
        const wchar_t* text;
    } const cases[] = {
        {0.5, L"0.5"},      {2.0, L"2"},         {1234567.0, L"1.23457e+06"}, {0.00001, L"1e-05"},
        {100.0, L"100"},    {0.1, L"0.1"},       {-0.25, L"-0.25"},           {123456.0, L"123456"},
        {1e100, L"1e+100"}, {0.0001, L"0.0001"}, {3.14159265, L"3.14159"},    {0.0, L"0"},
    };
    for (auto const& c : cases) EXPECT_EQ(c.text, toWideString(c.value)) << c.value;
}

// ---- Parsing ----

TEST(Parsing, UnsignedShortTakesTheLow16BitsOfStrtoul) {
    // The number is read as an unsigned long first and cut to 16 bits afterwards. 70000 is 65536 +
    // 4464 and leaves 4464; 65536 leaves 0; "-1" wraps to 4294967295 and leaves 65535; a number
    // too large is clamped to ULONG_MAX and leaves 65535 too. A leading 0 means octal, so "08"
    // ends before the 8 and gives 0.
    struct Case {
        std::wstring text;
        unsigned short value;
    } const cases[] = {
        {L"0x1F", 31},
        {L"0X1f", 31},
        {L"010", 8},
        {L"70000", 4464},
        {L"abc", 0},
        {L"", 0},
        {L"  \t42", 42},
        {L"42abc", 42},
        {L"+7", 7},
        {L"-1", 65535},
        {L"08", 0},
        {L"0x", 0},
        {L"99999999999", 65535},
        {L"65536", 0},
        {units(L"12\0x34"), 12},
        {L"\u00e97", 0},
        {std::wstring(1, 0xD800) + L"7", 0},
    };
    for (auto const& c : cases) EXPECT_EQ(c.value, toUnsignedShort(c.text)) << testing::PrintToString(c.text);
}

TEST(Parsing, UnsignedLongFollowsStrtoul) {
    // Too large a number is clamped, a negative one wraps around. "-1" gives the same value either
    // way, so "-2" is the row that tells the two apart: 4294967294 can come from wrapping but not
    // from clamping.
    struct Case {
        std::wstring text;
        unsigned long value;
    } const cases[] = {
        {L"4294967295", 4294967295UL},
        {L"4294967296", 4294967295UL},
        {L"0xFFFFFFFF", 4294967295UL},
        {L"-1", 4294967295UL},
        {L"-2", 4294967294UL},
        {L"037777777777", 4294967295UL},
        {L" 123 456", 123},
        {L"none", 0},
        {L"", 0},
    };
    for (auto const& c : cases) EXPECT_EQ(c.value, toUnsignedLong(c.text)) << testing::PrintToString(c.text);
}

TEST(Parsing, SignedLongFollowsStrtol) {
    // Out of range values stop at the nearer limit: "2147483648" gives LONG_MAX and "-2147483649"
    // gives LONG_MIN. Reading ends without an error at the first character that is no digit of the
    // base, whether a NUL, a letter or a byte such as 0xFF, and what came before it counts.
    struct Case {
        std::string text;
        long value;
    } const cases[] = {
        {"2147483647", LONG_MAX},
        {"2147483648", LONG_MAX},
        {"-2147483648", LONG_MIN},
        {"-2147483649", LONG_MIN},
        {"0x10", 16},
        {"-010", -8},
        {"\t 5", 5},
        {"", 0},
        {"x", 0},
        {"12\xFF", 12},
        {bytes("-3\0z9"), -3},
        {"+0x7fffffff", LONG_MAX},
    };
    for (auto const& c : cases) EXPECT_EQ(c.value, toSignedLong(c.text)) << testing::PrintToString(c.text);
}

TEST(Parsing, ParseIntWantsOneDecimalNumberAndNothingAfterIt) {
    // No row holds this value as its text, so a result of -99 can mean nothing but a refusal.
    const int fallback = -99;
    // Stricter than the strtoul family above: the base is always ten, so "010" is 10 and "0x10" is
    // refused at the x. White space may lead but not follow, a number out of range gives the
    // default instead of the nearest limit, and a NUL after the digits counts as trailing text.
    struct Case {
        std::wstring text;
        int value;
    } const cases[] = {
        {L" 42", 42},
        {L"42", 42},
        {L"42 ", fallback},
        {L"42a", fallback},
        {L"", fallback},
        {L"-7", -7},
        {L"+7", 7},
        {L"010", 10},
        {L"0x10", fallback},
        {L"abc", fallback},
        {L"2147483648", fallback},
        {L"-2147483648", INT_MIN},
        {L"-", fallback},
        {units(L"4\0"), fallback},
        {L"4" + std::wstring(1, 0xDC00), fallback},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.value, parseInt(c.text, fallback)) << testing::PrintToString(c.text);
}

TEST(Parsing, ParseIntOfAMebibyteOfDigitsGivesTheDefault) {
    // The overflow must lead to the default, not to INT_MAX or to a wrapped number.
    EXPECT_EQ(5, parseInt(std::wstring(kMiB, L'9'), 5));
}

TEST(Parsing, ToBoolAcceptsTrueAndFalseInAnyCaseOnly) {
    // Two defaults per text tell a recognised word from an unknown one. Equal columns mean that
    // the text decided; 0 and 1 mean that each call handed back its default.
    struct Case {
        std::string text;
        int withFalseDefault;  // 0 false, 1 true
        int withTrueDefault;
    } const cases[] = {
        {"true", 1, 1},
        {"TRUE", 1, 1},
        {"tRuE", 1, 1},
        {"False", 0, 0},
        {"FALSE", 0, 0},
        {"yes", 0, 1},
        {"1", 0, 1},
        {"0", 0, 1},
        {"", 0, 1},
        {" true", 0, 1},
        {"true ", 0, 1},
        {"truee", 0, 1},
        {"\xFFtrue", 0, 1},
        // The run-time comparison ends at the first NUL.
        {bytes("true\0junk"), 1, 1},
    };
    for (auto const& c : cases) {
        // The wide form is tested on the converted text. "\xFFtrue" becomes U+FFFD followed by
        // "true", which is still not the word, so one row serves both forms.
        std::wstring wide = toWideString(c.text);
        EXPECT_EQ(c.withFalseDefault != 0, toBool(c.text, false)) << testing::PrintToString(c.text);
        EXPECT_EQ(c.withTrueDefault != 0, toBool(c.text, true)) << testing::PrintToString(c.text);
        EXPECT_EQ(c.withFalseDefault != 0, toBool(wide, false)) << testing::PrintToString(wide);
        EXPECT_EQ(c.withTrueDefault != 0, toBool(wide, true)) << testing::PrintToString(wide);
    }
    // Each default is the opposite of what a wrong match or a plain zero result would suggest: the
    // lone surrogate must give true, the long run of 't' must give false.
    EXPECT_TRUE(toBool(std::wstring(1, 0xD800), true));
    EXPECT_FALSE(toBool(std::string(kMiB, 't'), false));
}

// ---- Inspection and comparison ----

TEST(Inspection, IsASCIIString) {
    // The empty text is answered with false, although it holds no byte outside ASCII. The rows
    // below fix the border: 0x7F still belongs, 0x80 does not, and a NUL counts as ASCII without
    // ending the scan.
    EXPECT_FALSE(isASCIIString(""));
    EXPECT_FALSE(isASCIIString("\xC3"));
    EXPECT_FALSE(isASCIIString("abc\x80"));
    EXPECT_TRUE(isASCIIString("abc\x7F"));
    EXPECT_TRUE(isASCIIString(bytes("a\0b")));
    EXPECT_TRUE(isASCIIString(std::string(kMiB, 'a')));
}

TEST(Inspection, IsWhiteSpaceHoldsExactlySevenCodes) {
    const int whiteSpace[] = {9, 10, 11, 12, 13, 32, 160};
    // The range starts below zero because a plain char from 0x80 up may arrive sign-extended as a
    // negative int, and it ends at the last UTF-16 code unit.
    for (int code = -256; code <= 0xFFFF; ++code) {
        bool expected = std::find(std::begin(whiteSpace), std::end(whiteSpace), code) != std::end(whiteSpace);
        // An ASSERT, so that a wrong table ends the test at the first bad code instead of
        // reporting thousands of them.
        ASSERT_EQ(expected, isWhiteSpace(code)) << code;
    }
    EXPECT_FALSE(isWhiteSpace(0x3000));
    EXPECT_FALSE(isWhiteSpace(-96));  // the byte 0xA0 as a signed character
}

// The comparisons are checked for their sign alone, so their size is free to change: both -32 and
// -1 become 0 - 1 = -1, and 0 stays 0.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(Comparison, CaseInsensitiveFoldsOnlyAsciiLettersToLowerCaseAndStopsAtNul) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    } const cases[] = {
        {"abc", "ABC", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"", "a", -1},
        {"abc", "ab", 1},
        {"_", "A", -1},  // folding to lower case puts '_' (0x5F) before 'a' (0x61)
        {"[", "a", -1},
        {bytes("abc\0x"), bytes("ABC\0y"), 0},
        {"\xC3\xA9", "\xC3\x89", 1},  // é and É differ: only A-Z fold
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        EXPECT_EQ(c.sign, sign(caseInsensitiveStringCompare(c.a, c.b)));
        EXPECT_EQ(c.sign == 0, caseInsensitiveStringEquals(c.a, c.b));
        // The wide forms give the same answers on the same texts.
        std::wstring wa = toWideString(c.a), wb = toWideString(c.b);
        // The signs still hold after conversion: in UTF-8 the second bytes decide, 0xA9 against
        // 0x89, and in UTF-16 the units 0xE9 against 0xC9, the first being larger both times.
        EXPECT_EQ(c.sign, sign(caseInsensitiveStringCompare(wa, wb)));
        EXPECT_EQ(c.sign == 0, caseInsensitiveStringEquals(wa, wb));
    }
}

TEST(Comparison, WideFormsHandleSurrogatesAndLongTexts) {
    std::wstring high(1, 0xD800), low(1, 0xDC00);
    // Letters after a lone surrogate are still folded, so the surrogate neither ends the
    // comparison nor takes the next unit with it.
    EXPECT_TRUE(caseInsensitiveStringEquals(high + L"A", high + L"a"));
    EXPECT_FALSE(caseInsensitiveStringEquals(high, low));
    // EXPECT_GT(0, x) asks for a negative x: 0xD800 sorts before 0xDC00 by plain unit value.
    EXPECT_GT(0, caseInsensitiveStringCompare(high, low));
    std::wstring longLower(kMiB, L'a'), longUpper(kMiB, L'A');
    EXPECT_TRUE(caseInsensitiveStringEquals(longLower, longUpper));
    // Now the texts part at the very last unit, 'a' against the folded 'b', so the comparison has
    // to run the whole length to find the negative answer.
    longUpper.back() = L'B';
    EXPECT_GT(0, caseInsensitiveStringCompare(longLower, longUpper));
    EXPECT_TRUE(
        caseInsensitiveStringEquals(std::string(kMiB, 'x') + "\xFF", std::string(kMiB, 'X') + "\xFF"));
}

TEST(Comparison, StartsWithAndEndsWith) {
    // An empty affix matches every text here, the empty one included, and an affix longer than its
    // text matches nowhere. The rows with NULs show that lengths count, not terminators: "\0b" is
    // a two-character ending.
    struct Case {
        std::string text;
        std::string affix;
        bool starts;
        bool ends;
    } const cases[] = {
        {"hello", "", true, true},
        {"", "", true, true},
        {"hello", "he", true, false},
        {"hello", "lo", false, true},
        {"lo", "hello", false, false},
        {"hello", "hello", true, true},
        {"abab", "ab", true, true},
        {"", "a", false, false},
        {bytes("a\0b"), bytes("\0b"), false, true},
        {bytes("a\0b"), "a", true, false},
        {"\xFF\xFE", "\xFE", false, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " / " + testing::PrintToString(c.affix));
        EXPECT_EQ(c.starts, startsWith(c.text, c.affix));
        EXPECT_EQ(c.ends, endsWith(c.text, c.affix));
        // The wide check uses the same row. "\xFF\xFE" turns into two U+FFFD and its affix into
        // one, so the answer stays true.
        EXPECT_EQ(c.ends, endsWith(toWideString(c.text), toWideString(c.affix)));
    }
    std::string big(kMiB, 'a');
    EXPECT_TRUE(startsWith(big, "aaa"));
    EXPECT_FALSE(startsWith(big, "b"));
    EXPECT_TRUE(endsWith(big + "b", "ab"));
    std::wstring lone = std::wstring(L"x") + wchar_t(0xDC00);
    EXPECT_TRUE(endsWith(lone, std::wstring(1, 0xDC00)));
}

// ---- Case mapping ----

TEST(CaseMapping, NarrowChangesOnlyAsciiLettersOfEveryByte) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    std::string upper = toUppercase(everyByte), lower = toLowercase(everyByte);
    ASSERT_EQ(everyByte.size(), upper.size());
    ASSERT_EQ(everyByte.size(), lower.size());
    for (int byte = 0; byte < 256; ++byte) {
        char original = static_cast<char>(byte);
        // The index is made from the int, since the char is negative for bytes from 0x80 up where
        // char is signed.
        size_t at = static_cast<size_t>(byte);
        // Upper and lower case letters lie 32 apart in ASCII: 'a' is 97 and 'A' is 65. Everything
        // else, including all bytes from 0x80 up, must come back as it was, or UTF-8 sequences
        // would be broken.
        EXPECT_EQ(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : original, upper[at]) << byte;
        EXPECT_EQ(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : original, lower[at]) << byte;
    }
    // Here the bytes of both accented letters stay and the t between them changes.
    EXPECT_EQ("\xC3\xA9T\xC3\x89", toUppercase("\xC3\xA9t\xC3\x89"));
}

TEST(CaseMapping, WideLowercaseChangesOnlyAsciiLettersOfEveryCodeUnit) {
    std::wstring everyUnit;
    // Every UTF-16 unit stands at the index equal to its value, surrogates included, so the check
    // below can compute what to expect from the index.
    for (int unit = 0; unit <= 0xFFFF; ++unit) everyUnit += static_cast<wchar_t>(unit);
    std::wstring lower = toLowercase(everyUnit);
    ASSERT_EQ(everyUnit.size(), lower.size());
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        wchar_t expected = static_cast<wchar_t>(unit >= 'A' && unit <= 'Z' ? unit + 32 : unit);
        ASSERT_EQ(expected, lower[static_cast<size_t>(unit)]) << unit;
    }
}

TEST(CaseMapping, LongTextsKeepTheirLength) {
    std::string narrow(kMiB, 'q');
    // A NUL early in the text: the mapping has to go by length, and the 'Q' at the end shows that
    // it went on past it.
    narrow[7] = '\0';
    std::string upper = toUppercase(narrow);
    EXPECT_EQ(kMiB, upper.size());
    EXPECT_EQ('\0', upper[7]);
    EXPECT_EQ('Q', upper.back());
    EXPECT_TRUE(std::wstring(kMiB, L'q') == toLowercase(std::wstring(kMiB, L'Q')));
}

// ---- Trimming ----

TEST(Trimming, NarrowTreatsBytesFrom0x80UpAsText) {
    // 0xA0 alone may be the second byte of a UTF-8 character. Trimming it from "a\xC2\xA0" would
    // leave a broken 0xC2 behind, so the narrow form keeps it, while the wide form in the next
    // test removes the unit 0x00A0.
    struct Case {
        std::string text;
        std::string left;
        std::string right;
        std::string both;
    } const cases[] = {
        {" \t\r\n\v\fa b\f\v\n\r\t ", "a b\f\v\n\r\t ", " \t\r\n\v\fa b", "a b"},
        {"", "", "", ""},
        {" \t \n", "", "", ""},
        {"x", "x", "x", "x"},
        {"a\xC2\xA0", "a\xC2\xA0", "a\xC2\xA0", "a\xC2\xA0"},  // UTF-8 no-break space stays
        {"\xA0 a \xA0", "\xA0 a \xA0", "\xA0 a \xA0", "\xA0 a \xA0"},
        {bytes(" \0 "), bytes("\0 "), bytes(" \0"), bytes("\0")},
        {" \xFF ", "\xFF ", " \xFF", "\xFF"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.left, trimleft(c.text));
        EXPECT_EQ(c.right, trimright(c.text));
        EXPECT_EQ(c.both, trim(c.text));
    }
}

TEST(Trimming, WideTreatsNoBreakSpaceAsWhiteSpace) {
    const std::wstring high(1, 0xD800);
    struct Case {
        std::wstring text;
        std::wstring left;
        std::wstring right;
        std::wstring both;
    } const cases[] = {
        {L"\u00a0", L"", L"", L""},
        {L"\u00a0 a\u00a0", L"a\u00a0", L"\u00a0 a", L"a"},
        {L"\u2003a\u3000", L"\u2003a\u3000", L"\u2003a\u3000", L"\u2003a\u3000"},  // other spaces are text
        {L" \t\r\n\v\f", L"", L"", L""},
        {units(L" \0 "), units(L"\0 "), units(L" \0"), units(L"\0")},
        {L" " + high + L" ", high + L" ", L" " + high, high},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.left, trimleft(c.text));
        EXPECT_EQ(c.right, trimright(c.text));
        EXPECT_EQ(c.both, trim(c.text));
    }
}

TEST(Trimming, OneMebibyteOfWhiteSpace) {
    EXPECT_EQ("", trim(std::string(kMiB, ' ')));
    // White space on both sides of a single character, a mebibyte each, so neither end may stop
    // early or eat the x.
    EXPECT_EQ("x", trim(std::string(kMiB, '\t') + "x" + std::string(kMiB, '\n')));
    EXPECT_EQ(L"", trim(std::wstring(kMiB, L'\u00a0')));
    EXPECT_EQ(L"x", trimleft(std::wstring(kMiB, L' ') + L"x"));
    EXPECT_EQ(L"x", trimright(L"x" + std::wstring(kMiB, L' ')));
}

// ---- Splitting ----

struct SplitCase {
    // The rule the rows spell out: each character of the delimiters separates on its own, and
    // empty tokens are dropped. So "a, b" split by ", " gives "a" and "b", and a text without
    // delimiters is one token unless it is empty.
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
};

// Shared by the narrow and the wide test, so the texts must stay valid UTF-8: the wide test
// converts them, and a malformed byte would be replaced on the way. Malformed texts have a test of
// their own below.
const SplitCase kSplitCases[] = {
    {",,a,,b,", ",", {"a", "b"}},
    {"a, b", ", ", {"a", "b"}},
    {"", ",", {}},
    {",,,", ",", {}},
    {"abc", "", {"abc"}},
    {"", "", {}},
    {"a", ",", {"a"}},
    {" one two  three ", " ", {"one", "two", "three"}},
    {"a;b,c d", ";,", {"a", "b", "c d"}},
    {bytes("a\0\0b\0"), bytes("\0"), {"a", "b"}},
    {bytes("a\0b"), ",", {bytes("a\0b")}},
    {"\xC3\xA9,\xE2\x82\xAC", ",", {"\xC3\xA9", "\xE2\x82\xAC"}},
};

TEST(Splitting, NarrowFollowsTheDelimiterSetRule) {
    for (auto const& c : kSplitCases) {
        // A fresh list for each row, because split appends to what the list already holds.
        std::vector<std::string> tokens;
        split(c.text, tokens, c.delimiters);
        EXPECT_EQ(c.tokens, tokens) << testing::PrintToString(c.text) << " by "
                                    << testing::PrintToString(c.delimiters);
    }
}

TEST(Splitting, WideFollowsTheSameRule) {
    for (auto const& c : kSplitCases) {
        std::vector<std::wstring> expected;
        for (auto const& token : c.tokens) expected.push_back(toWideString(token));
        std::vector<std::wstring> tokens;
        split(toWideString(c.text), tokens, toWideString(c.delimiters));
        EXPECT_EQ(expected, tokens) << testing::PrintToString(c.text) << " by "
                                    << testing::PrintToString(c.delimiters);
    }
}

TEST(Splitting, AppendsWithoutClearingTheList) {
    std::vector<std::string> tokens{"kept"};
    split("x y", tokens, " ");
    EXPECT_EQ((std::vector<std::string>{"kept", "x", "y"}), tokens);
    std::vector<std::wstring> wideTokens{L"kept"};
    split(L"", wideTokens, L" ");
    EXPECT_EQ(std::vector<std::wstring>{L"kept"}, wideTokens);
}

TEST(Splitting, KeepsInvalidUtf8AndLoneSurrogatesAsTheyAre) {
    std::vector<std::string> tokens;
    split("\xFF,\xC3", tokens, ",");
    EXPECT_EQ((std::vector<std::string>{"\xFF", "\xC3"}), tokens);
    const std::wstring high(1, 0xD800), low(1, 0xDC00);
    std::vector<std::wstring> wideTokens;
    split(high + L"|" + low, wideTokens, L"|");
    EXPECT_EQ((std::vector<std::wstring>{high, low}), wideTokens);
    wideTokens.clear();
    split(L"a" + high + L"b", wideTokens, high);  // a lone surrogate as delimiter
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), wideTokens);
}

TEST(Splitting, OneMebibyteOfTokens) {
    std::string text;
    // Two characters per round make a mebibyte in all. The comma at the very end must not add an
    // empty token, so exactly kMiB / 2 tokens are expected.
    for (size_t i = 0; i < kMiB / 2; ++i) text += "a,";
    std::vector<std::string> tokens;
    split(text, tokens, ",");
    EXPECT_TRUE(std::vector<std::string>(kMiB / 2, "a") == tokens);
    std::vector<std::wstring> wideTokens;
    split(std::wstring(kMiB, L','), wideTokens, L",");
    EXPECT_TRUE(wideTokens.empty());
}

// ---- Search and replace ----

struct ReplaceCase {
    std::wstring text;
    std::wstring search;
    std::wstring replacement;
    std::wstring result;
};

// Used by the wide and the narrow test, so every text here is well-formed UTF-16; a lone surrogate
// would not survive the conversion to UTF-8. In the row that replaces "a" by "ba" in "ab", the
// inserted a is skipped and the result is "bab", with no endless growth.
const ReplaceCase kReplaceCases[] = {
    {L"aaa", L"a", L"aa", L"aaaaaa"},  // inserted text is not searched again
    {L"abc", L"", L"x", L"abc"},
    {L"aaaa", L"aa", L"b", L"bb"},
    {L"aaa", L"aa", L"b", L"ba"},  // left to right, no overlap
    {L"aaa", L"aa", L"aa", L"aaa"},
    {L"abab", L"ab", L"", L""},
    {L"xyz", L"q", L"r", L"xyz"},
    {L"", L"a", L"b", L""},
    {L"ab", L"a", L"ba", L"bab"},
    {L"a.b.c", L".", L"..", L"a..b..c"},
    {L"short", L"longer than the text", L"x", L"short"},
    {L"\u00e9t\u00e9", L"\u00e9", L"e", L"ete"},
    {units(L"a\0a"), units(L"\0"), L"-", L"a-a"},
    {L"a\U0001F600b", L"\U0001F600", L":)", L"a:)b"},
};

TEST(Replacing, WideTakesOccurrencesLeftToRightWithoutOverlap) {
    for (auto const& c : kReplaceCases) {
        // replaceAll changes its first argument in place, so it gets a copy and the row keeps its
        // text for the message.
        std::wstring text = c.text;
        replaceAll(text, c.search, c.replacement);
        EXPECT_EQ(c.result, text) << testing::PrintToString(c.text) << " "
                                  << testing::PrintToString(c.search);
    }
}

TEST(Replacing, NarrowWorksOnTheUtf16Form) {
    for (auto const& c : kReplaceCases) {
        std::string text = toString(c.text);
        replaceAll(text, toString(c.search), toString(c.replacement));
        EXPECT_EQ(toString(c.result), text) << testing::PrintToString(text);
    }
}

TEST(Replacing, NarrowReplacesInvalidUtf8EvenWithoutAMatch) {
    std::string text = "\xFFz";
    // The whole text goes to UTF-16 and back, so the byte 0xFF becomes U+FFFD although the search
    // text is elsewhere.
    replaceAll(text, "z", "b");
    EXPECT_EQ(kReplacementUtf8 + "b", text);
    text = "x\xC3";
    // An empty search text replaces nothing, yet the text is still converted: the cut-off 0xC3 at
    // its end becomes U+FFFD.
    replaceAll(text, "", "y");
    EXPECT_EQ("x" + kReplacementUtf8, text);
    // An invalid search text becomes U+FFFD too, and so matches U+FFFD in the text.
    text = "a\xEF\xBF\xBDz";
    replaceAll(text, "\xFE", "-");
    EXPECT_EQ("a-z", text);
}

TEST(Replacing, WideKeepsLoneSurrogates) {
    const std::wstring high(1, 0xD800), low(1, 0xDC00);
    std::wstring text = high + L"a" + low;
    replaceAll(text, L"a", L"b");
    EXPECT_EQ(high + L"b" + low, text);
    // The lone surrogate serves as search text and as replacement here, and it is matched as an
    // ordinary unit.
    replaceAll(text, low, high);
    EXPECT_EQ(high + L"b" + high, text);
}

TEST(Replacing, OneMebibyteWithAHundredThousandOccurrences) {
    // "<>" every tenth unit, replaced by a longer text; the expected result is put together
    // independently.
    const size_t occurrences = 100000;
    // Eight units and the two of "<>" make ten per round, so 100000 rounds give 1,000,000 units,
    // which leaves 48,576 to fill up the mebibyte.
    const std::wstring filler = L"01234567";
    std::wstring text, expected;
    for (size_t i = 0; i < occurrences; ++i) {
        text += filler + L"<>";
        expected += filler + L"[tag]";
    }
    text.append(kMiB - text.size(), L'z');
    // The padding is worked out from the length of the source rounds, not from expected.size(),
    // which is already past kMiB: 13 units per round make 1,300,000. Both texts so get the same
    // number of z's. The subtraction is unsigned, so the rounds must not exceed kMiB.
    expected.append(kMiB - occurrences * (filler.size() + 2), L'z');
    ASSERT_EQ(kMiB, text.size());
    std::wstring replaced = text;
    replaceAll(replaced, L"<>", L"[tag]");
    EXPECT_EQ(expected.size(), replaced.size());
    EXPECT_TRUE(expected == replaced);

    std::string narrow = toString(text);
    replaceAll(narrow, "<>", "[tag]");
    EXPECT_TRUE(toString(expected) == narrow);
}

TEST(Replacing, OneUnitForAnother) {
    std::wstring text = units(L"a.b\0.c");
    replaceAll(text, L'.', L'/');
    EXPECT_EQ(units(L"a/b\0/c"), text);
    // The NUL is searched for like any other unit, and the text goes on behind it.
    replaceAll(text, L'\0', L'_');
    EXPECT_EQ(L"a/b_/c", text);
    std::wstring big(kMiB, wchar_t(0xD800));
    replaceAll(big, wchar_t(0xD800), L'x');
    EXPECT_TRUE(std::wstring(kMiB, L'x') == big);
}

// ---- Escaping, blanks, erasing ----

TEST(Escaping, PutsTheEscapeBeforeEveryTarget) {
    // The string type is written out because all arguments are literals.
    EXPECT_EQ("it\\'s Bob\\'s", escapeCharacter<std::string>("it's Bob's", "'", "\\"));
    EXPECT_EQ(L"it\\'s Bob\\'s", escapeCharacter<std::wstring>(L"it's Bob's", L"'", L"\\"));
    // Target and escape are the same here, so an inserted escape must not be taken for a new
    // target: each % is doubled once.
    EXPECT_EQ("a%%b%%", escapeCharacter<std::string>("a%b%", "%", "%"));
    EXPECT_EQ(L"no targets", escapeCharacter<std::wstring>(L"no targets", L"'", L"\\"));
    EXPECT_EQ(L"unchanged", escapeCharacter<std::wstring>(L"unchanged", L"", L"\\"));
    // The narrow form goes through UTF-16.
    EXPECT_EQ(kReplacementUtf8 + "\\'", escapeCharacter<std::string>("\xFF'", "'", "\\"));
    std::wstring high(1, 0xD800);
    // Two equal high surrogates are two targets, each with an escape of its own.
    EXPECT_EQ(L"\\" + high + L"\\" + high, escapeCharacter<std::wstring>(high + high, high, L"\\"));
}

TEST(Escaping, OneMebibyteOfTargets) {
    std::wstring escaped = escapeCharacter<std::wstring>(std::wstring(kMiB, L'\''), L"'", L"\\");
    // Checked before the substr calls below, which rely on the length: each target becomes two
    // units.
    ASSERT_EQ(2 * kMiB, escaped.size());
    EXPECT_EQ(L"\\'\\'", escaped.substr(0, 4));
    EXPECT_EQ(L"\\'", escaped.substr(escaped.size() - 2));
}

TEST(ClearBlanks, ForwardsToTheCoreUtilityService) {
    const std::wstring inputs[] = {L" a \t b\r\nc ",
                                   L"",
                                   L"   ",
                                   units(L"x\0 y"),
                                   L"\u00a0z\u00a0",
                                   std::wstring(1, 0xDC00) + L" q",
                                   std::wstring(kMiB, L' ') + L"end"};
    for (auto const& input : inputs) {
        std::wstring expected = input;
        // The reference answer comes from the service itself, so the loop shows that both agree,
        // whatever the service makes of NULs, no-break spaces or lone surrogates.
        NLXCoreUtils::clearBlanks(expected);
        std::wstring text = input;
        clearBlanks(text);
        // At most twenty units are printed, since one input is over a mebibyte long.
        EXPECT_EQ(expected, text) << testing::PrintToString(input.substr(0, 20));
    }
    // A fixed answer beside the comparison above, which would also pass if both functions did
    // nothing.
    std::wstring text = L" a \t b\r\nc ";
    clearBlanks(text);
    EXPECT_EQ(L"abc", text);
}

// Erases the text and reads the buffer the string still owns: the former units and the
// terminator are zero, the units past the former length are left alone.
template <class String>
void expectErasedInPlace(String text, size_t tailToKeep) {
    using Unit = typename String::value_type;
    const size_t length = text.size();
    // Growing first makes the buffer large enough for text and tail together, so the later reads
    // stay within memory the string owns. tailToKeep must be at least 1, because the last check
    // subtracts 1 from it.
    text.resize(length + tailToKeep, Unit('T'));
    text.resize(length);  // the 'T's stay in the buffer beyond the terminator
    // Taken after both resizes, since growing may move the text to another buffer.
    const Unit* buffer = text.data();
    const size_t capacity = text.capacity();

    secureEraseString(text);

    EXPECT_TRUE(text.empty());
    EXPECT_EQ(buffer, text.data()) << "the buffer stays";
    EXPECT_EQ(capacity, text.capacity());
    // One unit more than the text, so that the terminator is counted too. For "pw" these are three
    // units.
    EXPECT_EQ(size_t(0), static_cast<size_t>(std::count_if(buffer, buffer + length + 1,
                                                           [](Unit unit) { return unit != Unit(0); })))
        << "units left unerased";
    // The terminator written when the text was cut back took the place of the first 'T', so one
    // fewer is left: "pw" with a tail of 4 is followed by a zero and three 'T's.
    EXPECT_EQ(String(tailToKeep - 1, Unit('T')), String(buffer + length + 1, tailToKeep - 1));
}

TEST(SecureErase, ZeroesTheContentsAndKeepsTheBuffer) {
    expectErasedInPlace(std::string("pw"), 4);  // in the string object itself
    expectErasedInPlace(std::string("a longer secret passphrase, on the heap"), 8);
    // Erasing must go by the length of the string; stopping at the NUL would leave "inside" in the
    // buffer.
    expectErasedInPlace(bytes("nul\0inside"), 3);
    expectErasedInPlace(std::wstring(L"pw"), 3);
    expectErasedInPlace(std::wstring(L"a longer wide secret passphrase") + wchar_t(0xD800), 8);
    expectErasedInPlace(std::string(kMiB, 's'), 16);
    // With nothing to erase the call must still be accepted and leave the string empty.
    std::string empty;
    secureEraseString(empty);
    EXPECT_TRUE(empty.empty());
    std::wstring wideEmpty;
    secureEraseString(wideEmpty);
    EXPECT_TRUE(wideEmpty.empty());
}

}  // namespace
