// XMPP address escaping and the e-mail, telephone and SIP address checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "NLXCoreUtils.h"
#include "orvaniutils/textutils.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

namespace ou = orvaniutils;

using testsupport::kMiB;

using testsupport::repeated;

// ---- XMPP addresses ----

TEST(Jid, ShapeCheckInBothWidths) {
    struct Case {
        std::string text;
        bool valid;
    } const cases[] = {
        {"a@b.c", true},           // exactly five characters
        {"a@bc", false},           // four
        {"ab@c.", false},          // dot last
        {"a@.bc", false},          // dot right after the "@"
        {"@ab.c", false},          // "@" first
        {"abcd@", false},          // "@" last
        {"a@@b.c", false},         // "@" just before the last "@"
        {"x@y@z.w", true},         // the last "@" counts
        {"a.b@cd", false},         // no dot after the "@"
        {"a@b..c", true},          // only the last dot is looked at
        {"john doe@d.com", true},  // a space in the node
        {" a@b.c", true},
        {"a@b.c ", false},  // a space after the last "@"
        {"a@b c.d", false},
        {"a@b.c/my res", false},
        {"a@b.c/res", true},
        {"a\n@b.cd", false},  // a line feed anywhere
        {"ab@c.d\n", false},
        {"a\r@b.cd", true},  // a carriage return is not a line feed
        {std::string("a\0@b.c", 6), true},
        {"", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.valid, ou::isValidJid(c.text)) << testing::PrintToString(c.text);
        EXPECT_EQ(c.valid, ou::isValidJid(testsupport::utf16(c.text))) << testing::PrintToString(c.text);
    }
}

struct Rewrite {
    std::string input;
    std::string expected;
};

TEST(Jid, EscapeTouchesOnlyTheNodeOfAValidAddress) {
    Rewrite const cases[] = {
        {"john doe's@example.com", "john\\20doe\\27s@example.com"},
        {"x@y@z.w", "x\\40y@z.w"},
        {"a\\b@example.com", "a\\5cb@example.com"},
        // Every backslash is escaped, also one that starts something like an escape sequence.
        {"a\\20b@example.com", "a\\5c20b@example.com"},
        {"\\ \"&'/:<>@x@d.com", "\\5c\\20\\22\\26\\27\\2f\\3a\\3c\\3e\\40x@d.com"},
        {" lead trail @d.com", "\\20lead\\20trail\\20@d.com"},
        {"a:b@d.com/r&s<>\"'", "a\\3ab@d.com/r&s<>\"'"},
        {"plain@d.com", "plain@d.com"},
        // Rejected by the shape check: returned unescaped.
        {"a b@nodot", "a b@nodot"},
        {"a'b@d.com\n", "a'b@d.com\n"},
        {"a b@d. com", "a b@d. com"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.expected, ou::escapeJid(c.input)) << c.input;
        EXPECT_EQ(testsupport::utf16(c.expected), ou::escapeJid(testsupport::utf16(c.input))) << c.input;
    }
}

TEST(Jid, UnescapeUndoesLowerCaseSequencesAnywhere) {
    Rewrite const cases[] = {
        {"\\5c\\20\\22\\26\\27\\2f\\3a\\3c\\3e\\40x@d.com", "\\ \"&'/:<>@x@d.com"},
        {"a@d\\20x.com", "a@d x.com"},  // the domain too
        {"\\5c20", "\\20"},             // an escaped backslash does not join what follows
        {"\\5c5c", "\\5c"},
        {"\\2F\\3A\\5C", "\\2F\\3A\\5C"},  // upper case is not recognised
        {"a\\3ab", "a:b"},                 // an unescaped backslash with a code is taken as escape
        {"\\", "\\"},
        {"\\5", "\\5"},
        {"trailing\\", "trailing\\"},
        {"", ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.expected, ou::unescapeJid(c.input)) << c.input;
        EXPECT_EQ(testsupport::utf16(c.expected), ou::unescapeJid(testsupport::utf16(c.input))) << c.input;
    }
}

// Every backslash of an escaped node starts one of the table's sequences, so unescaping must
// give the original node back, whatever it holds.
TEST(Jid, UnescapeReversesEscapeForRandomNodes) {
    std::mt19937 random(20240611);
    std::string const alphabet = "\\ \"&'/:<>@a5c2f04";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 12);
    for (int round = 0; round < 5000; ++round) {
        std::string node;
        for (size_t n = length(random); n > 0; --n) node += alphabet[pick(random)];
        std::string const jid = node + "@d.example";
        if (!ou::isValidJid(jid)) continue;  // a node ending in "@"
        std::string const escaped = ou::escapeJid(jid);
        ASSERT_EQ(jid, ou::unescapeJid(escaped)) << testing::PrintToString(jid);
        ASSERT_EQ(escaped, testsupport::utf8(ou::escapeJid(testsupport::utf16(jid))));
    }
}

