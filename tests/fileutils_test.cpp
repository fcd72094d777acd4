// The client's folders and file helpers on real folders, files and environment. The user
// folders are cached for the life of a process, so the tests that depend on what the first
// call sees run fileutils_child in a fresh process with the environment they set up.
#include "orvaniutils/fileutils.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "NLXCoreUtils.h"
#include "support/testsupport.h"

namespace {

using orvaniutils::FileUtils;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::utf16;
using testsupport::utf8;

const char kVendor[] = "Zenlo\\Vuvezoz Eviveviruvirod\\";

std::string shellFolder(int csidl) {
    wchar_t buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return std::string();
    return utf8(buffer);
}

// The roaming and local folders of this test process: temporary folders named through the
// environment before the first getter call, kept for the life of the process.
struct ProcessFolders {
    TempDir root;
    std::string roaming;
    std::string local;
    ProcessFolders() {
        CreateDirectoryW(root.file(L"Roam").c_str(), nullptr);
        CreateDirectoryW(root.file(L"Local").c_str(), nullptr);
        SetEnvironmentVariableW(L"ORVANI_USER_ROAMING_DIR", root.file(L"Roam").c_str());
        SetEnvironmentVariableW(L"ORVANI_USER_LOCAL_DIR", root.file(L"Local").c_str());
        roaming = utf8(root.file(L"Roam")) + "\\";
        local = utf8(root.file(L"Local")) + "\\";
    }
};

ProcessFolders const& processFolders() {
    static ProcessFolders folders;
    return folders;
}

std::map<std::string, std::string> parseLines(std::string const& text) {
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

// Runs fileutils_child (or a copy of it) in a fresh process and returns its name=value lines.
std::map<std::string, std::string> runChild(std::wstring const& mode, std::wstring const& program = L"fileutils_child.exe") {
    TempDir output;
    std::wstring outputFile = output.file(L"out.txt");
    unsigned long code = testsupport::runChild(L"\"" + program + L"\" \"" + outputFile + L"\" " + mode, 60000);
    EXPECT_EQ(0u, code) << "fileutils_child " << utf8(mode);
    return parseLines(testsupport::readFile(outputFile));
}

std::wstring ownFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, length);
    return full.substr(0, full.rfind(L'\\'));
}

// ---- The user folders, seen by the first call of a fresh process

TEST(UserFolders, EnvironmentComposesEveryFolderAndAStoredSeparatorIsDoubled) {
    struct Case {
        const wchar_t* roaming;
        const char* config;
    } const cases[] = {
        {L"D:\\Roam", "D:\\Roam\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Config\\"},
        {L"D:\\Roam\\", "D:\\Roam\\\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Config\\"},
    };
    for (Case const& c : cases) {
        ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", c.roaming);
        ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"E:\\L\u00F6cal");
        auto values = runChild(L"folders");
        EXPECT_EQ(c.config, values["config"]);
        EXPECT_EQ(values["config"], values["config2"]);
        EXPECT_EQ(utf8(c.roaming) + "\\" + kVendor + "Orvani\\DMQ\\Credentials\\", values["credentials"]);
        EXPECT_EQ("E:\\L\xC3\xB6" "cal\\", values["local"]);
        EXPECT_EQ("E:\\L\xC3\xB6" "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Logs\\", values["log"]);
        EXPECT_EQ("E:\\L\xC3\xB6" "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\History\\x.db", values["history"]);
        EXPECT_EQ("E:\\L\xC3\xB6" "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Dictionaries\\",
                  values["customdictionaries"]);
    }
}

TEST(UserFolders, WithoutTheVariablesWindowsGivesTheFolders) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", nullptr);
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"");
    std::string appData = shellFolder(CSIDL_APPDATA);
    std::string localAppData = shellFolder(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(appData.empty());
    ASSERT_FALSE(localAppData.empty());
    auto values = runChild(L"folders");
    EXPECT_EQ(appData + "\\", values["roaming"]);
    EXPECT_EQ(appData + "\\" + kVendor + "Orvani\\DMQ\\Config\\", values["config"]);
    EXPECT_EQ(localAppData + "\\" + kVendor + "Orvani\\DMQ\\Logs\\", values["log"]);
}

