// URL and number encodings: file URIs, URL escaping, web links, host names, hexadecimal and
// colour text, error messages, and the URL checks of URLUtils against a server on loopback.
#include "orvaniutils/urlutils.h"

#include <gtest/gtest.h>
#include <urlmon.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/textutils.h"
#include "support/testsupport.h"
#include "win/socket.h"

namespace {

using namespace std::string_literals;

using testsupport::kMiB;
const std::string kReplacementCharacter = "\xEF\xBF\xBD";

struct NarrowCase {
    std::string input;
    std::string expected;
};

TEST(EncodeFileUriAsPath, UndoesTheFileSchemeAndItsEscapesInTableOrder) {
    NarrowCase const cases[] = {
        {"file:///C:/My%20Documents/a.txt", "C:\\My Documents\\a.txt"},
        {"file://server/share/x.doc", "\\\\server\\share\\x.doc"},
        {"file:C:/x", "C:\\x"},
        {"file:///C:/%7Bid%7D/caret%5E", "C:\\{id}\\caret^"},
        // "%25" is undone last among the escapes that matter, so these stay percent sequences.
        {"file:///C:/100%2520off", "C:\\100%20off"},
        {"file:///C:/a%255Eb", "C:\\a%5Eb"},
        {"file:///C:/50%25", "C:\\50%"},
        // Only these escapes, and only in upper case.
        {"file:///C:/%41%5e%7b", "C:\\%41%5e%7b"},
        // Each row is one left-to-right pass; text that a removal brings together is not seen again.
        {"fifile:le:x", "file:x"},
        {"no/scheme/at/all", "no\\scheme\\at\\all"},
        {"", ""},
        {"file:///C:/caf\xC3\xA9", "C:\\caf\xC3\xA9"},
        {"file:///C:/bad\xFF/x", "C:\\bad" + kReplacementCharacter + "\\x"},
        {"file:///C:/a\0b"s, "C:\\a\0b"s},
    };
    for (NarrowCase const& c : cases)
        EXPECT_EQ(c.expected, orvaniutils::encodeFileUriAsPath(c.input)) << c.input;
}

TEST(EncodeURL, EscapesExactlyTheUnsafeCharactersInUpperCaseHex) {
    NarrowCase const cases[] = {
        {" <>{}|\\^~[]`'", "%20%3C%3E%7B%7D%7C%5C%5E%7E%5B%5D%60%27"},
        {"http://host/a b%c#d", "http://host/a%20b%c#d"},
        {"http://host/already%20escaped", "http://host/already%20escaped"},
        {"\"quoted\"?a=1&b=2;c+d", "\"quoted\"?a=1&b=2;c+d"},
        {"caf\xC3\xA9 \xE6\xBC\xA2", "caf\xC3\xA9%20\xE6\xBC\xA2"},
        {"bad\xC3(", "bad" + kReplacementCharacter + "("},
        {"a\0 b"s, "a\0%20b"s},
        {"", ""},
    };
    for (NarrowCase const& c : cases) EXPECT_EQ(c.expected, orvaniutils::encodeURL(c.input)) << c.input;
}

TEST(EncodeURL, IsIdempotentSoAPartlyEscapedUrlCanBePassedAgain) {
    std::string const once = orvaniutils::encodeURL("http://h/{a b}/[c]|d^e~f`g'h\\i<j>");
    EXPECT_EQ(once, orvaniutils::encodeURL(once));
}

TEST(DecodeURL, UndoesEscapesFrom0x20UpAndLeavesEverythingElse) {
    NarrowCase const cases[] = {
        {"%41", "A"},
        {"a%20b", "a b"},
        {"%7e%7E", "~~"},
        {"%C3%A9", "\xC3\xA9"},
        {"%ff%FF", "\xFF\xFF"},
        {"%0A", "%0A"},
        {"%1F%00", "%1F%00"},
        {"abc%", "abc%"},
        {"abc%4", "abc%4"},
        {"%2G", "%2G"},
        {"%G2", "%G2"},
        {"% 41", "% 41"},
        {"%-1", "%-1"},
        {"%+F", "%+F"},
        {"%0x41", "%0x41"},
        // A refused "%" is copied alone; what follows it is read again.
        {"%%41", "%A"},
        {"%2%41", "%2A"},
        {"100%", "100%"},
        {"a+b", "a+b"},
        {"%2541", "%41"},
        {"\xFF%41\xC3",
         "\xFF"
         "A\xC3"},
        {"a\0%20"s, "a\0 "s},
        {"", ""},
    };
    for (NarrowCase const& c : cases) EXPECT_EQ(c.expected, orvaniutils::decodeURL(c.input)) << c.input;
}

TEST(DecodeURL, UndoesWhatEncodeURLEscapes) {
    std::string const url = "http://h/{a b}/[c]|d^e~f`g'h\\i<j>";
    EXPECT_EQ(url, orvaniutils::decodeURL(orvaniutils::encodeURL(url)));
}

TEST(IsWebUrl, TakesTextThatBeginsWithLowerCaseHttp) {
    struct Case {
        std::wstring url;
        bool expected;
    } const cases[] = {
        {L"http://example.com", true},
        {L"https://example.com", true},
        {L"httpfoo", true},
        {L"HTTP://example.com", false},
        {L"Http://x", false},
        {L"ftp://example.com", false},
        {L" http://x", false},
        {L"htt", false},
        {L"", false},
        {L"\xD800http", false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, orvaniutils::isWebUrl(c.url)) << orvaniutils::toString(c.url);
        EXPECT_EQ(c.expected, orvaniutils::isWebUrl(orvaniutils::toString(c.url)))
            << orvaniutils::toString(c.url);
    }
}

TEST(GetHostnameFromUrl, TakesTheTextBetweenTheSchemeAndTheNextSlash) {
    NarrowCase const cases[] = {
        {"http://example.com:8080/path", "example.com:8080"},
        {"https://user:secret@host/x", "user:secret@host"},
        {"http://example.com", "example.com"},
        {"http://example.com/", "example.com"},
        {"http:///path", ""},
        {"http://", ""},
        {"a://b://c/d", "b:"},
        {"sip://bob@example.com?x=1", "bob@example.com?x=1"},
        {"http://[::1]:80/", "[::1]:80"},
        {"http://h\xC3\xA9te/", "h\xC3\xA9te"},
        {"http://\xFF\xFE/x", "\xFF\xFE"},
    };
    for (NarrowCase const& c : cases) {
        std::string hostname = "previous";
        orvaniutils::getHostnameFromUrl(c.input, hostname);
        EXPECT_EQ(c.expected, hostname) << c.input;
        std::wstring wideHostname = L"previous";
        orvaniutils::getHostnameFromUrl(orvaniutils::toWideString(c.input), wideHostname);
        EXPECT_EQ(orvaniutils::toWideString(c.expected), wideHostname) << c.input;
    }
}

// Texts without "://" have no host; short ones are where a position computed from "not found"
// would run off the text.
TEST(GetHostnameFromUrl, GivesAnEmptyHostForEveryTextWithoutTheSchemeSeparator) {
    std::string const texts[] = {"",           "a",         "ab", "abc", "abcd", "//host/path",
                                 "http:/host", "host:80/x", ":/"};
    for (std::string const& text : texts) {
        std::string hostname = "previous";
        orvaniutils::getHostnameFromUrl(text, hostname);
        EXPECT_EQ("", hostname) << text;
        std::wstring wideHostname = L"previous";
        orvaniutils::getHostnameFromUrl(orvaniutils::toWideString(text), wideHostname);
        EXPECT_EQ(L"", wideHostname) << text;
    }
}

TEST(GetHostnameFromUrl, MayWriteIntoItsOwnArgument) {
    std::string url = "http://host:1/x";
    orvaniutils::getHostnameFromUrl(url, url);
    EXPECT_EQ("host:1", url);
}

TEST(GetHostnameFromUrl, WideFormTurnsALoneSurrogateIntoTheReplacementCharacter) {
    std::wstring hostname;
    orvaniutils::getHostnameFromUrl(std::wstring(L"http://a\xD800z/x"), hostname);
    EXPECT_EQ(L"a\xFFFDz", hostname);
}

TEST(HexText, WritesLowerCaseDigitsWithoutPrefixOrLeadingZeros) {
    struct Case {
        unsigned long value;
        const char* expected;
    } const cases[] = {
        {0, "0"}, {255, "ff"}, {4096, "1000"}, {0xABCDEF, "abcdef"}, {0xFFFFFFFFUL, "ffffffff"}};
    for (Case const& c : cases) EXPECT_EQ(c.expected, orvaniutils::decimalToHexString(c.value)) << c.value;
}

TEST(HexText, ReadsHexadecimalTextAsAStreamDoes) {
    struct Case {
        std::string text;
        unsigned long expected;
    } const cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"  \t1a", 26},
        {"1fz", 31},
        {"10 20", 16},
        {"zz", 0},
        {"", 0},
        {"   ", 0},
        {"\xFF"
         "1",
         0},
        {"ffffffff", 0xFFFFFFFFUL},
        {"100000000", 0xFFFFFFFFUL},
        {"0", 0},
        {"00000000000000000000ff", 255},
    };
    for (Case const& c : cases) EXPECT_EQ(c.expected, orvaniutils::hexStringToDecimal(c.text)) << c.text;
}

