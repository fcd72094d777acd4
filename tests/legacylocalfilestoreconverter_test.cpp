// The migration of the old configuration store, with real files in a temporary configuration
// folder: when it runs, how the old lines are parsed and merged, the exact XML it writes (read
// back with libxml2's reader), what its debug records show, and that a failed write leaves no
// store behind.
#include "orvaniutils/legacylocalfilestoreconverter.h"

#include <gtest/gtest.h>
#include <libxml/xmlreader.h>
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dmqlogger.h"
#include "support/childprocess.h"
#include "support/mainlog.h"
#include "support/testsupport.h"
#include "support/waiting.h"
#include "win/scopedhandle.h"

namespace {

using namespace std::string_literals;
using orvaniutils::LegacyLocalFileStoreConverter;
using Settings = std::map<std::string, std::string>;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

const char kCategory[] = "orvaniutils.LegacyLocalFileStoreConverter";
const char kPassword[] = "s3cr\xC3\xA9t&<pa:ss>";

// The settings of an XML store as libxml2's reader sees them, in file order.
std::vector<std::pair<std::string, std::string>> readStore(std::wstring const& path) {
    std::vector<std::pair<std::string, std::string>> settings;
    std::string content = readFile(path);
    xmlTextReaderPtr reader = xmlReaderForMemory(content.data(), static_cast<int>(content.size()), nullptr,
                                                 nullptr, XML_PARSE_NONET);
    EXPECT_NE(nullptr, reader);
    if (!reader) return settings;
    int status;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
        std::string element = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        if (element == "Orvani") continue;
        EXPECT_EQ("userConfig", element);
        xmlChar* name = xmlTextReaderGetAttribute(reader, BAD_CAST "name");
        xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST "value");
        settings.emplace_back(name ? reinterpret_cast<char*>(name) : "<none>",
                              value ? reinterpret_cast<char*>(value) : "<none>");
        xmlFree(name);
        xmlFree(value);
    }
    EXPECT_EQ(0, status) << "the store does not parse";
    xmlFreeTextReader(reader);
    return settings;
}

size_t countOf(std::string const& text, std::string const& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

size_t warningsIn(std::string const& log) {
    size_t count = 0;
    for (testsupport::LogRecord const& record : testsupport::recordsOf(log))
        if (record.level == "WARN" && record.category == kCategory) ++count;
    return count;
}

// Whether the folder lists the name; unlike GetFileAttributesW, also true for a link to a device.
bool isListed(std::wstring const& path) {
    WIN32_FIND_DATAW found;
    orvaniutils::win::UniqueFindHandle search(FindFirstFileW(path.c_str(), &found));
    return search.isValid();
}

Settings readStoreAsMap(std::wstring const& path) {
    auto listed = readStore(path);
    return Settings(listed.begin(), listed.end());
}

// The text as UTF-16 bytes, as an editor saves it.
std::string utf16Bytes(std::wstring const& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Each ctest test runs in a process of its own: a configuration folder and a main log of its own.
class LegacyStore : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, DMQLogger_initialize(logDir_.pathUtf8().append("\\orvani.log").c_str()));
        DMQLogger_setDebugEnabled(kCategory, 1);
    }

    std::wstring path(const wchar_t* name) const { return config_.file(name); }
    std::wstring userData() const { return path(L"userData.properties"); }
    std::wstring configData() const { return path(L"configData.properties"); }
    std::wstring store() const { return path(L"orvaniLocalConfig.xml"); }
    std::wstring temporaryStore() const { return path(L"orvaniLocalConfig.xml.tmp"); }

    std::string logText() {
        DMQLogger_flush();
        return readFile(logDir_.file(L"orvani.log"));
    }

    testsupport::TempDir config_;
    testsupport::TempDir logDir_;
    testsupport::ScopedEnv configDir_{L"ORVANI_CONFIG_DIR", config_.path().c_str()};
};