TEST(UserFolders, AVariableOfMoreThan260CharactersThrowsOnEveryCall) {
    std::wstring exact = L"C:\\" + std::wstring(257, L'r');
    {
        ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", exact.c_str());
        ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"C:\\L");
        auto values = runChild(L"folders");
        EXPECT_EQ(utf8(exact) + "\\", values["roaming"]);
    }
    std::wstring tooLong = exact + L"r";
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", tooLong.c_str());
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"C:\\L");
    auto values = runChild(L"folders");
    for (const char* key : {"roaming", "config", "credentials", "roaming2", "config2"}) {
        EXPECT_EQ('!', values[key][0]) << key << ": " << values[key];
        EXPECT_NE(std::string::npos, values[key].find("ORVANI_USER_ROAMING_DIR")) << key;
    }
    // The local folder has its own variable and is not touched.
    EXPECT_EQ("C:\\L\\", values["local"]);
    EXPECT_EQ("C:\\L\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Logs\\", values["log2"]);
}

TEST(UserFolders, TheFirstFolderFoundStaysWhenTheVariableChanges) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", L"C:\\First");
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", nullptr);
    auto values = runChild(L"cache");
    EXPECT_EQ("C:\\First\\", values["before"]);
    EXPECT_EQ("C:\\First\\", values["after"]);
    // The local folder was not asked for before the change, so it sees the new value.
    EXPECT_EQ("C:\\ChangedLocal\\", values["localafter"]);
}

TEST(UserFolders, EightThreadsMakingTheFirstCallsSeeOneAnswerAndSettersNeverTear) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", L"C:\\Concurrent");
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"C:\\ConcurrentLocal");
    ScopedEnv allUsers(L"ALLUSERSPROFILE", L"C:\\AllUsers");
    auto values = runChild(L"concurrent");
    EXPECT_EQ("1", values["firstcalls"]);
    EXPECT_EQ(0u, values["answer"].find("C:\\Concurrent\\|C:\\ConcurrentLocal\\|")) << values["answer"];
    EXPECT_NE(std::string::npos, values["answer"].find("|C:\\AllUsers|"));
    EXPECT_NE(std::string::npos, values["answer"].find("|Orvani|Zenlo"));
    EXPECT_EQ("0", values["tornreads"]);
}

TEST(RunningDirectory, IsTheExecutablesFolderWhereverTheLibraryWasLoadedFrom) {
    TempDir root;
    std::wstring folder = root.file(L"Program Files");
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\App";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring program = folder + L"\\app.exe";
    ASSERT_TRUE(CopyFileW((ownFolder() + L"\\fileutils_child.exe").c_str(), program.c_str(), FALSE));
    // The library and its runtime stay in the tests' folder, found through PATH.
    std::wstring path = ownFolder() + L";" + utf16(std::string(getenv("PATH") ? getenv("PATH") : ""));
    ScopedEnv searchPath(L"PATH", path.c_str());
    auto values = runChild(L"running", program);
    EXPECT_EQ(utf8(folder), values["running"]);
    EXPECT_EQ(utf8(folder), values["installation"]);
    EXPECT_EQ(utf8(folder) + "\\bin\\x.dll", values["absolute"]);
}

// ---- Settable values and the folders composed from them

TEST(SettableValues, ReplaceTheDefaultsOnlyWithNonEmptyValues) {
    processFolders();
    EXPECT_EQ("Orvani", FileUtils::getAppIdentifier());
    EXPECT_EQ("Zenlo", FileUtils::getCompanyName());
    EXPECT_EQ(ownFolder(), FileUtils::getInstallationDirectory());
    EXPECT_EQ(ownFolder(), FileUtils::getApplicationRunningDirectory());

    FileUtils::setAppIdentifier("Demo");
    FileUtils::setCompanyName("Acme");
    EXPECT_EQ(processFolders().local + "Acme\\Vuvezoz Eviveviruvirod\\Demo\\DMQ\\Logs\\", FileUtils::getLogDirectory());
    EXPECT_EQ(processFolders().roaming + "Acme\\Vuvezoz Eviveviruvirod\\Demo\\DMQ\\", FileUtils::getRoamingBaseDirectory());
    FileUtils::setAppIdentifier("");
    FileUtils::setCompanyName("");
    EXPECT_EQ("Demo", FileUtils::getAppIdentifier());
    EXPECT_EQ("Acme", FileUtils::getCompanyName());

    FileUtils::setInstallationDirectory(L"C:\\Inst");
    FileUtils::setInstallationDirectory(L"");
    EXPECT_EQ(L"C:\\Inst", FileUtils::getInstallationDirectory());
    EXPECT_EQ(ownFolder(), FileUtils::getApplicationRunningDirectory());
    FileUtils::setInstallationDirectory(ownFolder());
    FileUtils::setAppIdentifier("Orvani");
    FileUtils::setCompanyName("Zenlo");
}

