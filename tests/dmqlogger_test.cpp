// The logging service stand-in: handles before the log starts, the main log, configured log
// files with buffering, rotation and deletion, and concurrent writers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dmqlogger.h"
#include "support/mainlog.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using DMQ::dmqlogger::Configuration;
using DMQ::dmqlogger::LogController;
using testsupport::linesOf;
using testsupport::readFile;

// Matches are counted without overlap, since each search resumes behind the last hit. The needle
// must not be empty: the position would then never advance and the loop would not end.
size_t countOf(std::string const& text, std::string const& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// Both sentinels carry a newline on each side, so they stand on lines of their own. The tests
// compare them byte for byte, including at offset 0 of a file.
const std::string kBegin = "\n__BEGIN__\n";
const std::string kEnd = "\n__END__\n";

std::shared_ptr<Configuration> configuration(std::wstring const& path, unsigned sizeMiB, unsigned files,
                                             unsigned buffer) {
    return std::make_shared<Configuration>(testsupport::utf8(path), sizeMiB, files, buffer, kBegin, kEnd);
}

TEST(MainLog, RecordsWrittenBeforeItStartsAreKeptAndWrittenOnce) {
    testsupport::TempDir dir;
    DMQLogger* early = DMQLogger_getLogger("early.category");
    ASSERT_NE(nullptr, early);
    DMQLog(early, DMQ_LOG_INFO, "early.cpp", 7, "early::function", std::string("before the log started"));
    ASSERT_EQ(0, DMQLogger_initialize((dir.pathUtf8() + "\\orvani.log").c_str()));
    // This one is logged through the handle fetched before the start, which has to stay usable
    // across initialization.
    DMQLog(early, DMQ_LOG_WARNING, "late.cpp", 8, "late::function", std::string("after"));
    DMQLogger_flush();

    std::vector<std::string> lines = linesOf(readFile(dir.file(L"orvani.log")));
    // Exactly two lines also proves that the flush did not write the early record a second time.
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("INFO  ["));
    EXPECT_NE(std::string::npos,
              lines[0].find("early.category early.cpp:7 early::function - before the log started"));
    EXPECT_NE(std::string::npos, lines[1].find("WARN "));
    EXPECT_NE(std::string::npos, lines[1].find("late.cpp:8 late::function - after"));
    EXPECT_EQ(-1, DMQLogger_initialize((dir.pathUtf8() + "\\other.log").c_str())) << "started only once";
}

TEST(MainLog, KeepsOnlyTheNewestRecordsWhenTooManyArriveBeforeItStarts) {
    testsupport::TempDir dir;
    DMQLogger* logger = DMQLogger_getLogger("flood");
    // The numbers run from 0 to DMQLOGGER_PENDING_LIMIT + 9, ten too many, so records 0 to 9 must
    // go and 10 is the oldest kept. The semicolon ends the number; without it a search for record
    // 9 would also hit record 90.
    for (int i = 0; i < DMQLOGGER_PENDING_LIMIT + 10; ++i)
        DMQLog(logger, DMQ_LOG_INFO, "f.cpp", 1, "f", "record " + std::to_string(i) + ";");
    ASSERT_EQ(0, DMQLogger_initialize((dir.pathUtf8() + "\\orvani.log").c_str()));
    // There is no flush before this read, so the initialization itself has to put the waiting
    // records into the file.
    std::string text = readFile(dir.file(L"orvani.log"));
    EXPECT_EQ(static_cast<size_t>(DMQLOGGER_PENDING_LIMIT), linesOf(text).size());
    EXPECT_EQ(std::string::npos, text.find("record 9;"));
    EXPECT_NE(std::string::npos, text.find("record 10;"));
}

TEST(MainLog, WideMessagesAreWrittenAsUtf8AndHandlesAreStable) {
    testsupport::TempDir dir;
    ASSERT_EQ(0, DMQLogger_initialize((dir.pathUtf8() + "\\orvani.log").c_str()));
    DMQLogger* logger = DMQLogger_getLogger("wide");
    EXPECT_EQ(logger, DMQLogger_getLogger("wide"));
    // On Windows the last character is a surrogate pair of two wchar_t. It must come out as one
    // four-byte UTF-8 sequence; converting each half alone would give other bytes.
    DMQLog(logger, DMQ_LOG_ERROR, "w.cpp", 3, "w", std::wstring(L"caf\u00E9 \U0001F600"));
    DMQLogger_flush();
    EXPECT_NE(std::string::npos, readFile(dir.file(L"orvani.log")).find("caf\xC3\xA9 \xF0\x9F\x98\x80"));
}

