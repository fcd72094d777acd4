// The process settings of SystemUtils: DPI awareness (one process per scenario, since the system
// takes it once), non-client scaling, the language switch, sounds, the DLL search folder and
// the restart, seen from the new instance's command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "orvaniutils/fileutils.h"
#include "orvaniutils/systemutils.h"
#include "support/systemsupport.h"
#include "support/testsupport.h"
#include "win/regkey.h"

namespace {

using orvaniutils::SystemUtils;
using testsupport::besideThisProgram;
using testsupport::TempDir;

// A bootstrap properties file of the test's own, named by ORVANI_BOOTSTRAP_FILE (inherited by
// child processes).
class ScopedBootstrapFile {
public:
    explicit ScopedBootstrapFile(std::string const& content)
        : path_(dir_.file(L"bootstrap.properties")), env_(L"ORVANI_BOOTSTRAP_FILE", path_.c_str()) {
        testsupport::writeFile(path_, content);
    }

private:
    TempDir dir_;
    std::wstring path_;
    testsupport::ScopedEnv env_;
};

// --- DPI awareness ---

// Wine reports the Windows version its prefix is told for an executable, through the key
// HKCU\Software\Wine\AppDefaults\<name>.exe (meaningless on Windows, where the scenario runs
// on whatever the machine is). Removed afterwards.
class ScopedWineWindowsVersion {
public:
    ScopedWineWindowsVersion(const wchar_t* executable, const wchar_t* version)
        : path_(std::wstring(L"Software\\Wine\\AppDefaults\\") + executable) {
        orvaniutils::win::RegKey key;
        if (key.create(HKEY_CURRENT_USER, path_.c_str(), KEY_SET_VALUE) == ERROR_SUCCESS)
            set_ = key.writeString(L"Version", version) == ERROR_SUCCESS;
    }
    ~ScopedWineWindowsVersion() {
        orvaniutils::win::RegKey parent;
        if (parent.open(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults", KEY_ALL_ACCESS) == ERROR_SUCCESS)
            (void)parent.deleteTree(path_.substr(path_.rfind(L'\\') + 1).c_str());
    }
    bool isSet() const { return set_; }

private:
    std::wstring path_;
    bool set_ = false;
};

struct DpiReport {
    long first = 1, second = 1;
    int perMonitor = -1, awareness = -2;
    std::string log;
};

DpiReport runDpiChild() {
    TempDir dir;
    std::wstring report = dir.file(L"report.txt"), log = dir.file(L"child.log");
    EXPECT_EQ(0u, testsupport::runChild(L"\"" + besideThisProgram(L"dpi_child.exe") + L"\" \"" + report +
                                            L"\" \"" + log + L"\"",
                                        30000));
    DpiReport result;
    std::istringstream(testsupport::readFile(report)) >> result.first >> result.second >> result.perMonitor >>
        result.awareness;
    result.log = testsupport::readFile(log);
    return result;
}

const long kAccessDenied = static_cast<long>(0x80070005);

// On Windows 8.1 and later the system takes the awareness once: the first call succeeds and the
// second is refused and recorded with the awareness flag asked for. Wine starts every process
// per-monitor aware and reports awareness 2 whatever was asked, so there already the first call
// is refused; the record still shows which awareness was asked for.
void expectSetOnceThenRefused(DpiReport const& report, int awareFlag, int expectedAwareness) {
    const std::string record =
        "orvaniutils::setDPIAwarenessOnWin8Point1 - Failed to set process as DPI awareness: " +
        std::to_string(awareFlag) + " error: " + std::to_string(kAccessDenied);
    EXPECT_NE(std::string::npos, report.log.find(record)) << report.log;
    if (testsupport::runningUnderWine() && report.first == kAccessDenied) return;
    EXPECT_EQ(0, report.first);
    EXPECT_EQ(kAccessDenied, report.second);
    EXPECT_EQ(expectedAwareness, report.awareness);
}

TEST(DpiAwareness, OnWindows10TheSwitchOffMakesTheProcessUnaware) {
    ScopedWineWindowsVersion version(L"dpi_child.exe", L"win10");
    ScopedBootstrapFile bootstrap("EnableDPIAware = FALSE\n");
    DpiReport report = runDpiChild();
    EXPECT_EQ(0, report.perMonitor);
    expectSetOnceThenRefused(report, 0, 0);
}

TEST(DpiAwareness, OnWindows10WithoutTheSwitchTheProcessIsPerMonitorAware) {
    ScopedWineWindowsVersion version(L"dpi_child.exe", L"win10");
    ScopedBootstrapFile bootstrap("# nothing about DPI\n");
    DpiReport report = runDpiChild();
    EXPECT_EQ(1, report.perMonitor);
    expectSetOnceThenRefused(report, 1, 2);
}

// Before 8.1 the older call is used, which the system takes any number of times.
TEST(DpiAwareness, OnWindows7TheProcessIsSystemAware) {
    ScopedWineWindowsVersion version(L"dpi_child.exe", L"win7");
    ScopedBootstrapFile bootstrap("EnableDPIAware=true\n");
    DpiReport report = runDpiChild();
    EXPECT_EQ(0, report.first);
    EXPECT_EQ(0, report.second);
    EXPECT_EQ(1, report.perMonitor);
    EXPECT_EQ(std::string::npos, report.log.find("ERROR")) << report.log;
    if (!testsupport::runningUnderWine()) {
        EXPECT_EQ(1, report.awareness);
    }
}

TEST(DpiAwareness, OnWindows7TheSwitchOffLeavesTheDefault) {
    ScopedWineWindowsVersion version(L"dpi_child.exe", L"win7");
    ScopedBootstrapFile bootstrap("EnableDPIAware=false\n");
    DpiReport report = runDpiChild();
    EXPECT_EQ(0, report.first);
    EXPECT_EQ(0, report.second);
    EXPECT_EQ(0, report.perMonitor);
    EXPECT_EQ(std::string::npos, report.log.find("DPI")) << report.log;
    if (!testsupport::runningUnderWine()) {
        EXPECT_EQ(0, report.awareness);
    }
}

TEST(DpiAwareness, OnlyTheWordFalseSwitchesPerMonitorOff) {
    struct Case {
        const char* content;
        bool expected;
    } const cases[] = {{"EnableDPIAware=false\n", false}, {"EnableDPIAware=FaLsE\n", false},
                       {"EnableDPIAware=0\n", true},      {"EnableDPIAware=no\n", true},
                       {"EnableDPIAware=\n", true},       {"", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.content);
        ScopedBootstrapFile bootstrap(c.content);
        EXPECT_EQ(c.expected, SystemUtils::isPerMonitorDPI());
    }
    testsupport::ScopedEnv missing(L"ORVANI_BOOTSTRAP_FILE", L"C:\\no\\such\\folder\\bootstrap.properties");
    EXPECT_TRUE(SystemUtils::isPerMonitorDPI());
}

// Wine's user32 has EnableNonClientDpiScaling; on a system without it the answer is
// 0x80004001.
TEST(NonClientDpiScaling, AnswersWithTheSystemsResultCode) {
    // Loaded here: the library loads user32 at its first call, not with itself.
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    bool present = GetProcAddress(user32, "EnableNonClientDpiScaling") != nullptr;
    long result = SystemUtils::enableNonClientDpiScaling(nullptr);
    if (!present) {
        EXPECT_EQ(static_cast<long>(0x80004001), result);
    } else {
        EXPECT_TRUE(result == 0 || result == static_cast<long>(0x80004005)) << result;
    }
}

// --- Language ---

TEST(LanguageId, TheSwitchWinsWhenItIsANonZeroNumber) {
    const unsigned short userDefault = GetUserDefaultLangID();
    struct Case {
        const char* content;
        unsigned short expected;
    } const cases[] = {{"UseLanguageID=1031\n", 1031},
                       {"UseLanguageID = 1036 \n", 1036},
                       {"UseLanguageID=70000\n", 70000 & 0xFFFF},
                       {"UseLanguageID=abc\n", userDefault},
                       {"UseLanguageID=0\n", userDefault},
                       {"UseLanguageID=\n", userDefault},
                       {"", userDefault}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.content);
        ScopedBootstrapFile bootstrap(c.content);
        EXPECT_EQ(c.expected, SystemUtils::getLanguageId());
    }
}

TEST(LanguageId, ReadingDirectionComesFromTheLanguageTable) {
    EXPECT_TRUE(SystemUtils::isRtlLanguage(0x040D));   // Hebrew
    EXPECT_TRUE(SystemUtils::isRtlLanguage(0x0401));   // Arabic
    EXPECT_FALSE(SystemUtils::isRtlLanguage(0x0409));  // English
}

// --- Sounds ---

// The multimedia DLL is loaded at the first sound, not with the library.
TEST(SystemSound, PlaysWithoutWaitingAndLoadsTheMultimediaDllOnFirstUse) {
    EXPECT_EQ(nullptr, GetModuleHandleW(L"winmm.dll"));
    ULONGLONG start = GetTickCount64();
    SystemUtils::playSystemSound(L"SystemAsterisk");
    SystemUtils::playSystemSound(L"Orvani.No.Such.Sound");
    SystemUtils::playSystemSound(L"");
    SystemUtils::playSystemSound(std::wstring(1 << 20, L'x'));
    EXPECT_NE(nullptr, GetModuleHandleW(L"winmm.dll"));
    EXPECT_LT(GetTickCount64() - start, 60000u);
}

// --- Import table ---

std::vector<std::string> importedDlls(HMODULE module) {
    std::vector<std::string> names;
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY const& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    return names;
}

TEST(SystemDlls, TheLibraryImportsNoneOfTheDllsItLooksUpOnFirstUse) {
    HMODULE library = GetModuleHandleW(L"OrvaniUtils.dll");
    ASSERT_NE(nullptr, library);
    std::vector<std::string> imported = importedDlls(library);
    ASSERT_FALSE(imported.empty());
    for (const char* lookedUp : {"iphlpapi.dll", "winmm.dll", "version.dll", "psapi.dll", "shcore.dll"}) {
        EXPECT_EQ(imported.end(), std::find(imported.begin(), imported.end(), lookedUp)) << lookedUp;
    }
}

// --- DLL search folder ---

std::wstring currentDllDirectory() {
    std::wstring folder(GetDllDirectoryW(0, nullptr) + 1, L'\0');
    DWORD const length = GetDllDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]);
    folder.resize(length < folder.size() ? length : 0);
    return folder;
}

