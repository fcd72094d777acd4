// What SystemUtils tells about the system and processes: the version table, memory use, the
// command runner with helper programs whose output the test chooses, the cached device facts,
// module paths, processes by name and identifier, users, the executable's version block, the
// browser engine's version (whose machine-wide key the test changes and puts back) and the
// test-machine switch.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/systemutils.h"
#include "support/childprocess.h"
#include "support/handlecount.h"
#include "support/systemsupport.h"
#include "support/testsupport.h"
#include "systemutils_internal.h"
#include "win/regkey.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::SystemUtils;
using testsupport::besideThisProgram;
using testsupport::MainLogCapture;

// --- Version table ---

TEST(GetOSVersion, TableChoosesByPlatformMajorAndMinor) {
    using orvaniutils::internal::osVersionFor;
    // Platform 0 answers WIN_32S whatever the numbers, 3.10 and 99.99 alike. The same numbers can
    // differ by platform: 5.2 is undefined on platform 1 but WIN_2003 on platform 2. On platform
    // 2, 6.3 shares the answer of 6.2.
    struct Case {
        DWORD platform, major, minor;
        orvaniutils::WIN_OSVERSION expected;
    } const cases[] = {
        {0, 3, 10, orvaniutils::WIN_32S},       {0, 99, 99, orvaniutils::WIN_32S},
        {1, 4, 0, orvaniutils::WIN_95},         {1, 4, 10, orvaniutils::WIN_98},
        {1, 4, 90, orvaniutils::WIN_ME},        {1, 4, 3, orvaniutils::WIN_UNDEFINED},
        {1, 5, 0, orvaniutils::WIN_2000},       {1, 5, 1, orvaniutils::WIN_XP},
        {1, 5, 2, orvaniutils::WIN_UNDEFINED},  {1, 6, 0, orvaniutils::WIN_VISTA},
        {1, 7, 5, orvaniutils::WIN_7},          {1, 3, 0, orvaniutils::WIN_UNDEFINED},
        {2, 4, 0, orvaniutils::WIN_NT4},        {2, 4, 77, orvaniutils::WIN_NT4},
        {2, 5, 0, orvaniutils::WIN_2000},       {2, 5, 1, orvaniutils::WIN_XP},
        {2, 5, 2, orvaniutils::WIN_2003},       {2, 5, 3, orvaniutils::WIN_UNDEFINED},
        {2, 6, 0, orvaniutils::WIN_VISTA},      {2, 6, 1, orvaniutils::WIN_7},
        {2, 6, 2, orvaniutils::WIN_8},          {2, 6, 3, orvaniutils::WIN_8},
        {2, 10, 0, orvaniutils::WIN_VISTA},     {2, 3, 51, orvaniutils::WIN_UNDEFINED},
        {3, 10, 0, orvaniutils::WIN_UNDEFINED}, {0xFFFFFFFF, 6, 1, orvaniutils::WIN_UNDEFINED},
    };
    for (Case const& c : cases) {
        // The trace names the failing row, and EXPECT lets the remaining rows run after a failure.
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
        EXPECT_EQ(c.expected, osVersionFor(c.platform, c.major, c.minor));
    }
}

TEST(GetOSVersion, AgreesWithTheSystemsOwnNumbers) {
    OSVERSIONINFOW info{};
    // GetVersionExW checks this size to tell which structure it was given and fails if it is not
    // set first.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    // Windows may report an older release to a program whose manifest does not name the running
    // one, so the check compares two answers within one process and expects no particular release.
    EXPECT_EQ(
        orvaniutils::internal::osVersionFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion),
        SystemUtils::GetOSVersion());
    // Wine reports 6.1 unless its prefix is told otherwise.
    if (info.dwMajorVersion == 6 && info.dwMinorVersion == 1) {
        EXPECT_EQ(orvaniutils::WIN_7, SystemUtils::GetOSVersion());
    }
}

// --- Memory ---

