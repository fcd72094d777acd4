// The core-utility service stand-in: the bootstrap properties file, its string and file
// helpers, and the thread pool.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include "NLXCoreUtils.h"
#include "support/testsupport.h"
#include "win/lock.h"

namespace {

namespace nlx = NLXCoreUtils;

TEST(BootstrapFile, TheEnvironmentOverridesTheInstallationFolder) {
    {
        // The inner block ends this setting before the next one begins, so the two cases do not
        // overlap.
        testsupport::ScopedEnv env(L"ORVANI_BOOTSTRAP_FILE", nullptr);
        EXPECT_EQ(nlx::FileUtils::getInstallationDirectory() + "\\bootstrap.properties",
                  nlx::FileUtils::getBootstrapFilePath());
    }
    testsupport::ScopedEnv env(L"ORVANI_BOOTSTRAP_FILE", L"C:\\somewhere\\test.properties");
    EXPECT_EQ("C:\\somewhere\\test.properties", nlx::FileUtils::getBootstrapFilePath());
}

// The overrides are read into a buffer of 1024 characters first; longer values take a
// second read, which must bring them whole.
TEST(BootstrapFile, OverridesOfAnyLengthComeBackWhole) {
    // The lengths surround the buffer size: 1023 characters and the terminator fill 1024 exactly,
    // 1024 characters are the first that no longer fit with it, and 5000 is far beyond.
    for (size_t length : {size_t(1023), size_t(1024), size_t(1025), size_t(5000)}) {
        SCOPED_TRACE(length);
        // Three characters are taken off for "C:\", so a length of 1023 becomes 3 + 1020. The text
        // is plain ASCII, which is why the next line may widen it character by character.
        std::string value = "C:\\" + std::string(length - 3, 'p');
        std::wstring wide(value.begin(), value.end());
        testsupport::ScopedEnv bootstrap(L"ORVANI_BOOTSTRAP_FILE", wide.c_str());
        testsupport::ScopedEnv config(L"ORVANI_CONFIG_DIR", wide.c_str());
        EXPECT_EQ(value, nlx::FileUtils::getBootstrapFilePath());
        EXPECT_EQ(value, nlx::FileUtils::getConfigDirectory());
    }
}

TEST(PropertyFileUtil, ReadsKeyValueLinesAndSkipsComments) {
    testsupport::TempDir dir;
    std::wstring path = dir.file(L"bootstrap.properties");
    // The content mixes CRLF and LF, begins with a UTF-8 byte order mark and ends without a line
    // break. If the mark stayed, the first key would not be FIRST; if the last line were dropped,
    // DUP would be "old".
    testsupport::writeFile(path,
                           "\xEF\xBB\xBF"
                           "FIRST=1\r\n"
                           "# FIPS_MODE=true\r\n"
                           "  ! a comment too\n"
                           "  OrvaniLogDirectory =  C:\\Logs\\Orvani  \r\n"
                           "URL=http://host/?a=b\n"
                           "EMPTY=\n"
                           "no separator here\n"
                           "=no key\n"
                           "DUP=old\n"
                           "DUP=new");
    nlx::PropertyFileUtil properties(testsupport::utf8(path));
    // Expected results: a line splits at its first equals sign, so the URL keeps its second one;
    // blanks around key and value go; a line without a separator or without a key is ignored; the
    // last duplicate wins; and keys are case-sensitive.
    struct Case {
        const char* key;
        bool present;
        const char* value;
    } const cases[] = {
        {"FIRST", true, "1"},
        {"FIPS_MODE", false, ""},
        {"OrvaniLogDirectory", true, "C:\\Logs\\Orvani"},
        {"URL", true, "http://host/?a=b"},
        {"EMPTY", true, ""},
        {"no separator here", false, ""},
        {"", false, ""},
        {"DUP", true, "new"},
        {"first", false, ""},
    };
    for (auto const& c : cases) {
        // The marker tells a missing key from an empty value: EMPTY returns true and overwrites it
        // with "", while a missing key returns false and must leave the caller's string alone.
        std::string value = "untouched";
        EXPECT_EQ(c.present, properties.getValue(c.key, value)) << c.key;
        EXPECT_EQ(c.present ? c.value : "untouched", value) << c.key;
    }
}

TEST(PropertyFileUtil, AMissingFileHasNoKeysAndAChangedFileIsSeenByTheNextReader) {
    testsupport::TempDir dir;
    std::wstring path = dir.file(L"bootstrap.properties");
    std::string value;
    // A missing file is no error for the constructor; every lookup just finds nothing. Each check
    // builds a new reader, so contents remembered across readers would show up as an old value.
    EXPECT_FALSE(nlx::PropertyFileUtil(testsupport::utf8(path)).getValue("KEY", value));
    testsupport::writeFile(path, "KEY=first\n");
    EXPECT_TRUE(nlx::PropertyFileUtil(testsupport::utf8(path)).getValue("KEY", value));
    EXPECT_EQ("first", value);
    testsupport::writeFile(path, "KEY=second\n");
    EXPECT_TRUE(nlx::PropertyFileUtil(testsupport::utf8(path)).getValue("KEY", value));
    EXPECT_EQ("second", value);
}

TEST(PropertyFileUtil, ReadsAHugeValueAndAFolderWithNonAsciiName) {
    testsupport::TempDir dir;
    // One letter outside ASCII and one Chinese character. The path is passed as UTF-8, so a reader
    // that took it for the system's code page would not find the file.
    std::wstring folder = dir.file(L"\u00C4rger \u6F22");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring path = folder + L"\\b.properties";
    std::string huge(testsupport::kMiB, 'v');
    testsupport::writeFile(path, "HUGE=" + huge + "\nAFTER=yes\n");
    nlx::PropertyFileUtil properties(testsupport::utf8(path));
    std::string value;
    ASSERT_TRUE(properties.getValue("HUGE", value));
    EXPECT_EQ(huge.size(), value.size());
    // Looking up the key after the huge line shows that reading went on past a mebibyte and did
    // not stop or cut the line into pieces.
    EXPECT_TRUE(properties.getValue("AFTER", value));
}

TEST(CoreStrings, TruthNumbersTrimAndSplit) {
    // Blanks around the word and its case are ignored, but the word must match as a whole: "truth"
    // is not true, and of the numbers tested only 1 is.
    for (const char* truth : {"true", "TRUE", " yes ", "On", "1"})
        EXPECT_TRUE(nlx::toBool(std::string(truth))) << truth;
    for (const char* falsehood : {"false", "", "0", "no", "truth", "2"})
        EXPECT_FALSE(nlx::toBool(std::string(falsehood))) << falsehood;
    EXPECT_TRUE(nlx::toBool(std::wstring(L"True")));

    EXPECT_EQ(1033, nlx::toInt(std::string(" 1033 "), 0));
    EXPECT_EQ(-5, nlx::toInt(std::wstring(L"-5"), 0));
    // Trailing letters, an empty text and a number beyond int all give the caller's default, never
    // a partial result: "12a" is 7, not 12.
    EXPECT_EQ(7, nlx::toInt(std::string("12a"), 7));
    EXPECT_EQ(7, nlx::toInt(std::string(""), 7));
    EXPECT_EQ(7, nlx::toInt(std::string("99999999999"), 7));
    // The lowest int is still a valid number and must not fall back to the default. It is written
    // as a subtraction because 2147483648 itself does not fit an int.
    EXPECT_EQ(-2147483647 - 1, nlx::toInt(std::string("-2147483648"), 7));

    EXPECT_EQ("a b", nlx::trim(" \t a b \r\n"));
    EXPECT_EQ("a b \n", nlx::trimleft("\t a b \n"));

    // split appends to the vector it is given and does not clear it, so "kept" stays in front. The
    // pieces are not trimmed, and the separator at the end yields one more empty piece.
    std::vector<std::string> pieces{"kept"};
    nlx::split("host1; host2;;host3;", pieces, ";");
    EXPECT_EQ((std::vector<std::string>{"kept", "host1", " host2", "", "host3", ""}), pieces);

    // clearBlanks works in place and removes blanks inside the text too, unlike trim, which keeps
    // the one in "a b".
    std::wstring blanks = L" a \tb\r\nc ";
    nlx::clearBlanks(blanks);
    EXPECT_EQ(L"abc", blanks);
    // Every white-space character: 32, 9, 10, 11, 12, 13 and 160.
    std::wstring whiteSpace = L" a\tb\nc\vd\fe\rf\u00A0g\u2003h";
    nlx::clearBlanks(whiteSpace);
    EXPECT_EQ(L"abcdefg\u2003h", whiteSpace) << "only those seven go";
    EXPECT_TRUE(nlx::caseInsensitiveStringEquals(std::string("SIP"), std::string("sip")));
    EXPECT_FALSE(nlx::caseInsensitiveStringEquals(std::wstring(L"sip"), std::wstring(L"sips")));
}

// The library links to the component's operations by their decorated names, so each must be
// declared exactly as the client's component declares it: a const member or a reference where
// the component takes a value would be a different name, and the library would not load
// beside the real component.
TEST(CoreExports, EveryOperationHasTheDecoratedNameThatCallersLinkTo) {
    // These names follow the Itanium C++ ABI as GCC and libstdc++ produce them. RK marks a const
    // reference, so isValidSipUri and the PropertyFileUtil constructor, which lack it, take their
    // string by value. B5cxx11 marks functions that return the newer std::string without showing
    // it in their parameters. An operation whose signature changes gets another name and is no
    // longer found.
    const char* const names[] = {
        "_ZN12NLXCoreUtils9FileUtils20getBootstrapFilePathB5cxx11Ev",
        "_ZN12NLXCoreUtils16PropertyFileUtilC1ENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils16PropertyFileUtil8getValueERKNSt7__cxx1112basic_stringIcSt11char_"
        "traitsIcESaIcEEERS6_",
        "_ZN12NLXCoreUtils9FileUtils13FileSeparatorB5cxx11Ev",
        "_ZN12NLXCoreUtils9FileUtils24getInstallationDirectoryB5cxx11Ev",
        "_ZN12NLXCoreUtils9FileUtils18getConfigDirectoryB5cxx11Ev",
        "_ZN12NLXCoreUtils9FileUtils18getParentDirectoryERKNSt7__cxx1112basic_stringIcSt11char_"
        "traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils9FileUtils18getParentDirectoryERKNSt7__cxx1112basic_stringIwSt11char_"
        "traitsIwESaIwEEE",
        "_ZN12NLXCoreUtils9FileUtils15createDirectoryERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils9FileUtils10fileExistsERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils12FstreamUtils4openERSt14basic_ifstreamIcSt11char_traitsIcEERKNSt7__cxx1112basic_"
        "stringIcS3_SaIcEEEi",
        "_ZN12NLXCoreUtils8toStringERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE",
        "_ZN12NLXCoreUtils12toWideStringERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils6toBoolERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils6toBoolERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE",
        "_ZN12NLXCoreUtils5toIntERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi",
        "_ZN12NLXCoreUtils5toIntERKNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEEi",
        "_ZN12NLXCoreUtils27caseInsensitiveStringEqualsERKNSt7__cxx1112basic_stringIcSt11char_"
        "traitsIcESaIcEEES7_",
        "_ZN12NLXCoreUtils27caseInsensitiveStringEqualsERKNSt7__cxx1112basic_stringIwSt11char_"
        "traitsIwESaIwEEES7_",
        "_ZN12NLXCoreUtils11clearBlanksERNSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEE",
        "_ZN12NLXCoreUtils13isValidSipUriENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN12NLXCoreUtils11ThreadUtils15runInThreadPoolESt8functionIFvvEERKNSt7__cxx1112basic_"
        "stringIcSt11char_traitsIcESaIcEEE",
    };
    // This only finds a module that is already loaded and adds no reference to it, so there is
    // nothing to free. It must succeed first, because GetProcAddress with a null module would
    // search the program itself.
    HMODULE component = GetModuleHandleW(L"NLXCoreUtils.dll");
    ASSERT_NE(nullptr, component);
    // An expectation, not an assertion, so one run lists every name that does not resolve.
    for (const char* name : names) EXPECT_NE(nullptr, GetProcAddress(component, name)) << name;
}

TEST(CoreStrings, SipUris) {
    // The scheme may be in either case and the user part may be absent, but an @ needs text on
    // both sides. A percent sign needs two hex digits, the port is numeric and six digits are too
    // many, host labels may be neither empty nor begin with a hyphen, and a semicolon must be
    // followed by a parameter.
    struct Case {
        const char* uri;
        bool valid;
    } const cases[] = {
        {"sip:alice@example.com", true},
        {"SIPS:alice@example.com:5061", true},
        {"sip:example.com", true},
        {"sip:+15551234567@gateway.example.com;user=phone", true},
        {"sip:alice:secret@127.0.0.1:5060;transport=tcp?subject=hi", true},
        {"sip:bob@[::1]:5060", true},
        {"sip:al%20ice@example.com", true},
        {"sip:", false},
        {"sip:@example.com", false},
        {"tel:+15551234567", false},
        {"sip:alice@", false},
        {"sip:alice@exa mple.com", false},
        {"sip:alice@example.com:port", false},
        {"sip:alice@example.com:123456", false},
        {"sip:al%2@example.com", false},
        {"sip:alice@-example.com", false},
        {"sip:alice@example..com", false},
        {"sip:alice@example.com;", false},
    };
    for (auto const& c : cases) EXPECT_EQ(c.valid, nlx::isValidSipUri(c.uri)) << c.uri;
    // Both texts are a mebibyte long and must be refused without running out of stack. The first
    // has nothing after the @; the second is well formed except for the length of its host.
    EXPECT_FALSE(nlx::isValidSipUri("sip:" + std::string(testsupport::kMiB, 'a') + "@"));
    EXPECT_FALSE(nlx::isValidSipUri("sip:a@" + std::string(testsupport::kMiB, 'b')));
}

TEST(CoreFiles, CreatesNestedFoldersAndTakesPathsApart) {
    testsupport::TempDir dir;
    // The last folder name is one letter outside ASCII, written as its two UTF-8 bytes. Neither
    // "one" nor "two" exists yet, so the parents have to be made as well.
    std::string nested = dir.pathUtf8() + "\\one\\two\\\xC3\xBC";
    EXPECT_FALSE(nlx::FileUtils::fileExists(nested));
    EXPECT_TRUE(nlx::FileUtils::createDirectory(nested));
    EXPECT_TRUE(nlx::FileUtils::fileExists(nested));
    EXPECT_TRUE(nlx::FileUtils::createDirectory(nested)) << "an existing folder is fine";
    EXPECT_FALSE(nlx::FileUtils::createDirectory(""));

    // The parent comes back without a trailing separator, and either kind of slash divides. A bare
    // file name has an empty parent, not ".".
    EXPECT_EQ("C:\\a\\b", nlx::FileUtils::getParentDirectory(std::string("C:\\a\\b\\c.txt")));
    EXPECT_EQ(L"C:/a", nlx::FileUtils::getParentDirectory(std::wstring(L"C:/a/b")));
    EXPECT_EQ("", nlx::FileUtils::getParentDirectory(std::string("file.txt")));
    EXPECT_EQ("\\", nlx::FileUtils::FileSeparator());
}

TEST(CoreFiles, CreateDirectoryOfAHugeOrDeepPathFailsInsteadOfExhaustingTheStack) {
    testsupport::TempDir dir;
    // A mebibyte of "a\" used to take one nested call per separator and crash.
    EXPECT_FALSE(nlx::FileUtils::createDirectory(dir.pathUtf8() + "\\" +
                                                 testsupport::repeated("a\\", testsupport::kMiB / 2)));
    // Deep but short enough for Windows: made level by level.
    std::string deep = dir.pathUtf8() + "\\" + testsupport::repeated("d\\", 100);
    EXPECT_TRUE(nlx::FileUtils::createDirectory(deep));
    EXPECT_TRUE(nlx::FileUtils::fileExists(deep));
    // A file in the way of a parent.
    testsupport::writeFile(dir.file(L"file"), "x");
    // The parent exists but is a file, so nothing can be made below it. Treating "already exists"
    // as success for a parent must not hide that from the caller.
    EXPECT_FALSE(nlx::FileUtils::createDirectory(dir.pathUtf8() + "\\file\\below"));
}

// Counts names rather than separators: a level begins at a character that is not a backslash and
// stands first or after one. "C:\a\\b\" has three, the drive included.
size_t levelsOf(std::string const& path) {
    size_t levels = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] != '\\' && (i == 0 || path[i - 1] == '\\')) ++levels;
    return levels;
}

