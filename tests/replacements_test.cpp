// replaceAll and the one-pass escaping tables against the rules they stand for: replaceAll
// against erasing and inserting at each occurrence, each one-pass table against its rows run
// in order with replaceAll. Random texts mix every table's search texts and replacements with
// their pieces, NULs, invalid UTF-8 and lone surrogates.
#include "replacements.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "escapetables.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;
using internal::Replacement;

// The rule as stated: erase, insert, search on after the inserted text.
void eraseAndInsert(std::wstring& text, std::wstring const& search, std::wstring const& replacement) {
    // An empty search text is found at every position, so without this return the loop would keep
    // inserting and never end.
    if (search.empty()) return;
    // Searching on from found plus the replacement's length keeps inserted text out of reach: "a"
    // to "aa" turns "aa" into "aaaa" and stops. An occurrence that a removal creates across the
    // join is left too: taking "ab" out of "aabb" gives "ab", because the next search starts at
    // the second character.
    for (size_t found = text.find(search); found != std::wstring::npos;
         found = text.find(search, found + replacement.size())) {
        text.erase(found, search.size());
        text.insert(found, replacement);
    }
}

// The expected narrow result is defined by way of the wide rule. The text makes the round trip
// through UTF-16 even when the search text is empty or absent, so ill-formed bytes come back in
// their converted form, not as they were.
void eraseAndInsert(std::string& text, std::string const& search, std::string const& replacement) {
    std::wstring wide = toWideString(text);
    eraseAndInsert(wide, toWideString(search), toWideString(replacement));
    text = toString(wide);
}

// Pieces the random texts are made of, as UTF-8; the wide texts are made of their UTF-16
// forms plus lone surrogates.
std::vector<std::string> narrowPieces() {
    // Single characters let longer search texts arise by chance across piece borders, such as "\",
    // "2" and "0" adding up to "\20". The cut-off sequences do the same for bytes: a lone C3 may
    // or may not be completed by what lands after it.
    std::vector<std::string> pieces = {"a",
                                       "b",
                                       "aa",
                                       "ab",
                                       "\\",
                                       "5",
                                       "c",
                                       "2",
                                       "0",
                                       "%",
                                       "f",
                                       "3",
                                       "7",
                                       "B",
                                       std::string(1, '\0'),
                                       "\xFF",
                                       "\xC3",
                                       "\xC3\xA9",
                                       "\xED\xA0\x80",
                                       "\xF0\x9F\x98\x80",
                                       "\xE2\x82",
                                       "@",
                                       "."};
    // Both addresses must have one and the same type, or the braced list cannot be deduced.
    for (auto const* table : {&internal::kNodeEscapes, &internal::kNodeUnescapes}) {
        for (Replacement const& row : *table) {
            pieces.push_back(toString(row.search));
            pieces.push_back(toString(row.replacement));
        }
    }
    for (auto const& row : internal::kXmlEscapes) pieces.push_back(toString(row.replacement));
    for (auto const& row : internal::kUrlEscapes) {
        pieces.push_back(toString(row.search));
        pieces.push_back(toString(row.replacement));
    }
    // A piece that turns up more than once is kept; each copy only makes it likelier to be drawn.
    for (auto const& row : internal::kFileUriToPath) pieces.push_back(toString(row.search));
    return pieces;
}

// Every draw advances the one engine, so a text depends on the seed and on all calls before it.
// Adding a piece, a row to a table or an extra draw changes the later texts, and a round number
// from an earlier failure then no longer points at the same input. The standard library's
// distributions also differ between implementations, so the same seed need not give the same texts
// everywhere.
class RandomText {
public:
    explicit RandomText(unsigned seed) : engine_(seed), pieces_(narrowPieces()) {}

    // The limit counts pieces, not bytes, and zero pieces is a valid draw, which is how empty
    // texts, search texts and replacements come about.
    std::string narrow(size_t maxPieces) {
        std::string text;
        size_t const count = std::uniform_int_distribution<size_t>(0, maxPieces)(engine_);
        for (size_t i = 0; i < count; ++i) text += pieces_[pick(pieces_.size())];
        return text;
    }