TEST(DecimalToRGBString, WritesAWindowsColourValueAsRedGreenBlue) {
    struct Case {
        unsigned long colour;
        const char* expected;
    } const cases[] = {
        {0x123456, "#563412"},
        {0, "#000000"},
        {0x0000FF, "#ff0000"},
        {0x00FF00, "#00ff00"},
        {0xFF0000, "#0000ff"},
        {0xFFFFFF, "#ffffff"},
        {0x5, "#050000"},
        // More than six digits: the first six are used.
        {0x1234567, "#563412"},
        {0xFFFFFFFFUL, "#ffffff"},
    };
    for (Case const& c : cases) EXPECT_EQ(c.expected, orvaniutils::decimalToRGBString(c.colour)) << c.colour;
}

TEST(HexToString, WritesEveryByteAsTwoLowerCaseDigits) {
    EXPECT_EQ("00ab", orvaniutils::hexToString({0x00, 0xAB}));
    EXPECT_EQ("", orvaniutils::hexToString({}));
    std::vector<unsigned char> everyByte;
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte.push_back(static_cast<unsigned char>(byte));
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(byte));
        expected += digits;
    }
    EXPECT_EQ(expected, orvaniutils::hexToString(everyByte));
}

std::wstring systemMessage(DWORD code) {
    wchar_t buffer[1024] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
    return std::wstring(buffer, length);
}