class DllSearchPath : public testing::Test {
protected:
    void TearDown() override { SetDllDirectoryW(nullptr); }
};

TEST_F(DllSearchPath, AnAbsolutePathSetsItsFolderWithATrailingBackslash) {
    SystemUtils::addDllSearchPath(L"C:\\Orvani\\plugins\\x.dll");
    EXPECT_EQ(L"C:\\Orvani\\plugins\\", currentDllDirectory());
    SystemUtils::addDllSearchPath(L"D:/other/lib/y.dll");
    EXPECT_EQ(L"D:\\other\\lib\\", currentDllDirectory());
    // The long-path and device forms of a folder on a volume are folders too.
    SystemUtils::addDllSearchPath(L"\\\\?\\C:\\Orvani\\long\\x.dll");
    EXPECT_EQ(L"\\\\?\\C:\\Orvani\\long\\", currentDllDirectory());
    SystemUtils::addDllSearchPath(L"\\\\?\\UNC\\server\\share\\x.dll");
    EXPECT_EQ(L"\\\\?\\UNC\\server\\share\\", currentDllDirectory());
}

// A relative path is taken relative to the installation directory, not to the current folder,
// where a planted DLL could be waiting.
TEST_F(DllSearchPath, ARelativePathResolvesAgainstTheInstallationDirectory) {
    TempDir elsewhere;
    ASSERT_TRUE(SetCurrentDirectoryW(elsewhere.path().c_str()));
    SystemUtils::addDllSearchPath(L"bin\\x.dll");
    std::wstring folder = currentDllDirectory();
    SetCurrentDirectoryW(besideThisProgram(L"").c_str());
    EXPECT_EQ(orvaniutils::FileUtils::getInstallationDirectory() + L"\\bin\\", folder);
    EXPECT_EQ(std::wstring::npos, folder.find(elsewhere.path()));
}

