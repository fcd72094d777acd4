// The table of cases of the C interface (cases.h), through C++ names. The same source is
// built twice: against the C++ interface of the DLL, which shows that the table holds what the
// C++ functions give, and against the C++ layer over the C interface
// (orvaniutils/c/orvaniutils.hpp) in a program that links only the C import library, which
// shows that the layer gives the same.
#if defined(ORVANI_THROUGH_C_LAYER)
#include "orvaniutils/c/orvaniutils.hpp"
#else
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#endif

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "capi/cases.h"
#include "support/testsupport.h"
#include "support/uithread.h"

namespace {

namespace ou = orvaniutils;
using testsupport::kMiB;

std::string text(CaseText const& t) { return std::string(t.data, t.length); }
std::wstring wide(CaseWideText const& t) { return std::wstring(t.data, t.length); }
// The rows shared by both widths hold ASCII and NULs only.
std::wstring widened(CaseText const& t) { return std::wstring(t.data, t.data + t.length); }

#if defined(ORVANI_THROUGH_C_LAYER)
using ou::Hex2ASC;
using ou::Sha256_GetFirst32;
using ou::Sha256String;
std::wstring digestText(std::wstring const& digest) { return digest; }
#else
std::wstring digestText(AT::CStringT<wchar_t> const& digest) {
    return std::wstring(digest.GetString(), static_cast<size_t>(digest.GetLength()));
}
#endif

template <class Char>
using Transform = std::function<std::basic_string<Char>(std::basic_string<Char> const&)>;
template <class Char>
using Predicate = std::function<bool(std::basic_string<Char> const&)>;

template <class Char>
std::basic_string<Char> hostname(std::basic_string<Char> const& url) {
    std::basic_string<Char> host;
    ou::getHostnameFromUrl(url, host);
    return host;
}

std::map<std::string, Transform<char>> const& narrowTransforms() {
    static std::map<std::string, Transform<char>> const functions{
        {"toUppercase", [](std::string const& t) { return ou::toUppercase(t); }},
        {"toLowercase", [](std::string const& t) { return ou::toLowercase(t); }},
        {"trimleft", [](std::string const& t) { return ou::trimleft(t); }},
        {"trimright", [](std::string const& t) { return ou::trimright(t); }},
        {"trim", [](std::string const& t) { return ou::trim(t); }},
        {"escapeJid", [](std::string const& t) { return ou::escapeJid(t); }},
        {"unescapeJid", [](std::string const& t) { return ou::unescapeJid(t); }},
        {"getJidNode", [](std::string const& t) { return ou::getJidNode(t); }},
        {"maskString", [](std::string const& t) { return ou::maskString(t); }},
        {"escapeXMLCharacters", [](std::string const& t) { return ou::escapeXMLCharacters(t); }},
        {"encodeFileUriAsPath", [](std::string const& t) { return ou::encodeFileUriAsPath(t); }},
        {"encodeURL", [](std::string const& t) { return ou::encodeURL(t); }},
        {"decodeURL", [](std::string const& t) { return ou::decodeURL(t); }},
        {"getHostnameFromUrl", hostname<char>},
        {"toUtf16", [](std::string const& t) { return ou::toString(ou::toWideString(t)); }},
    };
    return functions;
}

std::map<std::string, Transform<wchar_t>> const& wideTransforms() {
    static std::map<std::string, Transform<wchar_t>> const functions{
        {"toLowercase", [](std::wstring const& t) { return ou::toLowercase(t); }},
        {"trimleft", [](std::wstring const& t) { return ou::trimleft(t); }},
        {"trimright", [](std::wstring const& t) { return ou::trimright(t); }},
        {"trim", [](std::wstring const& t) { return ou::trim(t); }},
        {"escapeJid", [](std::wstring const& t) { return ou::escapeJid(t); }},
        {"unescapeJid", [](std::wstring const& t) { return ou::unescapeJid(t); }},
        {"escapeXMLCharacters", [](std::wstring const& t) { return ou::escapeXMLCharacters(t); }},
        {"getHostnameFromUrl", hostname<wchar_t>},
        {"clearBlanks",
         [](std::wstring t) {
             ou::clearBlanks(t);
             return t;
         }},
    };
    return functions;
}

std::map<std::string, Predicate<char>> const& narrowPredicates() {
    static std::map<std::string, Predicate<char>> const functions{
        {"isASCIIString", [](std::string const& t) { return ou::isASCIIString(t); }},
        {"isValidJid", [](std::string const& t) { return ou::isValidJid(t); }},
        {"isValidEmail", [](std::string const& t) { return ou::isValidEmail(t); }},
        {"isValidPhoneNumber", [](std::string const& t) { return ou::isValidPhoneNumber(t); }},
        {"isValidSipUri", [](std::string const& t) { return ou::isValidSipUri(t); }},
        {"isValidSipUriWithDTMF", [](std::string const& t) { return ou::isValidSipUriWithDTMF(t); }},
        {"isWebUrl", [](std::string const& t) { return ou::isWebUrl(t); }},
    };
    return functions;
}

std::map<std::string, Predicate<wchar_t>> const& widePredicates() {
    static std::map<std::string, Predicate<wchar_t>> const functions{
        {"isValidJid", [](std::wstring const& t) { return ou::isValidJid(t); }},
        {"isWebUrl", [](std::wstring const& t) { return ou::isWebUrl(t); }},
    };
    return functions;
}

template <class Map>
typename Map::mapped_type const& lookUp(Map const& functions, char const* name) {
    auto const found = functions.find(name);
    if (found == functions.end()) throw std::logic_error(std::string("no function for the row ") + name);
    return found->second;
}

TEST(CaseTable, TextTransforms) {
    for (auto const& c : kTransformCases)
        EXPECT_EQ(text(c.expected), lookUp(narrowTransforms(), c.function)(text(c.input))) << c.function;
    for (auto const& c : kToWideOnlyCases)
        EXPECT_EQ(text(c.expected), lookUp(narrowTransforms(), c.function)(text(c.input))) << c.function;
    for (auto const& c : kWideTransformCases)
        EXPECT_EQ(wide(c.expected), lookUp(wideTransforms(), c.function)(wide(c.input))) << c.function;
}

TEST(CaseTable, Predicates) {
    for (auto const& c : kPredicateCases)
        EXPECT_EQ(c.expected != 0, lookUp(narrowPredicates(), c.function)(text(c.input)))
            << c.function << " " << text(c.input);
    for (auto const& c : kWidePredicateCases)
        EXPECT_EQ(c.expected != 0, lookUp(widePredicates(), c.function)(wide(c.input))) << c.function;
}

TEST(CaseTable, Conversions) {
    for (auto const& c : kConversionCases) {
        EXPECT_EQ(wide(c.wide), ou::toWideString(text(c.narrow)));
        EXPECT_EQ(text(c.narrow), ou::toString(wide(c.wide)));
    }
    EXPECT_EQ(text(kLoneSurrogateAsUtf8), ou::toString(wide(kLoneSurrogate)));
    EXPECT_EQ(L"a", ou::toWideString("a"));
    EXPECT_EQ("b", ou::toString(L"b"));
}

TEST(CaseTable, Numbers) {
    for (auto const& c : kUnsignedParseCases) {
        unsigned long const parsed = std::string(c.function) == "toUnsignedShort"
                                         ? ou::toUnsignedShort(wide(c.input))
                                         : ou::toUnsignedLong(wide(c.input));
        EXPECT_EQ(c.expected, parsed) << c.function;
    }
    for (auto const& c : kSignedLongCases)
        EXPECT_EQ(c.expected, ou::toSignedLong(text(c.input))) << text(c.input);
    for (auto const& c : kHexStringCases)
        EXPECT_EQ(c.expected, ou::hexStringToDecimal(text(c.input))) << text(c.input);
    for (auto const& c : kParseIntCases)
        EXPECT_EQ(c.expected, ou::parseInt(wide(c.input), c.defaultValue))
            << testsupport::utf8(wide(c.input));
    for (auto const& c : kBoolParseCases) {
        EXPECT_EQ(c.expected != 0, ou::toBool(text(c.input), c.defaultValue != 0)) << text(c.input);
        EXPECT_EQ(c.expected != 0, ou::toBool(widened(c.input), c.defaultValue != 0)) << text(c.input);
    }
}

TEST(CaseTable, Formatting) {
    for (auto const& c : kFormatCases) {
        std::string const function = c.function;
        std::string const expected = text(c.expected);
        if (function == "formatBool") {
            EXPECT_EQ(expected, ou::toString(c.value != 0));
            EXPECT_EQ(widened(c.expected), ou::toWideString(c.value != 0));
        } else if (function == "formatInt") {
            int const value = static_cast<int>(c.value);
            long const longValue = value;
            EXPECT_EQ(expected, ou::toString(value));
            EXPECT_EQ(expected, ou::toString(longValue));
            EXPECT_EQ(widened(c.expected), ou::toWideString(value));
            EXPECT_EQ(widened(c.expected), ou::toWideString(longValue));
        } else if (function == "formatUnsigned") {
            unsigned int const value = static_cast<unsigned int>(c.value);
            unsigned long const longValue = value;
            EXPECT_EQ(widened(c.expected), ou::toWideString(value));
            EXPECT_EQ(widened(c.expected), ou::toWideString(longValue));
        } else if (function == "formatDouble") {
            EXPECT_EQ(widened(c.expected), ou::toWideString(c.value));
        } else if (function == "decimalToHexString") {
            EXPECT_EQ(expected, ou::decimalToHexString(static_cast<unsigned long>(c.value)));
        } else {
            ASSERT_EQ("decimalToRGBString", function);
            EXPECT_EQ(expected, ou::decimalToRGBString(static_cast<unsigned long>(c.value)));
        }
    }
}

int sign(int value) { return (value > 0) - (value < 0); }

TEST(CaseTable, Comparisons) {
    for (auto const& c : kCompareCases) {
        std::string const function = c.function;
        std::string const a = text(c.a), b = text(c.b);
        std::wstring const wa = widened(c.a), wb = widened(c.b);
        if (function == "caseInsensitiveStringCompare") {
            EXPECT_EQ(c.expected, sign(ou::caseInsensitiveStringCompare(a, b))) << a << " " << b;
            EXPECT_EQ(c.expected, sign(ou::caseInsensitiveStringCompare(wa, wb))) << a << " " << b;
        } else if (function == "caseInsensitiveStringEquals") {
            EXPECT_EQ(c.expected != 0, ou::caseInsensitiveStringEquals(a, b)) << a << " " << b;
            EXPECT_EQ(c.expected != 0, ou::caseInsensitiveStringEquals(wa, wb)) << a << " " << b;
        } else if (function == "startsWith") {
            EXPECT_EQ(c.expected != 0, ou::startsWith(a, b)) << a << " " << b;
        } else {
            ASSERT_EQ("endsWith", function);
            EXPECT_EQ(c.expected != 0, ou::endsWith(a, b)) << a << " " << b;
            EXPECT_EQ(c.expected != 0, ou::endsWith(wa, wb)) << a << " " << b;
        }
    }
    for (wchar_t const* c = kValidDigits; *c; ++c) EXPECT_TRUE(ou::isValidDigit(*c)) << char(*c);
    for (wchar_t const* c = kInvalidDigits; *c; ++c) EXPECT_FALSE(ou::isValidDigit(*c)) << char(*c);
    EXPECT_TRUE(ou::isWhiteSpace(160));
    EXPECT_FALSE(ou::isWhiteSpace('x'));
}

TEST(CaseTable, ReplacingAndSplitting) {
    for (auto const& c : kReplaceCases) {
        std::string const function = c.function;
        if (function == "replaceAll") {
            std::string narrow = text(c.text);
            ou::replaceAll(narrow, text(c.first), text(c.second));
            EXPECT_EQ(text(c.expected), narrow);
            std::wstring wideText = widened(c.text);
            ou::replaceAll(wideText, widened(c.first), widened(c.second));
            EXPECT_EQ(widened(c.expected), wideText);
        } else {
            ASSERT_EQ("escapeCharacter", function);
            EXPECT_EQ(text(c.expected), ou::escapeCharacter(text(c.text), text(c.first), text(c.second)));
            EXPECT_EQ(widened(c.expected),
                      ou::escapeCharacter(widened(c.text), widened(c.first), widened(c.second)));
        }
    }
    std::wstring path = L"a/b/c";
    ou::replaceAll(path, L'/', L'\\');
    EXPECT_EQ(L"a\\b\\c", path);

    for (auto const& c : kSplitCases) {
        std::vector<std::string> narrow{"kept"};
        std::vector<std::wstring> wideTokens{L"kept"};
        ou::split(text(c.text), narrow, text(c.delimiters));
        ou::split(widened(c.text), wideTokens, widened(c.delimiters));
        ASSERT_EQ(c.tokenCount + 1, narrow.size()) << text(c.text);
        ASSERT_EQ(c.tokenCount + 1, wideTokens.size()) << text(c.text);
        for (size_t i = 0; i < c.tokenCount; ++i) {
            EXPECT_EQ(text(c.tokens[i]), narrow[i + 1]);
            EXPECT_EQ(widened(c.tokens[i]), wideTokens[i + 1]);
        }
    }
}

TEST(CaseTable, BytesAndDigests) {
    for (auto const& c : kBytesCases) {
        auto const* bytes = reinterpret_cast<unsigned char const*>(c.bytes.data);
        if (std::string(c.function) == "hexToString") {
            EXPECT_EQ(text(c.expected),
                      ou::hexToString(std::vector<unsigned char>(bytes, bytes + c.bytes.length)));
        } else {
            EXPECT_EQ(text(c.expected), std::string(Hex2ASC(bytes, static_cast<int>(c.bytes.length))));
        }
    }
    for (auto const& c : kDigestCases) {
        std::wstring const input = wide(c.text);
        EXPECT_EQ(widened(c.expected), digestText(Sha256String(input.c_str())));
        EXPECT_EQ(widened(c.expected).substr(0, 32), digestText(Sha256_GetFirst32(input.c_str())));
    }
    EXPECT_EQ(L"", digestText(Sha256String(nullptr)));
    EXPECT_NE(L"", ou::errorCodeAsString(2));
    EXPECT_EQ(ou::errorCodeAsString(2).find(L'\n'), std::wstring::npos);
}

// ---- Large texts: what the C clients check on the same rows ----

TEST(CaseTable, MebibyteTexts) {
    EXPECT_EQ(testsupport::repeated("&lt;", kMiB), ou::escapeXMLCharacters(std::string(kMiB, '<')));
    EXPECT_EQ(testsupport::repeated("%20", kMiB), ou::encodeURL(std::string(kMiB, ' ')));
    EXPECT_FALSE(ou::isValidEmail(std::string(kMiB, 'a') + "@example.com"));
    std::wstring const padded = L" " + std::wstring(kMiB - 2, L'x') + L" ";
    EXPECT_EQ(std::wstring(kMiB - 2, L'x'), ou::trim(padded));
    std::string const secret(kMiB, 's');
    EXPECT_EQ(secret, ou::SecureStringUtils::getUnsecureString(dmq::SecureString(secret)));
}

TEST(CaseTable, SecureStrings) {
    dmq::SecureString const secret(std::string("secret\0tail", 11));
    EXPECT_FALSE(secret.isEmpty());
    EXPECT_EQ("secret", ou::SecureStringUtils::getUnsecureString(secret));
    EXPECT_EQ(L"secret", ou::SecureStringUtils::getUnsecureWideString(secret));
    dmq::SecureString const copy = secret;
    EXPECT_EQ("secret", ou::SecureStringUtils::getUnsecureString(copy));
    EXPECT_TRUE(dmq::SecureString(std::string()).isEmpty());
    EXPECT_EQ("", ou::SecureStringUtils::getUnsecureString(dmq::SecureString(std::string())));
    EXPECT_EQ(L"\xFFFD", ou::SecureStringUtils::getUnsecureWideString(dmq::SecureString("\xFF")));

    std::vector<dmq::SecureString> tokens;
    ou::split(dmq::SecureString("user pass,word"), tokens, L" ,");
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ("user", ou::SecureStringUtils::getUnsecureString(tokens[0]));
    EXPECT_EQ("word", ou::SecureStringUtils::getUnsecureString(tokens[2]));
}

// ---- The dispatcher: functions from another thread run on the UI thread ----

TEST(CaseTable, DispatcherRunsOnTheUiThread) {
    using Dispatcher = ou::WindowsMessageQueueHelper;
    std::atomic<DWORD> ranOn{0};
    std::atomic<int> urgentRuns{0};
    testsupport::UiThread ui([] { Dispatcher::initialize(ou::QueuedDispatch); });
    ASSERT_TRUE(ui.run([] { ASSERT_TRUE(Dispatcher::isInitialized()); }));
    std::thread worker([&] {
        EXPECT_FALSE(Dispatcher::checkThreadAffinity());
        Dispatcher::dispatchForExecutionUrgent([&] { ++urgentRuns; });
        Dispatcher::dispatchForExecution_blockUntilExecuted([&] { ranOn = GetCurrentThreadId(); });
    });
    worker.join();
    EXPECT_EQ(ui.id(), ranOn.load());
    // On the UI thread runOnMainThread runs at once.
    bool ranAtOnce = false;
    ASSERT_TRUE(
        ui.run([&] { Dispatcher::runOnMainThread([&] { ranAtOnce = Dispatcher::checkThreadAffinity(); }); }));
    EXPECT_TRUE(ranAtOnce);
    ASSERT_TRUE(ui.run([] {}));
    EXPECT_EQ(1, urgentRuns.load());
    ui.stop();
}

#if defined(ORVANI_THROUGH_C_LAYER)

// ---- What only the C++ layer has: statuses become exceptions ----

TEST(CLayer, FailingStatusesThrow) {
    char buffer[4];
    size_t length = 0;
    try {
        ou::detail::check(ou_toUppercase_u8(nullptr, 3, buffer, sizeof buffer, &length));
        FAIL() << "no exception";
    } catch (ou::Error const& error) {
        EXPECT_EQ(OU_INVALID_ARGUMENT, error.code());
        EXPECT_NE(std::string(), error.what());
    }
    // A length beyond what a string can hold is refused inside the library by the C++ run-time
    // library's own exception, which comes back as a status.
    EXPECT_THROW(ou::detail::check(ou_toUppercase_u8("x", static_cast<size_t>(-2), buffer, 4, &length)),
                 ou::Error);
    EXPECT_EQ(OU_ABI_VERSION, ou_GetAbiVersion());
}

#endif

}  // namespace