// Under Wine each level costs a walk down all the levels above it: 3,000 levels took minutes.
// Past the deepest path it makes, the answer comes before any folder is made.
TEST(CoreFiles, CreateDirectoryRefusesPathsDeeperThanItMakes) {
    testsupport::TempDir dir;
    const size_t deepest = nlx::FileUtils::kDeepestCreatedPath;
    // The limit covers the whole path, so the levels the temporary folder already uses are taken
    // off. With a limit of 10 and a temporary folder 4 deep, 6 more could be made.
    const size_t below = deepest - levelsOf(dir.pathUtf8());
    std::string atTheLimit = dir.pathUtf8() + "\\" + testsupport::repeated("d\\", below);
    // Confirms the arithmetic before the limit is tested. If the helper miscounted, the checks
    // below would probe one level too few or too many and prove nothing.
    ASSERT_EQ(deepest, levelsOf(atTheLimit));
    EXPECT_TRUE(nlx::FileUtils::createDirectory(atTheLimit));
    EXPECT_TRUE(nlx::FileUtils::fileExists(atTheLimit));
    EXPECT_TRUE(nlx::FileUtils::createDirectory(atTheLimit)) << "an existing folder is fine";

    // In the third case every parent exists and a single folder is missing, since atTheLimit ends
    // in a separator and "g" begins a new level. It is still refused, so the limit applies to the
    // depth of the path and not to the number of folders to make.
    struct Case {
        const char* what;
        std::string path;
    } const refused[] = {
        {"one level more", dir.pathUtf8() + "\\" + testsupport::repeated("e\\", below + 1)},
        {"thousands of levels", dir.pathUtf8() + "\\" + testsupport::repeated("f\\", 3000)},
        {"below a folder at the limit", atTheLimit + "g"},
        {"forward slashes", dir.pathUtf8() + "/" + testsupport::repeated("h/", 3000)},
    };
    for (Case const& c : refused) {
        EXPECT_FALSE(nlx::FileUtils::createDirectory(c.path)) << c.what;
        EXPECT_FALSE(nlx::FileUtils::fileExists(c.path)) << c.what;
    }
    // The refused paths would begin with these folders. Finding none of them shows that the depth
    // is checked up front, not noticed halfway with folders left behind.
    for (const char* first : {"e", "f", "h"})
        EXPECT_FALSE(nlx::FileUtils::fileExists(dir.pathUtf8() + "\\" + first)) << "no level made: " << first;
    // Runs of separators and a trailing one add no level.
    std::string doubled = dir.pathUtf8() + "\\\\\\" + testsupport::repeated("s\\\\", below - 1) + "\\\\";
    EXPECT_TRUE(nlx::FileUtils::createDirectory(doubled));
}