TEST_F(LegacyStore, AStoreOfTheCurrentKindMeansNothingToDo) {
    for (const wchar_t* present : {L"orvaniLocalConfig.xml", L"orvaniLocalConfig.dat"}) {
        SCOPED_TRACE(testsupport::utf8(present));
        writeFile(userData(), "a:1\n");
        writeFile(path(present), "kept");
        EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
        EXPECT_EQ("kept", readFile(path(present)));
        EXPECT_FALSE(fileExists(temporaryStore()));
        DeleteFileW(path(present).c_str());
    }
    EXPECT_FALSE(fileExists(store()));
    EXPECT_EQ(std::string::npos, logText().find(kCategory)) << "nothing is logged";
}

TEST_F(LegacyStore, WithoutOldSettingsNothingIsWritten) {
    EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    writeFile(userData(), "# only a comment\n\n   \n");
    writeFile(configData(), "");
    EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_FALSE(fileExists(store()));
    EXPECT_FALSE(fileExists(temporaryStore()));
    std::string log = logText();
    EXPECT_NE(std::string::npos,
              log.find("orvaniLocalConfig.xml does not exist. Attempting to migrate 9.1 config"));
    EXPECT_NE(std::string::npos, log.find("config values retrieved from userData.properties"));
    EXPECT_EQ(std::string::npos, log.find("data converted to new file and xml format"));
}

TEST_F(LegacyStore, OnlyTheFilesThatExistAreReported) {
    writeFile(configData(), "k : x : v\n");
    EXPECT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"k", "v"}}), readStoreAsMap(store()));
    std::string log = logText();
    EXPECT_EQ(std::string::npos, log.find("retrieved from userData.properties"));
    EXPECT_NE(std::string::npos, log.find("config values retrieved from configData.properties"));
    EXPECT_NE(std::string::npos, log.find("data converted to new file and xml format"));
    // The next start finds the store and leaves it and the old file alone.
    std::string written = readFile(store());
    EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ(written, readFile(store()));
    EXPECT_EQ("k : x : v\n", readFile(configData()));
}

TEST_F(LegacyStore, LinesAreParsedAndMergedInFileOrder) {
    writeFile(userData(),
              "a : b : c\n"
              "   # indented comment : x\n"
              "#comment\n"
              "\n"
              "   \t \n"
              "nocolon\n"
              "trailing:\n"
              "empty fields::two\n"
              "crlf : value \r\n"
              "\r\n"
              "both : from user data\n"
              "repeated : first\n"
              "repeated : last\n"
              "ipv6 : fe80::1\n"
              "url : http://host:8080/x\n"
              " : no key\n"
              "last line : without line end");
    writeFile(configData(),
              "k : x : v\n"
              "k2 : x\n"
              "k3::v3\n"
              "k4 : x : y : z\n"
              "both : x : from config data\n"
              "# both : x : comment\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    Settings expected = {
        {"a", "b : c"},
        {"nocolon", ""},
        {"trailing", ""},
        {"empty fields", ":two"},
        {"crlf", "value"},
        {"both", "from config data"},
        {"repeated", "last"},
        {"ipv6", "fe80::1"},
        {"url", "http://host:8080/x"},
        {"", "no key"},
        {"last line", "without line end"},
        {"k", "v"},
        {"k2", ""},
        {"k3", "v3"},
        {"k4", "y : z"},
    };
    EXPECT_EQ(expected, readStoreAsMap(store()));
}

// A text stream of the C run-time ends the file at the first Ctrl-Z; every later setting would
// be lost.
TEST_F(LegacyStore, ACtrlZEndsNeitherTheLineNorTheFile) {
    writeFile(userData(),
              "a : 1\x1A"
              "2\r\nb : 2\r\n\x1A\r\nc : 3");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"a",
                         "1\xEF\xBF\xBD"
                         "2"},
                        {"b", "2"},
                        {"\xEF\xBF\xBD", ""},
                        {"c", "3"}}),
              readStoreAsMap(store()));
}

TEST_F(LegacyStore, AByteOrderMarkBelongsToNoKey) {
    writeFile(userData(),
              "\xEF\xBB\xBF"
              "first : 1\n\xEF\xBB\xBF"
              "second : 2\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"first", "1"},
                        {"\xEF\xBB\xBF"
                         "second",
                         "2"}}),
              readStoreAsMap(store()));
}