// The folder part of `path` that many levels up, with its trailing backslash.
std::wstring levelsUp(std::wstring path, int levels) {
    for (int level = 0; level < levels; ++level) path.erase(path.find_last_of(L'\\'));
    return path + L"\\";
}

// Every folder set is fully qualified, whatever the current drive and folder: a path from the
// root lies on the installation's volume, and "." and ".." are resolved.
TEST_F(DllSearchPath, EveryFolderSetIsFullyQualifiedAndResolved) {
    std::wstring const installation = orvaniutils::FileUtils::getInstallationDirectory();
    ASSERT_GT(installation.size(), 3u);
    // The temporary folder lies on another drive than the tests under Wine (C: and Z:).
    TempDir elsewhere;
    ASSERT_TRUE(SetCurrentDirectoryW(elsewhere.path().c_str()));
    struct Case {
        const char* description;
        std::wstring path;
        std::wstring expected;
    } const cases[] = {
        {"from the root", L"\\sub\\lib.dll", installation.substr(0, 2) + L"\\sub\\"},
        {"the root itself", L"\\", installation.substr(0, 3)},
        {"up the installation's tree", L"..\\..\\x.dll", levelsUp(installation, 2)},
        {"dots in an absolute path", L"C:\\a\\.\\b\\..\\c\\x.dll", L"C:\\a\\c\\"},
        {"a server's share", L"\\\\server\\share\\plugins\\x.dll", L"\\\\server\\share\\plugins\\"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.description);
        SystemUtils::addDllSearchPath(c.path);
        EXPECT_EQ(c.expected, currentDllDirectory());
    }
    SetCurrentDirectoryW(besideThisProgram(L"").c_str());
}

