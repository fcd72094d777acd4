// The client's folders and file helpers on real folders, files and environment. The user
// folders are cached for the life of a process, so the tests that depend on what the first
// call sees run fileutils_child in a fresh process with the environment they set up.
#include "orvaniutils/fileutils.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "NLXCoreUtils.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using namespace std::string_literals;
using orvaniutils::FileUtils;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::utf16;
using testsupport::utf8;
namespace win = orvaniutils::win;

// The part between a user folder and the application's name, under the default company name. It
// ends in a separator, so the next piece is appended directly.
const char kVendor[] = "Zenlo\\Vuvezoz Eviveviruvirod\\";

// Asks Windows itself, so expected values don't come from the code under test. The result has no
// trailing separator, and a failure gives an empty text, which callers must rule out before
// comparing.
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
        // Expected values carry the separator that the getters append to the variable's text.
        roaming = utf8(root.file(L"Roam")) + "\\";
        local = utf8(root.file(L"Local")) + "\\";
    }
};

// Built at the first call and once only. A test that uses the roaming or local folder in this
// process must call this before its first getter, or the library caches the real user folder for
// all later tests.
ProcessFolders const& processFolders() {
    static ProcessFolders folders;
    return folders;
}

// Splits at the first '=' of each line, so a value may hold more of them: "a=b=c" gives a with
// "b=c". Lines without one are skipped, a repeated name keeps its last value, and the last line
// needs no newline. Reading a missing name through [] gives an empty text.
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
std::map<std::string, std::string> runChild(std::wstring const& mode,
                                            std::wstring const& program = L"fileutils_child.exe") {
    // A new folder for each run, so that a child which writes nothing can't leave an earlier run's
    // answers to be read.
    TempDir output;
    std::wstring outputFile = output.file(L"out.txt");
    unsigned long code =
        testsupport::runChild(L"\"" + program + L"\" \"" + outputFile + L"\" " + mode, 60000);
    // A non-fatal check, since ASSERT works only in functions that return void. After a failure
    // the parsed values are still returned, and the caller's own comparisons report what is
    // missing.
    EXPECT_EQ(0u, code) << "fileutils_child " << utf8(mode);
    return parseLines(testsupport::readFile(outputFile));
}

std::wstring ownFolder() { return testsupport::programFolder(); }

// ---- The user folders, seen by the first call of a fresh process

TEST(UserFolders, EnvironmentComposesEveryFolderAndAStoredSeparatorIsDoubled) {
    struct Case {
        const wchar_t* roaming;
        const char* config;
    } const cases[] = {
        {L"D:\\Roam", "D:\\Roam\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Config\\"},
        {L"D:\\Roam\\", "D:\\Roam\\\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Config\\"},
    };
    // Each case needs its own process, because a second one in the same process would get the
    // first one's cached folder. The child inherits the variables set here.
    for (Case const& c : cases) {
        ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", c.roaming);
        ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"E:\\L\u00F6cal");
        auto values = runChild(L"folders");
        EXPECT_EQ(c.config, values["config"]);
        EXPECT_EQ(values["config"], values["config2"]);
        // The getters add a separator without looking whether one is there: "D:\Roam" gets one,
        // "D:\Roam\" ends up with two. Windows takes both for the same folder, but text
        // comparisons do not.
        EXPECT_EQ(utf8(c.roaming) + "\\" + kVendor + "Orvani\\DMQ\\Credentials\\", values["credentials"]);
        // The literal is split after \xB6 because a hex escape runs on as long as hex digits
        // follow; the c and a of "cal" would otherwise become part of it.
        EXPECT_EQ(
            "E:\\L\xC3\xB6"
            "cal\\",
            values["local"]);
        EXPECT_EQ(
            "E:\\L\xC3\xB6"
            "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Logs\\",
            values["log"]);
        EXPECT_EQ(
            "E:\\L\xC3\xB6"
            "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\History\\x.db",
            values["history"]);
        EXPECT_EQ(
            "E:\\L\xC3\xB6"
            "cal\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Dictionaries\\",
            values["customdictionaries"]);
    }
}

// One variable is unset and the other is empty. Both must count as not given and fall back to the
// folder Windows reports.
TEST(UserFolders, WithoutTheVariablesWindowsGivesTheFolders) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", nullptr);
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"");
    std::string appData = shellFolder(CSIDL_APPDATA);
    std::string localAppData = shellFolder(CSIDL_LOCAL_APPDATA);
    // An empty answer from Windows would turn the expected values into paths that begin with a
    // bare separator, so the test stops here instead.
    ASSERT_FALSE(appData.empty());
    ASSERT_FALSE(localAppData.empty());
    auto values = runChild(L"folders");
    EXPECT_EQ(appData + "\\", values["roaming"]);
    EXPECT_EQ(appData + "\\" + kVendor + "Orvani\\DMQ\\Config\\", values["config"]);
    EXPECT_EQ(localAppData + "\\" + kVendor + "Orvani\\DMQ\\Logs\\", values["log"]);
}

TEST(UserFolders, AVariableOfMoreThan260CharactersThrowsOnEveryCall) {
    // "C:\" is 3 characters and 257 more make 260, the longest value accepted. One more letter
    // below makes 261, which must be refused rather than cut.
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
        // A refused folder is expected as a text that starts with '!' and names the variable. If
        // the child left the key out, [0] of the empty text is a NUL and the check fails cleanly.
        EXPECT_EQ('!', values[key][0]) << key << ": " << values[key];
        EXPECT_NE(std::string::npos, values[key].find("ORVANI_USER_ROAMING_DIR")) << key;
    }
    // The local folder has its own variable and is not touched.
    EXPECT_EQ("C:\\L\\", values["local"]);
    EXPECT_EQ("C:\\L\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\Logs\\", values["log2"]);
}