TEST(Jid, NodeIsTheStillEscapedTextBeforeTheLastAt) {
    Rewrite const cases[] = {
        {"x@y@z.w", "x@y"}, {"a b@c.d", "a b"}, {"a\\20b@c.d", "a\\20b"},
        {"nobody", ""},     {"a@b", ""},        {"a@b.c d", ""},
    };
    for (auto const& c : cases) EXPECT_EQ(c.expected, ou::getJidNode(c.input)) << c.input;
}

TEST(Jid, NarrowFormsReplaceInvalidUtf8OnlyWhereTheyEscape) {
    // The node goes through UTF-16; the domain of a narrow address is kept byte for byte.
    EXPECT_EQ("a\xEF\xBF\xBD\\20b@d\xFF.com", ou::escapeJid(std::string("a\xFF b@d\xFF.com")));
    EXPECT_EQ("\xEF\xBF\xBD:\xEF\xBF\xBD", ou::unescapeJid(std::string("\xC3\\3a\xFF")));
    // Wide text is not converted: a lone surrogate stays as it is.
    std::wstring const lone = std::wstring(1, wchar_t(0xD800)) + L" x@d.com";
    EXPECT_EQ(std::wstring(1, wchar_t(0xD800)) + L"\\20x@d.com", ou::escapeJid(lone));
    EXPECT_EQ(lone, ou::unescapeJid(ou::escapeJid(lone)));
}

// ---- The two pattern checks and the patterns they stand for ----

// The patterns as the client's developers wrote them, run by std::regex: the reference the
// direct scans must agree with. Fine on short inputs only.
class ReferencePatterns {
public:
    bool isValidEmail(std::string const& address) const {
        size_t const at = address.find('@');
        if (at == std::string::npos || at == 0) return false;
        return std::regex_match(address.substr(0, at), emailLocal_) &&
               std::regex_match(address.substr(at + 1), emailDomain_);
    }
    bool isValidSipUriWithDTMF(std::string const& uri) const { return std::regex_match(uri, dialSuffix_); }

private:
    std::regex const emailLocal_{R"([a-zA-Z_0-9\+\.\%\-\+]{1,256})", std::regex::ECMAScript};
    std::regex const emailDomain_{R"([a-zA-Z0-9][a-zA-Z0-9\-]{0,64})"
                                  R"((\.[a-zA-Z0-9][a-zA-Z0-9\-]{0,25})+)",
                                  std::regex::ECMAScript};
    std::regex const dialSuffix_{
        R"(^[-\w!$%&*_+~=\\?',.\/]{0,47}@(?!-)([\w]|\.(?!\.)|-(?=[\w.])){2,}[,\d#*]*?$)",
        std::regex::ECMAScript};
};

ReferencePatterns const& reference() {
    static ReferencePatterns const patterns;
    return patterns;
}

struct Verdict {
    std::string text;
    bool valid;
};

TEST(Email, CasesAgreeWithThePattern) {
    Verdict const cases[] = {
        {"user@example.com", true},
        {"first.last+tag%x_y-z@sub-domain.example.co", true},
        {"a@b.c", true},
        {"A1@B2.C3", true},
        {"a@b-.c-", true},  // labels may end in a hyphen
        {"..@a.b", true},
        {"a@b.c.d.e", true},
        {std::string(256, 'l') + "@b.c", true},
        {std::string(257, 'l') + "@b.c", false},
        {"a@" + std::string(65, 'h') + ".c", true},
        {"a@" + std::string(66, 'h') + ".c", false},
        {"a@b." + std::string(26, 't') + ".c", true},
        {"a@b." + std::string(27, 't'), false},
        {"a@b", false},
        {"@b.cd", false},
        {"a@user@example.com", false},
        {"a@-b.c", false},
        {"a@b.-c", false},
        {"a@b..c", false},
        {"a@b.c.", false},
        {"a@.b.c", false},
        {"a b@c.d", false},
        {"a@b_c.d", false},
        {"\xC3\xA4@b.c", false},
        {"a@b.c\n", false},
        {std::string("a\0@b.c", 6), false},
        {"", false},
        {"abc", false},
        {"a@", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.valid, ou::isValidEmail(c.text)) << c.text;
        EXPECT_EQ(c.valid, reference().isValidEmail(c.text)) << "the reference itself: " << c.text;
    }
}

