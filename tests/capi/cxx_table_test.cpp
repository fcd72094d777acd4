// The table of cases of the C interface (cases.h), through C++ names. The same source is
// built twice: against the C++ interface of the DLL, which shows that the table holds what the
// C++ functions give, and against the C++ layer over the C interface
// (orvaniutils/c/orvaniutils.hpp) in a program that links only the C import library, which
// shows that the layer gives the same.
#if defined(ORVANI_THROUGH_C_LAYER)
#include "orvaniutils/c/orvaniutils.hpp"
#else
#include "orvaniutils/configutils.h"
#include "orvaniutils/environmentutils.h"
#include "orvaniutils/executor.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/mimeutils.h"
#include "orvaniutils/registryutils.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/spellcheckutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/timeutils.h"
#include "orvaniutils/urlutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#endif

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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
using ou::FileUtils;
using testsupport::kMiB;

// The user folders of the table, set before anything asks for them (the library keeps the
// first it finds).
bool const kUserFoldersSet = SetEnvironmentVariableW(CASE_ROAMING_VARIABLE, L"" CASE_ROAMING) &&
                             SetEnvironmentVariableW(CASE_LOCAL_VARIABLE, L"" CASE_LOCAL);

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
        {"getMimeType", [](std::string const& t) { return ou::MimeUtils::getMimeType(t); }},
        {"getFileExtension", [](std::string const& t) { return FileUtils::getFileExtension(t); }},
        {"getFileName", [](std::string const& t) { return FileUtils::getFileName(t); }},
        {"getParentDirectory", [](std::string const& t) { return FileUtils::getParentDirectory(t); }},
        {"getFileUrl", [](std::string const& t) { return FileUtils::getFileUrl(t); }},
        {"escapeFileName", [](std::string const& t) { return FileUtils::escapeFileName(t); }},
        {"getHistoryFileName", [](std::string const& t) { return FileUtils::getHistoryFileName(t); }},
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
        {"getFileExtension", [](std::wstring const& t) { return FileUtils::getFileExtension(t); }},
        {"getFileName", [](std::wstring const& t) { return FileUtils::getFileName(t); }},
        {"getParentDirectory", [](std::wstring const& t) { return FileUtils::getParentDirectory(t); }},
        {"getDestinationFolderNameW",
         [](std::wstring const& t) { return FileUtils::getDestinationFolderNameW(t); }},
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
        {"isImage", [](std::string const& t) { return ou::MimeUtils::isImage(t); }},
        {"shouldOpen", [](std::string const& t) { return ou::MimeUtils::shouldOpen(t); }},
        {"isImageFileType", [](std::string const& t) { return FileUtils::isImageFileType(t); }},
        {"fileExists", [](std::string const& t) { return FileUtils::fileExists(t); }},
        {"directoryExists", [](std::string const& t) { return FileUtils::directoryExists(t); }},
        {"checkFileReadPermissions",
         [](std::string const& t) { return FileUtils::checkFileReadPermissions(t); }},
    };
    return functions;
}

std::map<std::string, Predicate<wchar_t>> const& widePredicates() {
    static std::map<std::string, Predicate<wchar_t>> const functions{
        {"isValidJid", [](std::wstring const& t) { return ou::isValidJid(t); }},
        {"isWebUrl", [](std::wstring const& t) { return ou::isWebUrl(t); }},
        {"ValidURL", [](std::wstring const& t) { return ou::URLUtils::ValidURL(t); }},
        {"checkUrlConnection", [](std::wstring const& t) { return ou::URLUtils::checkUrlConnection(t); }},
    };
    return functions;
}