// Caching goes by folder, not for all at once: the roaming folder was asked for before the change
// and stays, while the local one is first asked for afterwards.
TEST(UserFolders, TheFirstFolderFoundStaysWhenTheVariableChanges) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", L"C:\\First");
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", nullptr);
    auto values = runChild(L"cache");
    EXPECT_EQ("C:\\First\\", values["before"]);
    EXPECT_EQ("C:\\First\\", values["after"]);
    // The local folder was not asked for before the change, so it sees the new value.
    EXPECT_EQ("C:\\ChangedLocal\\", values["localafter"]);
}

// All first calls must agree on one answer, so filling the cache has to be safe against other
// threads. Readers running beside the setters must see a whole old or a whole new value, never a
// mixture.
TEST(UserFolders, EightThreadsMakingTheFirstCallsSeeOneAnswerAndSettersNeverTear) {
    ScopedEnv roaming(L"ORVANI_USER_ROAMING_DIR", L"C:\\Concurrent");
    ScopedEnv local(L"ORVANI_USER_LOCAL_DIR", L"C:\\ConcurrentLocal");
    ScopedEnv allUsers(L"ALLUSERSPROFILE", L"C:\\AllUsers");
    auto values = runChild(L"concurrent");
    EXPECT_EQ("1", values["firstcalls"]);
    // A position of 0 means that the answer begins with the two user folders. The checks after it
    // accept their parts anywhere, as the answer holds further fields between them.
    EXPECT_EQ(0u, values["answer"].find("C:\\Concurrent\\|C:\\ConcurrentLocal\\|")) << values["answer"];
    EXPECT_NE(std::string::npos, values["answer"].find("|C:\\AllUsers|"));
    EXPECT_NE(std::string::npos, values["answer"].find("|Orvani|Zenlo"));
    EXPECT_EQ("0", values["tornreads"]);
}

TEST(RunningDirectory, IsTheExecutablesFolderWhereverTheLibraryWasLoadedFrom) {
    TempDir root;
    std::wstring folder = root.file(L"Program Files");
    // CreateDirectoryW makes one level at a time, so the parent has to come before App. The space
    // in the name also tries the quoting of the child's command line.
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\App";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring program = folder + L"\\app.exe";
    // The program is copied and the library is not. A lookup that took the library's folder for
    // the executable's would give the tests' folder here.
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
    // Called for its effect: it sets the variables before the getters below cache the user
    // folders.
    processFolders();
    EXPECT_EQ("Orvani", FileUtils::getAppIdentifier());
    EXPECT_EQ("Zenlo", FileUtils::getCompanyName());
    EXPECT_EQ(ownFolder(), FileUtils::getInstallationDirectory());
    EXPECT_EQ(ownFolder(), FileUtils::getApplicationRunningDirectory());

    FileUtils::setAppIdentifier("Demo");
    FileUtils::setCompanyName("Acme");
    // Only the user folder is cached. The names are put in at each call, so a change shows at once
    // in folders that were already asked for.
    EXPECT_EQ(processFolders().local + "Acme\\Vuvezoz Eviveviruvirod\\Demo\\DMQ\\Logs\\",
              FileUtils::getLogDirectory());
    EXPECT_EQ(processFolders().roaming + "Acme\\Vuvezoz Eviveviruvirod\\Demo\\DMQ\\",
              FileUtils::getRoamingBaseDirectory());
    FileUtils::setAppIdentifier("");
    FileUtils::setCompanyName("");
    EXPECT_EQ("Demo", FileUtils::getAppIdentifier());
    EXPECT_EQ("Acme", FileUtils::getCompanyName());

    FileUtils::setInstallationDirectory(L"C:\\Inst");
    FileUtils::setInstallationDirectory(L"");
    EXPECT_EQ(L"C:\\Inst", FileUtils::getInstallationDirectory());
    // Without a setting, the installation directory is the running directory. Setting it must not
    // move the running directory along.
    EXPECT_EQ(ownFolder(), FileUtils::getApplicationRunningDirectory());
    FileUtils::setInstallationDirectory(ownFolder());
    FileUtils::setAppIdentifier("Orvani");
    FileUtils::setCompanyName("Zenlo");
}

