// Fitting texts into controls with real fonts in a real device context: the rules' own
// examples with a font whose characters are all 10 units wide, the results of the library
// against the plain one-measurement-per-beginning way on many texts and fonts, and surrogate
// pairs that a cut or a line break must not split.
#include "orvaniutils/controltext.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "support/controltext_reference.h"
#include "support/testsupport.h"
#include "win/measuringcontext.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::getYRDControlTextInMultilines;
using orvaniutils::getYRDControlTextWidthInPixels;
using orvaniutils::getYRDControlTextWithElipsis;
using orvaniutils::win::UniqueDC;
using orvaniutils::win::UniqueGdiObject;

UniqueGdiObject<HFONT> makeFont(const wchar_t* face, int height, int width = 0, bool italic = false) {
    return orvaniutils::win::makeFont(face, height, width, italic, FIXED_PITCH);
}

RECT widthOf(long width, long top = 0, long bottom = 0) { return RECT{100, top, 100 + width, bottom}; }

class ControlText : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dc_);
        ASSERT_TRUE(tenWide_);
        // A monospaced face asked for characters 10 units wide.
        ASSERT_EQ(getYRDControlTextWidthInPixels(L"a", dc_.get(), tenWide_.get()), 10);
        ASSERT_EQ(getYRDControlTextWidthInPixels(L"abcdef", dc_.get(), tenWide_.get()), 60);
    }

    UniqueDC dc_{CreateCompatibleDC(nullptr)};
    UniqueGdiObject<HFONT> tenWide_ = makeFont(L"DejaVu Sans Mono", 18, 10);
};

TEST_F(ControlText, WidthIsMeasuredWithTheGivenFontWhichIsSelectedBackAfterwards) {
    HGDIOBJ before = GetCurrentObject(dc_.get(), OBJ_FONT);
    EXPECT_EQ(getYRDControlTextWidthInPixels(L"abc", dc_.get(), tenWide_.get()), 30);
    EXPECT_EQ(getYRDControlTextWidthInPixels(L"", dc_.get(), tenWide_.get()), 0);
    EXPECT_EQ(GetCurrentObject(dc_.get(), OBJ_FONT), before);
    // A context that cannot measure counts as width 0.
    EXPECT_EQ(getYRDControlTextWidthInPixels(L"abc", nullptr, tenWide_.get()), 0);
}

TEST_F(ControlText, EllipsisFollowsTheRulesExamples) {
    struct Case {
        const wchar_t* text;
        long available;
        long margin;
        const wchar_t* expected;
    } const cases[] = {
        {L"abcdef", 25, 0, L"..."},     // three characters already overflow
        {L"abcdef", 45, 0, L"ab..."},   // the first five overflow
        {L"abcdef", 55, 10, L"ab..."},  // the margin narrows the width
        {L"abcdef", 60, 0, L"abcdef"},  // fits exactly
        {L"ab", 5, 0, L"ab"},           // two characters are never cut
        {L"", 0, 0, L""},
        {L"abcdefghij", 75, 0, L"abcde..."},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(
            getYRDControlTextWithElipsis(c.text, dc_.get(), tenWide_.get(), widthOf(c.available), c.margin),
            c.expected)
            << testsupport::utf8(c.text) << " in " << c.available;
    }
    // Top and bottom play no part.
    EXPECT_EQ(getYRDControlTextWithElipsis(L"abcdef", dc_.get(), tenWide_.get(), widthOf(45, 500, -300), 0),
              L"ab...");
}