TEST(Debug, IsOffUntilSwitchedOnPerCategoryOrListedInTheEnvironment) {
    DMQLogger* plain = DMQLogger_getLogger("debug.plain");
    EXPECT_EQ(0, DMQLog_isDebugEnabled(plain));
    // The switch goes by name while the handle already exists, so the change has to reach handles
    // that callers hold.
    DMQLogger_setDebugEnabled("debug.plain", 1);
    EXPECT_NE(0, DMQLog_isDebugEnabled(plain));
    EXPECT_EQ(0, DMQLog_isDebugEnabled(DMQLogger_getLogger("debug.other")));
    DMQLogger_setDebugEnabled("debug.plain", 0);
    EXPECT_EQ(0, DMQLog_isDebugEnabled(plain));

    // A logger was already created above, so the variable cannot be read just once at the first
    // use of the library. The three names below are new to this test, which keeps earlier switches
    // from affecting them.
    testsupport::ScopedEnv env(L"DMQLOGGER_DEBUG", L"debug.listed;debug.second");
    EXPECT_NE(0, DMQLog_isDebugEnabled(DMQLogger_getLogger("debug.listed")));
    EXPECT_NE(0, DMQLog_isDebugEnabled(DMQLogger_getLogger("debug.second")));
    EXPECT_EQ(0, DMQLog_isDebugEnabled(DMQLogger_getLogger("debug.unlisted")));
}

TEST(LogController, WritesSentinelsAndHoldsRecordsUntilTheBufferFillsOrIsFlushed) {
    testsupport::TempDir dir;
    std::wstring path = dir.file(L"ui.log");
    {
        LogController controller(configuration(path, 1, 5, 3));
        controller.log("ui", DMQ_LOG_INFO, "a.cpp", 1, "f", "one");
        controller.log("ui", DMQ_LOG_INFO, "a.cpp", 2, "f", "two");
        EXPECT_EQ(std::string::npos, readFile(path).find("two")) << "two records stay buffered";
        // With a buffer of 3, the third record completes the batch and all three are written
        // without a flush.
        controller.log("ui", DMQ_LOG_INFO, "a.cpp", 3, "f", "three");
        EXPECT_NE(std::string::npos, readFile(path).find("three"));
        // The fourth record starts a new batch, so only the flush below brings it to the file. It
        // also shows that the controller writes debug records although nothing switched debug on
        // for this category.
        controller.log("ui", DMQ_LOG_DEBUG, "a.cpp", 4, "f", "four");
        controller.flush();
        std::string text = readFile(path);
        EXPECT_EQ(0u, text.find(kBegin));
        EXPECT_NE(std::string::npos, text.find("ui a.cpp:4 f - four"));
        EXPECT_EQ(std::string::npos, text.find(kEnd));
    }
    std::string closed = readFile(path);
    // The last occurrence has to start exactly one sentinel length before the end, so nothing may
    // follow it.
    EXPECT_EQ(closed.size() - kEnd.size(), closed.rfind(kEnd)) << "the end sentinel closes the file";
}