// A first line of exactly the longest length is read whatever mark stands before it.
TEST_F(LegacyStore, AByteOrderMarkCountsTowardNoLimit) {
    const size_t longest = LegacyLocalFileStoreConverter::kLongestLine;
    const std::string line = "long : " + std::string(longest - 7, 'v');
    ASSERT_EQ(longest, line.size());
    for (std::string const& content :
         {"\xEF\xBB\xBF" + line + "\r\nnext : 2\n",
          utf16Bytes(L"\xFEFF" + testsupport::utf16(line) + L"\r\nnext : 2\n", false)}) {
        DeleteFileW(store().c_str());
        writeFile(userData(), content);
        ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
        Settings stored = readStoreAsMap(store());
        EXPECT_EQ(line.substr(7), stored["long"]);
        EXPECT_EQ("2", stored["next"]);
    }
}

// Notepad's "Unicode" is UTF-16 with its byte-order mark, in either byte order: the settings
// come out as they were written, and the password is masked as in any other store.
TEST_F(LegacyStore, AStoreInUtf16IsReadAsText) {
    const std::wstring lines =
        L"\xFEFF"
        L"ConnectionPassword : " +
        testsupport::utf16(kPassword) + L"\r\ncaf\xE9 : \xD83D\xDE00 and \x20AC\r\nuser : alice\r\n";
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        DeleteFileW(store().c_str());
        writeFile(userData(), utf16Bytes(lines, bigEndian));
        writeFile(configData(), utf16Bytes(L"\xFEFFk : x : v\n", bigEndian));
        const size_t logStart = logText().size();
        ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
        EXPECT_EQ((Settings{{"ConnectionPassword", kPassword},
                            {"caf\xC3\xA9", "\xF0\x9F\x98\x80 and \xE2\x82\xAC"},
                            {"k", "v"},
                            {"user", "alice"}}),
                  readStoreAsMap(store()));
        std::string log = logText().substr(logStart);
        EXPECT_NE(std::string::npos, log.find("ConnectionPassword: *******\n"));
        EXPECT_NE(std::string::npos, log.find("user: alice\n"));
        EXPECT_EQ(std::string::npos, log.find("s3cr"));
        EXPECT_EQ(std::string::npos, log.find(utf16Bytes(L"s3cr", bigEndian)));
    }
}

// A file that cannot be read as text is refused, like one that is too large: false, no store,
// the old files as they were, a warning, and neither a key of replacement characters nor the
// password anywhere.
TEST_F(LegacyStore, AStoreThatIsNotTextIsRefused) {
    const std::wstring password = L"ConnectionPassword : " + testsupport::utf16(kPassword) + L"\r\n";
    struct Case {
        const char* what;
        std::string content;
    } const cases[] = {
        {"UTF-16 without its mark", utf16Bytes(password, false)},
        {"big-endian UTF-16 without its mark", utf16Bytes(password, true)},
        {"UTF-16 cut in a unit", utf16Bytes(L"\xFEFF" + password, false) + "x"},
        {"UTF-16 with a lone surrogate", utf16Bytes(L"\xFEFF" + password + L"a : \xD800\r\n", false)},
        {"UTF-16 with a reversed pair", utf16Bytes(L"\xFEFF" + password + L"a : \xDE00\xD83D\r\n", true)},
        {"UTF-32", "\xFF\xFE\0\0"s + utf16Bytes(password, false)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userData(), c.content);
        writeFile(configData(), "kept : x : 1\n");
        const size_t logStart = logText().size();
        EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
        EXPECT_FALSE(fileExists(store()));
        EXPECT_FALSE(fileExists(temporaryStore()));
        EXPECT_TRUE(c.content == readFile(userData()));
        std::string log = logText().substr(logStart);
        EXPECT_NE(std::string::npos,
                  log.find("userData.properties is neither UTF-8 nor UTF-16 text: nothing is migrated"));
        EXPECT_EQ(1u, warningsIn(log));
        EXPECT_EQ(std::string::npos, log.find("s3cr"));
        for (bool bigEndian : {false, true})
            EXPECT_EQ(std::string::npos, log.find(utf16Bytes(L"s3cr", bigEndian)));
    }
}

