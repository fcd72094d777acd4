// The browser click-to-call extension registration. The local machine's root is redirected
// (testsupport::HiveOverride) to a key of the test's own under the current user, so the tests
// need no administrator rights and leave the machine's keys alone; one test per browser also
// writes the real local-machine keys where this process may, and puts them back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "orvaniutils/fileutils.h"
#include "orvaniutils/registryutils.h"
#include "registry_test_support.h"
#include "registryutils_internal.h"
#include "support/hiveoverride.h"
#include "support/scopedseam.h"

namespace {

using orvaniutils::RegistryUtils;
using registrytest::capture;
using registrytest::describe;
using registrytest::Snapshot;
using registrytest::storedUnterminated;
using registrytest::TestKey;
using registrytest::Value;

namespace internal = orvaniutils::internal;
using testsupport::ScopedSeam;

const wchar_t kChromeKey[] = L"SOFTWARE\\Google\\Chrome\\Extensions\\pkcmagiobjhdnlmpaicgkbhjomdlepna";
// Under the emulation: the key's name for 64-bit programs and the records, and its name in the
// 32-bit view. A local machine redirected to a key of the test's own has no 32-bit view of its
// own, so there the key is at the second path.
const wchar_t kFirefoxEmulatedKey[] = L"SOFTWARE\\Wow6432Node\\Mozilla\\Firefox\\Extensions";
const wchar_t kFirefoxKeyIn32BitView[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";
const wchar_t kFirefoxKey[] = L"Software\\Mozilla\\Firefox\\Extensions";
const char kDefaultUpdateUrl[] = "https://clients2.google.com/service/update2/crx";

Value text(std::wstring const& data) { return Value{REG_SZ, storedUnterminated(data)}; }

std::wstring packagePath() {
    return orvaniutils::FileUtils::getApplicationRunningDirectory() +
           L"\\Plugins\\CallLinkPlugin\\orvani_calls_add_on-11.5.0002-fx-windows.xpi";
}

bool emulated() { return true; }
bool notEmulated() { return false; }

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The local machine's root, redirected for the test's length to a key of its own.
class RedirectedMachine : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = key_.create(L"machine");
        ASSERT_EQ(ERROR_SUCCESS, redirectedMachine_.redirect(machine_.get()));
    }
    void TearDown() override { DMQLogger_setDebugEnabled("registry-utils", 0); }
    Snapshot machine(std::wstring const& path) const {
        return capture(HKEY_CURRENT_USER, key_.sub(L"machine\\" + path));
    }

    registrytest::LogCapture log_;
    TestKey key_{testsupport::utf16(testName())};
    orvaniutils::win::RegKey machine_;
    // Ends before the key it redirects to closes.
    testsupport::HiveOverride redirectedMachine_{HKEY_LOCAL_MACHINE};
};

TEST_F(RedirectedMachine, ChromeRegistrationWritesExactlyItsTwoValues) {
    RegistryUtils::Click2CallChromeExt(true);
    Snapshot written = machine(kChromeKey);
    ASSERT_TRUE(written.exists);
    Snapshot expected;
    expected.exists = true;
    expected.keys[L""] = {{L"update_url", text(testsupport::utf16(kDefaultUpdateUrl))},
                          {L"version", text(L"11.5")}};
    EXPECT_EQ(expected, written) << describe(written);
    EXPECT_EQ(0u, log_.countAtLevel("WARN ")) << log_.text();
}

TEST_F(RedirectedMachine, ChromeUpdateAddressIsABootstrapSetting) {
    testsupport::TempDir dir;
    std::wstring bootstrap = dir.file(L"bootstrap.properties");
    testsupport::writeFile(bootstrap, "ChromeExtensionUpdateUrl=https://updates.example.test/crx\n");
    testsupport::ScopedEnv variable(L"ORVANI_BOOTSTRAP_FILE", bootstrap.c_str());
    RegistryUtils::Click2CallChromeExt(true);
    EXPECT_EQ(
        L"https://updates.example.test/crx",
        RegistryUtils::readRegistryKeyStringValue(HKEY_LOCAL_MACHINE, kChromeKey, L"update_url", KEY_READ));
}