// A path that names no folder of its own changes nothing: the folder set before stays.
TEST_F(DllSearchPath, APathThatNamesNoFolderKeepsTheOneSetBefore) {
    const std::wstring kept = L"C:\\Orvani\\plugins\\";
    SystemUtils::addDllSearchPath(kept + L"x.dll");
    ASSERT_EQ(kept, currentDllDirectory());
    struct Case {
        const char* description;
        std::wstring path;
    } const cases[] = {
        {"empty", L""},
        {"relative to the drive's current folder", L"C:x.dll"},
        {"a NUL inside", std::wstring(L"D:\\other\0\\x.dll", 15)},
        {"longer than any path",
         L"C:\\" + testsupport::repeated(std::wstring(L"folder\\"), 40000 / 7) + L"x.dll"},
        {"a mebibyte", L"C:\\" + std::wstring(testsupport::kMiB, L'a') + L"\\x.dll"},
        // Device names, which the system takes for the device wherever they stand.
        {"the console", L"CON"},
        {"the null device", L"NUL"},
        {"a device name as the file of a folder", L"sub\\NUL.dll"},
        {"a device name in an absolute path", L"C:\\Orvani\\COM1.dll"},
        {"the device namespace", L"\\\\.\\CON"},
        // The roots of the namespaces, and what lies in them but on no volume.
        {"the long-path namespace", L"\\\\?\\"},
        {"the device namespace's root", L"\\\\.\\"},
        {"a pipe", L"\\\\.\\pipe\\x.dll"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.description);
        SystemUtils::addDllSearchPath(c.path);
        EXPECT_EQ(kept, currentDllDirectory());
    }
}

// --- Restart ---