// The tasks use the test's local variables by reference, so the test may not return before the
// last of them is done with those variables. The counters and the thread set are touched only
// under the lock while tasks run.
TEST(ThreadPool, RunsEveryTaskOnAPoolThreadAndSurvivesTasksThatThrow) {
    const int tasks = 200;
    orvaniutils::win::SrwLock mutex;
    orvaniutils::win::ConditionVariable done;
    int finished = 0;
    // A task's work is released only once the pool has caught what it threw; the test waits for
    // that too, or the process could end while a pool thread is still unwinding.
    int released = 0;
    std::set<DWORD> threads;
    const DWORD caller = GetCurrentThreadId();
    for (int i = 0; i < tasks; ++i) {
        // A token shared by the loop and the task. Its deleter runs when the last owner lets go,
        // which is after the pool has dropped the work, or at the end of this loop pass if the
        // task was quicker. Either way it counts once per task.
        std::shared_ptr<int> releasedWithTheWork(new int(i), [&](int* token) {
            delete token;
            auto lock = mutex.lockExclusive();
            ++released;
            done.wakeOne();
        });
        nlx::ThreadUtils::runInThreadPool(
            [&, i, releasedWithTheWork] {
                {
                    // Held in its own block so that it is free again before the task ends or
                    // throws. The token's deleter takes the same lock, and an SRW lock cannot be
                    // taken twice by one thread.
                    auto lock = mutex.lockExclusive();
                    threads.insert(GetCurrentThreadId());
                    ++finished;
                }
                // Tasks 0, 50, 100 and 150 throw. They have already counted themselves as
                // finished, so the total stays 200; an exception that escaped the pool thread
                // would end the process.
                if (i % 50 == 0) throw std::runtime_error("task failure");
            },
            "task " + std::to_string(i));
    }
    auto lock = mutex.lockExclusive();
    // Notified under the lock: the test may end as soon as it is released.
    ASSERT_TRUE(done.waitFor(lock, 30000, [&] { return released == tasks; }));
    // Read with the lock still held after the wait. All 200 tokens being released means that every
    // task has run and been discarded, so the numbers are final.
    EXPECT_EQ(tasks, finished);
    // No task may run on the thread that hands it in, not even when the pool is busy. How many
    // threads the pool uses is left open; one is enough.
    EXPECT_EQ(0u, threads.count(caller));
    EXPECT_GE(threads.size(), 1u);
}

