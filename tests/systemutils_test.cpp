// Environment variables through SystemUtils: plain reads of every length around the first
// read's buffer up to the system's limit, and the path read that refuses values longer than
// the Windows path limit with a message naming value, variable and limit.
#include "orvaniutils/systemutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <exception>
#include <string>

#include "support/testsupport.h"

namespace {

using orvaniutils::SystemUtils;
using testsupport::ScopedEnv;

const wchar_t kVariable[] = L"ORVANI_SYSTEMUTILS_TEST_VALUE";

// A value of the given length whose characters differ along it, so that a cut or a shift shows.
std::wstring valueOfLength(size_t length) {
    std::wstring value;
    value.reserve(length);
    for (size_t i = 0; i < length; ++i) value += static_cast<wchar_t>(L'A' + i % 26);
    return value;
}

TEST(GetEnvVar, UnsetAndEmptyVariablesBothReadEmpty) {
    {
        ScopedEnv unset(kVariable, nullptr);
        EXPECT_EQ(L"", SystemUtils::getEnvVar(kVariable));
    }
    {
        ScopedEnv empty(kVariable, L"");
        EXPECT_EQ(L"", SystemUtils::getEnvVar(kVariable));
    }
    EXPECT_EQ(L"", SystemUtils::getEnvVar(L""));
}

// Compares long texts without printing them whole: where they part, and their lengths.
template <class Text>
testing::AssertionResult sameText(Text const& expected, Text const& actual) {
    if (expected == actual) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return testing::AssertionFailure()
           << "lengths " << expected.size() << " and " << actual.size() << ", first difference at " << at;
}

// A variable holds at most 32,767 characters with its terminator.
const size_t kLongestValue = 32766;

// 255 fits the first read, 256 is the first length that needs the second.
TEST(GetEnvVar, ReturnsValuesOfEveryLengthWhole) {
    for (size_t length : {size_t(1), size_t(255), size_t(256), size_t(257), size_t(260), size_t(261),
                          size_t(4096), kLongestValue}) {
        SCOPED_TRACE(length);
        std::wstring value = valueOfLength(length);
        ScopedEnv set(kVariable, value.c_str());
        ASSERT_EQ(length + 1, GetEnvironmentVariableW(kVariable, nullptr, 0))
            << "the system refused the value";
        EXPECT_TRUE(sameText(value, SystemUtils::getEnvVar(kVariable)));
    }
}

TEST(GetEnvVar, PassesTextOutsideAsciiAndLoneSurrogatesThrough) {
    for (std::wstring value : {std::wstring(L"C:\\Users\\J\u00FCrgen \u6F22\u5B57"),
                               std::wstring(L"a\xD800z"), std::wstring(300, L'\xDC00')}) {
        ScopedEnv set(kVariable, value.c_str());
        EXPECT_TRUE(sameText(value, SystemUtils::getEnvVar(kVariable)));
    }
}

TEST(GetPathFromEnvVar, ReturnsValuesUpToThePathLimit) {
    for (size_t length : {0u, 1u, 256u, 260u}) {
        SCOPED_TRACE(length);
        std::wstring value = valueOfLength(length);
        ScopedEnv set(kVariable, length ? value.c_str() : nullptr);
        std::wstring read;
        EXPECT_NO_THROW(read = SystemUtils::getPathFromEnvVar(kVariable));
        EXPECT_TRUE(sameText(value, read));
    }
}

std::string messageOfPathRead(std::wstring const& name) {
    try {
        SystemUtils::getPathFromEnvVar(name);
    } catch (std::exception const& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST(GetPathFromEnvVar, ThrowsForLongerValuesNamingValueVariableAndLimit) {
    for (size_t length : {size_t(261), kLongestValue}) {
        SCOPED_TRACE(length);
        std::wstring value = valueOfLength(length);
        ScopedEnv set(kVariable, value.c_str());
        EXPECT_TRUE(sameText(
            "The " + testsupport::utf8(value) +
                " path stored under ORVANI_SYSTEMUTILS_TEST_VALUE exceeds the limit of 260 characters.",
            messageOfPathRead(kVariable)));
    }
}

TEST(GetPathFromEnvVar, MessageCarriesValueAndNameAsUtf8) {
    const wchar_t name[] = L"ORVANI_SYSTEMUTILS_TEST_\u00C4";
    std::wstring value = L"C:\\Benutzer\\J\u00FCrgen\\" + valueOfLength(250);
    ScopedEnv set(name, value.c_str());
    EXPECT_TRUE(sameText(
        "The C:\\Benutzer\\J\xC3\xBCrgen\\" + testsupport::utf8(valueOfLength(250)) +
            " path stored under ORVANI_SYSTEMUTILS_TEST_\xC3\x84 exceeds the limit of 260 characters.",
        messageOfPathRead(name)));
}

}  // namespace