TEST_F(LegacyStore, TheStoreHasExactlyTheClientsLayout) {
    writeFile(userData(), "b=x : 2\na : 1\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    // The writer is asked for "utf-8" and declares the name of its encoder.
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Orvani>\n"
        " <userConfig name=\"a\" value=\"1\"/>\n"
        " <userConfig name=\"b=x\" value=\"2\"/>\n"
        "</Orvani>\n",
        readFile(store()));
    EXPECT_FALSE(fileExists(temporaryStore()));
}

TEST_F(LegacyStore, SpecialCharactersAreEscapedInTheAttributes) {
    writeFile(userData(), "q : say \"hi\" & <bye> 'now'\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    std::string content = readFile(store());
    EXPECT_NE(std::string::npos, content.find("value=\"say &quot;hi&quot; &amp; &lt;bye&gt; 'now'\""))
        << content;
}

TEST_F(LegacyStore, KeysAndValuesComeBackByteForByte) {
    Settings settings = {
        {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"emoji", "\xF0\x9F\x98\x80 and \xE2\x82\xAC"},
        {"quotes \"'", "a\"b'c"},
        {"amp&lt;", "&amp; & &#65;"},
        {"<angle>", "</Orvani><x>"},
        {"tab", "a\tb"},
        {"colons", "a:b::c:"},
        {"no-break", "\xC2\xA0x\xC2\xA0"},
    };
    std::string lines;
    for (auto const& setting : settings) lines += setting.first + ":" + setting.second + "\n";
    writeFile(userData(), lines);
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ(settings, readStoreAsMap(store()));
}

TEST_F(LegacyStore, WhatXmlCannotCarryBecomesTheReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    writeFile(userData(),
              "bad\xFF : \xC3(x\xFE\n"
              "control : a\x01"
              "b\x1F"
              "c\n"
              "nul : a\0b\n"
              "surrogate : \xED\xA0\x80\n"
              "nonchar : \xEF\xBF\xBF\n"
              "cr : a\rb\n"s);
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    Settings stored = readStoreAsMap(store());
    EXPECT_EQ(replacement + "(x" + replacement, stored["bad" + replacement]);
    EXPECT_EQ("a" + replacement + "b" + replacement + "c", stored["control"]);
    EXPECT_EQ("a" + replacement + "b", stored["nul"]);
    EXPECT_EQ("a\rb", stored["cr"]);
    EXPECT_EQ(6u, stored.size());
    // However Windows splits an invalid sequence, every unit of it is a replacement character.
    for (const char* key : {"surrogate", "nonchar"}) {
        ASSERT_FALSE(stored[key].empty()) << key;
        for (size_t i = 0; i < stored[key].size(); i += replacement.size())
            EXPECT_EQ(replacement, stored[key].substr(i, replacement.size())) << key;
    }
}

TEST_F(LegacyStore, ThePasswordIsMaskedInTheLogOnly) {
    writeFile(userData(), std::string("ConnectionPassword : ") + kPassword + "\nuser : alice\n");
    writeFile(configData(), std::string("connectionpassword : x : ") + kPassword + "\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    Settings stored = readStoreAsMap(store());
    EXPECT_EQ(kPassword, stored["ConnectionPassword"]);
    EXPECT_EQ(kPassword, stored["connectionpassword"]);

    std::string log = logText();
    EXPECT_NE(std::string::npos, log.find("logging converted data to be saved to xml"));
    EXPECT_NE(std::string::npos, log.find("ConnectionPassword: *******\n"));
    EXPECT_NE(std::string::npos, log.find("connectionpassword: *******\n"));
    EXPECT_NE(std::string::npos, log.find("user: alice\n"));
    EXPECT_EQ(std::string::npos, log.find("s3cr"));
}

TEST_F(LegacyStore, WithDebugOffNothingIsLogged) {
    DMQLogger_setDebugEnabled(kCategory, 0);
    writeFile(userData(), std::string("ConnectionPassword : ") + kPassword + "\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ(std::string::npos, logText().find(kCategory));
}

TEST_F(LegacyStore, LongLinesAndManySettings) {
    // The longest line that is read, line end not counted: 64 KiB of colons and letters.
    const size_t longest = LegacyLocalFileStoreConverter::kLongestLine;
    std::string longValue = testsupport::repeated("v:", (longest - 7) / 2) + "v";
    std::string lines = "long : " + longValue + "\r\n";
    ASSERT_EQ(longest + 1, lines.size() - 1);
    for (int i = 0; i < 10000; ++i) lines += "key" + std::to_string(i) + " : " + std::to_string(i) + "\n";
    writeFile(userData(), lines);
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    Settings stored = readStoreAsMap(store());
    EXPECT_EQ(10001u, stored.size());
    EXPECT_EQ(longValue, stored["long"]);
    EXPECT_EQ("9999", stored["key9999"]);
}

// One line of hundreds of megabytes used to exhaust the address space on every start. A longer
// line is skipped with a warning that names it (but not what it holds); the rest is migrated.
TEST_F(LegacyStore, ALineLongerThanTheLimitIsSkippedWithARecord) {
    DMQLogger_setDebugEnabled(kCategory, 0);
    const size_t longest = LegacyLocalFileStoreConverter::kLongestLine;
    writeFile(userData(), "first : 1\n" + std::string(longest, 's') + " : x\n" + "third : 3\n" +
                              "ConnectionPassword : " + std::string(testsupport::kMiB, 'p') + "\nlast : 5");
    writeFile(configData(), "k : x : " + std::string(longest, 'c') + "\nk2 : x : 2\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"first", "1"}, {"third", "3"}, {"last", "5"}, {"k2", "2"}}),
              readStoreAsMap(store()));
    std::string log = logText();
    EXPECT_NE(std::string::npos,
              log.find("line 2 of userData.properties is longer than 65536 bytes and is skipped"));
    EXPECT_NE(std::string::npos,
              log.find("line 4 of userData.properties is longer than 65536 bytes and is skipped"));
    EXPECT_NE(std::string::npos,
              log.find("line 1 of configData.properties is longer than 65536 bytes and is skipped"));
    EXPECT_EQ(3u, warningsIn(log));
    EXPECT_EQ(std::string::npos, log.find("ppppp"));
}

// Under the limit an old file is migrated whole; over it, nothing is: the result is false, no
// store is written and both old files stay as they are, so that nothing is lost by a store
// made of part of the settings. Sparse files stand for old stores that grew without bounds.
TEST_F(LegacyStore, AnOldFileLargerThanTheLimitIsRefusedWithARecord) {
    const size_t largest = LegacyLocalFileStoreConverter::kLargestLegacyFile;
    std::string line = "key0000000 : " + std::string(50, 'v') + "\n";
    std::string atTheLimit;
    for (size_t i = 0; atTheLimit.size() + line.size() <= largest; ++i) {
        std::string number = std::to_string(i);
        line.replace(10 - number.size(), number.size(), number);
        atTheLimit += line;
    }
    atTheLimit.append(largest - atTheLimit.size(), '\n');
    ASSERT_EQ(largest, atTheLimit.size());
    writeFile(userData(), atTheLimit);
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_GT(readStoreAsMap(store()).size(), 60000u);
    DeleteFileW(store().c_str());

    // A sparse size stands for a file of that many NUL bytes; 0 for the limit and one byte more.
    struct Case {
        const char* what;
        std::wstring refused;
        std::wstring other;
        const char* name;
        long long sparseSize;
    } const cases[] = {
        {"one byte over, first file", userData(), configData(), "userData.properties", 0},
        {"one byte over, second file", configData(), userData(), "configData.properties", 0},
        {"300 MiB of one line", userData(), configData(), "userData.properties", 300ll << 20},
        {"a size that 32 bits cut to 16 bytes", configData(), userData(), "configData.properties",
         (4ll << 30) + 16},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(store().c_str());
        writeFile(c.other, "kept : 1\n");
        if (c.sparseSize == 0) {
            writeFile(c.refused, atTheLimit + "x");
        } else {
            orvaniutils::win::UniqueHandle file(CreateFileW(c.refused.c_str(), GENERIC_WRITE, 0, nullptr,
                                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file.isValid());
            LARGE_INTEGER size;
            size.QuadPart = c.sparseSize;
            ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN));
            ASSERT_TRUE(SetEndOfFile(file.get()));
        }
        WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
        ASSERT_TRUE(GetFileAttributesExW(c.refused.c_str(), GetFileExInfoStandard, &before));
        const std::string refusal =
            std::string(c.name) + " is larger than 4194304 bytes: nothing is migrated";
        const size_t refusalsBefore = countOf(logText(), refusal);
        EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
        EXPECT_FALSE(fileExists(store()));
        EXPECT_FALSE(fileExists(temporaryStore()));
        ASSERT_TRUE(GetFileAttributesExW(c.refused.c_str(), GetFileExInfoStandard, &after));
        EXPECT_EQ(before.nFileSizeLow, after.nFileSizeLow) << "the old file is left as it was";
        EXPECT_EQ(before.nFileSizeHigh, after.nFileSizeHigh);
        EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
        EXPECT_EQ("kept : 1\n", readFile(c.other));
        EXPECT_EQ(refusalsBefore + 1, countOf(logText(), refusal));
        DeleteFileW(c.refused.c_str());
    }
}

// Control characters become U+FFFD in the store; keys that then read alike are one setting,
// the later line winning, as for keys that were alike from the start.
TEST_F(LegacyStore, KeysThatXmlMakesAlikeAreOneSetting) {
    const std::string replaced = "a\xEF\xBF\xBD";
    writeFile(userData(), "a\x01 : 1\na\x02 : 2\nb : 3\n");
    writeFile(configData(), "a\x1F : x : 4\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    auto listed = readStore(store());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{replaced, "4"}, {"b", "3"}}), listed);
    DeleteFileW(store().c_str());
    writeFile(configData(), "");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{replaced, "2"}, {"b", "3"}}),
              readStore(store()));

    // Settings handed in directly: the last in key order wins.
    Settings settings = {{"a\x01", "1"}, {"a\x02", "2"}, {"a\xFF", "3"}, {"b", "4"}};
    std::wstring direct = path(L"direct.xml");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::writeXmlFile(settings, testsupport::utf8(direct)));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{replaced, "3"}, {"b", "4"}}),
              readStore(direct));
}

