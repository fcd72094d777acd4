// The main and UI logs, started in a fresh process each time (they open once per process),
// written to real files in temporary folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/testsupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::utf8;

const char kBeginSentinel[] = "\nORVANI_UI_LOG_FILE_BEGINS_HERE\n";

struct LogSetup {
    TempDir root;
    std::wstring bootstrap = root.file(L"bootstrap.properties");
    std::wstring local = root.file(L"Local");
    // Where the logs go without the bootstrap key: the local base's Logs folder.
    std::wstring defaultFolder = local + L"\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Logs\\";
    ScopedEnv bootstrapVariable{L"ORVANI_BOOTSTRAP_FILE", bootstrap.c_str()};
    ScopedEnv localVariable{L"ORVANI_USER_LOCAL_DIR", local.c_str()};

    unsigned long run(std::wstring const& arguments) {
        return testsupport::runChild(L"uilog_child.exe " + arguments, 60000);
    }
};

size_t count(std::string const& text, std::string const& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

TEST(UiLog, WithoutTheBootstrapKeyBothLogsGoToTheDefaultFolder) {
    LogSetup setup;
    testsupport::writeFile(setup.bootstrap, "OtherKey=1\n");
    ASSERT_EQ(0u, setup.run(L"init"));
    std::string ui = testsupport::readFile(setup.defaultFolder + L"\\orvani_ui.log");
    ASSERT_EQ(0u, ui.find(kBeginSentinel)) << ui;
    size_t first = ui.find('\n', sizeof kBeginSentinel - 1);
    std::string firstRecord = ui.substr(sizeof kBeginSentinel - 1, first - (sizeof kBeginSentinel - 1));
    EXPECT_NE(std::string::npos, firstRecord.find("INFO")) << firstRecord;
    EXPECT_NE(std::string::npos, firstRecord.find(" - Start UI Log")) << firstRecord;
    EXPECT_EQ(1u, count(ui, "Start UI Log"));
    // A null file and function are empty texts; the message arrives as UTF-8.
    EXPECT_NE(std::string::npos, ui.find("ui.category :7  - wide \xC3\xA9\xE4\xB8\x80 message")) << ui;
    std::string main = testsupport::readFile(setup.defaultFolder + L"\\orvani.log");
    EXPECT_NE(std::string::npos, main.find("main record")) << main;
    EXPECT_EQ(std::string::npos, main.find("Start UI Log"));
}

TEST(UiLog, TheBootstrapKeyNamesTheFolderAndASecondInitChangesNothing) {
    LogSetup setup;
    std::wstring folder = setup.root.file(L"first");
    std::wstring second = setup.root.file(L"second");
    testsupport::writeFile(setup.bootstrap, "OrvaniLogDirectory=" + utf8(folder) + "\n");
    ASSERT_EQ(0u, setup.run(L"twice \"" + second + L"\""));
    std::string ui = testsupport::readFile(folder + L"\\orvani_ui.log");
    EXPECT_EQ(1u, count(ui, "Start UI Log"));
    EXPECT_NE(std::string::npos, ui.find("after the second Init"));
    EXPECT_TRUE(testsupport::fileExists(folder + L"\\orvani.log"));
    EXPECT_FALSE(testsupport::fileExists(second));
    EXPECT_FALSE(testsupport::fileExists(setup.defaultFolder));
    // An empty value falls back to the default folder.
    LogSetup empty;
    testsupport::writeFile(empty.bootstrap, "OrvaniLogDirectory=\n");
    ASSERT_EQ(0u, empty.run(L"init"));
    EXPECT_TRUE(testsupport::fileExists(empty.defaultFolder + L"\\orvani_ui.log"));
}

// A local folder variable longer than a Windows path makes the default folder's getter throw:
// Init carries on with the temporary folder, and the main log says why.
TEST(UiLog, AnUnusableDefaultFolderSendsBothLogsToTheTemporaryFolder) {
    LogSetup setup;
    testsupport::writeFile(setup.bootstrap, "OtherKey=1\n");
    const std::wstring temporary = setup.root.file(L"Temp");
    ASSERT_TRUE(CreateDirectoryW(temporary.c_str(), nullptr));
    const std::wstring overlong = setup.root.file(std::wstring(300, L'L'));
    ScopedEnv localVariable{L"ORVANI_USER_LOCAL_DIR", overlong.c_str()};
    ScopedEnv tmpVariable{L"TMP", temporary.c_str()};
    ScopedEnv tempVariable{L"TEMP", temporary.c_str()};
    ASSERT_EQ(0u, setup.run(L"init"));
    std::string ui = testsupport::readFile(temporary + L"\\orvani_ui.log");
    EXPECT_EQ(0u, ui.find(kBeginSentinel)) << ui;
    EXPECT_EQ(1u, count(ui, "Start UI Log"));
    EXPECT_NE(std::string::npos, ui.find("wide \xC3\xA9\xE4\xB8\x80 message")) << ui;
    std::string main = testsupport::readFile(temporary + L"\\orvani.log");
    EXPECT_NE(std::string::npos, main.find("main record")) << main;
    EXPECT_NE(std::string::npos, main.find("ORVANI_USER_LOCAL_DIR exceeds the limit of 260 characters"))
        << main;
    EXPECT_NE(std::string::npos, main.find("the logs are written to the temporary folder")) << main;
}

TEST(UiLog, NothingHappensBeforeInit) {
    LogSetup setup;
    ASSERT_EQ(0u, setup.run(L"before"));
    EXPECT_FALSE(testsupport::fileExists(setup.local));
}

TEST(UiLog, PurgeRemovesTheFileAndTheNextRecordStartsANewOne) {
    LogSetup setup;
    ASSERT_EQ(0u, setup.run(L"purge"));
    std::string ui = testsupport::readFile(setup.defaultFolder + L"\\orvani_ui.log");
    EXPECT_EQ(0u, ui.find(kBeginSentinel));
    EXPECT_EQ(std::string::npos, ui.find("Start UI Log"));
    EXPECT_EQ(std::string::npos, ui.find("purged away"));
    EXPECT_NE(std::string::npos, ui.find("after the purge"));
}

TEST(UiLog, ThreadsLoggingWhileInitRunsNeverCrash) {
    LogSetup setup;
    ASSERT_EQ(0u, setup.run(L"race"));
    std::string ui = testsupport::readFile(setup.defaultFolder + L"\\orvani_ui.log");
    EXPECT_EQ(1u, count(ui, "Start UI Log"));
    // The first record stays the first; the racing records follow it.
    size_t firstLineEnd = ui.find('\n', sizeof kBeginSentinel - 1);
    EXPECT_NE(std::string::npos, ui.substr(0, firstLineEnd).find("Start UI Log")) << ui.substr(0, 400);
    EXPECT_LT(firstLineEnd, ui.find("racing record"));
}

}  // namespace