TEST(ClientFolders, EachFolderHasItsExactName) {
    std::string roamingBase = processFolders().roaming + kVendor + "Orvani\\DMQ\\";
    std::string localBase = processFolders().local + kVendor + "Orvani\\DMQ\\";
    std::string installation = NLXCoreUtils::FileUtils::getInstallationDirectory();
    struct Case {
        std::string (*getter)();
        std::string expected;
    } const cases[] = {
        {FileUtils::getRoamingBaseDirectory, roamingBase},
        {FileUtils::getLocalAppBaseDirectory, localBase},
        {FileUtils::getConfigDirectory, roamingBase + "Config\\"},
        {FileUtils::getUserDataConfigDirectory, roamingBase + "Config\\"},
        {FileUtils::getCredentialsDirectory, roamingBase + "Credentials\\"},
        {FileUtils::getCustomEmoticonsDirectory, roamingBase + "CustomEmoticons\\"},
        {FileUtils::getLogDirectory, localBase + "Logs\\"},
        {FileUtils::getCertificatesDirectory, localBase + "Certificates\\"},
        {FileUtils::getDiagnosticsDirectory, localBase + "Diagnostics\\"},
        {FileUtils::getTelemetryDirectory, localBase + "Telemetry\\"},
        {FileUtils::getEdgeCacheDirectory, localBase + "msedge\\"},
        {FileUtils::getContactsDirectory, localBase + "Contacts"},
        {FileUtils::getPhotosDirectory, localBase + "Photo Cache"},
        {FileUtils::getSpellCheckCustomDictionaryDirectory, localBase + "Dictionaries\\"},
        {FileUtils::getSpellCheckUserDictionaryDirectory, localBase + "User Dictionaries\\"},
        {FileUtils::getAvatarDirectoryName, "Avatars"},
        {FileUtils::getAvatarDirectory, installation + "\\Avatars"},
        {FileUtils::getSpellCheckDictionaryDirectory, installation + "\\Dictionaries\\"},
        {FileUtils::getUpgradeDirectory, utf8(FileUtils::getUserTempDirectory()) + "orvaniUpgrade\\"},
    };
    for (Case const& c : cases) EXPECT_EQ(c.expected, c.getter());
}

TEST(ClientFolders, HistoryFileNamesAreEscapedAndNeverDevices) {
    std::string history = processFolders().local + kVendor + "Orvani\\DMQ\\History\\";
    struct Case {
        const char* name;
        const char* file;
    } const cases[] = {
        {"a/b:c", "a%2Fb%3Ac.db"},
        {"alice@example.com", "alice@example.com.db"},
        {"a*b %41.", "a*b %41..db"},
        {"", ".db"},
        {"CON", "%43ON.db"},
        {"con", "%63on.db"},
        {"NUL.txt", "%4EUL.txt.db"},
        {"COM1 ", "%43OM1 .db"},
        {"lpt9", "%6Cpt9.db"},
        {"CONIN$", "%43ONIN$.db"},
        {"AUX", "%41UX.db"},
        {"CONX", "CONX.db"},
        {"COM10", "COM10.db"},
        {"xCON", "xCON.db"},
    };
    for (Case const& c : cases) EXPECT_EQ(history + c.file, FileUtils::getHistoryFileName(c.name)) << c.name;
}

TEST(ClientFolders, EscapeFileNameCodesEightCharactersAndNothingElse) {
    EXPECT_EQ("%5C%3A%3C%3E%7C%3F%22%2F", FileUtils::escapeFileName("\\:<>|?\"/"));
    EXPECT_EQ("a*b", FileUtils::escapeFileName("a*b"));
    EXPECT_EQ("100% \t. ", FileUtils::escapeFileName("100% \t. "));
    std::string huge = testsupport::repeated("a/", 512 * 1024);
    EXPECT_EQ(testsupport::repeated("a%2F", 512 * 1024), FileUtils::escapeFileName(huge));
}