// Its folder is missing at first: the records wait, the newest DMQLOGGER_PENDING_LIMIT of
// them, and the file is not tried again for every record.
TEST(LogController, KeepsTheNewestRecordsWhileItsFileCannotBeOpenedAndRetriesOnlyNowAndThen) {
    const int kBefore = 3 * DMQLOGGER_PENDING_LIMIT;
    testsupport::TempDir dir;
    std::wstring folder = dir.file(L"later");
    std::wstring path = folder + L"\\ui.log";
    // A buffer of 1 makes every record a reason to write, so the pause between attempts is what
    // keeps the file from being opened each time.
    LogController controller(configuration(path, 1, 2, 1));
    for (int i = 0; i < kBefore; ++i)
        controller.log("ui", DMQ_LOG_INFO, "a.cpp", i, "f", "r" + std::to_string(i));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // This record comes right after the failed attempts, still within the pause, so it has to wait
    // although the file could now be created.
    controller.log("ui", DMQ_LOG_INFO, "a.cpp", 0, "f", "once the folder exists");
    EXPECT_FALSE(testsupport::fileExists(path)) << "the file was tried again at once";
    // The sleep has to outlast the pause between attempts. If that pause grows to 1.5 seconds or
    // more, this test and the two on held files need longer sleeps.
    Sleep(1500);
    controller.log("ui", DMQ_LOG_INFO, "a.cpp", 0, "f", "a while later");
    std::vector<std::string> lines = linesOf(readFile(path));
    std::vector<std::string> records;
    // Only the message behind the separator is kept. Sentinel lines have no separator and drop out
    // here.
    for (std::string const& line : lines)
        if (line.find(" - ") != std::string::npos) records.push_back(line.substr(line.find(" - ") + 3));
    ASSERT_EQ(static_cast<size_t>(DMQLOGGER_PENDING_LIMIT), records.size());
    // In all, kBefore + 2 records were logged, and the last two count towards the limit. If the
    // limit were 100, there would be 302 records, r0 to r299 and two more; the newest 100 then
    // start at r202, which is 300 - 100 + 2.
    EXPECT_EQ("r" + std::to_string(kBefore - DMQLOGGER_PENDING_LIMIT + 2), records.front());
    EXPECT_EQ("once the folder exists", records[records.size() - 2]);
    EXPECT_EQ("a while later", records.back());
}

TEST(LogController, RotatesBySizeAndKeepsTheConfiguredNumberOfFiles) {
    testsupport::TempDir dir;
    std::wstring path = dir.file(L"ui.log");
    LogController controller(configuration(path, 1, 3, 1));
    const std::string payload(64 * 1024, 'p');
    // Sixteen payloads alone make 1 MiB, so with their prefixes only 15 records fit in a file.
    // Sixty records fill four files, one more than is kept, so the oldest has to be dropped.
    for (int i = 0; i < 60; ++i) controller.log("ui", DMQ_LOG_INFO, "r.cpp", i, "f", payload);  // ~3.8 MiB
    controller.flush();
    EXPECT_TRUE(testsupport::fileExists(path));
    EXPECT_TRUE(testsupport::fileExists(path + L".1"));
    EXPECT_TRUE(testsupport::fileExists(path + L".2"));
    EXPECT_FALSE(testsupport::fileExists(path + L".3"));
    std::string rotated = readFile(path + L".1");
    // The rotation has to come before the record that would pass the limit. Only the end sentinel
    // may go beyond it.
    EXPECT_LE(rotated.size(), 1024u * 1024u + kEnd.size());
    EXPECT_EQ(0u, rotated.find(kBegin));
    EXPECT_EQ(rotated.size() - kEnd.size(), rotated.rfind(kEnd));
    EXPECT_EQ(0u, readFile(path).find(kBegin));
}

// The names in a folder, sorted.
std::vector<std::wstring> namesIn(std::wstring const& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    // A folder that cannot be searched gives an empty list, which then fails the comparison in the
    // calling test.
    orvaniutils::win::UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!search) return names;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            names.push_back(entry.cFileName);
    } while (FindNextFileW(search.get(), &entry));
    // The order in which Windows returns entries depends on the file system, so sorting makes the
    // lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Many log viewers open the file they show without delete sharing: while one does, that file
