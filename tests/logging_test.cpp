// The logging convention: category handles, debug records composed only when wanted, and
// the file, line and qualified function name every record carries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "logging.h"
#include "orvaniutils/logger.h"
#include "support/mainlog.h"

ORVANI_LOG_CATEGORY("logging-test");

namespace {

using orvaniutils::logging::QualifiedFunctionName;

template <std::size_t N>
std::string qualifiedName(const char (&pretty)[N]) {
    return QualifiedFunctionName<N>(pretty).text;
}

TEST(QualifiedFunctionName, KeepsScopesAndDropsReturnTypeParametersAndTemplateArguments) {
    EXPECT_EQ("orvaniutils::Executor::execute",
              qualifiedName("static void orvaniutils::Executor::execute(orvaniutils::Command*)"));
    EXPECT_EQ("{anonymous}::Helper::run", qualifiedName("int {anonymous}::Helper::run(T) [with T = int]"));
    EXPECT_EQ("x::B::B", qualifiedName("x::B::B()"));
    EXPECT_EQ("x::B::operator()", qualifiedName("bool x::B::operator()(int) const"));
    EXPECT_EQ("ns::f", qualifiedName("std::map<int, std::basic_string<char> > ns::f(std::pair<int, int>)"));
    EXPECT_EQ("g", qualifiedName("void g(void (*)(int))"));
}

TEST(QualifiedFunctionName, IsWorkedOutAtCompileTime) {
    static constexpr QualifiedFunctionName<sizeof("void a::b(int)")> name("void a::b(int)");
    static_assert(name.text[0] == 'a' && name.text[3] == 'b' && name.text[4] == '\0', "a::b");
    EXPECT_STREQ("a::b", name.text);
}

// Each test reads what it added to the main log.
class LoggingConvention : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::MainLog::instance().started());
        logStart_ = testsupport::MainLog::instance().size();
    }
    std::string logText() { return testsupport::MainLog::instance().textSince(logStart_); }

    size_t logStart_ = 0;
};

int countedPart(int& evaluations) {
    ++evaluations;
    return 42;
}

TEST_F(LoggingConvention, DebugRecordOfDisabledCategoryEvaluatesNoPart) {
    DMQLogger_setDebugEnabled("logging-test", 0);
    int evaluations = 0;
    ORVANI_LOG(DMQ_LOG_DEBUG, "narrow " << countedPart(evaluations));
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"wide " << countedPart(evaluations));
    EXPECT_EQ(0, evaluations);
    EXPECT_EQ(std::string::npos, logText().find("logging-test"));
}

TEST_F(LoggingConvention, DebugRecordOfEnabledCategoryIsWrittenWithItsOrigin) {
    DMQLogger_setDebugEnabled("logging-test", 1);
    int evaluations = 0;
    const int line = __LINE__ + 1;
    ORVANI_LOG(DMQ_LOG_DEBUG, "value " << countedPart(evaluations));
    EXPECT_EQ(1, evaluations);
    std::string text = logText();
    EXPECT_NE(std::string::npos, text.find("DEBUG")) << text;
    EXPECT_NE(std::string::npos, text.find("logging-test")) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("logging_test.cpp:") + std::to_string(line))) << text;
    EXPECT_NE(std::string::npos,
              text.find("{anonymous}::LoggingConvention_DebugRecordOfEnabledCategoryIsWrittenWithItsOrigin_"
                        "Test::TestBody"))
        << text;
    EXPECT_NE(std::string::npos, text.find("value 42")) << text;
}

TEST_F(LoggingConvention, OtherLevelsAreAlwaysComposedAndWideTextArrivesAsUtf8) {
    DMQLogger_setDebugEnabled("logging-test", 0);
    int evaluations = 0;
    ORVANI_LOG(DMQ_LOG_ERROR, "error " << countedPart(evaluations));
    ORVANI_WLOG(DMQ_LOG_INFO, L"gr\u00FC\u00DF " << 0x10 << L" \u6F22");
    EXPECT_EQ(1, evaluations);
    std::string text = logText();
    EXPECT_NE(std::string::npos, text.find("ERROR")) << text;
    EXPECT_NE(std::string::npos, text.find("error 42")) << text;
    EXPECT_NE(std::string::npos, text.find("gr\xC3\xBC\xC3\x9F 16 \xE6\xBC\xA2")) << text;
}

TEST(Logger, KeepsItsOwnCopyOfTheCategory) {
    auto name = std::make_unique<char[]>(32);
    std::strcpy(name.get(), "client.module");
    orvaniutils::Logger logger(name.get());
    std::memset(name.get(), 'x', 31);
    name.reset();
    EXPECT_STREQ("client.module", logger.GetCategory());
    EXPECT_EQ(DMQLogger_findLogger("client.module"), static_cast<DMQLogger*>(logger));
}

TEST(Logger, LoggersOfOneCategoryCarryTheServicesHandle) {
    orvaniutils::Logger first("shared.category");
    orvaniutils::Logger second("shared.category");
    orvaniutils::Logger other("other.category");
    EXPECT_EQ(static_cast<DMQLogger*>(first), static_cast<DMQLogger*>(second));
    EXPECT_NE(static_cast<DMQLogger*>(first), static_cast<DMQLogger*>(other));
    orvaniutils::Logger copy = first;
    EXPECT_EQ(static_cast<DMQLogger*>(first), static_cast<DMQLogger*>(copy));
    EXPECT_STREQ("shared.category", copy.GetCategory());
}

}  // namespace
