// The executable's path and the once-per-process environment detection. The detection runs
// once per process, so each case runs in a child process of its own, with a detection
// library of the tests copied under the client's name into a folder of its own.
#include "orvaniutils/environmentutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::EnvironmentUtils;
using orvaniutils::win::UniqueHandle;
using testsupport::runChild;

constexpr unsigned long kChildTimeoutMs = 30000;

// The result has no trailing backslash, so callers add one. The child program and the test
// libraries are expected in this folder, next to the test executable.
std::wstring testFolder() {
    std::wstring path = EnvironmentUtils::getPathToExecutable();
    return path.substr(0, path.rfind(L'\\'));
}

// A folder holding the given test library under the detection library's name.
class DetectionFolder {
public:
    explicit DetectionFolder(const wchar_t* library) {
        std::wstring source = testFolder() + L"\\" + library;
        // TRUE makes the copy fail if the target exists. The result is stored because gtest's
        // fatal assertions cannot be used in a constructor; each test asserts copied() before it
        // starts a child.
        copied_ = CopyFileW(source.c_str(), dir_.file(L"VARuveduzodOro.dll").c_str(), TRUE) != 0;
    }
    bool copied() const { return copied_; }
    std::wstring const& path() const { return dir_.path(); }

private:
    // The folder belongs to this object, so the object has to live until the child has ended.
    testsupport::TempDir dir_;
    bool copied_ = false;
};

// The quotes keep a path with spaces together as one argument. The text must not end with a
// backslash, which would escape the closing quote under the usual Windows argument rules.
std::wstring inQuotes(std::wstring const& text) { return L"\"" + text + L"\""; }

TEST(EnvironmentUtils, PathIsTheModuleFileOfTheProcess) {
    wchar_t expected[MAX_PATH] = {};
    // This buffer holds MAX_PATH characters, so the tests have to be built in a folder with a
    // shorter path; a longer one would be cut off here.
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, expected, MAX_PATH));
    EXPECT_EQ(std::wstring(expected), EnvironmentUtils::getPathToExecutable());
    // The name is fixed, so renaming the test program means changing this line too.
    EXPECT_EQ(L"environmentutils_test.exe", EnvironmentUtils::getNameOfExecutable());
    // Joining the parts with one backslash gives the full path only if the location has no
    // trailing backslash of its own.
    EXPECT_EQ(EnvironmentUtils::getLocationOfExecutable() + L"\\" + EnvironmentUtils::getNameOfExecutable(),
              EnvironmentUtils::getPathToExecutable());
}

// The child copied to <temp>\a\b\client.exe finds its libraries through PATH.
class CopiedChild : public ::testing::Test {
protected:
    // An empty result means that the copy failed, and the caller has to check for it before
    // starting the child.
    std::wstring copyChildTo(std::wstring const& folder) {
        std::wstring target = folder + L"\\client.exe";
        std::wstring source = testFolder() + L"\\environment_child.exe";
        if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) return std::wstring();
        return target;
    }

    testsupport::TempDir dir_;
    // The tests' folder goes in front of the existing PATH instead of replacing it, so libraries
    // found through the other entries can still be found.
    testsupport::ScopedEnv path_{L"PATH", (testFolder() + L";" + currentPath()).c_str()};

private:
    static std::wstring currentPath() {
        // Windows limits a variable to 32767 characters, so this size also has room for the
        // terminator. The zeroed buffer gives an empty string if PATH is not set.
        wchar_t buffer[32768] = {};
        GetEnvironmentVariableW(L"PATH", buffer, 32768);
        return buffer;
    }
};