TEST(DialSuffix, CasesAgreeWithThePattern) {
    Verdict const cases[] = {
        {"u@h.q,,1234#", true},
        {"@ab", true},  // empty user, two host units
        {"u@ab", true},
        {"u@.a", true},
        {"u@a.", true},
        {"u@a-1", true},  // the hyphen's look-ahead sees a digit of the suffix
        {"u@a-.b", true},
        {"u@a_b", true},
        {"u@a.b.c", true},
        {"u@ab*#,9", true},
        {"a!$%&*_+~=\\?',./-@host", true},
        {std::string(47, 'u') + "@ab", true},
        {std::string(48, 'u') + "@ab", false},
        {"u@-h", false},
        {"u@a..b", false},
        {"sip:u@h.q", false},
        {"u@a", false},
        {"u@a-", false},
        {"u@a-,1", false},
        {"u@ab:5060", false},
        {"u@@ab", false},
        {"u h@ab", false},
        {"u@ab;x", false},
        {"u@a#b", false},
        {"u@ab\n", false},
        {"\xC3\xBC@ab", false},
        {std::string("u@a\0b", 5), false},
        {"", false},
        {"ab", false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.valid, ou::isValidSipUriWithDTMF(c.text)) << c.text;
        EXPECT_EQ(c.valid, reference().isValidSipUriWithDTMF(c.text)) << "the reference itself: " << c.text;
    }
}

// Builds texts from pieces drawn from the characters and the lengths that matter to a
// pattern (the bounds of its counted repetitions and either side of them), so that many of
// them match and the rest fail in one place.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    std::string piece(std::string const& alphabet, std::vector<size_t> const& lengths) {
        size_t length = lengths[below(lengths.size())];
        std::string text;
        for (size_t i = 0; i < length; ++i) text += alphabet[below(alphabet.size())];
        return text;
    }
    // Now and then one character of the text becomes a stranger.
    std::string spoiled(std::string text, std::string const& strangers) {
        if (!text.empty() && below(8) == 0) text[below(text.size())] = strangers[below(strangers.size())];
        return text;
    }
    size_t below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random_); }

private:
    std::mt19937 random_;
};

std::string const kStrangers("@! :\n\xC3\xFF\0", 8);

// A letter or digit and a tail; now and then empty or starting with a hyphen.
std::string makeLabel(TextMaker& maker, std::vector<size_t> const& tailLengths) {
    switch (maker.below(20)) {
        case 0:
            return "";
        case 1:
            return "-" + maker.piece("aZ09-", tailLengths);
        default:
            return maker.piece("aZ09", {1}) + maker.piece("aZ09-", tailLengths);
    }
}

std::string makeEmail(TextMaker& maker) {
    if (maker.below(6) == 0) return maker.piece("a0-.@_%+!Z", {0, 1, 2, 3, 5, 8, 12});
    std::string text = maker.piece("aZ09_+.%-", {0, 1, 2, 3, 4, 255, 256, 257});
    if (maker.below(20) != 0) text += '@';
    text += makeLabel(maker, {0, 1, 2, 3, 63, 64, 65});
    for (size_t labels = maker.below(10) == 0 ? 0 : 1 + maker.below(3); labels > 0; --labels)
        text += (maker.below(30) == 0 ? ".." : ".") + makeLabel(maker, {0, 1, 2, 24, 25, 26});
    return maker.spoiled(text, kStrangers);
}

std::string makeDialUri(TextMaker& maker) {
    if (maker.below(6) == 0) return maker.piece("a1.-@,#*_:", {0, 1, 2, 3, 5, 8, 12});
    std::string text = maker.piece("-a_Z9!$%&*+~=\\?',./", {0, 1, 2, 46, 47, 48});
    if (maker.below(10) != 0) text += '@';
    text += maker.piece("a_9.-", {0, 1, 2, 3, 4, 6});
    text += maker.piece(",1#*", {0, 0, 1, 2, 4});
    if (maker.below(6) == 0) text += maker.piece("a.-,9", {1, 2});
    return maker.spoiled(text, kStrangers);
}

void compareWithReference(std::function<std::string(TextMaker&)> make,
                          std::function<bool(std::string const&)> scan,
                          std::function<bool(std::string const&)> pattern) {
    TextMaker maker(7331);
    int const rounds = 10000;
    int matched = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string const text = make(maker);
        bool const expected = pattern(text);
        ASSERT_EQ(expected, scan(text)) << testing::PrintToString(text);
        matched += expected ? 1 : 0;
    }
    // Guards the generator: a comparison where almost nothing matches shows little.
    EXPECT_GT(matched, rounds / 10);
    EXPECT_LT(matched, rounds * 9 / 10);
}