    std::wstring wide(size_t maxPieces) {
        std::wstring text;
        size_t const count = std::uniform_int_distribution<size_t>(0, maxPieces)(engine_);
        for (size_t i = 0; i < count; ++i) {
            // One draw in twelve adds a surrogate directly, high or low with equal odds. A high
            // one followed by a low one forms a valid pair, so both broken and whole pairs occur.
            // The other pieces are converted one at a time, so a cut-off UTF-8 sequence cannot
            // join up with the next piece here as it can in narrow().
            if (pick(12) == 0)
                text += pick(2) == 0 ? wchar_t(0xD800) : wchar_t(0xDC00);
            else
                text += toWideString(pieces_[pick(pieces_.size())]);
        }
        return text;
    }

    // The count must be at least 1: for 0 the upper bound wraps round to the largest size_t and
    // the index would run past the end.
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(engine_); }

private:
    std::mt19937 engine_;
    std::vector<std::string> pieces_;
};

constexpr int kRounds = 4000;

TEST(ReplaceAllAgainstEraseAndInsert, RandomWideTexts) {
    RandomText random(17);
    for (int round = 0; round < kRounds; ++round) {
        std::wstring const text = random.wide(40);
        // Zero pieces come up in one round out of three here and in one out of four for the
        // replacement, so the empty search text and plain removal are both covered regularly.
        std::wstring const search = random.wide(2);
        std::wstring const replacement = random.wide(3);
        std::wstring expected = text;
        eraseAndInsert(expected, search, replacement);

        std::wstring fresh = text;
        replaceAll(fresh, search, replacement);
        ASSERT_EQ(fresh, expected) << "round " << round;

        // A buffer with room to spare takes the in-place paths.
        std::wstring roomy;
        // The room is reserved first and the text assigned afterwards, since copy construction
        // need not carry spare capacity over.
        roomy.reserve(text.size() * 8 + 64);
        roomy = text;
        replaceAll(roomy, search, replacement);
        ASSERT_EQ(roomy, expected) << "round " << round;
    }
}