bool allDigits(std::wstring const& text) {
    // The emptiness check is needed because all_of is true for an empty range. Passing this check
    // also means that std::stoul in the memory test finds a number and does not throw for want of
    // one.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

TEST(GetMemoryUsage, AssignsKilobytesThatFollowCommittedMemory) {
    // The preset "old" is not made of digits, so an argument that the call leaves untouched fails
    // the allDigits checks.
    std::wstring workingSet = L"old", privateBytes = L"old";
    SystemUtils::getMemoryUsage(workingSet, privateBytes);
    ASSERT_TRUE(allDigits(workingSet)) << testsupport::utf8(workingSet);
    ASSERT_TRUE(allDigits(privateBytes)) << testsupport::utf8(privateBytes);
    EXPECT_GT(std::stoul(workingSet), 0u);
    // Wine leaves the private bytes of the extended counters at 0.
    const bool privateBytesCounted = privateBytes != L"0" || !testsupport::runningUnderWine();

    // 64 << 20 is 67,108,864 bytes, or 65,536 KB. The checks below ask for a growth of 60,000 KB,
    // which leaves 5,536 KB for memory the process gives back between the two readings.
    const size_t kBytes = 64u << 20;
    std::wstring workingSetAfter, privateAfter;
    {
        // The second reading is taken inside this scope, while the block is still held; after the
        // scope the growth would be gone again.
        orvaniutils::win::UniqueVirtualMemory block(
            VirtualAlloc(nullptr, kBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_TRUE(block);
        // Committing memory raises the private bytes only. A page joins the working set when it is
        // touched, so one byte is written in each of the 16,384 pages of 4,096 bytes.
        for (size_t offset = 0; offset < kBytes; offset += 4096) static_cast<char*>(block.get())[offset] = 1;
        SystemUtils::getMemoryUsage(workingSetAfter, privateAfter);
    }
    // Where the counter stays at 0 there is no growth to measure, so only the working set is
    // checked.
    if (privateBytesCounted) {
        EXPECT_GE(std::stoul(privateAfter), std::stoul(privateBytes) + 60000)
            << testsupport::utf8(privateAfter);
    }
    EXPECT_GE(std::stoul(workingSetAfter), std::stoul(workingSet) + 60000)
        << testsupport::utf8(workingSetAfter);
}

// --- Running commands ---

std::string hex(std::string const& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and index
        // outside the digit table. As unsigned it gives 12 and 3, hence "c3".
        unsigned char byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    // Empty input becomes "00", the digits of a single NUL byte, so the helper's command line
    // never lacks this argument.
    return text.empty() ? "00" : text;
}

// The program path is quoted because its folder may contain blanks. The arguments are appended as
// they are, so a caller passing a path among them must quote it itself.
std::string helperCommand(std::string const& arguments) {
    return "\"" + testsupport::utf8(besideThisProgram(L"device_cmd_child.exe")) + "\" " + arguments;
}
// Sent as hex digits, line feeds, NULs, quotes and blanks pass through the command line without
// being split or cut.
std::string printing(std::string const& bytes) { return helperCommand("print " + hex(bytes)); }

struct OutputCase {
    const char* description;
    // A std::string rather than a C string, because some cases hold a NUL in the middle and are
    // built with an explicit length.
    std::string output;
    int expectedResult;
    const char* expectedValue;  // null: the output argument keeps its previous contents
};

// Result 0 does not mean that a value was assigned: it also covers output without a usable line
// feed, which leaves the argument alone. A second line that is blank or empty gives -6. The
// boundary rows count bytes: after 49 letters the line feed is byte 50 and is not seen; after 48
// it is byte 49 and the value is empty; after 47 it is byte 48, so the value is the single byte
// "v".
TEST(ExecuteDeviceCMD, KeepsTheSecondLineOfTheFirst49Bytes) {
    const OutputCase cases[] = {
        {"trailing blanks and carriage returns go, the inner blank stays", "Manufacturer\nMaker X   \r\r\n",
         0, "Maker X"},
        {"carriage return and line feed like the query tool", "Model  \r\nVirtual Box 9  \r\n\r\n", 0,
         "Virtual Box 9"},
        {"leading blanks stay", "H\n   lead\n", 0, "   lead"},
        {"a tab is not a blank", "H\nvalue\t \n", 0, "value\t"},
        {"the value may end the output", "H\nlast", 0, "last"},
        {"the third line is never looked at", "H\nsecond\nthird\n", 0, "second"},
        {"no line feed leaves the output alone", "only one line without end", 0, nullptr},
        {"no line feed within the first 49 bytes", std::string(49, 'a') + "\nlater\n", 0, nullptr},
        {"a NUL before the line feed ends the text", std::string("H\0\nvalue\n", 9), 0, nullptr},
        {"a NUL first", std::string("\0H\nvalue\n", 9), 0, nullptr},
        {"a blank second line", "H\n    \r\n", -6, nullptr},
        {"an empty second line", "H\n\nthird\n", -6, nullptr},
        {"a line feed as byte 49 starts an empty value", std::string(48, 'h') + "\nvalue\n", -6, nullptr},
        {"a value starting at byte 49 keeps that one byte", std::string(47, 'h') + "\nvalue\n", 0, "v"},
    };
    for (OutputCase const& c : cases) {
        SCOPED_TRACE(c.description);
        // The preset text tells an argument left alone from one assigned an empty value.
        std::string output = "previous";
        EXPECT_EQ(c.expectedResult, SystemUtils::executeDeviceCMD(printing(c.output), output));
        EXPECT_EQ(c.expectedValue ? c.expectedValue : "previous", output);
    }
}

TEST(ExecuteDeviceCMD, CutsAValueThatRunsPastByte49) {
    std::string output;
    ASSERT_EQ(0, SystemUtils::executeDeviceCMD(printing("H\n" + std::string(60, 'v')), output));
    // "H" and the line feed use 2 of the 49 bytes, so 47 of the 60 letters remain. The cut is
    // silent: the result is still 0.
    EXPECT_EQ(std::string(47, 'v'), output);
}

TEST(ExecuteDeviceCMD, EmptyCommandAndUnstartableProgramsLeaveTheOutputAlone) {
    // Only the empty command gives -1; a program that cannot be started gives -2, whether it is
    // sought by name or by full path. The last row is not valid UTF-8, since C3 must be followed
    // by a continuation byte and 28 is not one.
    struct Case {
        std::string command;
        int expected;
    } const cases[] = {
        {"", -1},
        {"orvani-no-such-program-anywhere.exe", -2},
        {"\"" + testsupport::utf8(besideThisProgram(L"no-such-helper.exe")) + "\" print 41", -2},
        {std::string("\xC3\x28\xFF.exe", 5), -2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        std::string output = "previous";
        EXPECT_EQ(c.expected, SystemUtils::executeDeviceCMD(c.command, output));
        EXPECT_EQ("previous", output);
    }
}

// Windows refuses command lines past 32,767 characters; Wine starts them, and the helper's
// output (bytes 0xAA, no line feed) then leaves the output alone.
TEST(ExecuteDeviceCMD, OverlongCommandLinesAreRefusedOrRunWithoutHarm) {
    // The lengths count the digits alone. The quoted helper path and "print " come on top, so even
    // the first command line is past the limit.
    for (size_t length : {size_t(32767), size_t(1) << 20}) {
        SCOPED_TRACE(length);
        std::string output = "previous";
        int result =
            SystemUtils::executeDeviceCMD(helperCommand("print " + std::string(length, 'a')), output);
        // Result 0 is accepted under Wine only; any other result, on either system, has to be -2.
        if (!testsupport::runningUnderWine() || result != 0) {
            EXPECT_EQ(-2, result);
        }
        EXPECT_EQ("previous", output);
    }
}

TEST(ExecuteDeviceCMD, ACommandThatPrintsNothingGivesMinus4) {
    std::string output = "previous";
    // No output at all has a code of its own: a blank second line would give -6, and text without
    // a line feed would give 0.
    EXPECT_EQ(-4, SystemUtils::executeDeviceCMD(helperCommand("sleep 0"), output));
    EXPECT_EQ("previous", output);
}

TEST(ExecuteDeviceCMD, ACommandRunningPastThreeSecondsGivesMinus3AndLogsTheWaitCode) {
    // The capture has to be running before the command is, or the record of the time-out would be
    // missed.
    MainLogCapture log;
    ASSERT_TRUE(log.started());
    std::string output = "previous";
    ULONGLONG start = GetTickCount64();
    // The helper sleeps for twice the three-second limit, so its text would come only after the
    // runner has given up; it must not reach the output argument.
    EXPECT_EQ(-3, SystemUtils::executeDeviceCMD(helperCommand("sleep 6000 " + hex("H\nlate\n")), output));
    // The bound is 100 ms below three seconds because GetTickCount64 advances in steps of roughly
    // 10 to 16 ms.
    EXPECT_GE(GetTickCount64() - start, 2900u);
    EXPECT_EQ("previous", output);
    // 258 is WAIT_TIMEOUT. Comparing the whole list also requires that exactly one such record was
    // written.
    EXPECT_EQ(std::vector<std::string>{"WaitForSingleObject code: 258"},
              log.records("ERROR", "SystemUtils", "orvaniutils::SystemUtils::executeDeviceCMD"));
}

// Output beyond what the pipe holds blocks the writer until someone reads; the runner reads
// while it waits, so such a command ends in time and its first line still counts.
TEST(ExecuteDeviceCMD, ACommandPrintingMoreThanThePipeHoldsStillEnds) {
    for (unsigned long size : {70000ul, 1ul << 20}) {
        SCOPED_TRACE(size);
        std::string output;
        // A runner that waited for the process before reading would block here together with the
        // writer and give -3. The value is found because the header text lies within the first 49
        // bytes, however much follows it.
        EXPECT_EQ(0, SystemUtils::executeDeviceCMD(helperCommand("flood " + std::to_string(size) + " " +
                                                                 hex("Header\nBig Maker  \r\n")),
                                                   output));
        EXPECT_EQ("Big Maker", output);
    }
}

TEST(ExecuteDeviceCMD, AnOutputArrivingLateIsStillRead) {
    std::string output;
    // For 1.5 seconds, half the limit, the pipe is empty while the command still runs. Taking that
    // for the end of the output would give -4.
    EXPECT_EQ(0, SystemUtils::executeDeviceCMD(helperCommand("sleep 1500 " + hex("Header\nLate Maker\r\n")),
                                               output));
    EXPECT_EQ("Late Maker", output);
}

// Every handle the runner opens (pipe ends, process, thread) is closed on every path: a few
// hundred runs on the paths that return 0, -4, -6 and -2 leave the count where it was.
TEST(ExecuteDeviceCMD, LeavesNoHandleBehind) {
    const std::string commands[] = {printing("H\nvalue\n"), helperCommand("sleep 0"), printing("H\n \n"),
                                    "orvani-no-such-program-anywhere.exe"};
    std::string output;
    for (std::string const& command : commands)
        SystemUtils::executeDeviceCMD(command, output);  // first-use loads
    // The count is taken after one run of each command, so that handles kept by libraries loaded
    // on first use are already in it.
    unsigned long before = testsupport::openHandleCount();
    ASSERT_GT(before, 0u);
    // The remainder picks the commands in turn, 50 runs for each of the four paths.
    for (int run = 0; run < 200; ++run) SystemUtils::executeDeviceCMD(commands[run % 4], output);
    // Two handles are allowed for whatever the system opens in the background meanwhile. One
    // handle lost on just one of the paths would add 50, far beyond that.
    EXPECT_LE(testsupport::openHandleCount(), before + 2);
}

// A command that reads its input to the end meets the end at once: its input is empty (with
// the pipe's read end as its input, it waited for itself until the time-out).
TEST(ExecuteDeviceCMD, ACommandReadingItsInputMeetsItsEndAtOnce) {
    std::string output = "previous";
    EXPECT_EQ(0, SystemUtils::executeDeviceCMD(helperCommand("read " + hex("Header\nReader\n")), output));
    EXPECT_EQ("Reader", output);
}

// An inheritable handle of this process, such as one another thread made for a child of its
// own, does not reach the command: the helper, started with inheritance by hand, does set it.
TEST(ExecuteDeviceCMD, TheCommandInheritsNoOtherHandleOfThisProcess) {
    // The TRUE makes the handle inheritable: any child started with inheritance, and with no list
    // limiting the handles passed on, would receive it.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // A manual-reset event, unsignalled at first: once set it stays set, so the zero-length waits
    // below can look at it without changing it.
    orvaniutils::win::UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    // An inherited handle has the same numeric value in the child, so the number alone would be
    // enough for the helper to set the event if the handle had reached it.
    const std::string signal =
        helperCommand("signal " + std::to_string(reinterpret_cast<uintptr_t>(event.get())));
    std::string output;
    ASSERT_EQ(0, SystemUtils::executeDeviceCMD(signal, output));
    // The helper's "done" shows that it ran through to its output, so the unsignalled event below
    // is not merely the result of a command that never got going.
    EXPECT_EQ("done", output);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));

    // From here on comes the counter-check: the same command line, started with inheritance on,
    // does set the event. Without it the first half would also pass with a helper that cannot
    // signal at all. CreateProcessW may write into its command line, hence a modifiable string.
    std::wstring commandLine = testsupport::utf16(signal);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &started));
    // Both handles get an owner before the next assertion, which may leave the test early.
    orvaniutils::win::UniqueHandle child(started.hProcess), childThread(started.hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.get(), 30000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
}

// The identifiers that the family helper wrote: the command's and its own child's.
std::vector<DWORD> familyIn(std::wstring const& file) {
    std::vector<DWORD> pids;
    std::istringstream numbers(testsupport::readFile(file));
    // Reading stops at the first text that is not a number, so an empty file gives an empty list;
    // the caller checks the count.
    for (DWORD pid = 0; numbers >> pid;) pids.push_back(pid);
    return pids;
}

// Whether the process ends, given the system a while to finish ending it.
bool endsSoon(DWORD pid) {
    orvaniutils::win::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // A process that can no longer be opened counts as ended. Otherwise the wait allows ten
    // seconds, because a terminated process takes a moment to be gone.
    return !process || WaitForSingleObject(process.get(), 10000) == WAIT_OBJECT_0;
}

// A command that outlives the time-out and one that leaves a child of its own running: by the
// time the call returns, both processes of each family are ending.
TEST(ExecuteDeviceCMD, NothingTheCommandStartedOutlivesTheCall) {
    struct Case {
        const char* description;
        // How long the command itself stays, in milliseconds. Its child gets 60000 in both rows,
        // so without the runner's doing it would be alive long after the call.
        const char* commandMs;
        int expected;
        const char* expectedValue;
    } const cases[] = {
        {"past the time-out", "60000", -3, nullptr},
        {"ended, its child still running", "0", 0, "quick"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.description);
        testsupport::TempDir dir;
        std::wstring const file = dir.file(L"family.txt");
        std::string output = "previous";
        EXPECT_EQ(c.expected,
                  SystemUtils::executeDeviceCMD(helperCommand("family \"" + testsupport::utf8(file) + "\" " +
                                                              c.commandMs + " 60000 " + hex("H\nquick\n")),
                                                output));
        EXPECT_EQ(c.expectedValue ? c.expectedValue : "previous", output);
        std::vector<DWORD> const family = familyIn(file);
        // This must be a hard stop: with an empty list the loop below would check nothing and the
        // test would pass.
        ASSERT_EQ(2u, family.size());
        for (DWORD pid : family) {
            EXPECT_TRUE(endsSoon(pid)) << pid;
            // A survivor is ended here, so that a failing run leaves nothing behind.
            orvaniutils::win::UniqueHandle survivor(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
            if (survivor) TerminateProcess(survivor.get(), 1);
        }
    }
}

// --- The device facts ---

TEST(DeviceFacts, ConcurrentFirstCallsRunTheCommandOnceAndLaterCallsNotAtAll) {
    testsupport::TempDir dir;
    std::wstring countFile = dir.file(L"runs.txt");
    const std::string command = helperCommand("count \"" + testsupport::utf8(countFile) + "\" " +
                                              hex("Manufacturer\r\nOrvani Test Maker  \r\n"));
    // A cache local to the test starts empty, so the number of runs depends on the calls made here
    // alone.
    orvaniutils::internal::CommandOutputCache cache;
    // The vector has its full size before the threads start and does not grow later. Each thread
    // writes to its own element through a reference that stays valid, so the answers need no lock.
    std::vector<std::string> answers(8);
    std::vector<std::thread> callers;
    for (std::string& answer : answers) callers.emplace_back([&] { answer = cache.get(command); });
    // The answers may be read only after all the threads have been joined.
    for (std::thread& caller : callers) caller.join();
    for (std::string const& answer : answers) EXPECT_EQ("Orvani Test Maker", answer);
    EXPECT_EQ("Orvani Test Maker", cache.get(command));
    // The helper leaves one line per run in this file. Nine calls, eight at once and one
    // afterwards, must add up to a single line.
    EXPECT_EQ("run\n", testsupport::readFile(countFile));
}

TEST(DeviceFacts, AFailedRunIsCachedAsUnknownAndNeverRetried) {
    testsupport::TempDir dir;
    std::wstring countFile = dir.file(L"runs.txt");
    // The second line holds blanks only, for which executeDeviceCMD returns -6; the cache turns
    // that failure into "unknown".
    const std::string blankValue =
        helperCommand("count \"" + testsupport::utf8(countFile) + "\" " + hex("Manufacturer\r\n   \r\n"));
    orvaniutils::internal::CommandOutputCache cache;
    EXPECT_EQ("unknown", cache.get(blankValue));
    EXPECT_EQ("unknown", cache.get(blankValue));
    EXPECT_EQ("run\n", testsupport::readFile(countFile));

    // A second cache, so that the answer kept for the blank value cannot stand in for this
    // command's own.
    orvaniutils::internal::CommandOutputCache unstartable;
    EXPECT_EQ("unknown", unstartable.get("orvani-no-such-program-anywhere.exe"));
}

TEST(DeviceFacts, AnOutputWithoutLineBreakCachesNothingSoTheNextCallRunsAgain) {
    testsupport::TempDir dir;
    std::wstring countFile = dir.file(L"runs.txt");
    // Without a line feed the runner returns 0 and assigns nothing. The cache must treat this
    // third outcome neither as a value nor as a failure: it answers with an empty text, not
    // "unknown", and stays open for another run.
    const std::string oneLine =
        helperCommand("count \"" + testsupport::utf8(countFile) + "\" " + hex("no break"));
    orvaniutils::internal::CommandOutputCache cache;
    EXPECT_EQ("", cache.get(oneLine));
    EXPECT_EQ("", cache.get(oneLine));
    EXPECT_EQ("run\nrun\n", testsupport::readFile(countFile));
}

// The current folder, changed for a test's length.
class CurrentFolder {
public:
    // The current folder belongs to the whole process, so no other thread should rely on it while
    // such an object lives.
    explicit CurrentFolder(std::wstring const& folder) {
        wchar_t previous[MAX_PATH];
        DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
        // When the buffer is too small, GetCurrentDirectoryW returns the size it needs and not the
        // length written. The buffer's contents are then not used and previous_ stays empty.
        previous_.assign(previous, length < MAX_PATH ? length : 0);
        EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    }
    ~CurrentFolder() { SetCurrentDirectoryW(previous_.c_str()); }
    // A copy would set the folder back a second time, possibly after something else had changed
    // it.
    CurrentFolder(CurrentFolder const&) = delete;
    CurrentFolder& operator=(CurrentFolder const&) = delete;

private:
    std::wstring previous_;
};

// A query tool planted in the current folder, where the system's search looks before the
// system folder: the device queries run the system's own tool all the same.
TEST(DeviceFacts, TheQueriesRunTheSystemsToolNotOnePlantedInTheCurrentFolder) {
    testsupport::TempDir dir;
    std::wstring const marker = dir.file(L"planted-ran.txt");
    ASSERT_TRUE(
        CopyFileW(besideThisProgram(L"planted_program.exe").c_str(), dir.file(L"wmic.exe").c_str(), FALSE));
    // Declared after the temporary folder and so destroyed before it: Windows does not remove a
    // folder that is still a process's current one.
    CurrentFolder here(dir.path());
    // Answers already cached would mean that no query runs here, so these two calls prove
    // something only while nothing earlier in the process has fetched the facts.
    std::string const manufacturer = SystemUtils::getDeviceManufacturer();
    std::string const model = SystemUtils::getDeviceModel();
    // This has to be checked before the command further down, which runs the planted program on
    // purpose and so creates the marker.
    EXPECT_FALSE(testsupport::fileExists(marker));
    EXPECT_NE("Planted Maker", manufacturer);
    EXPECT_NE("Planted Maker", model);
    // The plant is where the search looks first: a command run through the search finds it.
    std::string found;
    EXPECT_EQ(0, SystemUtils::executeDeviceCMD("wmic computersystem get manufacturer", found));
    EXPECT_EQ("Planted Maker", found);
    EXPECT_TRUE(testsupport::fileExists(marker));
}

// The system's own query tool. Windows's writes ANSI text to a pipe; Wine's writes UTF-16 with a
// byte-order mark, whose NULs end the text before the first line feed, so under Wine the
// answer is empty (a run without line break caches nothing).
TEST(DeviceFacts, TheSystemsManufacturerAndModelAreStable) {
    std::string manufacturer = SystemUtils::getDeviceManufacturer();
    std::string model = SystemUtils::getDeviceModel();
    if (!testsupport::runningUnderWine()) {
        EXPECT_FALSE(manufacturer.empty());
        EXPECT_FALSE(model.empty());
    }
    EXPECT_EQ(manufacturer, SystemUtils::getDeviceManufacturer());
    EXPECT_EQ(model, SystemUtils::getDeviceModel());
    // A value follows at least one line feed within the first 49 bytes, so at most 48 bytes are
    // left for it. This holds for the empty answer and for "unknown" as well.
    EXPECT_LT(manufacturer.size(), 49u);
    EXPECT_LT(model.size(), 49u);
}

// --- Modules ---

TEST(ModulePaths, SplitTheModulePathAtItsLastBackslash) {
    std::wstring const folder = testsupport::programFolder();
    // A null module stands for the running program, so this text must follow the name under which
    // the test program is built.
    EXPECT_EQ(L"systeminfo_test.exe", SystemUtils::GetDLLName(nullptr));
    EXPECT_EQ(folder, SystemUtils::GetDllDirectoryPath(nullptr));

    // GetModuleHandleW finds only a module that is already loaded and adds no reference, so there
    // is nothing to release here.
    HMODULE logger = GetModuleHandleW(L"dmqlogger.dll");
    ASSERT_NE(nullptr, logger);
    EXPECT_EQ(L"dmqlogger.dll", SystemUtils::GetDLLName(logger));
    EXPECT_EQ(folder, SystemUtils::GetDllDirectoryPath(logger));
}

TEST(ModulePaths, AnUnknownModuleGivesEmptyTexts) {
    // The value only has to be one at which no module is loaded; it is passed as a handle and
    // never read through here.
    HINSTANCE bogus = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7FFE0000));
    EXPECT_EQ(L"", SystemUtils::GetDLLName(bogus));
    EXPECT_EQ(L"", SystemUtils::GetDllDirectoryPath(bogus));
}