TEST(Email, AgreesWithThePatternOnRandomTexts) {
    compareWithReference(makeEmail, ou::isValidEmail,
                         [](std::string const& text) { return reference().isValidEmail(text); });
}

TEST(DialSuffix, AgreesWithThePatternOnRandomTexts) {
    compareWithReference(makeDialUri, ou::isValidSipUriWithDTMF,
                         [](std::string const& text) { return reference().isValidSipUriWithDTMF(text); });
}

// ---- Telephone numbers, dial characters, masking, XML ----

TEST(PhoneNumber, LeadingPlusThenOnlyDialPunctuation) {
    Verdict const cases[] = {
        {"+1 (555) 123-4567", true},
        {" +1", true},
        {"+ ", true},   // something follows the "+"
        {"---", true},  // no digit is required
        {"1,2*3#4.5", true},
        {"12\t34\r\n\v\f", true},
        {"+", false},
        {"  +", false},
        {"   ", false},
        {"", false},
        {"555 0100 ext 7", false},
        {"1+2", false},
        {"++1", false},
        {"1\xB2", false},                       // superscript two in Latin-1 is no digit
        {std::string(1, '\xA0') + "1", false},  // nor is the no-break space white space
        {std::string("1\0 2", 4), false},
    };
    for (auto const& c : cases) EXPECT_EQ(c.valid, ou::isValidPhoneNumber(c.text)) << c.text;
}

TEST(DialDigit, ExactlyDigitsStarHashAndPlus) {
    std::wstring const dialCharacters = L"0123456789*#+";
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        wchar_t const c = static_cast<wchar_t>(code);
        ASSERT_EQ(dialCharacters.find(c) != std::wstring::npos, ou::isValidDigit(c)) << code;
    }
}