TEST_F(CopiedChild, NameAndLocationSplitAtTheLastBackslash) {
    std::wstring folder = dir_.path() + L"\\a\\b";
    // CreateDirectoryW creates one level at a time, so the outer folder has to come first.
    ASSERT_TRUE(CreateDirectoryW((dir_.path() + L"\\a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring child = copyChildTo(folder);
    ASSERT_FALSE(child.empty());
    std::wstring out = dir_.file(L"paths.txt");
    // The exit code only tells whether the child succeeded; the paths themselves come back through
    // the file.
    ASSERT_EQ(0u, runChild(inQuotes(child) + L" paths " + inQuotes(out), kChildTimeoutMs));
    std::string expected = testsupport::utf8(child) + "\nclient.exe\n" + testsupport::utf8(folder) + "\n";
    EXPECT_EQ(expected, testsupport::readFile(out));
}

TEST_F(CopiedChild, APathLongerThanMaxPathComesBackWhole) {
    // Folders of 50 characters until the executable's path is past 300 characters.
    std::wstring folder = dir_.path();
    const std::wstring piece(50, L'd');
    std::vector<std::wstring> created;
    // Each round adds 51 characters, the backslash and the piece. From a temporary folder of 60
    // characters, five rounds reach 315.
    while (folder.size() < 300) {
        folder += L"\\" + piece;
        if (!CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) break;
        created.push_back(folder);
    }
    std::wstring child = folder + L"\\client.exe";
    std::wstring source = testFolder() + L"\\environment_child.exe";
    std::wstring out = dir_.file(L"paths.txt");
    // If a folder could not be created, the path may be too short to prove anything. With a base
    // of 60 characters, 240 more are needed: five folders give 255, four only 204.
    bool copied = created.size() * 51 >= 300 - dir_.path().size() &&
                  CopyFileW(source.c_str(), (L"\\\\?\\" + child).c_str(), TRUE);
    unsigned long code = copied ? runChild(inQuotes(child) + L" paths " + inQuotes(out), kChildTimeoutMs,
                                           (L"\\\\?\\" + child).c_str())
                                : testsupport::kChildNotStarted;
    // The error has to be read here, before the cleanup calls below can overwrite it.
    DWORD startError = GetLastError();
    // TempDir removes what it can; the deep folders need the long-path form.
    DeleteFileW((L"\\\\?\\" + child).c_str());
    // RemoveDirectoryW removes only empty folders, so the deepest goes first. The cleanup comes
    // before the assertions because a failed assertion or a skip leaves the test at once.
    for (auto level = created.rbegin(); level != created.rend(); ++level)
        RemoveDirectoryW((L"\\\\?\\" + *level).c_str());
    ASSERT_TRUE(copied);
    if (code == testsupport::kChildNotStarted) {
        // Wine starts no program from a path over MAX_PATH, not even by its long-path form.
        GTEST_SKIP() << "no program starts from a path over MAX_PATH here (error " << startError << ")";
    }
    ASSERT_EQ(0u, code);
    std::string expected = testsupport::utf8(child) + "\nclient.exe\n" + testsupport::utf8(folder) + "\n";
    EXPECT_EQ(expected, testsupport::readFile(out));
}

// The kind is the exit code expected from the child that runs with this library.
struct DetectionCase {
    const wchar_t* library;
    unsigned long kind;
};

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, AnswerMapsToTheKindAndIsAskedOnceAcrossThreads) {
    DetectionFolder folder(GetParam().library);
    ASSERT_TRUE(folder.copied());
    EXPECT_EQ(GetParam().kind,
              runChild(L"environment_child.exe type " + inQuotes(folder.path()), kChildTimeoutMs));
}

// The last two cases cover the fallback: the answer of library 3 and a library without the export
// both end as kind 0.
INSTANTIATE_TEST_SUITE_P(Answers, Detection,
                         ::testing::Values(DetectionCase{L"environment_detection_1.dll", 1},
                                           DetectionCase{L"environment_detection_2.dll", 2},
                                           DetectionCase{L"environment_detection_3.dll", 0},
                                           DetectionCase{L"environment_detection_no_export.dll", 0}),
                         [](::testing::TestParamInfo<DetectionCase> const& param) {
                             std::string name = testsupport::utf8(
                                 param.param.library);  // environment_detection_<answer>.dll
                             // The prefix environment_detection_ has 22 characters and .dll has 4,
                             // so environment_detection_1.dll gives 1. Cutting the extension is
                             // required, because gtest allows no dot in a test name.
                             return name.substr(22, name.size() - 22 - 4);
                         });

TEST(EnvironmentUtils, WithoutTheLibraryTheKindIsDefault) {
    EXPECT_EQ(0u, runChild(L"environment_child.exe type -", kChildTimeoutMs));
    // The same is checked in this process. As the detection runs once, this call also settles the
    // kind for the rest of the process.
    EXPECT_EQ(orvaniutils::EnvironmentTypeDefault, EnvironmentUtils::getEnvironmentType());
}

TEST(EnvironmentUtils, AMissingLibraryIsNotLookedForAgain) {
    DetectionFolder folder(L"environment_detection_1.dll");
    ASSERT_TRUE(folder.copied());
    EXPECT_EQ(0u, runChild(L"environment_child.exe retry " + inQuotes(folder.path()), kChildTimeoutMs));
}

TEST(EnvironmentUtils, TheCurrentFolderIsNotSearched) {
    // A library planted in the folder the client happens to be started in is not loaded.
    DetectionFolder folder(L"environment_detection_1.dll");
    ASSERT_TRUE(folder.copied());
    // The child is named by its full path because it starts in another working folder.
    std::wstring command = testFolder() + L"\\environment_child.exe type -";
    // This library would give kind 1, as the cases above show, so exit code 0 means it was not
    // picked up from the working folder.
    EXPECT_EQ(0u, runChild(command, kChildTimeoutMs, nullptr, folder.path().c_str()));
}

}  // namespace
