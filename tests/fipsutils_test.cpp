// Security start-up: the demanded mode from the bootstrap file and the machine policy, the
// switch itself over OpenSSL's FIPS provider, the records, the error box and libcurl's start.
#include "orvaniutils/fipsutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "rozovidivid.h"
#include "support/childprocess.h"
#include "support/mainlog.h"
#include "support/testsupport.h"
#include "support/waiting.h"
#include "win/regkey.h"

namespace {

using orvaniutils::FipsUtils;
using testsupport::LogRecord;
using testsupport::MainLog;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Runs the security start-up against real machine state and checks it by its traces. A table of
// cases writes the registry policy and a bootstrap file, starts, and compares the mode flags, the
// libcurl counter and the log records added since a mark. Policy, environment, modes and log are
// shared by the whole process or machine, so the helpers take a snapshot first and put it back,
// and every count is a difference. The failing switch runs in a child process instead, because its
// error box blocks the caller until this program finds and closes it.
constexpr const wchar_t* kPolicyKey = L"SYSTEM\\CurrentControlSet\\Control\\Lsa\\FipsAlgorithmPolicy";
constexpr const wchar_t* kPolicyValue = L"Enabled";

// The machine's FIPS policy value, changed for a test and put back as it was afterwards.
class MachineFipsPolicy {
public:
    // Takes the snapshot that the destructor puts back. A missing key and a key without the value
    // are recorded separately, because each needs a different undo.
    MachineFipsPolicy() {
        orvaniutils::win::RegKey key;
        keyExisted_ = key.open(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_READ) == ERROR_SUCCESS;
        if (!keyExisted_) return;
        DWORD size = 0;
        // The query without a buffer yields only the type and the size; the second one then fills
        // a buffer of that size. Type and raw bytes are kept uninterpreted, so a number and a text
        // are restored alike.
        valueExisted_ =
            RegQueryValueExW(key.get(), kPolicyValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        data_.resize(size);
        if (valueExisted_ && size > 0)
            RegQueryValueExW(key.get(), kPolicyValue, nullptr, &type_, data_.data(), &size);
    }
    // Undoes whatever the last case left: the key goes if there was none, the old bytes return if
    // there was a value, and otherwise just the value is deleted. It also runs after a failed
    // assertion, since that merely returns from the test body.
    ~MachineFipsPolicy() {
        if (!keyExisted_) {
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPolicyKey);
            return;
        }
        orvaniutils::win::RegKey key;
        if (key.open(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_SET_VALUE) != ERROR_SUCCESS) return;
        if (valueExisted_)
            RegSetValueExW(key.get(), kPolicyValue, 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
        else
            RegDeleteValueW(key.get(), kPolicyValue);
    }
    // A copy would restore the registry when it is destroyed, while the original is still in use.
    MachineFipsPolicy(MachineFipsPolicy const&) = delete;
    MachineFipsPolicy& operator=(MachineFipsPolicy const&) = delete;

    // Goes through create() because the case before may have removed the key. The fatal assertion
    // returns from this method only, so the calling test continues with the failure recorded.
    void setNumber(DWORD value) { ASSERT_EQ(ERROR_SUCCESS, create().writeDword(kPolicyValue, value)); }
    void setText(std::wstring const& value) {
        ASSERT_EQ(ERROR_SUCCESS, create().writeString(kPolicyValue, value));
    }
    // The result is ignored because the key may already be gone: two successive rows of the table
    // ask for a missing key.
    void removeKey() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPolicyKey); }

private:
    // Uses EXPECT because gtest's fatal assertions need a function returning void, and this one
    // hands the open key to its caller.
    orvaniutils::win::RegKey create() {
        orvaniutils::win::RegKey key;
        EXPECT_EQ(ERROR_SUCCESS, key.create(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_ALL_ACCESS));
        return key;
    }

    // Set by the constructor alone. When this is false, the three fields below keep their defaults
    // and the destructor does not look at them.
    bool keyExisted_ = false;
    bool valueExisted_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> data_;
};