// A module loaded from C:\a\b-like nested folders of a temporary folder, past the old path limit.
TEST(ModulePaths, ALongModulePathComesBackWhole) {
    testsupport::TempDir dir;
    std::wstring folder = dir.path();
    // Each step adds 31 characters, so from a shorter start the loop ends with 300 to 330, past
    // the 260 of MAX_PATH. The levels are made one by one because CreateDirectoryW creates only
    // the last folder of a path.
    while (folder.size() < 300) {
        folder += L"\\nested folder with a long name";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    std::wstring copy = folder + L"\\lib.dll";
    ASSERT_TRUE(CopyFileW(besideThisProgram(L"YRDDll.dll").c_str(), copy.c_str(), FALSE));
    std::wstring name, directory;
    {
        // The module is held in an inner scope so that it is unloaded before the temporary folder
        // is cleared; the file of a loaded module cannot be deleted. The flag makes the search for
        // the module's own dependencies start in its folder, not in the program's.
        orvaniutils::win::UniqueModule module(
            LoadLibraryExW(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        // Whether such a path can be loaded depends on the system, so a refusal skips the test and
        // does not fail it.
        if (!module)
            GTEST_SKIP() << "this system loads no module from a path of " << copy.size() << " characters";
        name = SystemUtils::GetDLLName(module.get());
        directory = SystemUtils::GetDllDirectoryPath(module.get());
    }
    EXPECT_EQ(L"lib.dll", name);
    // Only lengths are compared: more than 260 shows that the path was not cut at the old limit,
    // and it may be up to 8 characters shorter than the folder as built here.
    EXPECT_TRUE(directory.size() > 260 && directory.size() >= folder.size() - 8) << directory.size();
}

// --- Processes ---

// Copies of the idle helper under a name of this test's own, found by name while they run.
class ProbeProcesses : public testing::Test {
protected:
    void SetUp() override {
        // The process identifier keeps test programs running side by side from finding each
        // other's copies: process 4120 looks for OrvaniProbe4120.exe.
        name_ = L"OrvaniProbe" + std::to_wstring(GetCurrentProcessId()) + L".exe";
        path_ = dir_.file(name_);
        ASSERT_TRUE(CopyFileW(besideThisProgram(L"device_cmd_child.exe").c_str(), path_.c_str(), FALSE));
    }
    void TearDown() override {
        // The copies must have ended before dir_ is destroyed, since the file of a running program
        // cannot be deleted. TerminateProcess only begins the ending, hence the wait.
        for (testsupport::StartedChild const& child : started_) {
            TerminateProcess(child.process.get(), 0);
            WaitForSingleObject(child.process.get(), 5000);
        }
    }
    // Returns the new process's identifier, or 0 when it could not be started. A started process
    // is kept in started_ so that TearDown ends it even if the test fails midway.
    unsigned long start() {
        testsupport::StartedChild child = testsupport::startChild(L"\"" + path_ + L"\" idle 60000");
        if (!child) return 0;
        // Gives the copy up to two seconds to get going. The result is ignored because the call
        // fails at once for a process without a message queue.
        WaitForInputIdle(child.process.get(), 2000);
        // Read before the child is moved into the list, after which it should no longer be used.
        unsigned long const id = child.id;
        started_.push_back(std::move(child));
        return id;
    }

    // Declared first and so destroyed last, after the process handles in started_ have been
    // released.
    testsupport::TempDir dir_;
    std::wstring name_, path_;
    std::vector<testsupport::StartedChild> started_;
};

TEST_F(ProbeProcesses, FindsEveryProcessOfThatExactName) {
    // The copies need the C++ runtime beside the tests.
    testsupport::ScopedEnv path(L"PATH",
                                (besideThisProgram(L"") + L";" + SystemUtils::getEnvVar(L"PATH")).c_str());
    unsigned long first = start(), second = start();
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    // Both copies run as the user of this test, so restricting the search to the same user must
    // not change the answer.
    for (bool sameUser : {false, true}) {
        SCOPED_TRACE(sameUser);
        std::vector<unsigned long> found = SystemUtils::getProcessIDByName(name_, sameUser);
        // The order in which processes are found is not part of the contract, so both lists are
        // sorted before they are compared.
        std::sort(found.begin(), found.end());
        std::vector<unsigned long> expected{first, second};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, found);
    }
    // The name has to match exactly: another letter case, a missing first letter and an extra last
    // one each find nothing.
    std::wstring otherCase = name_;
    std::transform(otherCase.begin(), otherCase.end(), otherCase.begin(), ::towlower);
    EXPECT_TRUE(SystemUtils::getProcessIDByName(otherCase, false).empty());
    EXPECT_TRUE(SystemUtils::getProcessIDByName(name_.substr(1), false).empty());
    EXPECT_TRUE(SystemUtils::getProcessIDByName(name_ + L"x", false).empty());
    // A comparison that stopped at the first NUL would take this for the plain name and find both
    // copies; the full length has to count.
    EXPECT_TRUE(SystemUtils::getProcessIDByName(name_ + std::wstring(1, L'\0'), false).empty());

    std::wstring processPath = SystemUtils::getProcessNameByPID(first);
    // Letter case is ignored here because the system may spell the path's folders differently from
    // the way the test does.
    EXPECT_EQ(0, lstrcmpiW(path_.c_str(), processPath.c_str())) << testsupport::utf8(processPath);
}

TEST(Processes, TheTestProgramFindsItselfAndItsOwnPath) {
    std::vector<unsigned long> found = SystemUtils::getProcessIDByName(L"systeminfo_test.exe", true);
    // Membership is checked, not equality, because another instance of this program may be running
    // at the same time.
    EXPECT_NE(found.end(), std::find(found.begin(), found.end(), GetCurrentProcessId()));
    EXPECT_EQ(testsupport::programPath(), SystemUtils::getProcessNameByPID(GetCurrentProcessId()));
}

TEST(Processes, UnknownProcessesAnswerWithTheirSentinels) {
    for (unsigned long id : {0xFFFFFFF0ul, 3ul}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(L"Unknown", SystemUtils::getProcessNameByPID(id));
        // The name has a text for the unknown case, but the identifier of the user comes back
        // null, so callers must check it before use.
        EXPECT_EQ(nullptr, SystemUtils::getUserSIDByProcessID(id));
    }
}

TEST(Processes, TheUserOfThisProcessIsACopyOfItsTokensUser) {
    void* sid = SystemUtils::getUserSIDByProcessID(GetCurrentProcessId());
    ASSERT_NE(nullptr, sid);
    orvaniutils::win::UniqueHandle token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()));
    std::vector<BYTE> buffer(512);
    DWORD size = 0;
    ASSERT_TRUE(
        GetTokenInformation(token.get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size));
    // This pointer leads into buffer, which therefore has to stay alive and unchanged until the
    // comparison is done.
    PSID expected = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    EXPECT_TRUE(IsValidSid(sid));
    EXPECT_TRUE(EqualSid(sid, expected));
    EXPECT_NE(static_cast<void*>(expected), sid);
    // The caller owns the returned copy and must release it with std::free.
    std::free(sid);
}

