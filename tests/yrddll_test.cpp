// The UI control library stand-in: bounded lengths, UTF-16/UTF-8 conversion with its error
// results, and the toolkit string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YRDDll.h"

namespace {

// With AT_STR_UNBOUNDED the buffer gets four bytes per UTF-16 unit plus one, so L"abc" gets 13
// bytes. The conversion is still told "unbounded" and cannot check the room, so this estimate must
// never fall below the three bytes a single unit can need. The extra byte gives an empty text a
// buffer too.
std::string toNarrow(std::wstring const& wide, unsigned long destinationSize, long& result) {
    std::string narrow(destinationSize == AT_STR_UNBOUNDED ? 4 * wide.size() + 1 : destinationSize, '\0');
    result = at_str_convert(&narrow[0], destinationSize, wide.data(), static_cast<unsigned long>(wide.size()),
                            AT_STR_UTF8);
    // A refusal (-1) and an empty conversion (0) both end as an empty string; a test tells them
    // apart only through result.
    narrow.resize(result > 0 ? static_cast<size_t>(result) : 0);
    return narrow;
}

// One unit per input byte is enough, since UTF-8 never decodes to more units than it has bytes:
// the four bytes of an emoji become two units. The result code is dropped here, so a refused
// conversion shows up as an empty text.
std::wstring toWide(std::string const& narrow) {
    std::wstring wide(narrow.size() + 1, L'\0');
    long result = at_str_convert(&wide[0], static_cast<unsigned long>(wide.size()), narrow.data(),
                                 static_cast<unsigned long>(narrow.size()), AT_STR_UTF8);
    wide.resize(result > 0 ? static_cast<size_t>(result) : 0);
    return wide;
}

TEST(AtStrLen, CountsUpToTheFirstNulOrTheMaximum) {
    // The array goes on after the inner NUL, so a count of 3 proves that the scan stops there and
    // not at the end of the literal.
    const wchar_t wide[] = L"abc\0def";
    const char narrow[] = "abc\0def";
    EXPECT_EQ(3u, at_str_len(wide, AT_STR_UNBOUNDED));
    EXPECT_EQ(3u, at_str_len(narrow, AT_STR_UNBOUNDED));
    // The maximum wins when it comes before the NUL: 2 is reached before index 3.
    EXPECT_EQ(2u, at_str_len(wide, 2));
    EXPECT_EQ(2u, at_str_len(narrow, 2));
    EXPECT_EQ(0u, at_str_len(wide, 0));
    EXPECT_EQ(0u, at_str_len(L"", AT_STR_UNBOUNDED));
    // The casts pick the character type, which a bare nullptr would leave open. Null counts as an
    // empty text.
    EXPECT_EQ(0u, at_str_len(static_cast<const wchar_t*>(nullptr), AT_STR_UNBOUNDED));
    EXPECT_EQ(0u, at_str_len(static_cast<const char*>(nullptr), AT_STR_UNBOUNDED));
}

TEST(AtStrLen, MeasuresAMebibyteText) {
    std::wstring text(1u << 20, L'\x4E2D');
    EXPECT_EQ(text.size(), at_str_len(text.c_str(), AT_STR_UNBOUNDED));
}

// Both texts are string objects and not plain pointers, so that their lengths survive an embedded
// NUL.
struct Utf8Case {
    const char* name;
    std::wstring wide;
    std::string utf8;
};

TEST(AtStrConvert, EncodesUtf16AsUtf8WithUnpairedSurrogatesAsReplacementCharacters) {
    // A hex escape goes on for as long as hex digits follow. The letter after one must therefore
    // be no hex digit, which is why the row for the lone high surrogate ends in z and not in b.
    const Utf8Case cases[] = {
        {"ascii", L"abc", "abc"},
        {"two bytes", L"\x00E9", "\xC3\xA9"},
        {"three bytes for one unit", L"\x20AC", "\xE2\x82\xAC"},
        {"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", L"a\xD800z", "a\xEF\xBF\xBDz"},
        {"lone low surrogate", L"\xDC00", "\xEF\xBF\xBD"},
        {"pair in the wrong order", L"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"embedded NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        long result = 0;
        EXPECT_EQ(c.utf8, toNarrow(c.wide, AT_STR_UNBOUNDED, result));
        // The result counts bytes, not units, and no terminator: the surrogate pair is two units
        // but gives 4. toNarrow fills it in the line above, so the two checks must keep their
        // order.
        EXPECT_EQ(static_cast<long>(c.utf8.size()), result);
    }
}

TEST(AtStrConvert, DecodesUtf8WithInvalidBytesAsReplacementCharacters) {
    EXPECT_EQ(L"abc", toWide("abc"));
    EXPECT_EQ(L"\x20AC", toWide("\xE2\x82\xAC"));
    EXPECT_EQ(L"\xD83D\xDE00", toWide("\xF0\x9F\x98\x80"));
    // The byte FF can never occur in UTF-8, so it alone is replaced and the z after it survives.
    EXPECT_EQ(L"a\xFFFDz", toWide("a\xFFz"));
    EXPECT_EQ(L"a\xFFFD", toWide("a\xC3")) << "a sequence cut short at the end";
    EXPECT_EQ(std::wstring(L"a\0b", 3), toWide(std::string("a\0b", 3)));
}

TEST(AtStrConvert, ThreeBytesPerUnitAlwaysSufficeForAMebibyteText) {
    // Every unit here needs three bytes, the most a single unit can take; a surrogate pair needs
    // only four for its two units.
    std::wstring text(1u << 20, L'\x4E2D');
    // Its neighbours are no surrogates, so this one stays unpaired and becomes U+FFFD. That takes
    // three bytes as well, which keeps the total at 3 * 1048576 = 3145728.
    text[100] = L'\xD800';
    long result = 0;
    // The size is exact, with no byte to spare, so the conversion must succeed without room for a
    // terminator.
    std::string narrow = toNarrow(text, static_cast<unsigned long>(3 * text.size()), result);
    EXPECT_EQ(static_cast<long>(3 * text.size()), result);
    EXPECT_EQ("\xE4\xB8\xAD", narrow.substr(0, 3));
    // Unit 100 begins at byte 3 * 100 = 300.
    EXPECT_EQ("\xEF\xBF\xBD", narrow.substr(300, 3));
    // The replacement cannot be undone by decoding: unit 100 comes back as U+FFFD, so the
    // surrogate is put back by hand before the texts are compared.
    EXPECT_EQ(text, toWide(narrow).replace(100, 1, 1, L'\xD800'));
}

TEST(AtStrConvert, RefusesWhatItCannotDoAndWritesNothingForAnEmptySource) {
    char narrow[8] = {};
    wchar_t wide[8] = {};
    EXPECT_EQ(-1, at_str_convert(narrow, 2, L"abc", 3, AT_STR_UTF8)) << "result does not fit";
    EXPECT_EQ(-1, at_str_convert(narrow, 2, L"\x20AC", 1, AT_STR_UTF8)) << "three bytes do not fit in two";
    EXPECT_EQ(-1, at_str_convert(wide, 2, "abc", 3, AT_STR_UTF8));
    EXPECT_EQ(-1, at_str_convert(narrow, 0, L"abc", 3, AT_STR_UTF8))
        << "a size of 0 is no request for the size";
    EXPECT_EQ(-1, at_str_convert(wide, 0, "abc", 3, AT_STR_UTF8));
    // Eight bytes are plenty for three letters, so only the selector can cause this refusal.
    EXPECT_EQ(-1, at_str_convert(narrow, 8, L"abc", 3, 1)) << "unknown selector";
    EXPECT_EQ(-1, at_str_convert(wide, 8, "abc", 3, -1));
    EXPECT_EQ(-1, at_str_convert(static_cast<char*>(nullptr), 8, L"abc", 3, AT_STR_UTF8));
    EXPECT_EQ(-1, at_str_convert(narrow, 8, static_cast<const wchar_t*>(nullptr), 3, AT_STR_UTF8));
    // A source length of 0 is a success with nothing written, and the next check shows that this
    // holds even when both pointers are null and the destination size is 0.
    EXPECT_EQ(0, at_str_convert(narrow, 8, L"abc", 0, AT_STR_UTF8));
    EXPECT_EQ(0, at_str_convert(static_cast<wchar_t*>(nullptr), 0, static_cast<const char*>(nullptr), 0,
                                AT_STR_UTF8));
}

TEST(CStringT, HoldsTextLikeAStandardString) {
    AT::CStringT<wchar_t> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(L"", empty.GetString());
    // A null text, a negative length and a null text with a length of 3 all give an empty string.
    EXPECT_TRUE(AT::CStringT<char>(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(AT::CStringT<char>("abc", -1).IsEmpty());
    EXPECT_TRUE(AT::CStringT<char>(nullptr, 3).IsEmpty());

    AT::CStringT<char> withNul("a\0b", 3);
    EXPECT_EQ(3, withNul.GetLength());
    // The length is passed on because a string built from the pointer alone would end at the inner
    // NUL.
    EXPECT_EQ(std::string("a\0b", 3), std::string(withNul.GetString(), 3));

    AT::CStringT<wchar_t> text(L"abcdef");
    EXPECT_EQ(6, text.GetLength());
    EXPECT_TRUE(text == L"abcdef");
    EXPECT_TRUE(text != L"abcde");
    EXPECT_FALSE(text == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(text.Left(3) == AT::CStringT<wchar_t>(L"abc"));
    // Left limits its count to the text at both ends: 60 gives all six characters, -5 gives none.
    EXPECT_TRUE(text.Left(60) == text);
    EXPECT_TRUE(text.Left(0).IsEmpty());
    EXPECT_TRUE(text.Left(-5).IsEmpty());
    EXPECT_STREQ(L"abcdef", static_cast<const wchar_t*>(text));
}

}  // namespace