// A bootstrap properties file of the test's own.
class Bootstrap {
public:
    explicit Bootstrap(std::string const& content)
        : path_(folder_.file(L"bootstrap.properties")), env_(L"ORVANI_BOOTSTRAP_FILE", path_.c_str()) {
        testsupport::writeFile(path_, content);
    }

private:
    // The order of these members matters: path_ is built from folder_ and env_ from path_, and
    // members are initialised in declaration order.
    TempDir folder_;
    std::wstring path_;
    ScopedEnv env_;
};

// Keeps the messages of the one category, in log order. Levels are appended, each with a blank
// after it, so two information records give "INFO INFO "; the caller passes a string that is still
// empty.
std::vector<std::string> fipsMessages(std::vector<LogRecord> const& records, std::string* levels = nullptr) {
    std::vector<std::string> messages;
    for (LogRecord const& record : records) {
        if (record.category != "fips-utils") continue;
        messages.push_back(record.message);
        if (levels) *levels += record.level + " ";
    }
    return messages;
}

// Selects which field of a ModeCase is written to the registry: number, text or neither.
enum class Policy { KeyMissing, Number, Text };

// One row: the whole content of the bootstrap file, the policy to set, and the two modes expected
// from them. A field the policy kind does not use holds 0 or an empty text.
struct ModeCase {
    const char* name;
    const char* bootstrap;
    Policy policy;
    DWORD number;
    const wchar_t* text;
    bool fips;
    bool commonCriteria;
};

// In this order: each case switches from the mode the one before left.
const ModeCase kModeCases[] = {
    {"policy enabled, no keys", "", Policy::Number, 1, L"", true, false},
    {"FIPS_MODE false beats the enabled policy", "FIPS_MODE=false\n", Policy::Number, 1, L"", false, false},
    {"CC_MODE true beats FIPS_MODE false", "FIPS_MODE=false\nCC_MODE=true\n", Policy::KeyMissing, 0, L"",
     true, true},
    {"no keys, no policy key", "", Policy::KeyMissing, 0, L"", false, false},
    {"FIPS_MODE yes beats the disabled policy", "FIPS_MODE=yes\n", Policy::Number, 0, L"", true, false},
    {"an empty FIPS_MODE leaves it to a policy text", "FIPS_MODE=\n", Policy::Text, 0, L"2", true, false},
    {"CC_MODE false demands nothing", "CC_MODE=false\n", Policy::Text, 0, L"0", false, false},
    {"a large policy number", "", Policy::Number, 70000, L"", true, false},
    {"a policy text that is no number", "", Policy::Text, 0, L"enabled", false, false},
    {"CC_MODE on its own", "CC_MODE=on\n", Policy::Number, 0, L"", true, true},
    {"keys with blanks and case", "FIPS_MODE =  TRUE \n", Policy::KeyMissing, 0, L"", true, false},
};

class FipsStartUp : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, which could not check any record
    // without the log.
    void SetUp() override { ASSERT_TRUE(MainLog::instance().started()); }
    // Drops the override, which would otherwise outlive the test and hide the real mode from the
    // next one.
    void TearDown() override { FipsUtils::SetIsFipsModeValueForTest(false, false); }

    // Being a member, it takes its snapshot before SetUp and restores after TearDown, for each
    // test anew.
    MachineFipsPolicy policy;
};