// The child's pool threads are alive at exit on purpose, which Wine's own exit now and then dies
// of (see the README's platform notes): another exit code than 0 is accepted only once the child
// has printed that it reached its final step. A hang is ended as a time-out and fails.
TEST(ThreadPool, AProcessEndingWithTasksPendingExitsPromptly) {
    testsupport::ChildRun run = testsupport::runChildCapturingOutput(L"pool_exit_child.exe", 20000);
    // Judges only whether the child got to its last step. The output goes into the message because
    // the exit code alone would not tell how far it came.
    EXPECT_TRUE(testsupport::reachedFinalStep(run)) << "exit code " << run.exitCode << ", output:\n"
                                                    << run.output;
    // Checks the final step again because the expectation above does not stop the test; without it
    // the note would also appear for a child that really failed.
    if (run.exitCode != 0 && testsupport::reachedFinalStep(run))
        std::printf("note: exit code %lu after the final step: Wine's exit faulted\n", run.exitCode);
}

// The old configuration files are parsed with these three: the pieces come back untouched, so
// the parser alone decides what is trimmed and a value keeps its inner colons.
TEST(CoreStrings, SplitGivesEveryPieceAsItStands) {
    using Pieces = std::vector<std::string>;
    // N separators give N + 1 pieces, empty ones included, so ":" alone gives two. Empty text is
    // the exception and gives none. An empty separator leaves the text in one piece, and a longer
    // one such as "<>" is matched as a whole. Invalid UTF-8 and an embedded null pass through;
    // that case states its length of 5 because the literal would otherwise end at the null.
    struct Case {
        std::string text;
        std::string separator;
        Pieces pieces;
    } const cases[] = {
        {"a : b : c", ":", {"a ", " b ", " c"}},
        {"k : x", ":", {"k ", " x"}},
        {"no separator", ":", {"no separator"}},
        {"a::b:", ":", {"a", "", "b", ""}},
        {":", ":", {"", ""}},
        {"server : fe80::1", ":", {"server ", " fe80", "", "1"}},
        {"a<>b<>", "<>", {"a", "b", ""}},
        {"  padded  ", "", {"  padded  "}},
        {"", ":", {}},
        {"", "", {}},
        {"caf\xC3\xA9:\xFF", ":", {"caf\xC3\xA9", "\xFF"}},
        {std::string("a\0b:c", 5), ":", {std::string("a\0b", 3), "c"}},
    };
    for (Case const& c : cases) {
        // A new vector for each case, since split appends and pieces of the case before would
        // remain.
        Pieces pieces;
        nlx::split(c.text, pieces, c.separator);
        EXPECT_EQ(c.pieces, pieces) << c.text;
        // Joining the pieces with the separator has to give back the text: "a::b:" becomes "a",
        // "", "b", "" and then "a::b:" again. A parser can therefore restore a value that
        // contained colons, such as fe80::1.
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? c.separator : "") + pieces[i];
        if (!c.separator.empty()) {
            EXPECT_EQ(c.text, joined);
        }
    }
    Pieces many;
    // A mebibyte of separators has no text between them, so every piece is empty and there is one
    // more than there are separators.
    nlx::split(std::string(testsupport::kMiB, ':'), many, ":");
    EXPECT_EQ(testsupport::kMiB + 1, many.size());
}