TEST(SharedFilesFolders, TheFirstNonEmptyLocationWinsThenTheDocumentsFolder) {
    std::string documents = shellFolder(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(documents, FileUtils::getUserDocumentsDir());
    EXPECT_EQ("A", FileUtils::getMyOrvaniFilesLocation("A", "B"));
    EXPECT_EQ("B", FileUtils::getMyOrvaniFilesLocation("", "B"));
    EXPECT_EQ(documents, FileUtils::getMyOrvaniFilesLocation("", ""));
    EXPECT_EQ("E:\\Share\\MyOrvaniFiles\\", FileUtils::getMyOrvaniFilesDirectory("", "E:\\Share"));
    EXPECT_EQ(documents + "\\MyOrvaniFiles\\", FileUtils::getMyOrvaniFilesDirectory("", ""));
    EXPECT_EQ("X:\\MyOrvaniChats\\alice\\", FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", "alice"));
    EXPECT_EQ("Y:\\MyOrvaniChats\\bob@example.com\\",
              FileUtils::getAutosaveChatsDirectoryForSignedInUser("", "Y:", "bob@example.com"));
    orvaniutils::FileUtilsWrapperImpl wrapper;
    EXPECT_EQ("E:\\Share\\MyOrvaniFiles\\", wrapper.getMyOrvaniFilesDirectory("", "E:\\Share"));
}

TEST(SharedFilesFolders, AUserTextThatWouldLeaveTheChatsFolderGivesNoFolder) {
    for (const char* user : {"..\\..\\Windows", "..", ".", "a\\b", "a/b", "../x", "C:evil", "a:stream"})
        EXPECT_EQ("", FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", user)) << user;
    for (const char* user : {"...", "a..b", "Mar\xC3\xAD" "a", "a b"})
        EXPECT_EQ(std::string("X:\\MyOrvaniChats\\") + user + "\\",
                  FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", user))
            << user;
}

TEST(WindowsFolders, TemporaryFolderFollowsTmpAndATooLongOneGivesNothing) {
    TempDir temporary;
    {
        ScopedEnv tmp(L"TMP", temporary.path().c_str());
        ScopedEnv temp(L"TEMP", temporary.path().c_str());
        EXPECT_EQ(temporary.path() + L"\\", FileUtils::getUserTempDirectory());
        EXPECT_EQ(utf8(temporary.path()) + "\\orvaniUpgrade\\", FileUtils::getUpgradeDirectory());
    }
    std::wstring tooLong = temporary.path() + L"\\" + std::wstring(300, L't');
    ScopedEnv tmp(L"TMP", tooLong.c_str());
    ScopedEnv temp(L"TEMP", tooLong.c_str());
    ScopedEnv userProfile(L"USERPROFILE", tooLong.c_str());
    EXPECT_EQ(L"", FileUtils::getUserTempDirectory());
    EXPECT_EQ("", FileUtils::getUpgradeDirectory());
    EXPECT_EQ(L"", FileUtils::getDummyHtml());
}

TEST(WindowsFolders, DesktopAndAllUsersProfile) {
    EXPECT_EQ(utf16(shellFolder(CSIDL_DESKTOP)), FileUtils::getDektopPath());
    {
        // Unset: nothing to construct a text from, and nothing cached.
        ScopedEnv unset(L"ALLUSERSPROFILE", nullptr);
        EXPECT_EQ("", FileUtils::getAllUsersProfileDir());
    }
    {
        // Read as UTF-16, so a name outside the ANSI code page arrives whole.
        ScopedEnv set(L"ALLUSERSPROFILE", L"C:\\Pr\u00F8gramData\u4E00");
        EXPECT_EQ("C:\\Pr\xC3\xB8gramData\xE4\xB8\x80", FileUtils::getAllUsersProfileDir());
    }
    ScopedEnv changed(L"ALLUSERSPROFILE", L"C:\\Other");
    EXPECT_EQ("C:\\Pr\xC3\xB8gramData\xE4\xB8\x80", FileUtils::getAllUsersProfileDir());
}

// ---- Absolute paths

TEST(AbsolutePath, RelativePathsHangUnderTheInstallationDirectory) {
    EXPECT_EQ(ownFolder() + L"\\bin\\x.dll", FileUtils::getAbsolutePath(L"bin\\x.dll"));
    EXPECT_EQ(L"D:\\x.dll", FileUtils::getAbsolutePath(L"D:\\x.dll"));
    EXPECT_EQ(L"\\\\server\\share\\x.dll", FileUtils::getAbsolutePath(L"\\\\server\\share\\x.dll"));
    FileUtils::setInstallationDirectory(L"C:\\Inst");
    EXPECT_EQ(L"C:\\Inst\\bin\\x.dll", FileUtils::getAbsolutePath(L"bin\\x.dll"));
    EXPECT_EQ(L"C:\\Inst\\..\\x", FileUtils::getAbsolutePath(L"..\\x"));
    std::wstring longName(40000, L'n');
    EXPECT_EQ(L"C:\\Inst\\" + longName, FileUtils::getAbsolutePath(longName));
    FileUtils::setInstallationDirectory(ownFolder());
}

}  // namespace