TEST_F(LegacyStore, AFolderThatIsMissingGivesFalse) {
    testsupport::ScopedEnv missing(L"ORVANI_CONFIG_DIR", (config_.path() + L"\\missing").c_str());
    EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    Settings settings = {{"a", "1"}};
    EXPECT_FALSE(
        LegacyLocalFileStoreConverter::writeXmlFile(settings, config_.pathUtf8() + "\\missing\\x.xml"));
    EXPECT_FALSE(fileExists(config_.path() + L"\\missing"));
}

TEST_F(LegacyStore, ANonAsciiFolderWorks) {
    std::wstring folder = config_.path() + L"\\K\u00F6ln \u65E5\u672C";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    testsupport::ScopedEnv nonAscii(L"ORVANI_CONFIG_DIR", folder.c_str());
    writeFile(folder + L"\\userData.properties", "a : 1\n");
    EXPECT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"a", "1"}}), readStoreAsMap(folder + L"\\orvaniLocalConfig.xml"));
}

TEST_F(LegacyStore, ALeftoverOfAnEarlierWriteIsWrittenOver) {
    writeFile(temporaryStore(), std::string(100000, 'x'));
    writeFile(userData(), "a : 1\n");
    ASSERT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ((Settings{{"a", "1"}}), readStoreAsMap(store()));
    EXPECT_FALSE(fileExists(temporaryStore()));
}

