// The strings each thread keeps for the C interface's input texts: given back on every path,
// wiped when given back, freed when their thread ends and when the library is unloaded while
// a thread that used them still runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "c/interface.h"
#include "orvaniutils/c/orvaniutils.h"
#include "support/testsupport.h"

namespace {

using orvaniutils::c_interface::keptStrings;
using orvaniutils::c_interface::kKeptStrings;

bool wiped(std::string const& kept, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (kept.data()[i] != 0) return false;
    return true;
}

TEST(KeptStrings, AreGivenBackWipedOnSuccessAndFailure) {
    char buffer[64];
    std::size_t length = 0;
    OuStatus* status = ou_maskString_u8("password123", 11, buffer, sizeof buffer, &length);
    ASSERT_EQ(nullptr, status);
    EXPECT_EQ(0, keptStrings().narrowInUse);
    // The kept string still has the room the secret took, and nothing of the secret in it.
    ASSERT_GE(keptStrings().narrow[0].capacity(), 11u);
    EXPECT_TRUE(wiped(keptStrings().narrow[0], 11));

    // A failure after the text was taken in: the null out-length.
    status = ou_replaceAll_u8("secret text", 11, "x", 1, "y", 1, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(OU_INVALID_ARGUMENT, ou_Status_GetCode(status));
    ou_Status_Release(status);
    EXPECT_EQ(0, keptStrings().narrowInUse);
    for (int i = 0; i < kKeptStrings; ++i) EXPECT_TRUE(wiped(keptStrings().narrow[i], 11)) << i;

    wchar_t wide[64];
    ASSERT_EQ(nullptr, ou_trim_w(L" pin 1234 ", 10, wide, 64, &length));
    EXPECT_EQ(0, keptStrings().wideInUse);
}

TEST(KeptStrings, AreLeftAloneByTextsTooLongToKeep) {
    std::string const large(testsupport::kMiB, 'a');
    int answer = 1;
    ASSERT_EQ(nullptr, ou_isValidEmail_u8(large.data(), large.size(), &answer));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(0, keptStrings().narrowInUse);
    for (int i = 0; i < kKeptStrings; ++i) EXPECT_LE(keptStrings().narrow[i].capacity(), 1024u) << i;
}

TEST(KeptStrings, AreFreedWithTheirThreadsWhileOtherThreadsWork) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                std::string const text = " thread " + std::to_string(t) + " call " + std::to_string(i) + " ";
                char buffer[64];
                std::size_t length = 0;
                OuStatus* status = ou_trim_u8(text.data(), text.size(), buffer, sizeof buffer, &length);
                EXPECT_EQ(nullptr, status);
                ou_Status_Release(status);
                EXPECT_EQ(text.substr(1, text.size() - 2), std::string(buffer, length));
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

TEST(KeptStrings, OutliveNoUnloadOfTheLibrary) {
    EXPECT_EQ(0u, testsupport::runChild(L"capi_unload_child.exe", 30000));
}

}  // namespace