TEST_F(FipsStartUp, DemandedModeIsSwitchedAndLogged) {
    for (ModeCase const& c : kModeCases) {
        SCOPED_TRACE(c.name);
        // Lives for one round only, so each case has a bootstrap file of its own.
        Bootstrap bootstrap(c.bootstrap);
        if (c.policy == Policy::KeyMissing) policy.removeKey();
        if (c.policy == Policy::Number) policy.setNumber(c.number);
        if (c.policy == Policy::Text) policy.setText(c.text);

        // These two give the demanded mode, before anything is switched; IsFipsMode and IsCCMode
        // below give the mode in force. Row three, FIPS_MODE=false with CC_MODE=true, expects true
        // from both.
        EXPECT_EQ(c.fips, FipsUtils::FipsEnabled());
        EXPECT_EQ(c.commonCriteria, FipsUtils::CCEnabled());

        // The counter and the log keep growing across cases, so both are marked just before the
        // start.
        int curlInits = dmq::netutils::GlobalInitLibCurlCallCount();
        size_t before = MainLog::instance().size();
        ASSERT_TRUE(FipsUtils::StartCurlAndSSL());
        EXPECT_EQ(curlInits + 1, dmq::netutils::GlobalInitLibCurlCallCount());
        EXPECT_EQ(c.fips, FipsUtils::IsFipsMode());
        EXPECT_EQ(c.commonCriteria, FipsUtils::IsCCMode());

        std::string levels;
        std::vector<std::string> messages = fipsMessages(MainLog::instance().recordsSince(before), &levels);
        // The Common Criteria record is expected only when FIPS mode goes on. Row three gives
        // "FIPS_mode_set = ON", "CC_mode_set = ON" and the levels "INFO INFO "; row four gives
        // "FIPS_mode_set = OFF" alone.
        std::vector<std::string> expected{c.fips ? "FIPS_mode_set = ON" : "FIPS_mode_set = OFF"};
        if (c.fips) expected.push_back(c.commonCriteria ? "CC_mode_set = ON" : "CC_mode_set = OFF");
        EXPECT_EQ(expected, messages);
        EXPECT_EQ(c.fips ? "INFO INFO " : "INFO ", levels);
        EXPECT_TRUE(FipsUtils::Cleanup());
    }
}

TEST_F(FipsStartUp, TestOverrideAppliesToFipsModeOnly) {
    Bootstrap bootstrap("CC_MODE=true\n");
    ASSERT_TRUE(FipsUtils::StartCurlAndSSL());
    ASSERT_TRUE(FipsUtils::IsFipsMode());

    // The first argument turns the override on, the second is the mode it reports. FIPS mode is
    // really on here, through CC_MODE, yet false is reported until the override is dropped.
    EXPECT_TRUE(FipsUtils::SetIsFipsModeValueForTest(true, false));
    EXPECT_FALSE(FipsUtils::IsFipsMode());
    EXPECT_TRUE(FipsUtils::IsCCMode());  // the override does not reach Common Criteria mode
    FipsUtils::SetIsFipsModeValueForTest(false, false);
    EXPECT_TRUE(FipsUtils::IsFipsMode());

    // The first Bootstrap is still alive; this one points the variable at its own file for the
    // second start.
    Bootstrap off("FIPS_MODE=false\n");
    ASSERT_TRUE(FipsUtils::StartCurlAndSSL());
    FipsUtils::SetIsFipsModeValueForTest(true, true);
    EXPECT_TRUE(FipsUtils::IsFipsMode());
    EXPECT_FALSE(FipsUtils::IsCCMode());
    // With the first argument false the second has no effect: the real mode, off, is reported
    // again.
    FipsUtils::SetIsFipsModeValueForTest(false, true);
    EXPECT_FALSE(FipsUtils::IsFipsMode());
    // One clean-up for each of the two starts above.
    FipsUtils::Cleanup();
    FipsUtils::Cleanup();
}

TEST_F(FipsStartUp, TestOverrideIsLoggedAsDebugOnlyWhenDebugIsOn) {
    const std::string message = "SetIsFipsModeValueForTest called should only be called from tests";
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        DMQLogger_setDebugEnabled("fips-utils", debug ? 1 : 0);
        size_t before = MainLog::instance().size();
        FipsUtils::SetIsFipsModeValueForTest(true, true);
        std::string levels;
        std::vector<std::string> messages = fipsMessages(MainLog::instance().recordsSince(before), &levels);
        EXPECT_EQ(debug ? std::vector<std::string>{message} : std::vector<std::string>{}, messages);
        EXPECT_EQ(debug ? "DEBUG " : "", levels);
    }
    // The debug switch belongs to the logger, not to this test, so it is turned off again for
    // whatever runs next.
    DMQLogger_setDebugEnabled("fips-utils", 0);
}

TEST_F(FipsStartUp, OpenSslInitialisesAgainAndReportsASeededGenerator) {
    size_t before = MainLog::instance().size();
    // A repeated initialisation must succeed as the first did, and neither may write a record of
    // this category.
    EXPECT_TRUE(FipsUtils::InitSSL());
    EXPECT_TRUE(FipsUtils::InitSSL());
    EXPECT_TRUE(fipsMessages(MainLog::instance().recordsSince(before)).empty());
    int curlInits = dmq::netutils::GlobalInitLibCurlCallCount();
    EXPECT_TRUE(FipsUtils::InitCurl());
    EXPECT_EQ(curlInits + 1, dmq::netutils::GlobalInitLibCurlCallCount());
    FipsUtils::Cleanup();
}