TEST_F(ControlText, LinesFollowTheRulesExamples) {
    struct Case {
        const wchar_t* text;
        long available;
        const wchar_t* expected;
    } const cases[] = {
        {L"aa bb cc", 55, L"aa bb\ncc"},    // the second space becomes the line feed
        {L"abcdef", 25, L"ab\ncd\nef"},     // a word too wide: characters wrap
        {L"aa bb cc", 80, L"aa bb cc"},     // fits
        {L"abc", 5, L"a\nb\nc"},            // one character per line at least
        {L"aa\tbb cc", 55, L"aa\tbb\ncc"},  // only spaces (and NULs) are break positions
        // A later line starts with its line feed, which is measured with it: "\ncc dd" is six
        // characters wide and no longer fits.
        {L"aa bb cc dd ee", 55, L"aa bb\ncc\ndd\nee"},
        {L"aa bb cc dd ee", 65, L"aa bb\ncc dd\nee"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(getYRDControlTextInMultilines(c.text, dc_.get(), tenWide_.get(), widthOf(c.available), 0),
                  c.expected)
            << testsupport::utf8(c.text) << " in " << c.available;
    }
}

// Random words of random letters (and now and then a NUL as a break), fitted into random widths
// with several faces and sizes: the library and the plain way agree on every one.
TEST_F(ControlText, EveryResultEqualsThePlainOneMeasurementPerBeginningWay) {
    std::vector<UniqueGdiObject<HFONT>> fonts;
    fonts.push_back(makeFont(L"DejaVu Sans", 14));
    fonts.push_back(makeFont(L"DejaVu Sans", 27));
    fonts.push_back(makeFont(L"DejaVu Serif", 17, 0, true));
    fonts.push_back(makeFont(L"DejaVu Sans Mono", 12));
    std::mt19937 random(20261223);
    const std::wstring letters = L"abcdefghijklmnopqrstuvwxyzWMil.,!\u00E9\u00DF\u4E2D";
    int cutsSeen = 0, wordWraps = 0, characterWraps = 0;
    for (int round = 0; round < 300; ++round) {
        std::wstring text;
        const int words = 1 + static_cast<int>(random() % 30);
        for (int w = 0; w < words; ++w) {
            if (w > 0) text += random() % 20 == 0 ? L'\0' : L' ';
            const int length = 1 + static_cast<int>(random() % (round % 3 == 0 ? 40 : 9));
            for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        }
        auto const& font = fonts[static_cast<size_t>(round) % fonts.size()];
        const RECT rect = widthOf(static_cast<long>(20 + random() % 400));
        const long margin = static_cast<long>(random() % 15);
        const std::wstring cut = getYRDControlTextWithElipsis(text, dc_.get(), font.get(), rect, margin);
        ASSERT_EQ(cut, reference::withEllipsis(text, dc_.get(), font.get(), rect, margin))
            << "round " << round;
        const std::wstring lines = getYRDControlTextInMultilines(text, dc_.get(), font.get(), rect, margin);
        ASSERT_EQ(lines, reference::inMultilines(text, dc_.get(), font.get(), rect, margin))
            << "round " << round;
        cutsSeen += cut != text;
        if (lines.size() == text.size() && lines != text) ++wordWraps;
        if (lines.size() > text.size()) ++characterWraps;
    }
    // The generator reaches every path.
    EXPECT_GT(cutsSeen, 20);
    EXPECT_GT(wordWraps, 20);
    EXPECT_GT(characterWraps, 20);
}

// U+1F600 and U+20000 take two UTF-16 units each; no cut and no inserted line feed may fall
// between them, whatever the width.
TEST_F(ControlText, CutsAndLineFeedsNeverFallInsideASurrogatePair) {
    const std::wstring pair1 = L"\U0001F600";
    const std::wstring pair2 = L"\U00020000";
    const std::wstring text = L"a" + pair1 + pair2 + L"bc" + pair1 + L"d" + pair2 + pair2 + L"e";
    for (long available = 1; available <= 120; ++available) {
        const std::wstring cut =
            getYRDControlTextWithElipsis(text, dc_.get(), tenWide_.get(), widthOf(available), 0);
        const std::wstring lines =
            getYRDControlTextInMultilines(text, dc_.get(), tenWide_.get(), widthOf(available), 0);
        for (std::wstring const* result : {&cut, &lines}) {
            for (size_t i = 0; i < result->size(); ++i) {
                const wchar_t unit = (*result)[i];
                const bool high = unit >= 0xD800 && unit <= 0xDBFF;
                const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
                if (high) {
                    EXPECT_TRUE(i + 1 < result->size() && (*result)[i + 1] >= 0xDC00 &&
                                (*result)[i + 1] <= 0xDFFF)
                        << "width " << available << ": " << testsupport::utf8(*result);
                }
                if (low) {
                    EXPECT_TRUE(i > 0 && (*result)[i - 1] >= 0xD800 && (*result)[i - 1] <= 0xDBFF)
                        << "width " << available << ": " << testsupport::utf8(*result);
                }
            }
        }
        // Taking the line feeds out gives the text back.
        std::wstring joined;
        for (wchar_t unit : lines)
            if (unit != L'\n') joined += unit;
        EXPECT_EQ(joined, text);
    }
}

TEST_F(ControlText, HostileTextsGiveDefinedResults) {
    // A megabyte without a break position: character wrapping over the whole text.
    const std::wstring longWord(testsupport::kMiB, L'x');
    const std::wstring lines =
        getYRDControlTextInMultilines(longWord, dc_.get(), tenWide_.get(), widthOf(1000), 0);
    EXPECT_EQ(lines.size(), longWord.size() + (longWord.size() + 99) / 100 - 1);
    EXPECT_EQ(lines.substr(0, 101), std::wstring(100, L'x') + L"\n");
    const std::wstring cut =
        getYRDControlTextWithElipsis(longWord, dc_.get(), tenWide_.get(), widthOf(1000), 0);
    EXPECT_EQ(cut, std::wstring(98, L'x') + L"...");
    // A negative available width: every character stands alone; the cut leaves only "...".
    EXPECT_EQ(getYRDControlTextInMultilines(L"abc", dc_.get(), tenWide_.get(), widthOf(-5), 0), L"a\nb\nc");
    EXPECT_EQ(getYRDControlTextWithElipsis(L"abcd", dc_.get(), tenWide_.get(), widthOf(10), 20), L"...");
    // Lone surrogates are characters like any other.
    EXPECT_EQ(
        getYRDControlTextWithElipsis(L"\xD800\xD800\xD800\xD800", dc_.get(), tenWide_.get(), widthOf(35), 0)
            .substr(1),
        L"...");
}

}  // namespace