TEST(ClientFolders, EachFolderHasItsExactName) {
    std::string roamingBase = processFolders().roaming + kVendor + "Orvani\\DMQ\\";
    std::string localBase = processFolders().local + kVendor + "Orvani\\DMQ\\";
    // The installation directory as narrow text, taken from the sister library; both have to agree
    // on it for the entries below to match.
    std::string installation = NLXCoreUtils::FileUtils::getInstallationDirectory();
    struct Case {
        // The getters are static functions of one signature, so a table can pair each with its
        // exact text. Mind the endings: Contacts, Photo Cache and Avatars have no trailing
        // separator, and a caller must add one before appending a name.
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

// '/' becomes %2F and ':' becomes %3A, while '*' and a '%' already there stay. Windows takes CON
// for the device whatever extension follows, so "CON.db" would not be a file; coding its first
// letter, C = 0x43, gives "%43ON.db". The case of the letter is kept: 'c' is 0x63.
TEST(ClientFolders, HistoryFileNamesAreEscapedAndNeverDevices) {
    std::string history = processFolders().local + kVendor + "Orvani\\DMQ\\History\\";
    struct Case {
        const char* name;
        const char* file;
    } const cases[] = {
        {"a/b:c", "a%2Fb%3Ac.db"},   {"alice@example.com", "alice@example.com.db"},
        {"a*b %41.", "a*b %41..db"}, {"", ".db"},
        {"CON", "%43ON.db"},         {"con", "%63on.db"},
        {"NUL.txt", "%4EUL.txt.db"}, {"COM1 ", "%43OM1 .db"},
        {"lpt9", "%6Cpt9.db"},       {"CONIN$", "%43ONIN$.db"},
        {"AUX", "%41UX.db"},         {"CONX", "CONX.db"},
        {"COM10", "COM10.db"},       {"xCON", "xCON.db"},
    };
    // A device name counts up to the first dot and with trailing spaces ignored, as in "NUL.txt"
    // and "COM1 ". Longer names such as CONX, COM10 and xCON are ordinary and must stay readable.
    for (Case const& c : cases) EXPECT_EQ(history + c.file, FileUtils::getHistoryFileName(c.name)) << c.name;
    // Windows would see only the part before a NUL: "\0" alone would name the History folder.
    struct WithNul {
        // A std::string, because a char pointer would end at the very NUL under test. In the last
        // case the %00 already keeps the name from being a device, so its C stays uncoded.
        std::string name;
        const char* file;
    } const withNul[] = {
        {"\0"s, "%00.db"},
        {"a\0b"s, "a%00b.db"},
        {"..\0"s, "..%00.db"},
        {"CON\0"s, "CON%00.db"},
    };
    for (WithNul const& c : withNul)
        EXPECT_EQ(history + c.file, FileUtils::getHistoryFileName(c.name)) << c.file;
}

TEST(ClientFolders, EscapeFileNameCodesEightCharactersAndNothingElse) {
    EXPECT_EQ("%5C%3A%3C%3E%7C%3F%22%2F", FileUtils::escapeFileName("\\:<>|?\"/"));
    EXPECT_EQ("a*b", FileUtils::escapeFileName("a*b"));
    EXPECT_EQ("100% \t. ", FileUtils::escapeFileName("100% \t. "));
    EXPECT_EQ("%00a%00%00b\x01%00", FileUtils::escapeFileName("\0a\0\0b\x01\0"s));
    // Half a million pairs of "a/" are 1 MiB and grow to 2 MiB as "a%2F", so the result must be
    // sized by its content and not by the input's length.
    std::string huge = testsupport::repeated("a/", 512 * 1024);
    EXPECT_EQ(testsupport::repeated("a%2F", 512 * 1024), FileUtils::escapeFileName(huge));
}

// The first argument goes before the second, and the Documents folder is used only when both are
// empty. The chosen text isn't checked: "A" comes back as it is.
TEST(SharedFilesFolders, TheFirstNonEmptyLocationWinsThenTheDocumentsFolder) {
    std::string documents = shellFolder(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(documents, FileUtils::getUserDocumentsDir());
    EXPECT_EQ("A", FileUtils::getMyOrvaniFilesLocation("A", "B"));
    EXPECT_EQ("B", FileUtils::getMyOrvaniFilesLocation("", "B"));
    EXPECT_EQ(documents, FileUtils::getMyOrvaniFilesLocation("", ""));
    // A separator is put between the location and the folder name, and another at the end.
    EXPECT_EQ("E:\\Share\\MyOrvaniFiles\\", FileUtils::getMyOrvaniFilesDirectory("", "E:\\Share"));
    EXPECT_EQ(documents + "\\MyOrvaniFiles\\", FileUtils::getMyOrvaniFilesDirectory("", ""));
    EXPECT_EQ("X:\\MyOrvaniChats\\alice\\",
              FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", "alice"));
    EXPECT_EQ("Y:\\MyOrvaniChats\\bob@example.com\\",
              FileUtils::getAutosaveChatsDirectoryForSignedInUser("", "Y:", "bob@example.com"));
    orvaniutils::FileUtilsWrapperImpl wrapper;
    EXPECT_EQ("E:\\Share\\MyOrvaniFiles\\", wrapper.getMyOrvaniFilesDirectory("", "E:\\Share"));
}

// The user text is split at backslashes, and no piece may be "." or "..", wherever it stands. A
// '/', a ':', a NUL, a leading backslash or an empty text is refused as well. A colon could name a
// drive or a file's stream, and a leading backslash a server. The answer is an empty text, which
// callers must check before using it as a folder.
TEST(SharedFilesFolders, AUserTextThatWouldLeaveTheChatsFolderGivesNoFolder) {
    for (std::string const& user :
         {"..\\..\\Windows"s, ".."s, "."s, "a/b"s, "../x"s, "C:evil"s, "a:stream"s, ""s, "\0"s, "..\0"s,
          "alice\0\\..\\.."s, "a\\.."s, "a\\."s, ".\\a"s, "a\\..\\b"s, "\\a"s, "\\\\server\\share"s,
          "john\\20doe@example.com\\.."s})
        EXPECT_EQ("", FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", user))
            << testing::PrintToString(user);
    // 1 MiB of "a\" ends in a backslash, so the ".." added below is a piece of its own and must be
    // found at the very end.
    std::string huge = testsupport::repeated("a\\", testsupport::kMiB / 2);
    EXPECT_EQ("", FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", huge + ".."));
    EXPECT_EQ("", FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", huge + "\0"s));
    // The empty piece after the last backslash is allowed, which gives two separators at the end.
    // The comparison stands inside EXPECT_TRUE so that a failure doesn't print a megabyte of text
    // twice.
    EXPECT_TRUE("X:\\MyOrvaniChats\\" + huge + "\\" ==
                FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", huge));
}

// Escaped addresses hold a backslash (a space is "\20", an apostrophe "\27"): earlier releases
// put such users' chats under the literal text, and their folders stay where they were.
TEST(SharedFilesFolders, OtherUserTextsGoInUnchanged) {
    // Only pieces that are exactly "." or ".." are refused. Three dots, or two dots with letters
    // beside them, as in "a..b" and "..a\b..", are ordinary names.
    for (const char* user :
         {"...", "a..b",
          "Mar\xC3\xAD"
          "a",
          "a b", "john\\20doe@example.com", "o\\27brien@example.com", "a\\b", "..a\\b..", "a\\...\\b"}) {
        std::string folder = FileUtils::getAutosaveChatsDirectoryForSignedInUser("X:", "", user);
        EXPECT_EQ(std::string("X:\\MyOrvaniChats\\") + user + "\\", folder);
        // As the system resolves it, the folder still lies below the chats folder.
        wchar_t full[MAX_PATH];
        // GetFullPathNameW resolves dots by the text alone and doesn't ask the disk, so drive X:
        // need not exist.
        ASSERT_GT(GetFullPathNameW(utf16(folder).c_str(), MAX_PATH, full, nullptr), 0u) << user;
        EXPECT_EQ(0u, std::wstring(full).find(L"X:\\MyOrvaniChats\\")) << user;
        // Beginning with the chats folder is not enough: the result must also be longer, or the
        // user's folder would be the shared chats folder itself.
        EXPECT_GT(wcslen(full), wcslen(L"X:\\MyOrvaniChats\\")) << user;
    }
}

TEST(WindowsFolders, TemporaryFolderFollowsTmpAndATooLongOneGivesNothing) {
    TempDir temporary;
    {
        // Windows looks at TMP first and then at TEMP, so both are set, and the outcome doesn't
        // hang on the machine's own values.
        ScopedEnv tmp(L"TMP", temporary.path().c_str());
        ScopedEnv temp(L"TEMP", temporary.path().c_str());
        EXPECT_EQ(temporary.path() + L"\\", FileUtils::getUserTempDirectory());
        EXPECT_EQ(utf8(temporary.path()) + "\\orvaniUpgrade\\", FileUtils::getUpgradeDirectory());
    }
    std::wstring tooLong = temporary.path() + L"\\" + std::wstring(300, L't');
    ScopedEnv tmp(L"TMP", tooLong.c_str());
    ScopedEnv temp(L"TEMP", tooLong.c_str());
    // The next place Windows would look after TMP and TEMP. It is made too long as well, so that
    // no shorter folder can step in.
    ScopedEnv userProfile(L"USERPROFILE", tooLong.c_str());
    EXPECT_EQ(L"", FileUtils::getUserTempDirectory());
    // An empty temporary folder must give an empty upgrade folder. Appending the name all the same
    // would give "orvaniUpgrade\", a path relative to the current directory.
    EXPECT_EQ("", FileUtils::getUpgradeDirectory());
    EXPECT_EQ(L"", FileUtils::getDummyHtml());
}

TEST(WindowsFolders, DesktopAndAllUsersProfile) {
    EXPECT_EQ(utf16(shellFolder(CSIDL_DESKTOP)), FileUtils::getDektopPath());
    {
        // Unset: nothing to construct a text from, and nothing cached.
        ScopedEnv unset(L"ALLUSERSPROFILE", nullptr);
        // This has to come before the first successful read: once a value has been found it is
        // cached, and an unset variable would no longer show.
        EXPECT_EQ("", FileUtils::getAllUsersProfileDir());
    }
    {
        // Read as UTF-16, so a name outside the ANSI code page arrives whole.
        ScopedEnv set(L"ALLUSERSPROFILE", L"C:\\Pr\u00F8gramData\u4E00");
        EXPECT_EQ("C:\\Pr\xC3\xB8gramData\xE4\xB8\x80", FileUtils::getAllUsersProfileDir());
    }
    ScopedEnv changed(L"ALLUSERSPROFILE", L"C:\\Other");
    // The changed variable is ignored, because the value read in the block above stays for the
    // life of the process.
    EXPECT_EQ("C:\\Pr\xC3\xB8gramData\xE4\xB8\x80", FileUtils::getAllUsersProfileDir());
}

// ---- Absolute paths

TEST(AbsolutePath, RelativePathsHangUnderTheInstallationDirectory) {
    // Relative paths get the installation directory and a separator in front; paths with a drive
    // or a server name come back unchanged.
    EXPECT_EQ(ownFolder() + L"\\bin\\x.dll", FileUtils::getAbsolutePath(L"bin\\x.dll"));
    EXPECT_EQ(L"D:\\x.dll", FileUtils::getAbsolutePath(L"D:\\x.dll"));
    EXPECT_EQ(L"\\\\server\\share\\x.dll", FileUtils::getAbsolutePath(L"\\\\server\\share\\x.dll"));
    FileUtils::setInstallationDirectory(L"C:\\Inst");
    EXPECT_EQ(L"C:\\Inst\\bin\\x.dll", FileUtils::getAbsolutePath(L"bin\\x.dll"));
    // The parts are only joined, not resolved, so ".." stays and the result may lie outside the
    // installation directory. A caller that minds must check this itself.
    EXPECT_EQ(L"C:\\Inst\\..\\x", FileUtils::getAbsolutePath(L"..\\x"));
    // 40000 characters are more than any Windows path can have. The join must still be exact, with
    // no fixed buffer to cut it.
    std::wstring longName(40000, L'n');
    EXPECT_EQ(L"C:\\Inst\\" + longName, FileUtils::getAbsolutePath(longName));
    // Other tests in this process expect the default, so the directory is put back.
    FileUtils::setInstallationDirectory(ownFolder());
}

// ---- Tests of files

TEST(FileTests, ExistenceSizeAndReadability) {
    TempDir dir;
    std::wstring file = dir.file(L"f\u00FCnf \u4E00.txt");
    testsupport::writeFile(file, "12345");
    std::string path = utf8(file);
    EXPECT_TRUE(FileUtils::fileExists(path));
    // A folder counts as existing too. Where a real file is needed, directoryExists has to be
    // asked as well.
    EXPECT_TRUE(FileUtils::fileExists(dir.pathUtf8()));
    EXPECT_FALSE(FileUtils::fileExists(dir.pathUtf8() + "\\missing"));
    EXPECT_FALSE(FileUtils::fileExists(""));
    // A NUL ends the name for Windows; the text as a whole names no file.
    EXPECT_FALSE(FileUtils::fileExists(path + std::string("\0junk", 5)));
    EXPECT_TRUE(FileUtils::directoryExists(dir.pathUtf8()));
    EXPECT_FALSE(FileUtils::directoryExists(path));
    EXPECT_FALSE(FileUtils::directoryExists(dir.pathUtf8() + "\\missing"));
    EXPECT_EQ(5, FileUtils::fileSize(path));
    // -1 stands for a failed call and can't be mistaken for a size.
    EXPECT_EQ(-1, FileUtils::fileSize(dir.pathUtf8() + "\\missing"));
    // These two bytes are not valid UTF-8 and name no file, so the answer is the same as for a
    // missing one.
    EXPECT_EQ(-1, FileUtils::fileSize(std::string("\xFF\xFE", 2)));
    EXPECT_TRUE(FileUtils::checkFileReadPermissions(path));
    EXPECT_FALSE(FileUtils::checkFileReadPermissions(dir.pathUtf8() + "\\missing"));
    EXPECT_FALSE(FileUtils::fileExists(testsupport::repeated("a", testsupport::kMiB)));
}

TEST(FileTests, ASizeOfTwoGibibytesOrMoreSaturates) {
    TempDir dir;
    std::wstring file = dir.file(L"big.bin");
    {
        win::UniqueHandle handle(
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(handle);
        LARGE_INTEGER size;
        // 3 GiB are 3221225472 bytes, above INT_MAX at 2147483647. Cut down to an int, the size
        // would come out negative and look like the failure value.
        size.QuadPart = 3LL * 1024 * 1024 * 1024;
        ASSERT_TRUE(SetFilePointerEx(handle.get(), size, nullptr, FILE_BEGIN));
        // The end of the file is set at the moved pointer, so the size is reached without writing
        // the data. The handle closes with this block, before fileSize looks at the file; it was
        // opened without sharing.
        ASSERT_TRUE(SetEndOfFile(handle.get()));
    }
    EXPECT_EQ(INT_MAX, FileUtils::fileSize(utf8(file)));
    DeleteFileW(file.c_str());
}

TEST(FileTests, ImageFileTypesAreTheFourExtensionsInAnyCase) {
    for (const char* name : {"x.JPEG", "x.jpg", "a.b.Png", "x.gif"})
        EXPECT_TRUE(FileUtils::isImageFileType(name)) << name;
    // Only the text after the last dot counts: "x.png.txt" is no image, and "png" without a dot
    // has no extension.
    for (const char* name : {"x.bmp", "png", "x.png.txt", "", "x.", "x.webp"})
        EXPECT_FALSE(FileUtils::isImageFileType(name)) << name;
}

// ---- Path pieces

TEST(PathPieces, ExtensionFileNameAndDestinationFolder) {
    // The extension is whatever follows the last dot, even across a separator: "C:\dir.old\file"
    // gives "old\file". The file name is whatever follows the last backslash; without a backslash
    // it is empty, not the whole text, and '/' doesn't count as a separator.
    struct Case {
        const char* path;
        const char* extension;
        const char* fileName;
    } const cases[] = {
        {"a.b.c", "c", ""},
        {".hidden", "hidden", ""},
        {"README", "", ""},
        {"C:\\dir.old\\file", "old\\file", "file"},
        {"C:\\a\\b.txt", "txt", "b.txt"},
        {"C:/a/b.txt", "txt", ""},
        {"C:\\a\\", "", ""},
        {"x.", "", ""},
        {"", "", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.extension, FileUtils::getFileExtension(std::string(c.path))) << c.path;
        EXPECT_EQ(utf16(c.extension), FileUtils::getFileExtension(utf16(c.path))) << c.path;
        EXPECT_EQ(c.fileName, FileUtils::getFileName(std::string(c.path))) << c.path;
        EXPECT_EQ(utf16(c.fileName), FileUtils::getFileName(utf16(c.path))) << c.path;
    }
    // The narrow forms go through UTF-16: a stray byte comes back as U+FFFD.
    EXPECT_EQ("\xEF\xBF\xBDz", FileUtils::getFileExtension(std::string("a.\xFFz")));
    // \xC3 opens a two-byte character whose second byte is missing, so it too is replaced.
    EXPECT_EQ("\xEF\xBF\xBD", FileUtils::getFileName(std::string("a\\\xC3")));
    // Trailing backslashes are dropped first, then the text after the last remaining one is taken.
    // With nothing but backslashes there is nothing left, and '/' is an ordinary character here,
    // so "c/d" stays whole.
    EXPECT_EQ(L"b", FileUtils::getDestinationFolderNameW(L"C:\\a\\b\\\\"));
    EXPECT_EQ(L"b", FileUtils::getDestinationFolderNameW(L"b"));
    EXPECT_EQ(L"", FileUtils::getDestinationFolderNameW(L"\\\\"));
    EXPECT_EQ(L"", FileUtils::getDestinationFolderNameW(L""));
    EXPECT_EQ(L"c/d", FileUtils::getDestinationFolderNameW(L"a\\c/d"));
    EXPECT_EQ("C:\\a", FileUtils::getParentDirectory(std::string("C:\\a\\b.txt")));
    EXPECT_EQ(L"C:\\a", FileUtils::getParentDirectory(std::wstring(L"C:\\a\\b.txt")));
    std::string huge = testsupport::repeated("x", testsupport::kMiB) + ".ext";
    EXPECT_EQ("ext", FileUtils::getFileExtension(huge));
}

TEST(PathPieces, FileUrls) {
    EXPECT_EQ("file:///C:/a b/c.txt", FileUtils::getFileUrl("C:\\a b\\c.txt"));
    EXPECT_EQ("file:///C:/x/y", FileUtils::getFileUrl("file:///C:\\x\\y"));
    EXPECT_EQ("file:///FILE:///x", FileUtils::getFileUrl("FILE:///x"));
    EXPECT_EQ("file:///", FileUtils::getFileUrl(""));
    EXPECT_EQ("file:///file://x", FileUtils::getFileUrl("file://x"));
}

TEST(PathPieces, TheDummyPageIsCreatedOnceInTheTemporaryFolder) {
    TempDir temporary;
    ScopedEnv tmp(L"TMP", temporary.path().c_str());
    ScopedEnv temp(L"TEMP", temporary.path().c_str());
    std::wstring page = temporary.path() + L"\\7D3E5A21-C84B-4F09-9A6D-E15B20C7F843.html";
    EXPECT_EQ(L"file:///" + page, FileUtils::getDummyHtml());
    EXPECT_EQ("<htm><body>dummy</body></html>", testsupport::readFile(page));
    // The page is overwritten with other content, so that a second creation would show. An
    // existing page must be left as it is.
    testsupport::writeFile(page, "kept");
    EXPECT_EQ(L"file:///" + page, FileUtils::getDummyHtml());
    EXPECT_EQ("kept", testsupport::readFile(page));
}

// ---- Creating, renaming, copying, removing

TEST(FileOperations, CreateRenameCopyAndRemoveNonAsciiNames) {
    TempDir dir;
    std::string root = dir.pathUtf8();
    // None of the folders above the last one exist yet, so all the levels have to be made in one
    // call.
    FileUtils::createDirectory(root + "\\a\\\xC3\xA9\\c");
    EXPECT_TRUE(FileUtils::directoryExists(root + "\\a\\\xC3\xA9\\c"));
    // Everything up to the last separator is created; the last piece is taken for a file name and
    // must not become a folder.
    FileUtils::createParentDirectory(root + "\\p\\q\\file.txt");
    EXPECT_TRUE(FileUtils::directoryExists(root + "\\p\\q"));
    EXPECT_FALSE(FileUtils::fileExists(root + "\\p\\q\\file.txt"));
    FileUtils::createMyOrvaniFilesDirectory(root);
    FileUtils::createMyOrvaniChatsDirectory(root);
    EXPECT_TRUE(FileUtils::directoryExists(FileUtils::getMyOrvaniFilesDirectory(root, "")));
    std::string chats = FileUtils::getAutosaveChatsDirectoryForSignedInUser(root, "", "alice");
    // Cuts off "alice\", 5 letters and a separator, because only the common chats folder is
    // expected to exist, not the user's own.
    EXPECT_TRUE(FileUtils::directoryExists(chats.substr(0, chats.size() - 6)));
    orvaniutils::FileUtilsWrapperImpl().createDirectory(root + "\\w\\x");
    EXPECT_TRUE(FileUtils::directoryExists(root + "\\w\\x"));

    // Names outside the ANSI code page: the narrow forms must act on exactly these files.
    std::string first = root + "\\\xE4\xB8\x80.txt";       // U+4E00
    std::string second = root + "\\\xCE\xB1\xCE\xB2.txt";  // Greek alpha beta
    std::string third = root + "\\\xF0\x9F\x98\x80.txt";   // outside the BMP
    testsupport::writeFile(utf16(first), "one");
    // Renaming answers 0 for success, as the C run-time function does, whereas copyFile below
    // answers true.
    EXPECT_EQ(0, FileUtils::renameFile(first, second));
    EXPECT_FALSE(FileUtils::fileExists(first));
    EXPECT_EQ("one", testsupport::readFile(utf16(second)));
    // The source is gone after the first rename, so the same call must now fail.
    EXPECT_NE(0, FileUtils::renameFile(first, second));
    // The third argument means "fail if the target exists": the first copy finds no target, the
    // second is refused because of it, and with false the target is overwritten.
    EXPECT_TRUE(FileUtils::copyFile(second, third, true));
    EXPECT_FALSE(FileUtils::copyFile(second, third, true));
    EXPECT_TRUE(FileUtils::copyFile(second, third, false));
    EXPECT_EQ("one", testsupport::readFile(utf16(third)));
    EXPECT_EQ(0, FileUtils::wrenameFile(utf16(third), utf16(first)));
    EXPECT_TRUE(FileUtils::fileExists(first));
    FileUtils::removeFile(first);
    FileUtils::removeFile(second);
    EXPECT_FALSE(FileUtils::fileExists(first));
    EXPECT_FALSE(FileUtils::fileExists(second));
    FileUtils::removeFile(first);  // a missing file is no error
    FileUtils::removeFile("");
}

TEST(FileOperations, AnAsciiLookAlikeIsNeverTouchedInsteadOfTheNamedFile) {
    // In an ANSI code page without U+4E00 the narrow run-time calls would have read the name
    // as "?.txt" or as its bytes; a file of that reading must survive.
    TempDir dir;
    std::string root = dir.pathUtf8();
    std::string bytes = root + "\\\xC3\xA4\xC2\xB8\xE2\x82\xAC.txt";  // the bytes as Windows-1252 text
    testsupport::writeFile(utf16(bytes), "other");
    std::string named = root + "\\\xE4\xB8\x80.txt";
    // The named file doesn't exist, so there is nothing to remove. Only a misread name could hit
    // the file written above.
    FileUtils::removeFile(named);
    EXPECT_EQ("other", testsupport::readFile(utf16(bytes)));
    EXPECT_NE(0, FileUtils::renameFile(named, root + "\\moved.txt"));
    EXPECT_TRUE(FileUtils::fileExists(bytes));
}

// ---- Listing

struct Tree {
    TempDir dir;
    Tree() {
        for (const wchar_t* folder : {L"a", L"a\\x", L"b", L"x.aff", L"b\\deep", L"b\\deep\\er"})
            CreateDirectoryW(dir.file(folder).c_str(), nullptr);
        for (const wchar_t* file :
             {L"en.aff", L"readme.txt", L"a\\x\\fr.aff", L"b\\deep\\er\\de.aff", L"b\\note.txt"})
            testsupport::writeFile(dir.file(file), "x");
    }
};

TEST(Listing, FilesAtAnyDepthWhoseNamesContainThePart) {
    Tree tree;
    // The entry put in beforehand shows that results are appended: a caller who reuses a list must
    // clear it first.
    std::vector<std::wstring> files{L"kept"};
    FileUtils::getFilesFromDirectory(tree.dir.path() + L"\\*", L".aff", files);
    std::vector<std::wstring> sorted(files.begin() + 1, files.end());
    // The order in which a folder's entries arrive depends on the file system, so the found files
    // are sorted before the comparison.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(L"kept", files[0]);
    EXPECT_EQ((std::vector<std::wstring>{tree.dir.file(L"a\\x\\fr.aff"),
                                         tree.dir.file(L"b\\deep\\er\\de.aff"), tree.dir.file(L"en.aff")}),
              sorted);
    std::vector<std::wstring> all;
    FileUtils::getFilesFromDirectory(tree.dir.path() + L"\\*", L"", all);
    // An empty part is contained in every name, so all five files come back, and still no folders.
    EXPECT_EQ(5u, all.size());
    std::vector<std::wstring> caseSensitive;
    FileUtils::getFilesFromDirectory(tree.dir.path() + L"\\*", L".AFF", caseSensitive);
    EXPECT_TRUE(caseSensitive.empty());
}

TEST(Listing, TooLongPatternsAndPatternsWithANulListNothing) {
    Tree tree;
    std::vector<std::wstring> files;
    std::wstring longPattern = tree.dir.path() + L"\\" + std::wstring(260, L'x');
    // Cut to 261 characters with '*' as the last, one more than the longest pattern accepted. Such
    // a pattern is ignored as a whole, not shortened and then searched.
    longPattern.resize(261);
    longPattern.back() = L'*';
    FileUtils::getFilesFromDirectory(longPattern, L"", files);
    // The count of 4 keeps the NUL inside: backslash, NUL, backslash, star. Windows would stop at
    // the NUL and see another pattern than the caller wrote.
    FileUtils::getFilesFromDirectory(tree.dir.path() + std::wstring(L"\\\0\\*", 4), L"", files);
    FileUtils::getFilesFromDirectory(L"", L"", files);
    FileUtils::getFilesFromDirectory(tree.dir.path() + L"\\missing\\*", L"", files);
    EXPECT_TRUE(files.empty());
    std::vector<std::wstring> folders;
    FileUtils::getSubDirectories(std::wstring(261, L'x'), true, folders);
    FileUtils::getSubDirectories(tree.dir.path() + std::wstring(L"\0", 1), true, folders);
    FileUtils::getSubDirectories(tree.dir.path() + L"\\missing", true, folders);
    EXPECT_TRUE(folders.empty());
}

TEST(Listing, SubfoldersInPreOrderWithAndWithoutATrailingSeparator) {
    Tree tree;
    std::wstring root = tree.dir.path() + L"\\";
    // Both forms must give the same list; a separator added blindly would double the one in the
    // second form and spoil the comparisons.
    for (std::wstring const& folder : {tree.dir.path(), root}) {
        std::vector<std::wstring> folders;
        FileUtils::getSubDirectories(folder, true, folders);
        ASSERT_EQ(6u, folders.size());
        // The place of a folder in the list. A missing one gives the list's size, 6, which is why
        // "less than 6" below means that it was found.
        auto at = [&folders](std::wstring const& path) {
            return std::find(folders.begin(), folders.end(), path) - folders.begin();
        };
        // A folder must come before its subfolders, but the order among neighbours is left open.
        EXPECT_LT(at(root + L"a\\"), at(root + L"a\\x\\"));
        EXPECT_LT(at(root + L"b\\"), at(root + L"b\\deep\\"));
        EXPECT_LT(at(root + L"b\\deep\\"), at(root + L"b\\deep\\er\\"));
        EXPECT_LT(at(root + L"x.aff\\"), 6);
        std::vector<std::wstring> flat{L"kept"};
        FileUtils::getSubDirectories(folder, false, flat);
        // "kept" and the three folders of the top level: a, b and x.aff. Without recursion nothing
        // from inside them is added.
        EXPECT_EQ(4u, flat.size());
    }
}

TEST(Listing, ALinkBackUpTheTreeIsListedButNotEntered) {
    Tree tree;
    // The link points back to the root of its own tree, so a search that entered it would meet the
    // same folders again and again.
    std::wstring link = tree.dir.file(L"b\\loop");
    BOOL created = CreateSymbolicLinkW(link.c_str(), tree.dir.path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    DWORD attributes = GetFileAttributesW(link.c_str());
    if (!created || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Windows grants this only with the symbolic-link privilege or developer mode. Wine 8
        // answers TRUE and creates nothing.
        GTEST_SKIP() << "no directory symbolic link here (created " << created << ", error " << GetLastError()
                     << ")";
    }
    std::vector<std::wstring> files;
    FileUtils::getFilesFromDirectory(tree.dir.path() + L"\\*", L"", files);
    // The same five files as without the link; entering it would list them more than once.
    EXPECT_EQ(5u, files.size());
    std::vector<std::wstring> folders;
    FileUtils::getSubDirectories(tree.dir.path(), true, folders);
    // The six folders of the tree and the link itself.
    EXPECT_EQ(7u, folders.size());
    EXPECT_NE(folders.end(), std::find(folders.begin(), folders.end(), link + L"\\"));
    // Removes the link and not the folder it points to, before the tree is cleaned up, so that the
    // clean-up doesn't meet it.
    RemoveDirectoryW(link.c_str());
}

TEST(Listing, FindMatchingFileGivesTheFirstNameOnly) {
    Tree tree;
    std::wstring name = L"untouched";
    EXPECT_FALSE(FileUtils::findMatchingFile(tree.dir.path() + L"\\*.none", name));
    // Without a match the caller's text is left alone, so only the return value tells whether it
    // is new.
    EXPECT_EQ(L"untouched", name);
    EXPECT_TRUE(FileUtils::findMatchingFile(tree.dir.path() + L"\\*.txt", name));
    // The bare name comes back, without its folder. The file note.txt in b is not found, as this
    // search stays in the one folder.
    EXPECT_EQ(L"readme.txt", name);
}

// ---- File types and avatars

TEST(FileTypes, TypesAndNamesFromTheExtension) {
    struct Case {
        const char* name;
        FileUtils::FileType type;
        const char* typeName;
    } const cases[] = {
        {"photo.JPG", FileUtils::Image, "Image"},
        {"song.Flac", FileUtils::Audio, "Audio"},
        {"backup.tar.gz", FileUtils::Package, "Package"},
        {"report.pdf", FileUtils::Pdf, "Pdf"},
        {"clip.mkv", FileUtils::Video, "Video"},
        {"a.docx", FileUtils::Document, "Document"},
        {"a.XLSX", FileUtils::Spreadsheet, "Spreadsheet"},
        {"a.pptx", FileUtils::Slides, "Slides"},
        {"a.7z", FileUtils::Package, "Package"},
        {"a.svg", FileUtils::Image, "Image"},
        {"notes.md", FileUtils::Unknown, "Unknown"},
        {"README", FileUtils::Unknown, "Unknown"},
        {"name.", FileUtils::Unknown, "Unknown"},
        {"slides.pps", FileUtils::Unknown, "Unknown"},
        {"image.webp", FileUtils::Unknown, "Unknown"},
        {"C:\\dir.zip\\file", FileUtils::Unknown, "Unknown"},
        {"", FileUtils::Unknown, "Unknown"},
        {"x.zip\xFF", FileUtils::Unknown, "Unknown"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.type, FileUtils::getFileType(c.name)) << c.name;
        EXPECT_STREQ(c.typeName, FileUtils::getFileTypeName(c.name)) << c.name;
        // Compares addresses, not texts: the returned name is the table's own entry, so the caller
        // must not free it. It also ties the order of the enum to that of the table, which must
        // change together.
        EXPECT_EQ(FileUtils::FileTypeName[c.type], FileUtils::getFileTypeName(c.name));
    }
    EXPECT_STREQ("Slides", FileUtils::FileTypeName[FileUtils::Slides]);
}

// The expected values follow size * dpi / 96, raised to the next of 32, 64, 100 and 128. At 120
// dpi, 32 becomes 40 and so 64; at 144 dpi, 64 becomes 96 and so 100. Anything above 128 stays at
// 128: 100 at 192 dpi would be 200. The last case overflows 32 bits when multiplied and must still
// give 128.
TEST(Avatars, SizeForTheScreensDpi) {
    struct Case {
        unsigned int dpi;
        unsigned int size;
        unsigned int expected;
        const char* identifier;
    } const cases[] = {
        {96, 32, 32, "small32"},    {120, 32, 64, "medium64"},   {144, 64, 100, "medium100"},
        {192, 64, 128, "large128"}, {192, 100, 128, "large128"}, {0, 128, 32, "small32"},
        {96, 33, 64, "medium64"},   {96, 101, 128, "large128"},  {0xFFFFFFFFu, 2, 128, "large128"},
    };
    for (Case const& c : cases) {
        // The cast lets sizes between the steps through, such as 33 and 101, to show that they are
        // rounded up and not down.
        auto size = static_cast<FileUtils::AvatarImageSize>(c.size);
        EXPECT_EQ(c.expected, FileUtils::getDpiAppropriateAvatarSize(c.dpi, size)) << c.dpi << " " << c.size;
        EXPECT_EQ(c.identifier, FileUtils::getDpiAppropriateAvatarIdentifier(c.dpi, size));
    }
    EXPECT_EQ(128u, FileUtils::getImageSizeFromRepresentation("large128"));
    EXPECT_EQ(100u, FileUtils::getImageSizeFromRepresentation(FileUtils::getMediumAvatar100Identifier()));
    EXPECT_EQ(64u, FileUtils::getImageSizeFromRepresentation(FileUtils::getMediumAvatar64Identifier()));
    // The identifier must match exactly. Another case, an empty text or a trailing space falls
    // back to 32, the smallest size, without any sign of failure.
    EXPECT_EQ(32u, FileUtils::getImageSizeFromRepresentation("Large128"));
    EXPECT_EQ(32u, FileUtils::getImageSizeFromRepresentation(""));
    EXPECT_EQ(32u, FileUtils::getImageSizeFromRepresentation("large128 "));
    EXPECT_EQ("small32", FileUtils::getSmallAvatar32Identifier());
    EXPECT_EQ("large128", FileUtils::getLargeAvatar128Identifier());
}

}  // namespace