// can be neither renamed nor replaced. Whichever file is held, a rotation either happens whole
// or not at all: the records go on into the live file, past its size, and every earlier file
// stays as it was until the viewer lets go.
TEST(LogController, AFileHeldWithoutDeleteSharingStopsRotationWithoutLosingAnything) {
    // The cases are the live file, the first rotated one, one in the middle and the oldest, which
    // a rotation would have to drop. Each blocks a different step of the renaming.
    for (const wchar_t* held : {L"", L".1", L".2", L".4"}) {
        SCOPED_TRACE(testsupport::utf8(held));
        testsupport::TempDir dir;
        const std::wstring path = dir.file(L"ui.log");
        const std::vector<std::wstring> files = {path, path + L".1", path + L".2", path + L".3",
                                                 path + L".4"};
        // These must stay in sorted order, as namesIn returns them.
        const std::vector<std::wstring> names = {L"ui.log", L"ui.log.1", L"ui.log.2", L"ui.log.3",
                                                 L"ui.log.4"};
        LogController controller(configuration(path, 1, 5, 1));
        const std::string payload(60 * 1024, 'p');
        // The counter runs on through all calls, so every number appears once per case. The angle
        // brackets keep <1> from matching inside <12>.
        int next = 0;
        auto logRecords = [&](int count) {
            for (int i = 0; i < count; ++i, ++next)
                controller.log("ui", DMQ_LOG_INFO, "h.cpp", next, "f",
                               "<" + std::to_string(next) + ">" + payload);
        };
        // Seventeen payloads of 60 KiB make 1020 KiB, so 17 records fit in a file. Ninety records
        // fill five files and start a sixth, the oldest is dropped, and the live file is left with
        // five records.
        logRecords(90);  // the live file and four rotated ones
        ASSERT_EQ(names, namesIn(dir.path()));
        std::vector<std::string> before;
        for (std::wstring const& file : files) before.push_back(readFile(file));

        // Write sharing is needed because the log is written while the viewer has it open. Leaving
        // out FILE_SHARE_DELETE is what makes Windows refuse to rename or delete the file.
        orvaniutils::win::UniqueHandle viewer(CreateFileW((path + held).c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(viewer.isValid());
        const int firstHeld = next;
        logRecords(40);  // 2.3 MiB more
        controller.flush();
        EXPECT_EQ(names, namesIn(dir.path()));
        // Plain comparisons are used instead of EXPECT_EQ, which would print megabytes of payload
        // on a failure.
        for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(before[i] == readFile(files[i])) << i;
        const std::string live = readFile(path);
        EXPECT_EQ(0u, live.find(before[0])) << "the live file goes on where it was";
        EXPECT_GT(live.size(), before[0].size() + 40 * payload.size());
        // Each record logged during the hold has to be there exactly once, neither lost nor
        // written again by a failed rotation.
        for (int record = firstHeld; record < next; ++record)
            EXPECT_EQ(1u, countOf(live, "<" + std::to_string(record) + ">")) << record;
        // An end sentinel here would mean that a failed rotation had already closed the live file
        // before giving up.
        EXPECT_EQ(0u, countOf(live, kEnd));
        viewer.reset();

        // A failed rotation is tried again only after a pause; then it happens whole.
        Sleep(1500);
        // The live file is far past its limit by now, so a single record is enough to set off the
        // rotation.
        logRecords(1);
        EXPECT_EQ(names, namesIn(dir.path()));
        EXPECT_TRUE(live + kEnd == readFile(files[1]))
            << "the held-up live file became the first rotated one";
        // Every file moves up by one: the old .1 is now .2, and so on. The old .4, before[4], is
        // compared with nothing because it has been dropped.
        for (size_t i = 2; i < files.size(); ++i) EXPECT_TRUE(before[i - 1] == readFile(files[i])) << i;
        std::string fresh = readFile(path);
        EXPECT_EQ(0u, fresh.find(kBegin));
        EXPECT_EQ(1u, countOf(fresh, "<" + std::to_string(next - 1) + ">"));
        // Less than two payloads means that only the record which set off the rotation went into
        // the new file.
        EXPECT_LT(fresh.size(), 2u * payload.size());
    }
}

// With one file, rotating means starting it afresh; a held file is kept and goes on.
TEST(LogController, ASingleFileStartsAfreshUnlessItIsHeld) {
    testsupport::TempDir dir;
    const std::wstring path = dir.file(L"ui.log");
    LogController controller(configuration(path, 1, 1, 1));
    const std::string payload(100 * 1024, 'q');
    // Ten payloads make 1000 KiB, just under the limit, so no rotation has happened yet and the
    // next record of this size is the one that needs it.
    for (int i = 0; i < 10; ++i) controller.log("ui", DMQ_LOG_INFO, "s.cpp", i, "f", payload);
    const std::string full = readFile(path);
    {
        orvaniutils::win::UniqueHandle viewer(CreateFileW(path.c_str(), GENERIC_READ,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(viewer.isValid());
        controller.log("ui", DMQ_LOG_INFO, "s.cpp", 10, "f", "while held" + payload);
        // A short record follows while the file is already past its limit; it too has to be
        // appended rather than dropped.
        controller.log("ui", DMQ_LOG_INFO, "s.cpp", 11, "f", "still held");
    }
    std::string held = readFile(path);
    EXPECT_EQ(0u, held.find(full));
    EXPECT_GT(held.size(), 1024u * 1024u);
    EXPECT_NE(std::string::npos, held.find("s.cpp:11 f - still held"));
    EXPECT_EQ(0u, countOf(held, kEnd));
    // The failed attempt must leave no renamed or temporary file behind.
    EXPECT_EQ((std::vector<std::wstring>{L"ui.log"}), namesIn(dir.path()));
    Sleep(1500);
    controller.log("ui", DMQ_LOG_INFO, "s.cpp", 12, "f", "afresh");
    std::string fresh = readFile(path);
    EXPECT_EQ(0u, fresh.find(kBegin));
    // With a file count of 1 the old content is discarded, not kept as .1, which the folder
    // listing below confirms.
    EXPECT_EQ(std::string::npos, fresh.find("still held"));
    EXPECT_NE(std::string::npos, fresh.find("s.cpp:12 f - afresh"));
    EXPECT_EQ((std::vector<std::wstring>{L"ui.log"}), namesIn(dir.path()));
}

// Whatever stands at a name the rotation uses, a folder (with a file in it) or a read-only
// file, the live file keeps its bound: the name is passed over and left as it was, and the
// other names keep the newest files in order.
TEST(LogController, ANameThatCannotBeReplacedIsPassedOverAndTheBoundHolds) {
    struct Case {
        const char* what;
        unsigned files;
        std::vector<const wchar_t*> folders;
        std::vector<const wchar_t*> readOnly;
    } const cases[] = {
        {"a folder at the first rotated name", 5, {L".1"}, {}},
        {"a folder at the last rotated name", 5, {L".4"}, {}},
        {"a folder where the oldest waits", 5, {L".expiring"}, {}},
        {"a folder where the live file waits", 5, {L".rotating"}, {}},
        {"folders at both of the rotation's own names", 5, {L".rotating", L".expiring"}, {}},
        {"a folder at every name", 3, {L".1", L".2", L".rotating", L".expiring"}, {}},
        {"one file, a folder where it waits", 1, {L".rotating"}, {}},
        {"a read-only rotated file", 5, {}, {L".2"}},
        {"read-only files at the rotation's own names", 5, {}, {L".rotating", L".expiring"}},
    };
    const std::string payload(60 * 1024, 'p');
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::wstring path = dir.file(L"ui.log");
        for (const wchar_t* folder : c.folders) {
            ASSERT_TRUE(CreateDirectoryW((path + folder).c_str(), nullptr));
            testsupport::writeFile(path + folder + L"\\kept.txt", "kept");
        }
        for (const wchar_t* file : c.readOnly) {
            testsupport::writeFile(path + file, "read-only");
            ASSERT_TRUE(SetFileAttributesW((path + file).c_str(), FILE_ATTRIBUTE_READONLY));
        }
        {
            LogController controller(configuration(path, 1, c.files, 1));
            for (int i = 0; i < 200; ++i)  // about twelve times the bound
                controller.log("ui", DMQ_LOG_INFO, "b.cpp", i, "f", "<" + std::to_string(i) + ">" + payload);
            controller.flush();
            const std::string live = readFile(path);
            EXPECT_LE(live.size(), 1024u * 1024u + payload.size() + 200);
            EXPECT_NE(std::string::npos, live.find("<199>"));
        }
        for (const wchar_t* folder : c.folders)
            EXPECT_EQ("kept", readFile(path + folder + L"\\kept.txt")) << testsupport::utf8(folder);
        for (const wchar_t* file : c.readOnly) {
            EXPECT_EQ("read-only", readFile(path + file)) << testsupport::utf8(file);
            SetFileAttributesW((path + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        // The free rotated names hold whole files, newer ones at lower numbers.
        size_t newerStart = 200;
        for (unsigned i = 1; i < c.files; ++i) {
            const std::wstring suffix = L"." + std::to_wstring(i);
            auto planted = [&](std::vector<const wchar_t*> const& names) {
                return std::any_of(names.begin(), names.end(),
                                   [&](const wchar_t* name) { return suffix == name; });
            };
            if (planted(c.folders) || planted(c.readOnly)) continue;
            const std::string rotated = readFile(path + suffix);
            EXPECT_EQ(0u, rotated.find(kBegin)) << i;
            EXPECT_LE(rotated.size(), 1024u * 1024u + kEnd.size()) << i;
            const size_t first = rotated.find('<');
            ASSERT_NE(std::string::npos, first) << i;
            const size_t start = std::stoul(rotated.substr(first + 1));
            EXPECT_LT(start, newerStart) << i;
            newerStart = start;
        }
        for (const wchar_t* folder : c.folders) {
            DeleteFileW((path + folder + L"\\kept.txt").c_str());
            RemoveDirectoryW((path + folder).c_str());
        }
    }
}

TEST(LogController, DeleteLogsRemovesEveryFileAndTheNextRecordStartsAnew) {
    testsupport::TempDir dir;
    std::wstring path = dir.file(L"ui.log");
    LogController controller(configuration(path, 1, 2, 1));
    const std::string payload(200 * 1024, 'd');
    // Five payloads of 200 KiB fit in 1 MiB, so the sixth record rotates and there are two files
    // to delete.
    for (int i = 0; i < 8; ++i) controller.log("ui", DMQ_LOG_INFO, "d.cpp", i, "f", payload);
    ASSERT_TRUE(testsupport::fileExists(path + L".1"));
    controller.deleteLogs();
    EXPECT_FALSE(testsupport::fileExists(path));
    EXPECT_FALSE(testsupport::fileExists(path + L".1"));
    // The controller stays usable after the deletion: the next record creates the file again, with
    // a new begin sentinel.
    controller.log("ui", DMQ_LOG_INFO, "d.cpp", 99, "f", "after purge");
    std::string text = readFile(path);
    EXPECT_EQ(0u, text.find(kBegin));
    EXPECT_NE(std::string::npos, text.find("after purge"));
}

TEST(Concurrency, RecordsFromManyThreadsArriveWholeInBothKindsOfLog) {
    testsupport::TempDir dir;
    ASSERT_EQ(0, DMQLogger_initialize((dir.pathUtf8() + "\\orvani.log").c_str()));
    std::wstring uiPath = dir.file(L"ui.log");
    // A size of 0 must not cause rotation: with a single file, every rotation would discard
    // records and the count below would fall short.
    auto controller = std::make_shared<LogController>(configuration(uiPath, 0, 1, 16));
    // Both are constants, so the lambda can read records without capturing it.
    const int threads = 8, records = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t, controller] {
            // Each thread fetches its own logger, so the lookup runs concurrently as well as the
            // writing.
            DMQLogger* logger = DMQLogger_getLogger(("writer" + std::to_string(t)).c_str());
            for (int i = 0; i < records; ++i) {
                std::string message = "<" + std::to_string(t) + ":" + std::to_string(i) + ">";
                DMQLog(logger, DMQ_LOG_INFO, "c.cpp", i, "c", message);
                controller->log("ui", DMQ_LOG_INFO, "c.cpp", i, "c", message);
            }
        });
    }
    // All writers must have finished before the flushes, or records could still arrive after the
    // files are read.
    for (auto& writer : writers) writer.join();
    DMQLogger_flush();
    controller->flush();
    for (std::wstring const& path : {dir.file(L"orvani.log"), uiPath}) {
        std::string text = readFile(path);
        size_t recordLines = 0;
        for (std::string const& line : linesOf(text)) {
            // Only the configured log has this line. Its end sentinel is not there yet, because
            // the controller is still alive.
            if (line == "__BEGIN__") continue;
            ++recordLines;
            // A whole record has one separator and ends with the closing bracket. Two records
            // mixed into one line would break one of these checks.
            EXPECT_EQ(1u, countOf(line, " - <")) << line;
            EXPECT_EQ('>', line.back()) << line;
        }
        // Eight threads with 500 records each make 4000 lines in each log.
        EXPECT_EQ(static_cast<size_t>(threads * records), recordLines);
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(1u, countOf(text, "<" + std::to_string(t) + ":" + std::to_string(records - 1) + ">"));
    }
}

}  // namespace