TEST(ErrorCodeAsString, GivesTheSystemMessageWithoutItsLineBreak) {
    for (DWORD code : {DWORD{ERROR_SUCCESS}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}}) {
        std::wstring const raw = systemMessage(code);
        ASSERT_FALSE(raw.empty()) << code;
        std::wstring const text = orvaniutils::errorCodeAsString(code);
        EXPECT_EQ(orvaniutils::trimright(raw), text) << code;
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_FALSE(orvaniutils::isWhiteSpace(text.back())) << code;
    }
}

TEST(ErrorCodeAsString, GivesUnknownErrorForACodeTheSystemDoesNotKnow) {
    for (unsigned long code : {0x2FFFFFFFUL, 0xFFFFFFFFUL, 12345678UL}) {
        ASSERT_TRUE(systemMessage(code).empty()) << code;
        EXPECT_EQ(L"Unknown error", orvaniutils::errorCodeAsString(code)) << code;
    }
}

// Each function is driven once with a megabyte; one that copied the text per occurrence or
// searched again from the start would not finish within the test's time limit.
TEST(HostileInput, EveryEncodingTakesAMegabyteInOnePass) {
    std::string const blanks(kMiB, ' ');
    std::string encodedBlanks;
    for (std::size_t i = 0; i < kMiB; ++i) encodedBlanks += "%20";
    EXPECT_EQ(encodedBlanks, orvaniutils::encodeURL(blanks));
    EXPECT_EQ(blanks, orvaniutils::decodeURL(encodedBlanks));
    EXPECT_EQ(std::string(kMiB, '\\'), orvaniutils::encodeFileUriAsPath(std::string(kMiB, '/')));
    EXPECT_EQ(blanks, orvaniutils::encodeFileUriAsPath(encodedBlanks));

    std::string const percents(kMiB, '%');
    EXPECT_EQ(percents, orvaniutils::decodeURL(percents));
    EXPECT_EQ(percents, orvaniutils::encodeURL(percents));

    std::string allEscapes;
    while (allEscapes.size() < kMiB) allEscapes += " <>{}|\\^~[]`'x";
    EXPECT_EQ(allEscapes, orvaniutils::decodeURL(orvaniutils::encodeURL(allEscapes)));

    std::string hostname = "previous";
    orvaniutils::getHostnameFromUrl(std::string(kMiB, ':'), hostname);
    EXPECT_EQ("", hostname);
    orvaniutils::getHostnameFromUrl("http://" + std::string(kMiB, 'h') + "/", hostname);
    EXPECT_EQ(std::string(kMiB, 'h'), hostname);
    EXPECT_TRUE(orvaniutils::isWebUrl("http" + std::string(kMiB, 'x')));
    EXPECT_FALSE(orvaniutils::isWebUrl(std::string(kMiB, 'h')));

    EXPECT_EQ(0xFFFFFFFFUL, orvaniutils::hexStringToDecimal(std::string(kMiB, 'f')));
    EXPECT_EQ(31UL, orvaniutils::hexStringToDecimal(std::string(kMiB, '0') + "1f"));
    EXPECT_EQ(0UL, orvaniutils::hexStringToDecimal(std::string(kMiB, ' ')));
    EXPECT_EQ(2 * kMiB, orvaniutils::hexToString(std::vector<unsigned char>(kMiB, 0xAB)).size());
}