template <class Map, class Key>
typename Map::mapped_type const& lookUp(Map const& functions, Key const& key) {
    auto const found = functions.find(key);
    if (found == functions.end())
        throw std::logic_error("no function for the row " + testing::PrintToString(key));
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

// ---- File types, folders, configuration, languages ----

TEST(CaseTable, FileTypes) {
    for (auto const& c : kFileTypeCases) {
        EXPECT_EQ(static_cast<int>(c.type), static_cast<int>(FileUtils::getFileType(text(c.path))))
            << text(c.path);
        EXPECT_STREQ(c.name, FileUtils::getFileTypeName(text(c.path)));
    }
}

TEST(CaseTable, UrlsAvatarsAndFileSizes) {
    for (auto const& c : kCanonizeCases) {
        std::wstring canonical = L"unchanged";
        EXPECT_EQ(c.canonized != 0, ou::URLUtils::CanonizeUrl(wide(c.url), &canonical));
        EXPECT_EQ(c.canonized ? wide(c.canonical) : L"unchanged", canonical);
        EXPECT_EQ(c.canonized != 0, ou::URLUtils::CanonizeUrl(wide(c.url), nullptr));
    }
    for (auto const& c : kAvatarCases) {
        auto const size = static_cast<FileUtils::AvatarImageSize>(c.size);
        EXPECT_EQ(c.edge, FileUtils::getDpiAppropriateAvatarSize(c.dpi, size)) << c.dpi << " " << c.size;
        EXPECT_EQ(c.identifier, FileUtils::getDpiAppropriateAvatarIdentifier(c.dpi, size)) << c.dpi;
    }
    for (auto const& c : kRepresentationCases)
        EXPECT_EQ(c.edge, FileUtils::getImageSizeFromRepresentation(text(c.representation)));
    EXPECT_EQ("small32", FileUtils::getSmallAvatar32Identifier());
    EXPECT_EQ("medium64", FileUtils::getMediumAvatar64Identifier());
    EXPECT_EQ("medium100", FileUtils::getMediumAvatar100Identifier());
    EXPECT_EQ("large128", FileUtils::getLargeAvatar128Identifier());
    EXPECT_EQ(-1, FileUtils::fileSize("C:\\no-such-orvani-file"));
}

TEST(CaseTable, FileOperations) {
    testsupport::TempDir temp;
    std::string const dir = temp.pathUtf8();
    std::wstring const wideDir = temp.path();
    FileUtils::createDirectory(dir + "\\sub\\deeper");
    EXPECT_TRUE(FileUtils::directoryExists(dir + "\\sub\\deeper"));
    FileUtils::createParentDirectory(dir + "\\parent\\file.txt");
    EXPECT_TRUE(FileUtils::directoryExists(dir + "\\parent"));
    FileUtils::createMyOrvaniFilesDirectory(dir);
    FileUtils::createMyOrvaniChatsDirectory(dir);
    EXPECT_TRUE(FileUtils::directoryExists(dir + "\\MyOrvaniFiles"));
    EXPECT_TRUE(FileUtils::directoryExists(dir + "\\MyOrvaniChats"));

    std::string const copy = dir + "\\a.ini";
    ASSERT_TRUE(FileUtils::copyFile("C:\\windows\\win.ini", copy, true));
    EXPECT_FALSE(FileUtils::copyFile("C:\\windows\\win.ini", copy, true));
    EXPECT_EQ(FileUtils::fileSize("C:\\windows\\win.ini"), FileUtils::fileSize(copy));
    EXPECT_TRUE(FileUtils::checkFileReadPermissions(copy));
    EXPECT_EQ(0, FileUtils::renameFile(copy, dir + "\\b.ini"));
    EXPECT_EQ(0, FileUtils::wrenameFile(wideDir + L"\\b.ini", wideDir + L"\\a.ini"));
    std::wstring name = L"untouched";
    EXPECT_TRUE(FileUtils::findMatchingFile(wideDir + L"\\*.ini", name));
    EXPECT_EQ(L"a.ini", name);
    name = L"untouched";
    EXPECT_FALSE(FileUtils::findMatchingFile(wideDir + L"\\*.none", name));
    EXPECT_EQ(L"untouched", name);
    std::vector<std::wstring> files{L"kept"};
    FileUtils::getFilesFromDirectory(wideDir + L"\\*", L"ini", files);
    EXPECT_EQ((std::vector<std::wstring>{L"kept", wideDir + L"\\a.ini"}), files);
    std::vector<std::wstring> folders;
    FileUtils::getSubDirectories(wideDir, true, folders);
    EXPECT_NE(folders.end(), std::find(folders.begin(), folders.end(), wideDir + L"\\sub\\deeper\\"));
    FileUtils::removeFile(copy);
    EXPECT_FALSE(FileUtils::fileExists(copy));
    std::wstring const absolute = FileUtils::getAbsolutePath(L"rel\\x");
    EXPECT_EQ(FileUtils::getInstallationDirectory() + L"\\rel\\x", absolute);
    EXPECT_EQ(0u, FileUtils::getDummyHtml().rfind(L"file:///", 0));
}

std::map<OuClientFolder, std::function<std::string()>> const& narrowFolders() {
    static std::map<OuClientFolder, std::function<std::string()>> const getters{
        {OU_FOLDER_USER_ROAMING, FileUtils::getUserRoamingDir},
        {OU_FOLDER_USER_LOCAL_APP, FileUtils::getUserLocalAppDir},
        {OU_FOLDER_ROAMING_BASE, FileUtils::getRoamingBaseDirectory},
        {OU_FOLDER_LOCAL_APP_BASE, FileUtils::getLocalAppBaseDirectory},
        {OU_FOLDER_CONFIG, FileUtils::getConfigDirectory},
        {OU_FOLDER_USER_DATA_CONFIG, FileUtils::getUserDataConfigDirectory},
        {OU_FOLDER_CREDENTIALS, FileUtils::getCredentialsDirectory},
        {OU_FOLDER_CUSTOM_EMOTICONS, FileUtils::getCustomEmoticonsDirectory},
        {OU_FOLDER_LOG, FileUtils::getLogDirectory},
        {OU_FOLDER_CERTIFICATES, FileUtils::getCertificatesDirectory},
        {OU_FOLDER_DIAGNOSTICS, FileUtils::getDiagnosticsDirectory},
        {OU_FOLDER_TELEMETRY, FileUtils::getTelemetryDirectory},
        {OU_FOLDER_EDGE_CACHE, FileUtils::getEdgeCacheDirectory},
        {OU_FOLDER_CONTACTS, FileUtils::getContactsDirectory},
        {OU_FOLDER_PHOTOS, FileUtils::getPhotosDirectory},
        {OU_FOLDER_AVATAR_NAME, FileUtils::getAvatarDirectoryName},
        {OU_FOLDER_SPELL_CHECK_CUSTOM, FileUtils::getSpellCheckCustomDictionaryDirectory},
        {OU_FOLDER_SPELL_CHECK_USER, FileUtils::getSpellCheckUserDictionaryDirectory},
    };
    return getters;
}

TEST(CaseTable, Folders) {
    ASSERT_TRUE(kUserFoldersSet);
    for (auto const& c : kFolderCases)
        EXPECT_EQ(text(c.expected), lookUp(narrowFolders(), c.folder)()) << c.folder;
    for (auto const& c : kSharedFolderCases) {
        std::string const function = c.function;
        auto const get = function == "getMyOrvaniFilesLocation" ? FileUtils::getMyOrvaniFilesLocation
                                                                : FileUtils::getMyOrvaniFilesDirectory;
        EXPECT_EQ(text(c.expected), get(text(c.location), text(c.fallback))) << function;
    }
    for (auto const& c : kChatsFolderCases)
        EXPECT_EQ(text(c.expected),
                  FileUtils::getAutosaveChatsDirectoryForSignedInUser("E:\\x", "", text(c.user)));
    // The settable values move the bases; an empty value changes nothing.
    EXPECT_EQ("Orvani", FileUtils::getAppIdentifier());
    FileUtils::setAppIdentifier("Tester");
    FileUtils::setAppIdentifier("");
    FileUtils::setCompanyName("Firm");
    EXPECT_EQ("Tester", FileUtils::getAppIdentifier());
    EXPECT_EQ("Firm", FileUtils::getCompanyName());
    EXPECT_EQ(CASE_ROAMING "\\Firm\\Vuvezoz Eviveviruvirod\\Tester\\DMQ\\Config\\",
              FileUtils::getConfigDirectory());
    FileUtils::setInstallationDirectory(L"C:\\Program Files\\Client");
    EXPECT_EQ(L"C:\\Program Files\\Client", FileUtils::getInstallationDirectory());
    // What depends on the machine: given, and alike in both widths.
    EXPECT_NE(L"", FileUtils::getApplicationRunningDirectory());
    EXPECT_NE(L"", FileUtils::getUserTempDirectory());
}

TEST(CaseTable, Configuration) {
    namespace cfg = ou::ConfigUtils;
    std::map<OuConfigText, std::function<std::string()>> const texts{
        {OU_CONFIG_TRUE, [] { return testsupport::utf8(cfg::TRUEStr()); }},
        {OU_CONFIG_FALSE, [] { return testsupport::utf8(cfg::FALSEStr()); }},
        {OU_CONFIG_PRESENCE_SERVER_RIVANO, [] { return testsupport::utf8(cfg::PresenceServer::RIVANO()); }},
        {OU_CONFIG_PRESENCE_SERVER_KSP, [] { return testsupport::utf8(cfg::PresenceServer::KSP()); }},
        {OU_CONFIG_MEDIA_AUDIO, [] { return testsupport::utf8(cfg::MediaPreference::audio()); }},
        {OU_CONFIG_MEDIA_PREVIEW_VIDEO,
         [] { return testsupport::utf8(cfg::MediaPreference::previewVideo()); }},
        {OU_CONFIG_MEDIA_VIDEO, [] { return testsupport::utf8(cfg::MediaPreference::video()); }},
        {OU_CONFIG_RVW_SHOW_PHOTOS_KEY, [] { return testsupport::utf8(cfg::RVWUtils::getShowPhotosKey()); }},
        {OU_CONFIG_RVW_PHOTOS_COMPACT_VIEW,
         [] { return testsupport::utf8(cfg::RVWUtils::getPhotosCompactView()); }},
        {OU_CONFIG_RVW_PHOTOS_FULL_VIEW,
         [] { return testsupport::utf8(cfg::RVWUtils::getPhotosFullView()); }},
        {OU_CONFIG_RVW_TRUE_VALUE, [] { return testsupport::utf8(cfg::RVWUtils::getTrueValue()); }},
        {OU_CONFIG_RVW_FALSE_VALUE, [] { return testsupport::utf8(cfg::RVWUtils::getFalseValue()); }},
        {OU_CONFIG_RVW_ACCESSIBLE_PRESENCE_KEY,
         [] { return testsupport::utf8(cfg::RVWUtils::getAccessiblePresenceKey()); }},
        {OU_CONFIG_RVW_ENABLE_ACCESSIBLE_PRESENCE,
         [] { return testsupport::utf8(cfg::RVWUtils::getEnableAccessiblePresenceValue()); }},
        {OU_CONFIG_RVW_DISABLE_ACCESSIBLE_PRESENCE,
         [] { return testsupport::utf8(cfg::RVWUtils::getDisableAccessiblePresenceValue()); }},
        {OU_CONFIG_USER_XML_FILE_NAME, [] { return cfg::FileNames::OrvaniConfigUserXMLFileName(); }},
        {OU_CONFIG_USER_XML_STORE_NAME, [] { return cfg::ConfigStoreNames::OrvaniConfigUserXMLStoreName(); }},
        {OU_CONFIG_TFTP_DEFAULT_XML_FILE_NAME,
         [] { return testsupport::utf8(cfg::TFTP::DefaultXmlFileName()); }},
        {OU_CONFIG_TFTP_GROUP_XML_FILE_KEY, [] { return testsupport::utf8(cfg::TFTP::GroupXmlFileKey()); }},
        {OU_CONFIG_DONT_LOG_PASSWORD_KEY, [] { return testsupport::utf8(cfg::DontLog::AD_Password_Key()); }},
        {OU_CONFIG_DONT_LOG_HIDDEN_PASSWORD,
         [] { return testsupport::utf8(cfg::DontLog::Hidden_Password()); }},
        {OU_CONFIG_DIRECTORY_SERVER_RIVANO, [] { return testsupport::utf8(cfg::DirectoryServer::RIVANO()); }},
        {OU_CONFIG_DIRECTORY_SERVER_QRM, [] { return testsupport::utf8(cfg::DirectoryServer::QRM()); }},
        {OU_CONFIG_DIRECTORY_SERVER_HVN, [] { return testsupport::utf8(cfg::DirectoryServer::HVN()); }},
    };
    ASSERT_EQ(static_cast<size_t>(OU_CONFIG_TEXT_COUNT), texts.size());
    for (auto const& c : kConfigTextCases) EXPECT_EQ(c.expected, lookUp(texts, c.text)()) << c.text;

    std::map<OuConfigConverter, std::function<int(std::wstring const&)>> const converters{
        {OU_CONVERT_TRUE_FALSE, [](std::wstring const& t) { return cfg::Converter(t) ? 1 : 0; }},
        {OU_CONVERT_ON_PREM_SSO_TYPE,
         [](std::wstring const& t) { return int(cfg::OnPremSsoType::Converter(t)); }},
        {OU_CONVERT_PRODUCT_MODE, [](std::wstring const& t) { return int(cfg::ProductMode::Converter(t)); }},
        {OU_CONVERT_PRESENCE_SERVER,
         [](std::wstring const& t) { return int(cfg::PresenceServer::Converter(t)); }},
        {OU_CONVERT_MEDIA_PREFERENCE,
         [](std::wstring const& t) { return int(cfg::MediaPreference::Converter(t)); }},
        {OU_CONVERT_DIRECTORY_SERVER,
         [](std::wstring const& t) { return int(cfg::DirectoryServer::Converter(t)); }},
        {OU_CONVERT_CTI_WINDOW_BEHAVIOUR,
         [](std::wstring const& t) {
             return int(cfg::TelephonyConfigConstants::CTIWindowBehaviourConvert(t));
         }},
    };
    for (auto const& c : kConverterCases)
        EXPECT_EQ(c.expected, lookUp(converters, c.converter)(wide(c.text)))
            << testsupport::utf8(wide(c.text));

    EXPECT_EQ(L"Phone_Mode", cfg::ProductMode::toWideString(cfg::ProductMode::PhoneMode));
    EXPECT_EQ(L"Default", cfg::ProductMode::toWideString(cfg::ProductMode::UnknownMode));
    std::vector<std::string> const pieces =
        cfg::ExcludeDMQDeviceNames::ConvertPrefixStringToVector(wide(kPrefixString));
    ASSERT_EQ(sizeof kPrefixPieces / sizeof kPrefixPieces[0], pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(text(kPrefixPieces[i]), pieces[i]);
    EXPECT_FALSE(cfg::UXModelConfig::GetIsOneWindow());
    cfg::UXModelConfig::SetIsOneWindow(true);
    EXPECT_TRUE(cfg::UXModelConfig::GetIsOneWindow());
}

TEST(CaseTable, Languages) {
    namespace spell = ou::SpellCheck;
    for (auto const& c : kLanguageCases) {
        std::wstring const id = L" for " + std::to_wstring(c.langId);
        EXPECT_EQ(c.locale, testsupport::utf8(ou::langIdToLocale(c.langId))) << c.langId;
        EXPECT_EQ(c.fileName, testsupport::utf8(ou::getLanguageFileName(c.langId, L"Strings"))) << c.langId;
        EXPECT_EQ(c.cloudLocale, testsupport::utf8(ou::getCloudFormatLocale(c.langId))) << c.langId;
        EXPECT_EQ(c.windowsLocale, testsupport::utf8(spell::langIdToLocale(c.langId))) << c.langId;
        EXPECT_EQ(c.region, testsupport::utf8(spell::langIdToSubLocaleSymbol(c.langId))) << c.langId;
        EXPECT_EQ(c.rightToLeft != 0, spell::isRtlLanguage(c.langId)) << c.langId;
    }
    EXPECT_EQ(L"Deutsch", spell::langIdToNativeLanguageName(0x0407));
    EXPECT_EQ(L"_DE", ou::getLanguageFileName(0x0407, nullptr));
    for (auto const& c : kLocaleNameCases) EXPECT_EQ(c.langId, spell::localeToLangId(wide(c.name).c_str()));
    EXPECT_EQ(9, spell::localeToLangId(nullptr));
    std::vector<std::wstring> names;
    for (auto const& name : kDictionaryNames) names.push_back(wide(name));
    for (auto const& c : kFallbackCases)
        EXPECT_EQ(c.fallback, spell::getFallbackLanguage(c.langId, names)) << c.langId;
    std::vector<std::wstring> installed{L"replaced"};
    spell::getSpellCheckLanguages(installed);
    EXPECT_TRUE(std::find(installed.begin(), installed.end(), L"replaced") == installed.end());
    (void)spell::getDefaultUserLanguage();
}

TEST(CaseTable, Executable) {
    using ou::EnvironmentUtils;
    std::wstring const path = EnvironmentUtils::getPathToExecutable();
    std::wstring const name = EnvironmentUtils::getNameOfExecutable();
    EXPECT_TRUE(name == L"capi_cxx_table_test.exe" || name == L"capi_c_layer_test.exe")
        << testsupport::utf8(name);
    EXPECT_EQ(EnvironmentUtils::getLocationOfExecutable() + L"\\" + name, path);
    int const kind = EnvironmentUtils::getEnvironmentType();
    EXPECT_TRUE(kind >= 0 && kind <= 2) << kind;
}

TEST(CaseTable, Registry) {
    using ou::RegistryUtils;
    std::wstring const key = L"Software\\OrvaniCapiTable-" + std::to_wstring(GetCurrentProcessId());
    EXPECT_EQ(L"Software\\Zenlo Systems, Inc.\\Vuvezoz Eviveviruvirod\\Orvani",
              RegistryUtils::getOrvaniRegistryRoot());
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, key + L"\\child", L"plain", L"Name",
                                             KEY_WRITE);
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, key + L"\\child", L"hush",
                                             L"connectionpassword", KEY_WRITE);
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, key, 42, KEY_WRITE);
    EXPECT_EQ(L"plain", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key + L"\\child",
                                                                  L"Name", KEY_READ));
    EXPECT_EQ(L"42",
              RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key, L"Contexts", KEY_READ));
    std::wstring const dump = RegistryUtils::queryKeyforSubKeysAndValues(key);
    EXPECT_NE(std::wstring::npos, dump.find(L"Name=\"plain\"")) << testsupport::utf8(dump);
    EXPECT_EQ(std::wstring::npos, dump.find(L"hush")) << testsupport::utf8(dump);
    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key));
    EXPECT_EQ(L"", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key, L"Contexts", KEY_READ));
}