TEST(Mask, ShowsThreeBytesAtEachEnd) {
    Rewrite const cases[] = {
        {"", ""},
        {"a", "a********"},
        {"abc", "abc********"},
        {"abcd", "abc********bcd"},
        {"abcdefghij", "abc********hij"},
        {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3********\xA9\xC3\xA9"},  // counted in bytes
    };
    for (auto const& c : cases) EXPECT_EQ(c.expected, ou::maskString(c.input)) << c.input;
}

TEST(XmlCharacters, AmpersandFirstQuotesLeftAlone) {
    Rewrite const cases[] = {
        {"a<b>&c\"'", "a&lt;b&gt;&amp;c\"'"},
        {"&lt;", "&amp;lt;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.expected, ou::escapeXMLCharacters(c.input));
        EXPECT_EQ(testsupport::utf16(c.expected), ou::escapeXMLCharacters(testsupport::utf16(c.input)));
    }
    EXPECT_EQ("\xEF\xBF\xBD&amp;", ou::escapeXMLCharacters(std::string("\xFF&")));
}

TEST(SipUri, AnswersAsTheCoreUtilityService) {
    Verdict const cases[] = {
        {"sip:alice@example.com", true},
        {"sips:bob@127.0.0.1:5061;transport=tls", true},
        {"alice@example.com", false},
        {"sip:", false},
        {std::string("sip:al\0ice@example.com", 22), false},  // a NUL is no user character
        {std::string("sip:alice@example.com;a=\0", 25), false},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.valid, ou::isValidSipUri(c.text)) << testing::PrintToString(c.text);
        EXPECT_EQ(NLXCoreUtils::isValidSipUri(c.text), ou::isValidSipUri(c.text));
    }
}

// ---- Hostile input: 1 MiB texts, invalid UTF-8, lone surrogates, no separators ----

TEST(HostileInput, JidFunctionsOnMebibyteTexts) {
    std::string const spaces = std::string(kMiB, ' ') + "@d.com";
    ASSERT_TRUE(ou::isValidJid(spaces));
    std::string const escaped = ou::escapeJid(spaces);
    EXPECT_EQ(repeated("\\20", kMiB) + "@d.com", escaped);
    EXPECT_EQ(spaces, ou::unescapeJid(escaped));
    EXPECT_EQ(std::string(kMiB, ' '), ou::getJidNode(spaces));

    std::wstring const backslashes = std::wstring(kMiB, L'\\') + L"@d.com";
    EXPECT_EQ(testsupport::utf16(repeated("\\5c", kMiB)) + L"@d.com", ou::escapeJid(backslashes));

    std::string const noSeparator(kMiB, 'a');
    EXPECT_FALSE(ou::isValidJid(noSeparator));
    EXPECT_EQ(noSeparator, ou::escapeJid(noSeparator));
    EXPECT_EQ(noSeparator, ou::unescapeJid(noSeparator));
    EXPECT_EQ("", ou::getJidNode(noSeparator));
    EXPECT_FALSE(ou::isValidJid(std::string(kMiB, '@')));

    std::string const invalidUtf8 = std::string(kMiB, '\xFF') + "@d.com";
    EXPECT_EQ(repeated("\xEF\xBF\xBD", kMiB) + "@d.com", ou::escapeJid(invalidUtf8));
    std::wstring const surrogates = std::wstring(kMiB, wchar_t(0xDC00)) + L"@d.com";
    EXPECT_EQ(surrogates, ou::escapeJid(surrogates));
    EXPECT_EQ(surrogates, ou::unescapeJid(surrogates));
}

TEST(HostileInput, OtherFunctionsOnMebibyteTexts) {
    EXPECT_TRUE(ou::isValidPhoneNumber("+" + std::string(kMiB, '9')));
    EXPECT_FALSE(ou::isValidPhoneNumber(std::string(kMiB, ' ')));
    EXPECT_FALSE(ou::isValidPhoneNumber(std::string(kMiB, '\xFF')));
    EXPECT_EQ("xxx********xxx", ou::maskString(std::string(kMiB, 'x')));
    EXPECT_EQ(repeated("&amp;", kMiB), ou::escapeXMLCharacters(std::string(kMiB, '&')));
    EXPECT_EQ(testsupport::utf16(repeated("&lt;", kMiB)), ou::escapeXMLCharacters(std::wstring(kMiB, L'<')));
    EXPECT_EQ(repeated("\xEF\xBF\xBD", kMiB), ou::escapeXMLCharacters(std::string(kMiB, '\xFF')));

    EXPECT_TRUE(ou::isValidSipUri("sip:u@h.com;p=" + std::string(kMiB, 'x')));
    EXPECT_FALSE(ou::isValidSipUri("sip:" + std::string(kMiB, 'a')));  // a label of over 63
    EXPECT_FALSE(ou::isValidSipUri(std::string(kMiB, '@')));
}

// Runs the work on a thread whose stack may not grow beyond 64 KiB: a matcher whose stack
// grows with its input would overflow it on the texts below.
struct SmallStackJob {
    std::function<bool()> const& work;
    bool result;
};

DWORD WINAPI runSmallStackJob(void* parameter) {
    auto* job = static_cast<SmallStackJob*>(parameter);
    job->result = job->work();
    return 0;
}

bool onSmallStack(std::function<bool()> const& work) {
    SmallStackJob job{work, false};
    orvaniutils::win::UniqueHandle thread(
        CreateThread(nullptr, 64 * 1024, runSmallStackJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    EXPECT_TRUE(thread.isValid());
    if (!thread) return false;
    DWORD exitCode = 1;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(0u, exitCode);
    return job.result;
}

TEST(HostileInput, PatternChecksOnMebibyteTextsWithASmallStack) {
    Verdict const emails[] = {
        {"a@b" + repeated(".c", kMiB / 2), true},  // labels are bounded, their number is not
        {std::string(kMiB, 'a') + "@b.c", false}, {"a@" + std::string(kMiB, 'b') + ".c", false},
        {"a@b." + std::string(kMiB, 'c'), false}, {std::string(kMiB, '@'), false},
        {std::string(kMiB, 'a'), false},          {std::string(kMiB, '\xFF'), false},
    };
    for (auto const& c : emails)
        EXPECT_EQ(c.valid, onSmallStack([&] { return ou::isValidEmail(c.text); })) << c.text.substr(0, 16);

    Verdict const dialUris[] = {
        {"u@" + std::string(kMiB, 'h'), true},   {"u@ab" + std::string(kMiB, ','), true},
        {"u@" + repeated("a.", kMiB / 2), true}, {"u@" + repeated("a-", kMiB / 2) + "a", true},
        {"u@" + std::string(kMiB, '.'), false},  {std::string(kMiB, 'u') + "@ab", false},
        {std::string(kMiB, 'u'), false},         {std::string(kMiB, '\xFF'), false},
    };
    for (auto const& c : dialUris)
        EXPECT_EQ(c.valid, onSmallStack([&] { return ou::isValidSipUriWithDTMF(c.text); }))
            << c.text.substr(0, 16);
}

}  // namespace