// --- The executable's version block ---

struct VersionReport {
    // The first line of the helper's report; everything after that line feed is the comment.
    std::string version;
    std::string comment;
};

// Runs the helper in a process of its own, because the version block belongs to the executable
// that is running and this program has none. The helper writes its report to a file whose path is
// its only argument.
VersionReport versionOf(const wchar_t* helper) {
    testsupport::TempDir dir;
    std::wstring report = dir.file(L"report.txt");
    unsigned long code =
        testsupport::runChild(L"\"" + besideThisProgram(helper) + L"\" \"" + report + L"\"", 30000);
    // An ASSERT cannot be used in a function that returns a value, so a failed helper is recorded
    // here and the report is read all the same.
    EXPECT_EQ(0u, code);
    std::string text = testsupport::readFile(report);
    size_t lineFeed = text.find('\n');
    if (lineFeed == std::string::npos) return {text, ""};
    return {text.substr(0, lineFeed), text.substr(lineFeed + 1)};
}

TEST(VersionBlock, SpecialBuildReplacesTheBuildNumber) {
    VersionReport report = versionOf(L"version_child_special.exe");
    EXPECT_EQ("12.9.3.123", report.version);
    // The first translation of this block has no strings; the second one's count.
    EXPECT_EQ("Built for the system tests", report.comment);
}