// --- A failing switch: the error box, seen and closed as a person would ---------------------

const wchar_t kBoxTitle[] = L"Zenlo Orvani";
// Compared in full with the box, including the blank before the line breaks, so a change of
// wording has to be made here too.
const wchar_t kBoxText[] =
    L"Security issue prevented Orvani from launching \n\n"
    L"There is a problem with the FIPS security settings on this system. "
    L"The Orvani security self test has failed. Please contact your administrator for more information";

std::wstring testsFolder() { return testsupport::programFolder(); }

// The module's own configuration with one digit of its integrity MAC changed.
std::string withWrongMac(std::string configuration) {
    size_t mac = configuration.find("module-mac = ");
    if (mac == std::string::npos) return std::string();
    // The searched text is 13 characters long, so this is the first digit after it. A 0 becomes 1
    // and anything else becomes 0, so the digit always changes.
    char& digit = configuration[mac + 13];
    digit = digit == '0' ? '1' : '0';
    return configuration;
}

// The module with one letter of a text it carries changed: it still loads, its MAC no longer
// matches.
std::string tampered(std::string module) {
    size_t text = module.find("OpenSSL FIPS Provider");
    if (text == std::string::npos) return std::string();
    // Replaces the capital O in place, which leaves the length and every offset of the file as
    // they were.
    module[text] = 'o';
    return module;
}

// The first fault leaves the folder empty, the second gives it the configuration without the DLL,
// and the last two give it both files with one of them altered.
enum class ModuleFault { NoModuleAtAll, ModuleMissing, WrongMac, TamperedModule };

struct FailureCase {
    const char* name;
    ModuleFault fault;
    const char* reason;  // what the records must name, OpenSSL's own reason where it has one
};

// Puts the module, as the fault leaves it, into the folder.
void prepareModule(ModuleFault fault, TempDir const& module) {
    std::wstring installed = testsFolder() + L"\\ossl-modules\\";
    if (fault == ModuleFault::NoModuleAtAll) return;
    std::string configuration = testsupport::readFile(installed + L"fipsmodule.cnf");
    std::string dll = testsupport::readFile(installed + L"fips.dll");
    ASSERT_FALSE(configuration.empty());
    ASSERT_FALSE(dll.empty());
    if (fault == ModuleFault::WrongMac) configuration = withWrongMac(configuration);
    if (fault == ModuleFault::TamperedModule) dll = tampered(dll);
    // Checked a second time because withWrongMac and tampered return an empty string when they do
    // not find their text; an unaltered module would otherwise seem to be tested.
    ASSERT_FALSE(configuration.empty());
    ASSERT_FALSE(dll.empty());
    testsupport::writeFile(module.file(L"fipsmodule.cnf"), configuration);
    if (fault != ModuleFault::ModuleMissing) testsupport::writeFile(module.file(L"fips.dll"), dll);
}