TEST_F(RedirectedMachine, ChromeRemovalDeletesTheKeyAndAMissingKeyCountsAsDeleted) {
    DMQLogger_setDebugEnabled("registry-utils", 1);
    RegistryUtils::Click2CallChromeExt(true);
    registrytest::setRaw(machine_.get(), L"", REG_SZ, L"", 0);
    orvaniutils::win::RegKey sibling;
    ASSERT_EQ(ERROR_SUCCESS, sibling.create(HKEY_LOCAL_MACHINE,
                                            L"SOFTWARE\\Google\\Chrome\\Extensions\\other", KEY_ALL_ACCESS));
    sibling.close();
    RegistryUtils::Click2CallChromeExt(false);
    EXPECT_FALSE(machine(kChromeKey).exists);
    EXPECT_TRUE(machine(L"SOFTWARE\\Google\\Chrome\\Extensions\\other").exists);
    RegistryUtils::Click2CallChromeExt(false);
    const std::string path = testsupport::utf8(kChromeKey);
    EXPECT_EQ(3u, log_.count("DEBUG", "Registering chrome click to call extension")) << log_.text();
    EXPECT_EQ(2u, log_.count("DEBUG", "Removing Chrome click to call extension registry key: " + path))
        << log_.text();
    EXPECT_EQ(0u, log_.count("WARN ", "Could not delete reg key [HKEY_LOCAL_MACHINE\\" + path + "]"))
        << log_.text();
}

TEST_F(RedirectedMachine, ChromeRegistrationThatCanNotCreateItsKeyWritesNothing) {
    // Under a volatile key no lasting key can be created, as without administrator rights
    // under the local machine's root.
    redirectedMachine_.end();
    orvaniutils::win::UniqueHKey volatileRoot;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, key_.sub(L"volatile").c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, volatileRoot.receive(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, redirectedMachine_.redirect(volatileRoot.get()));
    RegistryUtils::Click2CallChromeExt(true);
    ScopedSeam emulation(internal::emulationQuery, &emulated);
    RegistryUtils::Click2CallMozillaExt(true);
    Snapshot left = capture(HKEY_CURRENT_USER, key_.sub(L"volatile"));
    EXPECT_EQ(1u, left.keys.size()) << describe(left);
    EXPECT_EQ(1u, log_.count("WARN ", "Registry key: " + testsupport::utf8(kChromeKey) + "can't be created"))
        << log_.text();
    EXPECT_EQ(1u, log_.count("WARN ", "Registry key: " + testsupport::utf8(kFirefoxEmulatedKey) +
                                          "\\can't be created"))
        << log_.text();
}

TEST_F(RedirectedMachine, FirefoxUnderEmulationGoesToTheMachinesKeyIn32BitView) {
    ScopedSeam emulation(internal::emulationQuery, &emulated);
    Snapshot userBefore = capture(HKEY_CURRENT_USER, kFirefoxKey);
    RegistryUtils::Click2CallMozillaExt(true);
    Snapshot expected;
    expected.exists = true;
    expected.keys[L""] = {{L"@orvanicallsaddon", text(packagePath())}};
    EXPECT_EQ(expected, machine(kFirefoxKeyIn32BitView)) << describe(machine(kFirefoxKeyIn32BitView));
    EXPECT_FALSE(machine(kFirefoxEmulatedKey).exists);
    EXPECT_EQ(userBefore, capture(HKEY_CURRENT_USER, kFirefoxKey));
}