TEST(HostileInput, InvalidUtf8AndLoneSurrogatesGiveTheReplacementCharacter) {
    std::string const invalid(kMiB, '\xFF');
    std::string replaced;
    for (std::size_t i = 0; i < kMiB; ++i) replaced += kReplacementCharacter;
    EXPECT_EQ(replaced, orvaniutils::encodeURL(invalid));
    EXPECT_EQ(replaced, orvaniutils::encodeFileUriAsPath(invalid));
    // Unescaping works on bytes and keeps them.
    EXPECT_EQ(invalid, orvaniutils::decodeURL(invalid));

    std::wstring const surrogates(kMiB, L'\xDC00');
    EXPECT_FALSE(orvaniutils::isWebUrl(surrogates));
    std::wstring hostname = L"previous";
    orvaniutils::getHostnameFromUrl(surrogates, hostname);
    EXPECT_EQ(L"", hostname);
    orvaniutils::getHostnameFromUrl(L"http://" + surrogates, hostname);
    EXPECT_EQ(std::wstring(kMiB, L'\xFFFD'), hostname);
}

// ---- URLUtils ----

TEST(CanonizeUrl, CanonicalisesAndUnescapes) {
    std::wstring canonical = L"previous";
    ASSERT_TRUE(orvaniutils::URLUtils::CanonizeUrl(L"http://example.com/a/./b/../c%20d", &canonical));
    EXPECT_EQ(L"http://example.com/a/c d", canonical);
    EXPECT_TRUE(orvaniutils::URLUtils::CanonizeUrl(L"http://example.com/a/../b", nullptr));
}

// The result buffer holds 2083 characters and the terminator. Windows answers a longer result
// with S_FALSE, which is not an error code; Wine answers E_POINTER. Both must give false and
// leave the caller's text alone.
TEST(CanonizeUrl, RefusesAResultLongerThanTheBuffer) {
    std::wstring const longest = L"http://h/" + std::wstring(2083 - 9, L'a');
    std::wstring canonical;
    ASSERT_TRUE(orvaniutils::URLUtils::CanonizeUrl(longest, &canonical));
    EXPECT_EQ(longest, canonical);

    for (std::size_t length : {std::size_t{2084}, std::size_t{3000}, kMiB}) {
        std::wstring untouched = L"previous";
        EXPECT_FALSE(
            orvaniutils::URLUtils::CanonizeUrl(L"http://h/" + std::wstring(length, L'a'), &untouched))
            << length;
        EXPECT_EQ(L"previous", untouched) << length;
    }
    std::wstring untouched = L"previous";
    EXPECT_FALSE(orvaniutils::URLUtils::CanonizeUrl(std::wstring(kMiB, L'\xD800'), &untouched));
    EXPECT_EQ(L"previous", untouched);
}

