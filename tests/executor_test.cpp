// Executor::execute as the client uses it: each command runs on the calling thread and is
// deleted exactly once, also when it throws across the library; its records in the main log,
// and describe() left alone while debug is off.
#include "orvaniutils/executor.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "support/mainlog.h"
#include "support/testsupport.h"

namespace {

using testsupport::LogRecord;
using testsupport::MainLog;

// A category apart from the executor's own, so that a command's records can be told from those
// written around it.
DMQLogger* const commandCategory = DMQLogger_getLogger("executor-test");

// What happened to the commands of one test, in order.
using Journal = std::vector<std::string>;

// Notes each call in a journal the test owns. The destructor writes there too, so the journal must
// outlive every command, copies included.
class RecordingCommand : public orvaniutils::Command {
public:
    enum Failure { None, InPerform, InDescribe };

    RecordingCommand(Journal& journal, std::string name, Failure failure = None)
        : journal_(&journal), name_(std::move(name)), failure_(failure) {}
    ~RecordingCommand() override { journal_->push_back("destroyed " + name_); }

    void perform() override {
        // The entry and the record come before the throw, so a failing command still shows that it
        // was started.
        journal_->push_back("perform " + name_);
        DMQLog(commandCategory, DMQ_LOG_INFO, __FILE__, __LINE__, "perform", "performing " + name_);
        if (failure_ == InPerform) throw std::runtime_error("perform of " + name_ + " failed");
    }
    std::string describe() override {
        journal_->push_back("describe " + name_);
        if (failure_ == InDescribe) throw std::logic_error("describe of " + name_ + " failed");
        return name_;
    }

private:
    // A pointer rather than a reference, which keeps the class assignable. Copies and assigned
    // commands write into the same journal as their source.
    Journal* journal_;
    std::string name_;
    Failure failure_;
};

class ExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainLog::instance().started());
        // The main log is shared by all tests of the process. Remembering its size here lets
        // records() leave out whatever earlier tests wrote.
        logOffset_ = MainLog::instance().size();
    }
    // The debug setting belongs to the process, not to the fixture; left on, it would make the
    // next test's commands be described.
    void TearDown() override { DMQLogger_setDebugEnabled("executor", 0); }

    std::vector<LogRecord> records() { return MainLog::instance().recordsSince(logOffset_); }
    // The messages of the executor's records and of the commands' own, in the order written.
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (LogRecord const& record : records())
            if (record.category == "executor" || record.category == "executor-test")
                texts.push_back(record.message);
        return texts;
    }

    size_t logOffset_ = 0;
};

using Messages = std::vector<std::string>;

TEST_F(ExecutorTest, NullCommandIsAnErrorRecordWhateverTheDebugSetting) {
    for (int debug : {0, 1}) {
        SCOPED_TRACE(debug ? "debug on" : "debug off");
        DMQLogger_setDebugEnabled("executor", debug);
        // Each round takes its own offset. With the fixture's offset the second round would also
        // find the first one's record and count two.
        size_t before = MainLog::instance().size();
        orvaniutils::Executor::execute(nullptr);
        std::vector<LogRecord> written = MainLog::instance().recordsSince(before);
        ASSERT_EQ(1u, written.size());
        EXPECT_EQ("ERROR", written[0].level);
        EXPECT_EQ("executor", written[0].category);
        EXPECT_EQ("orvaniutils::Executor::execute", written[0].function);
        // The file field may hold a path with either separator, so only the last part is compared.
        // Without a separator find_last_of gives npos, npos + 1 wraps to 0 and the whole text is
        // taken.
        EXPECT_EQ("executor.cpp", written[0].file.substr(written[0].file.find_last_of("/\\") + 1));
        EXPECT_EQ("Executor::execute : Null command", written[0].message);
    }
}

// The journal shows the order: perform first, deletion after it, and no describe entry at all.
TEST_F(ExecutorTest, WithDebugOffRunsAndDeletesTheCommandWithoutDescribingIt) {
    DMQLogger_setDebugEnabled("executor", 0);
    Journal journal;
    // The command has to come from new, because execute takes it over and deletes it. The test
    // keeps no pointer and must not touch it afterwards.
    orvaniutils::Executor::execute(new RecordingCommand(journal, "save draft"));
    EXPECT_EQ((Journal{"perform save draft", "destroyed save draft"}), journal);
    EXPECT_EQ((Messages{"performing save draft"}), messages());
}