TEST_F(RedirectedMachine, FirefoxRemovalKeepsTheExtensionsKeyAndItsOtherValues) {
    ScopedSeam emulation(internal::emulationQuery, &emulated);
    DMQLogger_setDebugEnabled("registry-utils", 1);
    RegistryUtils::Click2CallMozillaExt(true);
    orvaniutils::win::RegKey extensions;
    ASSERT_EQ(ERROR_SUCCESS, extensions.create(HKEY_LOCAL_MACHINE, kFirefoxKeyIn32BitView,
                                               KEY_ALL_ACCESS | KEY_WOW64_32KEY));
    ASSERT_EQ(ERROR_SUCCESS, extensions.writeString(L"other@addon", L"C:\\other.xpi"));
    extensions.close();
    RegistryUtils::Click2CallMozillaExt(false);
    Snapshot expected;
    expected.exists = true;
    expected.keys[L""] = {{L"other@addon", Value{REG_SZ, registrytest::unterminatedString(
                                                             std::wstring(L"C:\\other.xpi", 13))}}};
    EXPECT_EQ(expected, machine(kFirefoxKeyIn32BitView)) << describe(machine(kFirefoxKeyIn32BitView));
    EXPECT_EQ(2u, log_.count("DEBUG", "Registering Mozilla click to call extension")) << log_.text();
    EXPECT_EQ(1u, log_.count("DEBUG", "Removing Mozilla click to call extension registry key: " +
                                          testsupport::utf8(kFirefoxEmulatedKey) + "\\"))
        << log_.text();
}

TEST_F(RedirectedMachine, FirefoxRemovalWithoutTheKeyNamesItsRoot) {
    ScopedSeam emulation(internal::emulationQuery, &emulated);
    RegistryUtils::Click2CallMozillaExt(false);
    EXPECT_EQ(1u, log_.count("WARN ", "Could not delete reg key [HKEY_LOCAL_MACHINE\\" +
                                          testsupport::utf8(kFirefoxEmulatedKey) + "\\]"))
        << log_.text();
}

// The current user's Firefox key is shared by the tests of this program only.
class FirefoxForTheUser : public RedirectedMachine {
protected:
    void SetUp() override {
        RedirectedMachine::SetUp();
        saved_ = capture(HKEY_CURRENT_USER, L"Software\\Mozilla");
    }
    void TearDown() override {
        registrytest::restore(HKEY_CURRENT_USER, L"Software\\Mozilla", saved_);
        RedirectedMachine::TearDown();
    }
    Snapshot saved_;
    ScopedSeam<decltype(internal::emulationQuery)> emulation_{internal::emulationQuery, &notEmulated};
};

TEST_F(FirefoxForTheUser, WithoutEmulationGoesToTheUsersKey) {
    RegistryUtils::Click2CallMozillaExt(true);
    EXPECT_EQ(packagePath(), RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, kFirefoxKey,
                                                                       L"@orvanicallsaddon", KEY_READ));
    EXPECT_FALSE(machine(kFirefoxEmulatedKey).exists);
    EXPECT_FALSE(machine(kFirefoxKeyIn32BitView).exists);
    RegistryUtils::Click2CallMozillaExt(false);
    Snapshot left = capture(HKEY_CURRENT_USER, kFirefoxKey);
    EXPECT_TRUE(left.exists);
    EXPECT_EQ(0u, left.keys[L""].count(L"@orvanicallsaddon"));
    RegDeleteTreeW(HKEY_CURRENT_USER, kFirefoxKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kFirefoxKey);
    RegistryUtils::Click2CallMozillaExt(false);
    EXPECT_EQ(
        1u,
        log_.count("WARN ",
                   "Could not delete reg key [HKEY_CURRENT_USER\\Software\\Mozilla\\Firefox\\Extensions\\]"))
        << log_.text();
}

TEST(Emulation, IsAskedOfTheSystem) {
    BOOL emulatedNow = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &emulatedNow));
    // Wine runs this 32-bit process under its 64-bit emulation (TRUE), as 64-bit Windows does.
    EXPECT_EQ(emulatedNow != FALSE, internal::askIsWow64Process());
    EXPECT_EQ(&internal::askIsWow64Process, internal::emulationQuery.get());
}