TEST_F(LegacyStore, AStoreThatAppearedMeanwhileIsNotReplaced) {
    writeFile(store(), "the newer store");
    Settings settings = {{"a", "1"}};
    EXPECT_FALSE(LegacyLocalFileStoreConverter::writeXmlFile(settings, testsupport::utf8(store())));
    EXPECT_EQ("the newer store", readFile(store()));
    EXPECT_FALSE(fileExists(temporaryStore()));
}

// Wine maps the Unix folders under Z:, so a temporary store that is a link to /dev/full is a
// file on a full disk: every write fails with ERROR_DISK_FULL, as on a full Windows volume.
class FullDisk : public LegacyStore {
protected:
    // Runs a Unix program on a path of this test. Wine starts it without a process handle to
    // wait on, so the caller waits for what it does.
    static void runUnix(std::wstring const& program, std::wstring const& path) {
        using UnixFileName = char*(CDECL*)(const wchar_t*);
        auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        ASSERT_NE(nullptr, unixFileName);
        char* unixPath = unixFileName(path.c_str());
        ASSERT_NE(nullptr, unixPath);
        std::wstring commandLine = program + L" \"" + testsupport::utf16(unixPath) + L"\"";
        HeapFree(GetProcessHeap(), 0, unixPath);  // Wine's function hands its text to the caller
        ASSERT_TRUE(testsupport::startChild(commandLine));
    }