TEST_F(ExecutorTest, WithDebugOnTracesTheCommandAroundItsWork) {
    DMQLogger_setDebugEnabled("executor", 1);
    Journal journal;
    // The description is passed on as it is, UTF-8 included.
    const std::string name = "send file \xC3\xBC\xE6\xBC\xA2.txt";
    orvaniutils::Executor::execute(new RecordingCommand(journal, name));
    // The description is asked for twice, before and after the work, so a command whose
    // description changes in perform would be logged under two texts. Deletion comes after the
    // second one.
    EXPECT_EQ((Journal{"describe " + name, "perform " + name, "describe " + name, "destroyed " + name}),
              journal);
    EXPECT_EQ((Messages{"Executor::execute : executing: " + name, "performing " + name,
                        "Executor::execute : executed: " + name}),
              messages());
    for (LogRecord const& record : records()) {
        if (record.category != "executor") continue;
        EXPECT_EQ("DEBUG", record.level);
        EXPECT_EQ("orvaniutils::Executor::execute", record.function);
    }
}

// The exception is thrown in this program, passes through the library's frames and is caught
// here again; that needs the one C++ runtime all modules share.
TEST_F(ExecutorTest, ExceptionOfPerformPassesToTheCallerAfterTheCommandIsDeletedOnce) {
    for (int debug : {0, 1}) {
        SCOPED_TRACE(debug ? "debug on" : "debug off");
        DMQLogger_setDebugEnabled("executor", debug);
        size_t before = MainLog::instance().size();
        Journal journal;
        try {
            orvaniutils::Executor::execute(
                new RecordingCommand(journal, "dial", RecordingCommand::InPerform));
            // Reached only if execute returns normally, which would mean that the exception was
            // swallowed on the way.
            ADD_FAILURE() << "the exception did not arrive";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ("perform of dial failed", error.what());
            journal.push_back("caught");
        }
        // "destroyed" stands before "caught": the command is already gone when the handler runs,
        // so a handler can't use it. With debug on, one describe comes first, and the second is
        // missing because perform never returned.
        Journal expected{"perform dial", "destroyed dial", "caught"};
        if (debug) expected.insert(expected.begin(), "describe dial");
        EXPECT_EQ(expected, journal);
        Messages written;
        for (LogRecord const& record : MainLog::instance().recordsSince(before))
            if (record.category == "executor") written.push_back(record.message);
        // Only the "executing" record is there. "executed" is written after a perform that
        // returned, so its absence marks a command that failed.
        EXPECT_EQ(debug ? Messages{"Executor::execute : executing: dial"} : Messages{}, written);
    }
}

// The first description is made before perform, so its exception leaves the command unperformed.
// This can happen only with debug on, as describe isn't called otherwise.
TEST_F(ExecutorTest, ExceptionOfDescribePassesToTheCallerAndTheCommandIsDeletedUnperformed) {
    DMQLogger_setDebugEnabled("executor", 1);
    Journal journal;
    try {
        orvaniutils::Executor::execute(new RecordingCommand(journal, "mute", RecordingCommand::InDescribe));
        ADD_FAILURE() << "the exception did not arrive";
    } catch (std::exception const& error) {
        EXPECT_STREQ("describe of mute failed", error.what());
    }
    EXPECT_EQ((Journal{"describe mute", "destroyed mute"}), journal);
    EXPECT_EQ(Messages{}, messages());
}

TEST_F(ExecutorTest, CopiesAreCommandsOfTheirOwnAndRunOnTheCallingThread) {
    DMQLogger_setDebugEnabled("executor", 0);
    Journal journal;
    // This command and "assigned" live on the stack and are never handed to execute, which would
    // delete them. Their own "destroyed" entries come at the end of the test, after the journal
    // has been compared; the journal is declared first and so still exists.
    RecordingCommand original(journal, "copy");
    auto* copy = new RecordingCommand(original);
    RecordingCommand assigned(journal, "assigned");
    assigned = original;
    orvaniutils::Executor::execute(copy);
    orvaniutils::Executor::execute(new RecordingCommand(journal, "second"));
    EXPECT_EQ((Journal{"perform copy", "destroyed copy", "perform second", "destroyed second"}), journal);
    std::vector<LogRecord> written = records();
    // Only the two commands' own records are expected: with debug off the executor adds none. The
    // count is asserted so that an empty list can't pass the loop below.
    ASSERT_EQ(2u, written.size());
    for (LogRecord const& record : written)
        EXPECT_EQ("[" + std::to_string(GetCurrentThreadId()) + "]", record.thread) << record.message;
}

}  // namespace