TEST(VersionBlock, WithoutSpecialBuildTheProductVersionStands) {
    VersionReport report = versionOf(L"version_child_plain.exe");
    EXPECT_EQ("12.9.3.4567", report.version);
    EXPECT_EQ("Built for the system tests", report.comment);
}

TEST(VersionBlock, ASpecialBuildWithoutDigitsGivesBuildZero) {
    // A special build without digits still counts as present: it gives 0, where a block without
    // any special build keeps the product version's number.
    EXPECT_EQ("12.9.3.0", versionOf(L"version_child_nodigits.exe").version);
}

TEST(VersionBlock, AnExecutableWithoutVersionBlockGivesZerosAndNoComment) {
    // This test program is itself the executable without a version block, so the calls are made
    // directly and need no helper.
    orvaniutils::OrvaniVersion version = SystemUtils::getOrvaniVersion();
    EXPECT_EQ(0u, version.major);
    EXPECT_EQ(0u, version.minor);
    EXPECT_EQ(0u, version.maintenance);
    EXPECT_EQ(0u, version.build);
    EXPECT_EQ(L"", SystemUtils::getOrvaniComment());
    // The application identifier does not come from the version block, so it is there even without
    // one.
    EXPECT_EQ(L"5B1C0E7A-93D2-4C61-8F0B-2A6E4D9C3F17", SystemUtils::getOrvaniAppID());
}