// trim takes off blanks, tabs and line ends only. clearBlanks goes further and also removes
// vertical tabs, form feeds and the no-break space, so neither can replace the other.
TEST(CoreStrings, TrimRemovesBlanksAndLineEndsOnly) {
    struct Case {
        // trimmed is the result of trim, trimmedLeft that of trimleft, which keeps the end as it
        // is: "\t value \r" gives "value" and "value \r". Text made up of blanks alone becomes
        // empty with both.
        std::string text, trimmed, trimmedLeft;
    } const cases[] = {
        {" b : c", "b : c", "b : c"},
        {"  # comment", "# comment", "# comment"},
        {"\t value \r", "value", "value \r"},
        {"\r", "", ""},
        {"   ", "", ""},
        {"", "", ""},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // UTF-8 bytes are never blanks
        {"\vx\f", "\vx\f", "\vx\f"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.trimmed, nlx::trim(c.text)) << c.text;
        EXPECT_EQ(c.trimmedLeft, nlx::trimleft(c.text)) << c.text;
    }
    // A mebibyte of blanks on each side of one letter: both ends have to be walked to the end
    // without losing the letter in between.
    EXPECT_EQ("x",
              nlx::trim(std::string(testsupport::kMiB, ' ') + "x" + std::string(testsupport::kMiB, '\t')));
}

}  // namespace