// Copies the restart helper into a folder of the test's own and starts it there; the new
// instance it asks for writes the command line it received.
class Restart : public testing::Test {
protected:
    struct Outcome {
        std::wstring commandLine;
        std::wstring firstReport;  // "<pid> <handles before> <handles after>"
        std::string log;
    };

    Outcome restartFrom(std::wstring const& folder, const wchar_t* name = L"restart child.exe") {
        std::wstring copy = folder + L"\\" + name;
        EXPECT_TRUE(CopyFileW(besideThisProgram(L"restart_child.exe").c_str(), copy.c_str(), FALSE));
        std::wstring result = dir_.file(L"result.txt"), log = dir_.file(L"restart.log");
        testsupport::ScopedEnv resultVariable(L"ORVANI_RESTART_RESULT", result.c_str());
        testsupport::ScopedEnv logVariable(L"ORVANI_RESTART_LOG", log.c_str());
        // The copies find the library and the C++ runtime beside the tests.
        testsupport::ScopedEnv path(
            L"PATH", (besideThisProgram(L"") + L";" + SystemUtils::getEnvVar(L"PATH")).c_str());
        copy_ = copy;
        unsigned long code = testsupport::runChild(L"\"" + copy + L"\"", 30000);
        if (code == testsupport::kChildNotStarted) return {};
        EXPECT_EQ(0u, code);
        for (int waited = 0; waited < 300 && !testsupport::fileExists(result); ++waited) Sleep(100);
        Sleep(200);  // the new instance closes its file
        return {testsupport::utf16(testsupport::readFile(result)),
                testsupport::utf16(testsupport::readFile(result + L".first")), testsupport::readFile(log)};
    }

    TempDir dir_;
    std::wstring copy_;
};

TEST_F(Restart, TheNewInstanceGetsTheQuotedPathAndTheRestartOptions) {
    std::wstring folder = dir_.path() + L"\\folder with blanks";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Outcome outcome = restartFrom(folder);
    std::wistringstream first(outcome.firstReport);
    unsigned long pid = 0, handlesBefore = 0, handlesAfter = 0;
    first >> pid >> handlesBefore >> handlesAfter;
    ASSERT_NE(0u, pid) << testsupport::utf8(outcome.firstReport);
    const std::wstring expected = L"\"" + copy_ + L"\" -restart true -triggerpid " + std::to_wstring(pid);
    EXPECT_EQ(expected, outcome.commandLine);
    EXPECT_NE(std::string::npos,
              outcome.log.find("orvaniutils::SystemUtils::TriggerRestartProcess - Create New "
                               "Instance with cmdline: " +
                               testsupport::utf8(expected)))
        << outcome.log;
    // The handles of the new process are closed.
    EXPECT_NE(0u, handlesBefore);
    EXPECT_EQ(handlesBefore, handlesAfter);
}

// Quoted also without blanks, so that the first token is always the whole path.
TEST_F(Restart, APathWithoutBlanksIsQuotedToo) {
    std::wstring folder = dir_.path() + L"\\plain";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Outcome outcome = restartFrom(folder, L"restartchild.exe");
    ASSERT_EQ(std::wstring::npos, copy_.find(L' '));
    EXPECT_EQ(0u, outcome.commandLine.find(L"\"" + copy_ + L"\" -restart true -triggerpid "))
        << testsupport::utf8(outcome.commandLine);
}

// Past the old path limit the path is neither cut nor left unquoted. Wine starts no program
// from a path this long, so there the test has nothing to run.
TEST_F(Restart, ALongPathComesWholeAndQuoted) {
    std::wstring folder = dir_.path();
    while (folder.size() < 280) {
        folder += L"\\a folder with blanks";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    Outcome outcome = restartFrom(folder);
    if (outcome.firstReport.empty()) GTEST_SKIP() << "this system starts no program from a path this long";
    EXPECT_EQ(0u, outcome.commandLine.find(L"\"" + copy_ + L"\" -restart true -triggerpid "))
        << testsupport::utf8(outcome.commandLine);
}

}  // namespace