TEST(ReplaceAllAgainstEraseAndInsert, RandomNarrowTexts) {
    RandomText random(71);
    for (int round = 0; round < kRounds; ++round) {
        std::string const text = random.narrow(40);
        std::string const search = random.narrow(2);
        std::string const replacement = random.narrow(3);
        std::string expected = text;
        eraseAndInsert(expected, search, replacement);
        std::string actual = text;
        actual.reserve(text.size() * 8 + 64);
        replaceAll(actual, search, replacement);
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(ReplaceAllAgainstEraseAndInsert, ManyOccurrencesInARoomyBuffer) {
    // More occurrences than the in-place growth remembers, shorter, equal and longer
    // replacements, and a search text that overlaps itself.
    for (std::wstring const& replacement : {std::wstring(L""), std::wstring(L"x"), std::wstring(L"xy"),
                                            std::wstring(L"xyz"), std::wstring(L"aaa")}) {
        // Each "-aaa" holds exactly one replaceable "aa", the leftover "a" being followed by "-"
        // or the end, so the number of repeats is also the number of occurrences. 63, 64 and 65
        // step across a boundary one occurrence at a time.
        for (size_t repeats : {1u, 63u, 64u, 65u, 300u}) {
            std::wstring text;
            for (size_t i = 0; i < repeats; ++i) text += L"-aaa";
            std::wstring expected = text;
            eraseAndInsert(expected, L"aa", replacement);
            std::wstring actual;
            // The longest replacement turns four characters into five, so four times the length
            // holds any result without reallocation.
            actual.reserve(text.size() * 4);
            actual = text;
            replaceAll(actual, L"aa", replacement);
            EXPECT_EQ(actual, expected) << repeats << " repeats";
        }
    }
}

TEST(WellFormedUtf8, IsExactlyWhatTheConversionsGiveBackUnchanged) {
    // Random bytes, biased towards lead and continuation bytes and the edges of their ranges.
    std::mt19937 engine(5);
    // The values around 80, 8F, 90, 9F, A0 and BF matter because the lead bytes E0, ED, F0 and F4
    // each narrow the range of the byte after them. The draw below uses sizeof as the element
    // count, which holds only while the elements are single bytes.
    unsigned char const interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                         0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                         0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        size_t const length = std::uniform_int_distribution<size_t>(0, 6)(engine);
        for (size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(
                interesting[std::uniform_int_distribution<size_t>(0, sizeof interesting - 1)(engine)]);
        // The round trip is the definition here, so a change to how the conversions treat
        // ill-formed bytes must be matched in isWellFormedUtf8. A lone FF, for example, comes back
        // as EF BF BD and therefore counts as ill-formed.
        bool const unchanged = toString(toWideString(bytes)) == bytes;
        ASSERT_EQ(internal::isWellFormedUtf8(bytes), unchanged) << "round " << round;
    }
}

// ---- The escaping tables ----

template <auto const& Table>
void expectOnePassEqualsRowByRow(unsigned seed) {
    RandomText random(seed);
    for (int round = 0; round < kRounds; ++round) {
        std::string const narrow = random.narrow(30);
        // A failing ASSERT leaves only this helper, not the calling test, so anything added after
        // a call to it would still run.
        ASSERT_EQ(internal::replacedInOnePass<Table>(narrow), internal::replacedInOrder(narrow, Table))
            << "round " << round;
        std::wstring const wide = random.wide(30);
        ASSERT_EQ(internal::replacedInOnePass<Table>(wide), internal::replacedInOrder(wide, Table))
            << "round " << round;
    }
}

TEST(OnePassTables, NodeEscapesGiveTheRowByRowResult) {
    expectOnePassEqualsRowByRow<internal::kNodeEscapes>(1);
}
TEST(OnePassTables, NodeUnescapesGiveTheRowByRowResult) {
    expectOnePassEqualsRowByRow<internal::kNodeUnescapes>(2);
}
TEST(OnePassTables, XmlEscapesGiveTheRowByRowResult) {
    expectOnePassEqualsRowByRow<internal::kXmlEscapes>(3);
}
TEST(OnePassTables, UrlEscapesGiveTheRowByRowResult) {
    expectOnePassEqualsRowByRow<internal::kUrlEscapes>(4);
}

TEST(OnePassTables, PublicFunctionsGiveTheRowByRowResult) {
    RandomText random(9);
    for (int round = 0; round < kRounds; ++round) {
        // Addresses that pass the shape check often enough to reach the escaping.
        std::string const node = random.narrow(12);
        std::string const jid = node + "@" + random.narrow(3) + ".com";
        std::string expected = jid;
        if (isValidJid(jid)) {
            size_t const at = jid.rfind('@');
            expected = internal::replacedInOrder(jid.substr(0, at), internal::kNodeEscapes) + jid.substr(at);
        }
        ASSERT_EQ(escapeJid(jid), expected) << "round " << round;

        std::wstring const wideJid = random.wide(12) + L"@" + random.wide(3) + L".org";
        std::wstring wideExpected = wideJid;
        if (isValidJid(wideJid)) {
            size_t const at = wideJid.rfind(L'@');
            wideExpected =
                internal::replacedInOrder(wideJid.substr(0, at), internal::kNodeEscapes) + wideJid.substr(at);
        }
        ASSERT_EQ(escapeJid(wideJid), wideExpected) << "round " << round;

        std::string const text = random.narrow(20);
        ASSERT_EQ(unescapeJid(text), internal::replacedInOrder(text, internal::kNodeUnescapes));
        ASSERT_EQ(escapeXMLCharacters(text), internal::replacedInOrder(text, internal::kXmlEscapes));
        ASSERT_EQ(encodeURL(text), internal::replacedInOrder(text, internal::kUrlEscapes));
        std::wstring const wide = random.wide(20);
        ASSERT_EQ(unescapeJid(wide), internal::replacedInOrder(wide, internal::kNodeUnescapes));
        ASSERT_EQ(escapeXMLCharacters(wide), internal::replacedInOrder(wide, internal::kXmlEscapes));
    }
}

TEST(OnePassTables, EscapeJidLeavesAnInvalidDomainAsItIs) {
    // Only the node goes through the UTF-16 form; the rest is kept byte for byte.
    EXPECT_EQ(escapeJid(std::string("a b\xFF@ex\xFF.com")), "a\\20b\xEF\xBF\xBD@ex\xFF.com");
}

TEST(OnePassTables, OneMebibyteMatchesTheRowByRowForm) {
    // The sample is 20 bytes long, so 52429 copies end just above the limit, at 1048580 bytes. The
    // FF in each copy keeps the text ill-formed throughout.
    std::string text;
    while (text.size() < (size_t(1) << 20)) text += "a b<c>&d'\\20\\5c\xFF{e}|";
    EXPECT_EQ(encodeURL(text), internal::replacedInOrder(text, internal::kUrlEscapes));
    EXPECT_EQ(unescapeJid(text), internal::replacedInOrder(text, internal::kNodeUnescapes));
    EXPECT_EQ(escapeXMLCharacters(text), internal::replacedInOrder(text, internal::kXmlEscapes));
}

TEST(RowByRowTables, FileUriRowsDependOnEachOther) {
    // What one pass over the text would miss: the rows that remove text join its neighbours,
    // and a percent sign left by one row starts another's search text.
    EXPECT_FALSE(internal::appliesInOnePass(internal::kFileUriToPath));
    EXPECT_EQ(encodeFileUriAsPath("filfile:///e:"), "");
    // "%25" becomes "%", which completes "%7B", and that becomes "{".
    EXPECT_EQ(encodeFileUriAsPath("%257B"), "{");
    // Here the "%20" left behind by "%25" stays, so no row that runs afterwards may decode it.
    EXPECT_EQ(encodeFileUriAsPath("%2520"), "%20");
}

TEST(OnePassRule, RefusesTablesWhoseRowsInteract) {
    // In "abc" the two search texts compete for the "b", and the row order decides which one
    // matches.
    static constexpr Replacement kOverlapping[] = {{L"ab", L"x"}, {L"bc", L"y"}};
    // On "ba" the rows in order give "bx", while a pass that takes the leftmost match would give
    // "y".
    static constexpr Replacement kContained[] = {{L"a", L"x"}, {L"ba", L"y"}};
    static constexpr Replacement kSelfOverlapping[] = {{L"aa", L"x"}};
    // Row by row "a" ends as "c"; a single pass would stop at "b".
    static constexpr Replacement kFeedsALaterRow[] = {{L"a", L"b"}, {L"b", L"c"}};
    static constexpr Replacement kRemoves[] = {{L"a", L""}};
    static constexpr Replacement kNonAscii[] = {{L"\u00e9", L"e"}};
    // The "b" made from "a" appears after the row for "b" has run, so "ab" becomes "bc" either way
    // and the table is accepted.
    static constexpr Replacement kFeedsAnEarlierRow[] = {{L"b", L"c"}, {L"a", L"b"}};
    EXPECT_FALSE(internal::appliesInOnePass(kOverlapping));
    EXPECT_FALSE(internal::appliesInOnePass(kContained));
    EXPECT_FALSE(internal::appliesInOnePass(kSelfOverlapping));
    EXPECT_FALSE(internal::appliesInOnePass(kFeedsALaterRow));
    EXPECT_FALSE(internal::appliesInOnePass(kRemoves));
    EXPECT_FALSE(internal::appliesInOnePass(kNonAscii));
    EXPECT_TRUE(internal::appliesInOnePass(kFeedsAnEarlierRow));
}

}  // namespace