TEST(FipsStartUpFailure, ShowsTheErrorBoxAndDoesNotStartLibcurl) {
    for (FailureCase const& c : {
             FailureCase{
                 "no module at all", ModuleFault::NoModuleAtAll,
                 "Zenlo FIPS switch routines::FIPS module configuration unreadable (no fipsmodule.cnf"},
             FailureCase{"fips.dll missing", ModuleFault::ModuleMissing,
                         "DSO support routines::could not load the shared library"},
             FailureCase{"MAC changed", ModuleFault::WrongMac, "Provider routines::module integrity failure"},
             FailureCase{"module tampered with", ModuleFault::TamperedModule,
                         "Provider routines::module integrity failure"},
         }) {
        SCOPED_TRACE(c.name);
        TempDir work, module;
        prepareModule(c.fault, module);
        testsupport::writeFile(work.file(L"bootstrap.properties"), "FIPS_MODE=true\n");
        ScopedEnv bootstrap(L"ORVANI_BOOTSTRAP_FILE", work.file(L"bootstrap.properties").c_str());
        // Both variables are set before the child starts, as a process inherits the environment of
        // that moment.
        ScopedEnv moduleFolder(L"ZENLO_FIPS_MODULE_DIR", module.path().c_str());

        std::wstring log = work.file(L"child.log"), result = work.file(L"result.txt");
        testsupport::StartedChild child =
            testsupport::startChild(L"fips_startup_child.exe \"" + log + L"\" \"" + result + L"\"");
        ASSERT_TRUE(child);

        // The child's own box: another program of the desktop may show one of the same title
        // meanwhile, and closing that one would leave the child waiting for a person.
        HWND box = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            // Every poll searches from the top again. Passing the last hit back in moves on to the
            // next dialog of that title, and a search without a match ends with null.
            box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", kBoxTitle)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(box, &owner);
                if (owner == child.id) return true;
            }
            return false;
        }));
        // Without a box these checks are skipped, but the child is still waited for and its exit
        // code checked.
        if (box != nullptr) {
            // The box blocks start-up until it is closed.
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(child.process.get(), 200));
            wchar_t text[1024] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 1024);
            EXPECT_EQ(std::wstring(kBoxText), std::wstring(text));
            HWND ok = GetDlgItem(box, IDOK);
            EXPECT_NE(nullptr, ok);
            EXPECT_EQ(nullptr, GetDlgItem(box, IDCANCEL));
            // If there is no OK button the box itself is told to close, so that a failed check
            // does not leave the child blocked.
            SendMessageW(ok != nullptr ? ok : box, ok != nullptr ? BM_CLICK : WM_CLOSE, 0, 0);
        }
        // Stays at this value if the child does not end in time, so the check for exit code 1
        // fails then as well.
        DWORD exitCode = testsupport::kChildTimedOut;
        if (WaitForSingleObject(child.process.get(), testsupport::kPatienceMs * 2) == WAIT_OBJECT_0)
            GetExitCodeProcess(child.process.get(), &exitCode);
        else
            TerminateProcess(child.process.get(), testsupport::kChildTimedOut);
        EXPECT_EQ(1u, exitCode);
        // The child's own account: start-up refused, libcurl not started and FIPS mode not on.
        EXPECT_EQ("started=0 curl=0 fips=0", testsupport::readFile(result));

        std::string levels;
        std::vector<std::string> messages =
            fipsMessages(testsupport::recordsOf(testsupport::readFile(log)), &levels);
        // At least the attempt, the failure with its number and one line of the error queue; the
        // indexes below rely on it.
        ASSERT_GE(messages.size(), 3u);
        EXPECT_EQ("FIPS_mode_set = ON", messages[0]);
        EXPECT_EQ(0u, messages[1].find("FIPS_mode_set failed, last error: "));
        std::string number = messages[1].substr(std::string("FIPS_mode_set failed, last error: ").size());
        // The switches and the library share OpenSSL's error queue: the reason reaches the record.
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(std::string::npos, number.find_first_not_of("0123456789"));
        EXPECT_NE("0", number);

        // Then the queue in OpenSSL's words, the first error first: OpenSSL's own reason where
        // it gave one, and the switches' own, each with its text.
        char first[32];
        // The record has the number in decimal, the queue's text in eight hex digits: 255 would be
        // looked for as "OpenSSL error: error:000000FF:". That is 30 characters, so the buffer of
        // 32 holds it with its terminator.
        std::snprintf(first, sizeof first, "OpenSSL error: error:%08lX:", std::stoul(number));
        EXPECT_EQ(0u, messages[2].find(first)) << messages[2];
        std::string details;
        for (size_t i = 2; i < messages.size(); ++i) {
            EXPECT_EQ(0u, messages[i].find("OpenSSL error: error:")) << messages[i];
            details += messages[i] + "\n";
        }
        EXPECT_NE(std::string::npos, details.find(c.reason)) << details;
        // OpenSSL writes lib(number) for a library whose name it does not know, so this shows that
        // the names were registered.
        EXPECT_EQ(std::string::npos, details.find(":lib(")) << details;
        // Only the announcement is information; with three messages the levels are "INFO ERROR
        // ERROR ".
        EXPECT_EQ("INFO " + testsupport::repeated("ERROR ", messages.size() - 1), levels);
    }
}

}  // namespace