// The real local-machine root, where this process may write there (Wine lets it; Windows
// needs administrator rights). The touched trees are captured and put back.
class RealMachine : public ::testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* path : kTracked) saved_.push_back(capture(HKEY_LOCAL_MACHINE, path));
        orvaniutils::win::RegKey software;
        writable_ = software.open(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_CREATE_SUB_KEY) == ERROR_SUCCESS;
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i)
            registrytest::restore(HKEY_LOCAL_MACHINE, kTracked[i], saved_[i]);
    }
    // In this process's own (32-bit) view. Wine puts a key that a 32-bit process creates by the
    // literal path "SOFTWARE\Wow6432Node" one such level deeper, where an older registration may
    // have gone.
    static constexpr const wchar_t* kTracked[] = {L"SOFTWARE\\Google", L"SOFTWARE\\Mozilla",
                                                  L"SOFTWARE\\Wow6432Node\\Wow6432Node\\Mozilla"};
    // The add-on's value in that view of the local machine's root; empty when it is not there.
    static std::wstring addOnIn(const wchar_t* path, REGSAM view) {
        orvaniutils::win::RegKey key;
        std::wstring value;
        if (key.open(HKEY_LOCAL_MACHINE, path, KEY_READ | view) != ERROR_SUCCESS ||
            key.readString(L"@orvanicallsaddon", &value) != ERROR_SUCCESS)
            return std::wstring();
        return value;
    }

    std::vector<Snapshot> saved_;
    bool writable_ = false;
    registrytest::LogCapture log_;
};

TEST_F(RealMachine, ChromeAndFirefoxRegisterAndRemoveOrAreRefused) {
    RegistryUtils::Click2CallChromeExt(true);
    if (writable_) {
        EXPECT_EQ(L"11.5", RegistryUtils::readRegistryKeyStringValue(HKEY_LOCAL_MACHINE, kChromeKey,
                                                                     L"version", KEY_READ));
        RegistryUtils::Click2CallChromeExt(false);
        EXPECT_FALSE(capture(HKEY_LOCAL_MACHINE, kChromeKey).exists);
    } else {
        EXPECT_EQ(1u,
                  log_.count("WARN ", "Registry key: " + testsupport::utf8(kChromeKey) + "can't be created"));
        EXPECT_FALSE(capture(HKEY_LOCAL_MACHINE, kChromeKey).exists);
    }
    if (internal::askIsWow64Process()) {
        RegistryUtils::Click2CallMozillaExt(true);
        EXPECT_EQ(writable_ ? 0u : 1u,
                  log_.count("WARN ", "Registry key: " + testsupport::utf8(kFirefoxEmulatedKey) +
                                          "\\can't be created"));
        // Where a 32-bit Firefox reads it (the 32-bit view) and where 64-bit programs see it.
        const std::wstring expected = writable_ ? packagePath() : std::wstring();
        EXPECT_EQ(expected, addOnIn(kFirefoxKeyIn32BitView, KEY_WOW64_32KEY));
        EXPECT_EQ(expected, addOnIn(kFirefoxEmulatedKey, KEY_WOW64_64KEY));
        RegistryUtils::Click2CallMozillaExt(false);
        EXPECT_EQ(L"", addOnIn(kFirefoxKeyIn32BitView, KEY_WOW64_32KEY));
        EXPECT_EQ(L"", addOnIn(kFirefoxEmulatedKey, KEY_WOW64_64KEY));
        if (writable_) {
            EXPECT_EQ(0u, log_.count("WARN ", "Could not delete reg key [HKEY_LOCAL_MACHINE\\" +
                                                  testsupport::utf8(kFirefoxEmulatedKey) + "\\]"))
                << log_.text();
        }
    }
}

}  // namespace