class CountedCommand : public ou::Command {
public:
    CountedCommand(int& performed, int& deleted, bool fails)
        : performed_(performed), deleted_(deleted), fails_(fails) {}
    ~CountedCommand() override { ++deleted_; }
    void perform() override {
        ++performed_;
        if (fails_) throw std::runtime_error("failed on purpose");
    }
    std::string describe() override { return "counted"; }

private:
    int& performed_;
    int& deleted_;
    bool fails_;
};

TEST(CaseTable, Commands) {
    int performed = 0, deleted = 0;
    ou::Executor::execute(new CountedCommand(performed, deleted, false));
    EXPECT_EQ(1, performed);
    EXPECT_EQ(1, deleted);
    EXPECT_THROW(ou::Executor::execute(new CountedCommand(performed, deleted, true)), std::runtime_error);
    EXPECT_EQ(2, performed);
    EXPECT_EQ(2, deleted);
    ou::Executor::execute(nullptr);
}

TEST(CaseTable, TimeBase) {
    using ou::TimeUtils;
    for (auto const& c : kTimeCases) {
        std::string const function = c.function;
        long long const result = function == "Time_tToMicroseconds" ? TimeUtils::Time_tToMicroseconds(c.input)
                                 : function == "MicrosecondsToTime_t"
                                     ? TimeUtils::MicrosecondsToTime_t(c.input)
                                     : TimeUtils::getMidnightOnSameDay(c.input);
        EXPECT_EQ(c.expected, result) << function << " " << c.input;
    }
    SYSTEMTIME time;
    static_assert(sizeof time == sizeof kSystemTime, "one layout");
    std::memcpy(&time, &kSystemTime, sizeof time);
    EXPECT_EQ(kSystemTimeMicroseconds, TimeUtils::SystemTimeToMicroseconds(time));
    EXPECT_EQ(kSystemTimeSeconds, TimeUtils::SystemTimeToTime_t(time));
    SYSTEMTIME const back = TimeUtils::MicrosecondsToSystemTime(kSystemTimeMicroseconds);
    EXPECT_EQ(0, std::memcmp(&back, &kSystemTime, sizeof back));
    SYSTEMTIME const fromSeconds = TimeUtils::Time_tToSystemTime(kSystemTimeSeconds);
    EXPECT_EQ(0, fromSeconds.wMilliseconds);
    EXPECT_EQ(20, fromSeconds.wSecond);
    std::memcpy(&time, &kRefusedSystemTime, sizeof time);
    EXPECT_EQ(0, TimeUtils::SystemTimeToMicroseconds(time));
    EXPECT_EQ(kRefusedSystemTimeSeconds, TimeUtils::SystemTimeToTime_t(time));

    long long const now = TimeUtils::UTCNowInMicroseconds();
    EXPECT_GT(now, kSystemTimeMicroseconds);
    EXPECT_EQ(now / 1000000 / 3600, TimeUtils::LocalToUtc(TimeUtils::UtcToLocal(now)) / 1000000 / 3600);
    SYSTEMTIME const local = TimeUtils::UtcToLocal(back);
    SYSTEMTIME const utc = TimeUtils::LocalToUtc(local);
    EXPECT_EQ(0, std::memcmp(&utc, &back, sizeof utc));
    EXPECT_NE(0, TimeUtils::LocalNowInMicroseconds());
    std::wstring const iso = TimeUtils::UTCNowInIso8601();
    ASSERT_EQ(20u, iso.size());
    EXPECT_EQ(L'Z', iso.back());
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

TEST(CLayer, ThreadsRunTheFunctionOnAThreadOfTheirOwn) {
    std::atomic<DWORD> ranOn{0};
    ou::Thread thread = ou::ThreadHelper::executeOnNewThread([&] { ranOn = GetCurrentThreadId(); });
    EXPECT_EQ(0, thread.join());
    EXPECT_NE(0u, ranOn.load());
    EXPECT_NE(GetCurrentThreadId(), ranOn.load());
    // An exception stays on the thread; the thread still ends.
    ou::Thread failing = ou::ThreadHelper::executeOnNewThread([] { throw std::runtime_error("on purpose"); });
    EXPECT_EQ(0, failing.join());
}

#endif

}  // namespace