    void SetUp() override {
        LegacyStore::SetUp();
        if (!GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"))
            GTEST_SKIP() << "a full disk is simulated through Wine's view of /dev/full";
        // CreateSymbolicLinkW of Wine 8 reports success and creates nothing, so ln makes the link.
        runUnix(L"/bin/ln -s /dev/full", temporaryStore());
        ASSERT_TRUE(testsupport::waitUntil([this] { return isListed(temporaryStore()); }, 10000));
    }

    void TearDown() override {
        // Wine's DeleteFileW cannot remove a link to a device (on a real full disk the temporary
        // store is a plain file, which is removed: see AStoreThatAppearedMeanwhileIsNotReplaced).
        if (isListed(temporaryStore())) {
            runUnix(L"/bin/rm -f", temporaryStore());
            EXPECT_TRUE(testsupport::waitUntil([this] { return !isListed(temporaryStore()); }, 10000));
        }
    }
};

TEST_F(FullDisk, AFailedWriteLeavesNoStoreAndReportsFalse) {
    writeFile(userData(), std::string("ConnectionPassword : ") + kPassword + "\nuser : alice\n");
    EXPECT_FALSE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_FALSE(isListed(store()));
    EXPECT_EQ(std::string::npos, logText().find("data converted to new file and xml format"));

    // Whatever the size of the settings, the write fails somewhere inside: nothing is moved.
    Settings many;
    for (int i = 0; i < 5000; ++i) many["key" + std::to_string(i)] = std::string(100, 'v');
    EXPECT_FALSE(LegacyLocalFileStoreConverter::writeXmlFile(many, testsupport::utf8(store())));
    EXPECT_FALSE(isListed(store()));

    // With room on the disk again, the next start migrates.
    TearDown();
    EXPECT_TRUE(LegacyLocalFileStoreConverter::convertLegacyLocalFileStore());
    EXPECT_EQ("alice", readStoreAsMap(store())["user"]);
    EXPECT_FALSE(isListed(temporaryStore()));
}

// Without a handler of its own, libxml2 prints a failed write on the process's standard error,
// which in the client is nobody's. A child process migrates onto the full disk with its
// standard streams in a file: libxml2's messages are in its debug records, not in that file.
TEST_F(FullDisk, LibxmlMessagesBecomeDebugRecordsNotStandardError) {
    struct Case {
        const char* what;
        int settings;
        const char* message;
    } const cases[] = {
        {"a store that fails when it is flushed", 2, "flush error"},
        {"a store that fails while it is written", 5000, "write error"},
    };
    for (Case const& c : cases) {
        std::string lines;
        for (int i = 0; i < c.settings; ++i)
            lines += "key" + std::to_string(i) + " : " + std::string(100, 'v') + "\n";
        writeFile(userData(), lines);
        std::wstring log = logDir_.file(L"child-" + std::to_wstring(c.settings) + L".log");
        testsupport::ChildRun run =
            testsupport::runChildCapturingOutput(L"legacy_store_child.exe \"" + log + L"\"", 60000);
        EXPECT_EQ(1u, run.exitCode) << c.what;
        std::string const& written = run.output;
        EXPECT_EQ(std::string::npos, written.find("I/O error")) << c.what << ": " << written;
        EXPECT_EQ(std::string::npos, written.find(c.message)) << c.what << ": " << written;
        bool recorded = false;
        for (auto const& record : testsupport::recordsOf(readFile(log)))
            recorded |= record.level == "DEBUG" && record.category == kCategory &&
                        record.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(recorded) << c.what;
        EXPECT_FALSE(isListed(store())) << c.what;
    }
}

}  // namespace