TEST(UrlChecks, RefuseATextWithAnEmbeddedNul) {
    std::wstring const url = L"http://127.0.0.1/a\0javascript:x"s;
    std::wstring untouched = L"previous";
    EXPECT_FALSE(orvaniutils::URLUtils::CanonizeUrl(url, &untouched));
    EXPECT_EQ(L"previous", untouched);
    EXPECT_FALSE(orvaniutils::URLUtils::ValidURL(url));
    EXPECT_FALSE(orvaniutils::URLUtils::checkUrlConnection(url));
}

TEST(ValidURL, TakesAWellFormedUrl) {
    EXPECT_TRUE(orvaniutils::URLUtils::ValidURL(L"http://example.com/path?q=1"));
    EXPECT_TRUE(orvaniutils::URLUtils::ValidURL(L"https://example.com/"));
}

// Wine's IsValidURL takes every text, so only the hand-over is checked here: the whole text
// reaches the system and its answer comes back, for texts Windows refuses too.
TEST(ValidURL, AnswersAsTheSystemDoesForHostileText) {
    std::wstring const texts[] = {L"", L"example.com", L"not a url", std::wstring(kMiB, L'a'),
                                  L"http://h/" + std::wstring(kMiB, L'\xD800')};
    for (std::wstring const& text : texts) {
        bool const systemAnswer = IsValidURL(nullptr, text.c_str(), 0) == S_OK;
        EXPECT_EQ(systemAnswer, orvaniutils::URLUtils::ValidURL(text)) << text.size();
    }
}

// A server on an ephemeral loopback port that accepts connections and answers each with a
// fixed response.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() : listener_(orvaniutils::win::openTcpSocket()) {
        port_ = orvaniutils::win::listenOnLoopback(listener_.get());
        if (port_ != 0) thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    LoopbackHttpServer(LoopbackHttpServer const&) = delete;
    LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

    unsigned short port() const { return port_; }
    int connectionsAccepted() const { return accepted_; }

private:
    void serve() {
        static const char kResponse[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        while (!stopping_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener_.get(), &readable);
            timeval wait{0, 20000};
            if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
            orvaniutils::win::UniqueSocket connection(accept(listener_.get(), nullptr, nullptr));
            if (!connection) continue;
            ++accepted_;
            send(connection.get(), kResponse, sizeof kResponse - 1, 0);
            shutdown(connection.get(), SD_BOTH);
        }
    }

    orvaniutils::win::UniqueSocket listener_;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

class CheckUrlConnection : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(winsock_.started()); }

    // A loopback port that nothing listens on: bound for a moment to learn a free one.
    static unsigned short closedLoopbackPort() { return orvaniutils::win::freeLoopbackPort(SOCK_STREAM); }
    static std::wstring loopbackUrl(unsigned short port) {
        return L"http://127.0.0.1:" + std::to_wstring(port) + L"/";
    }
    static bool waitForConnection(LoopbackHttpServer const& server) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.connectionsAccepted() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return server.connectionsAccepted() > 0;
    }

    const orvaniutils::win::WinsockScope winsock_;
};

TEST_F(CheckUrlConnection, ConnectsToAListeningServer) {
    LoopbackHttpServer server;
    ASSERT_NE(0, server.port());
    EXPECT_TRUE(orvaniutils::URLUtils::checkUrlConnection(loopbackUrl(server.port())));
    EXPECT_TRUE(waitForConnection(server));
    EXPECT_TRUE(orvaniutils::URLUtils::checkUrlConnection(loopbackUrl(server.port()) + L"path?q=\xD800"));
}

TEST_F(CheckUrlConnection, FailsWhereNothingListens) {
    std::wstring const closed = loopbackUrl(closedLoopbackPort());
    EXPECT_FALSE(orvaniutils::URLUtils::checkUrlConnection(closed));
    EXPECT_FALSE(orvaniutils::URLUtils::checkUrlConnection(closed + std::wstring(kMiB, L'a')));
}

// None of these names a host, so nothing is looked up or contacted.
TEST_F(CheckUrlConnection, FailsForTextThatIsNoUrl) {
    std::wstring const texts[] = {L"", L"127.0.0.1", std::wstring(kMiB, L'a'), std::wstring(kMiB, L'\xD800')};
    for (std::wstring const& text : texts)
        EXPECT_FALSE(orvaniutils::URLUtils::checkUrlConnection(text)) << text.size();
}

}  // namespace