// --- Browser engine version ---

// The machine's own key, changed and put back within one test so that no other test of this
// program sees it half-changed (no assertion leaves the test before the values are back).
TEST(BrowserEngineVersion, SvcVersionWinsAndVersionStandsInWhenItIsMissingOrEmpty) {
    const wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer";
    orvaniutils::win::RegKey key;
    // Writing below HKEY_LOCAL_MACHINE normally takes administrator rights. The hard stop is
    // allowed here because nothing has been changed yet.
    ASSERT_EQ(ERROR_SUCCESS, key.create(HKEY_LOCAL_MACHINE, kKey, KEY_READ | KEY_SET_VALUE));
    std::wstring savedService, savedVersion;
    // The flags record whether each value existed, apart from its text. Otherwise a missing value
    // and an empty one would look the same when they are put back.
    bool hadService = key.readString(L"svcVersion", &savedService) == ERROR_SUCCESS;
    bool hadVersion = key.readString(L"Version", &savedVersion) == ERROR_SUCCESS;
    // Checked before the first change, this compares the answer with the machine's real value.
    if (hadService && !savedService.empty()) {
        EXPECT_EQ(testsupport::utf8(savedService), SystemUtils::getInternetExplorerVersion());
    }

    struct Case {
        const wchar_t* service;  // null: no such value
        const wchar_t* version;
        // The answer is UTF-8: the U+00FC of the last row comes back as the two bytes C3 BC.
        const char* expected;
    } const cases[] = {
        {L"11.0.9600.1", L"9.11.9600.1", "11.0.9600.1"},
        {nullptr, L"9.11.9600.1", "9.11.9600.1"},
        {L"", L"9.11.9600.1", "9.11.9600.1"},
        {nullptr, nullptr, ""},
        {L"", L"", ""},
        {L"11.0 \u00FC", nullptr, "11.0 \xC3\xBC"},
    };
    // Each row first deletes both values, so a null really means a missing value and nothing is
    // left over from the row before.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        (void)key.deleteValue(L"svcVersion");
        (void)key.deleteValue(L"Version");
        if (c.service) {
            EXPECT_EQ(ERROR_SUCCESS, key.writeString(L"svcVersion", c.service));
        }
        if (c.version) {
            EXPECT_EQ(ERROR_SUCCESS, key.writeString(L"Version", c.version));
        }
        EXPECT_EQ(c.expected, SystemUtils::getInternetExplorerVersion());
    }

    (void)key.deleteValue(L"svcVersion");
    (void)key.deleteValue(L"Version");
    // Both values have just been deleted, so one that did not exist at the start stays missing,
    // while one that was there, even empty, is written again.
    if (hadService) {
        EXPECT_EQ(ERROR_SUCCESS, key.writeString(L"svcVersion", savedService));
    }
    if (hadVersion) {
        EXPECT_EQ(ERROR_SUCCESS, key.writeString(L"Version", savedVersion));
    }
}

// --- Test machine ---

TEST(IsTestMachine, TrueOnlyForTheWordTrueInAnyLetterCase) {
    // The whole value has to be the word: blanks are not trimmed, a longer word does not match,
    // and other usual ways of saying yes, such as "1", do not count.
    struct Case {
        const wchar_t* value;
        bool expected;
    } const cases[] = {{L"TRUE", true},   {L"true", true},  {L"tRuE", true},  {L"1", false},
                       {L"yes", false},   {L"", false},     {nullptr, false}, {L"true ", false},
                       {L" true", false}, {L"truex", false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value ? testsupport::utf8(c.value) : "(unset)");
        // The variable is set for one pass of the loop only. Since the expected answer changes
        // from row to row within one process, isTestMachine must read the variable at each call
        // and not remember its first answer.
        testsupport::ScopedEnv set(L"ORVANI_TEST_MACHINE", c.value);
        EXPECT_EQ(c.expected, SystemUtils::isTestMachine());
    }
}

}  // namespace
