// The URL protocol handler registration, compared key by key with the current user's registry
// before and after. Every touched tree is captured first and put back at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "orvaniutils/environmentutils.h"
#include "orvaniutils/registryutils.h"
#include "registry_test_support.h"

namespace {

using orvaniutils::RegistryUtils;
using registrytest::capture;
using registrytest::describe;
using registrytest::Snapshot;
using registrytest::storedUnterminated;
using registrytest::Value;

// Each test runs a registration or unregistration for a test scheme and compares whole registry
// trees with an expected picture. The fixture lists the trees that may change, saves and clears
// them in SetUp(), and puts them back in TearDown(), even after a failed assertion. Tests get
// their expectation from state() or registered(), change single entries of it, call the function
// under test and hand the expectation to expectState(). Entries are matched by position, so the
// order in tracked_ is fixed for the whole fixture. The log is started afresh for each test, which
// lets tests count warning and error records.
const wchar_t kScheme[] = L"orvani-test+proto.1";
const wchar_t kClassesKey[] = L"Software\\Classes";
// The scheme's text is spelled out again here, in both user choice paths, in the machine key and
// in the expected log messages, so a change of kScheme has to be made in all of them.
const wchar_t kSchemeKey[] = L"Software\\Classes\\orvani-test+proto.1";
const wchar_t kProgIdKey[] = L"Software\\Classes\\ZenloOrvaniTEL";
const wchar_t kApplicationKey[] = L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani";
const wchar_t kRegisteredApplications[] = L"Software\\RegisteredApplications";
// This is the scheme's own key, one level above the UserChoice key that addUserChoice() fills.
// Tracking it at this level shows whether unregistration removes the scheme's key as well as the
// choice below it.
const wchar_t kShellChoice[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\orvani-test+proto.1";
const wchar_t kRoamingChoice[] =
    L"Software\\Microsoft\\Windows\\Roaming\\OpenWith\\UrlAssociations\\orvani-test+proto.1";
const wchar_t kMachineSchemeKey[] = L"Software\\Classes\\orvani-test+proto.1";  // under the local machine

// The expected bytes depend on the system: "d" is 2 bytes on Windows, but 4 under Wine, which adds
// a terminator. Empty text is no bytes on either.
Value text(std::wstring const& data) { return Value{REG_SZ, storedUnterminated(data)}; }
// The bytes are copied in memory order, so 1 becomes 01 00 00 00, as REG_DWORD data is stored.
Value number(DWORD data) {
    Value value{REG_DWORD, std::vector<BYTE>(4)};
    memcpy(value.data.data(), &data, 4);
    return value;
}

// The quotes keep a path with spaces together as one program name, and the shell puts the URL in
// place of %1. Tests also plant this command themselves to make a key look like the client's.
std::wstring launchCommand() {
    return L"\"" + orvaniutils::EnvironmentUtils::getPathToExecutable() + L"\" -URI %1";
}

// A failed ASSERT leaves only this helper and the calling test runs on. The tests take values
// written here into their expectation through state(), not text(), so the exact stored form of the
// string does not matter.
void setString(HKEY root, std::wstring const& path, std::wstring const& name, std::wstring const& data) {
    orvaniutils::win::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.create(root, path.c_str(), KEY_ALL_ACCESS));
    ASSERT_EQ(ERROR_SUCCESS, key.writeString(name.c_str(), data));
}

struct Tracked {
    HKEY root;
    std::wstring path;
};

class ProtocolHandler : public ::testing::Test {
protected:
    // Every tree a registration or unregistration may touch, taken out of the way for the test
    // and put back afterwards.
    void SetUp() override {
        machineWritable_ = writable(HKEY_LOCAL_MACHINE, L"Software\\Classes");
        // The position is the meaning: 0 scheme, 1 program identifier, 2 application, 3 registered
        // applications, 4 and 5 the user choices. registered() and the tests index by these
        // numbers, so a new tree belongs at the end.
        tracked_ = {{HKEY_CURRENT_USER, kSchemeKey},      {HKEY_CURRENT_USER, kProgIdKey},
                    {HKEY_CURRENT_USER, kApplicationKey}, {HKEY_CURRENT_USER, kRegisteredApplications},
                    {HKEY_CURRENT_USER, kShellChoice},    {HKEY_CURRENT_USER, kRoamingChoice}};
        // Without write access the machine's key could be neither cleared nor restored, so it is
        // left out and tracked_ has six entries instead of seven.
        if (machineWritable_) tracked_.push_back({HKEY_LOCAL_MACHINE, kMachineSchemeKey});
        for (Tracked const& t : tracked_) {
            saved_.push_back(capture(t.root, t.path));
            // RegisteredApplications is shared with other programs, so their values stay in place
            // during the test. The capture above still lets TearDown() undo what the test adds.
            if (t.path != kRegisteredApplications) registrytest::removeWithoutFollowingLinks(t.root, t.path);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < tracked_.size(); ++i)
            registrytest::restore(tracked_[i].root, tracked_[i].path, saved_[i]);
        // The debug switch outlives the fixture, so it is turned off here for the tests that
        // follow.
        DMQLogger_setDebugEnabled("registry-utils", 0);
    }

    // Opening the key with just the two write rights asks the system for permission without
    // creating anything.
    static bool writable(HKEY root, const wchar_t* path) {
        orvaniutils::win::RegKey key;
        return key.open(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE) == ERROR_SUCCESS;
    }

    // The state of every tracked tree.
    std::vector<Snapshot> state() const {
        std::vector<Snapshot> now;
        for (Tracked const& t : tracked_) now.push_back(capture(t.root, t.path));
        return now;
    }

    // The expected list needs an entry for each tracked tree, in the same order. EXPECT rather
    // than ASSERT lets one run report every tree that differs.
    void expectState(std::vector<Snapshot> const& expected) const {
        std::vector<Snapshot> now = state();
        for (size_t i = 0; i < tracked_.size(); ++i)
            EXPECT_EQ(expected[i], now[i]) << testsupport::utf8(tracked_[i].path) << "\nexpected:\n"
                                           << describe(expected[i]) << "actual:\n"
                                           << describe(now[i]);
    }

    // What a registration of kScheme leaves, and the state around it.
    std::vector<Snapshot> registered(std::wstring const& description) const {
        // Starting from the present state keeps whatever registration should not touch. Entries 0
        // to 2 are then replaced whole, while entry 3 keeps other programs' values and gains one.
        std::vector<Snapshot> expected = state();
        const std::wstring command = launchCommand();
        Snapshot& scheme = expected[0];
        scheme.exists = true;
        // Paths are relative to the scheme's key, with the empty path for the key itself. The
        // capture lists keys without values too, so shell and shell\open must appear although they
        // only lead to command.
        scheme.keys = {{L"",
                        {{L"", text(description)},
                         {L"URL Protocol", text(L"")},
                         {L"UseOriginalUrlEncoding", number(1)}}},
                       {L"shell", {}},
                       {L"shell\\open", {}},
                       {L"shell\\open\\command", {{L"", text(command)}}},
                       {L"DefaultIcon", {{L"", text(orvaniutils::EnvironmentUtils::getPathToExecutable())}}}};
        Snapshot& progId = expected[1];
        progId.exists = true;
        progId.keys = {{L"", {{L"UseOriginalUrlEncoding", number(1)}}},
                       {L"shell", {}},
                       {L"shell\\open", {}},
                       {L"shell\\open\\command", {{L"", text(command)}}}};
        Snapshot& application = expected[2];
        application.exists = true;
        application.keys = {{L"", {}},
                            {L"Capabilities", {{L"ApplicationDescription", text(L"")}}},
                            {L"Capabilities\\URLAssociations", {{kScheme, text(L"ZenloOrvaniTEL")}}}};
        Snapshot& applications = expected[3];
        applications.exists = true;
        // Only this value is set, so other programs' entries stay in the comparison. If the key
        // was absent, the index creates its root entry first.
        applications.keys[L""][L"Zenlo Orvani"] =
            text(L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani\\Capabilities");
        return expected;
    }

    // The choice key gets a second value besides ProgId, so unregistration meets a value that does
    // not name the program.
    void addUserChoice(std::wstring const& choice, std::wstring const& progId) {
        setString(HKEY_CURRENT_USER, choice + L"\\UserChoice", L"ProgId", progId);
        setString(HKEY_CURRENT_USER, choice + L"\\UserChoice", L"Hash", L"abc=");
    }

    registrytest::LogCapture log_;
    std::vector<Tracked> tracked_;
    std::vector<Snapshot> saved_;
    bool machineWritable_ = false;
};

TEST_F(ProtocolHandler, RegistrationWritesExactlyTheListedKeysAndValues) {
    // The expectation is built before the call, so an unwanted change to a user choice or the
    // machine's key shows up as a difference.
    std::vector<Snapshot> expected = registered(L"URL:Test Protocol");
    RegistryUtils::RegisterProtocolHandler(kScheme, L"URL:Test Protocol");
    expectState(expected);
    // The one level-3 record: the scheme's tree was not there to be wiped.
    EXPECT_EQ(1u, log_.count("WARN ", "Key not found: Software\\Classes\\orvani-test+proto.1"))
        << log_.text();
    EXPECT_EQ(1u, log_.countAtLevel("WARN ")) << log_.text();
    EXPECT_EQ(0u, log_.countAtLevel("ERROR")) << log_.text();
}

TEST_F(ProtocolHandler, RegisteringAgainGivesTheSameTreeWithoutStaleKeys) {
    // Both leftovers planted below, a sub-key and a value, have names that registration does not
    // write. Overwriting alone would leave them, so a match proves that the old tree was wiped
    // first.
    std::vector<Snapshot> expected = registered(L"second");
    RegistryUtils::RegisterProtocolHandler(kScheme, L"first");
    setString(HKEY_CURRENT_USER, std::wstring(kSchemeKey) + L"\\shell\\print\\command", L"", L"stale");
    setString(HKEY_CURRENT_USER, kSchemeKey, L"EditFlags", L"stale");
    RegistryUtils::RegisterProtocolHandler(kScheme, L"second");
    expectState(expected);
}

// Any program of the user may plant a link in the scheme's class key. The registration wipes
// that key first: it removes the link and leaves what the link leads to.
TEST_F(ProtocolHandler, RegistrationRemovesALinkInTheSchemesKeyAndLeavesItsTarget) {
    registrytest::TestKey victim(L"ProtocolHandlerLinkTarget");
    {
        // The scope closes the key before the capture. The value lies two levels down, where only
        // a deletion that walked through the link would reach it.
        orvaniutils::win::RegKey inner = victim.create(L"inner\\deeper");
        ASSERT_EQ(ERROR_SUCCESS, inner.writeString(L"kept", L"yes"));
    }
    Snapshot const target = capture(HKEY_CURRENT_USER, victim.path());
    // The link's parent is an ordinary key with a default value of its own. The expected tree has
    // shell empty, so this value must go along with the link.
    setString(HKEY_CURRENT_USER, std::wstring(kSchemeKey) + L"\\shell", L"", L"planted");
    // Declared after victim, the link is cleaned up before its target. By then registration has
    // put an ordinary key at this path, which the destructor removes just the same.
    registrytest::RegistryLink link(std::wstring(kSchemeKey) + L"\\shell\\open", victim.path());

    RegistryUtils::RegisterProtocolHandler(kScheme, L"URL:Test Protocol");
    Snapshot const after = capture(HKEY_CURRENT_USER, victim.path());
    EXPECT_EQ(target, after) << describe(after);
    // Building the expectation after the call is enough here, because registered() replaces the
    // scheme's entry whole and does not copy leftovers from the present state.
    expectState(registered(L"URL:Test Protocol"));
}

TEST_F(ProtocolHandler, RegistrationRecordsItsStepsWithDebugOutput) {
    DMQLogger_setDebugEnabled("registry-utils", 1);
    RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
    RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
    // count() compares the whole message, so the "UnRegistering" record is not counted here
    // although it contains similar text.
    EXPECT_EQ(1u, log_.count("DEBUG", "Registering protocol handler for orvani-test+proto.1")) << log_.text();
    EXPECT_EQ(1u, log_.count("DEBUG", "UnRegistering protocol handler for orvani-test+proto.1"))
        << log_.text();
}

TEST_F(ProtocolHandler, AKeyThatCanNotBeCreatedSkipsItsStepWithARecord) {
    // Under a volatile key only volatile keys may be created.
    orvaniutils::win::UniqueHKey volatileKey;
    // The volatile option takes effect only when the key is new, which SetUp() ensures by removing
    // it. The lasting command key below it is then refused, while values can still be set on the
    // key itself.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProgIdKey, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, volatileKey.receive(), nullptr));
    // This closes the handle only; the volatile key stays in the registry for the registration to
    // run into.
    volatileKey.reset();
    RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
    EXPECT_EQ(
        1u,
        log_.count(
            "WARN ",
            "Could not create or open reg key: [Software\\Classes\\ZenloOrvaniTEL\\shell\\open\\command\\]"))
        << log_.text();
    EXPECT_EQ(2u, log_.countAtLevel("WARN ")) << log_.text();  // and the "Key not found" of the wipe
    // The steps after it ran.
    EXPECT_EQ(L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani\\Capabilities",
              RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, kRegisteredApplications,
                                                        L"Zenlo Orvani", KEY_READ));
    // The number reads back as decimal text. It shows that only the command key was skipped and
    // the identifier's own value was still written.
    EXPECT_EQ(L"1", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, kProgIdKey,
                                                              L"UseOriginalUrlEncoding", KEY_READ));
}

TEST_F(ProtocolHandler, UnregistrationRemovesTheClientsRegistrationAndNothingElse) {
    std::vector<Snapshot> before = state();
    RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
    addUserChoice(kShellChoice, L"ZenloOrvaniTEL");
    addUserChoice(kRoamingChoice, L"ZenloOrvaniTEL");
    // A second scheme in the same key must survive, which shows that unregistration erases one
    // association rather than the key.
    setString(HKEY_CURRENT_USER, std::wstring(kApplicationKey) + L"\\Capabilities\\URLAssociations",
              L"other-scheme", L"ZenloOrvaniTEL");
    std::vector<Snapshot> expected = state();
    // Before registration this tree was absent, so the whole class key has to be gone. Entry 1 is
    // deliberately not changed: the program identifier stays, as the last line checks again.
    expected[0] = before[0];  // the scheme's classes
    expected[2].keys[L"Capabilities\\URLAssociations"].erase(kScheme);
    expected[3].keys[L""].erase(L"Zenlo Orvani");  // the key itself is shared
    // An empty Snapshot means an absent key, so the scheme's key above UserChoice must disappear
    // too.
    expected[4] = Snapshot{};                      // both user choices
    expected[5] = Snapshot{};

    // Registration has already logged a warning for its wipe, so only the difference tells whether
    // unregistration adds one.
    size_t recordsBefore = log_.countAtLevel("WARN ");
    RegistryUtils::UnRegisterProtocolHandler(kScheme, L"unused");
    expectState(expected);
    EXPECT_EQ(recordsBefore, log_.countAtLevel("WARN ")) << log_.text();
    EXPECT_TRUE(capture(HKEY_CURRENT_USER, kProgIdKey).exists);
}

TEST_F(ProtocolHandler, AnotherProgramsRegistrationKeepsItsClassKeys) {
    // The other program's path contains this executable's name; only the program path as a
    // whole decides.
    const std::wstring name = orvaniutils::EnvironmentUtils::getNameOfExecutable();
    // The cases are the name inside a folder name, the name as an argument, the full path
    // continued by ".old", which a prefix comparison would accept, and no command at all.
    const std::wstring others[] = {
        L"\"C:\\Tools\\" + name + L"-wrapper\\launch.exe\" -URI %1",
        L"C:\\Tools\\launch.exe --via " + name + L" %1",
        L"\"" + orvaniutils::EnvironmentUtils::getPathToExecutable() + L".old\" -URI %1",
        L"",
    };
    for (std::wstring const& other : others) {
        RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
        setString(HKEY_CURRENT_USER, std::wstring(kSchemeKey) + L"\\shell\\open\\command", L"", other);
        addUserChoice(kShellChoice, L"ZenloOrvaniTEL");
        addUserChoice(kRoamingChoice, L"OtherProgram.Url");
        std::vector<Snapshot> expected = state();
        // The association and the choice naming the client go, while the class key with the
        // foreign command stays. Entry 3 is unchanged as well: here the client's
        // RegisteredApplications value is expected to remain.
        expected[2].keys[L"Capabilities\\URLAssociations"].erase(kScheme);
        expected[4] = Snapshot{};
        RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
        expectState(expected);
        // The other program's choice survives unregistration, so it is cleared by hand for the
        // next round.
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoamingChoice);
        RegDeleteKeyW(HKEY_CURRENT_USER, kRoamingChoice);
    }
}

TEST_F(ProtocolHandler, TheClientsPathCountsWhateverItsLetterCase) {
    RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
    std::wstring path = orvaniutils::EnvironmentUtils::getPathToExecutable();
    CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    // The two leading spaces are part of the case: they must not keep the quoted path from being
    // recognised.
    setString(HKEY_CURRENT_USER, std::wstring(kSchemeKey) + L"\\shell\\open\\command", L"",
              L"  \"" + path + L"\" -URI %1");
    RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
    EXPECT_FALSE(capture(HKEY_CURRENT_USER, kSchemeKey).exists);
}

TEST_F(ProtocolHandler, UserChoicesOfOtherProgramsAreLeftAlone) {
    // Nothing is registered first, so the state must stay exactly as it is. The identifier has to
    // match in letter case and in full: lower case, one extra character and empty text all fail,
    // unlike the program path, where case is ignored.
    for (const wchar_t* progId : {L"OtherProgram.Url", L"zenloorvanitel", L"ZenloOrvaniTEL2", L""}) {
        addUserChoice(kShellChoice, progId);
        // The identifier under another value name does not count either.
        setString(HKEY_CURRENT_USER, std::wstring(kRoamingChoice) + L"\\UserChoice", L"progid",
                  L"ZenloOrvaniTEL");
        std::vector<Snapshot> expected = state();
        RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
        expectState(expected);
    }
}

TEST_F(ProtocolHandler, AnUnterminatedProgIdIsReadToItsLengthOnly) {
    // A longer value enumerated first leaves its text in a reused buffer; the identifier,
    // stored without a terminator, must end where its data ends.
    orvaniutils::win::RegKey choice;
    ASSERT_EQ(ERROR_SUCCESS,
              choice.create(HKEY_CURRENT_USER, (std::wstring(kShellChoice) + L"\\UserChoice").c_str(),
                            KEY_ALL_ACCESS));
    const std::wstring hash(64, L'h');
    // This is written first so that it is enumerated first: 64 characters and a terminator, 130
    // bytes, against 28 for the identifier.
    ASSERT_EQ(ERROR_SUCCESS,
              registrytest::setRaw(choice.get(), L"Hash", REG_SZ, hash.c_str(), (hash.size() + 1) * 2));
    const std::wstring progId = L"ZenloOrvaniTELX";  // the X lies beyond the counted bytes
    // The 14 characters of the identifier make 28 bytes. The X after them also keeps Wine from
    // adding a terminator, which it does only when a NUL follows the counted text.
    ASSERT_EQ(ERROR_SUCCESS, registrytest::setRaw(choice.get(), L"ProgId", REG_SZ, progId.data(), 14 * 2));
    choice.close();
    RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
    // The key goes only if exactly 14 characters were compared; with an h left over from the hash
    // the identifier would not match and the key would stay.
    EXPECT_FALSE(capture(HKEY_CURRENT_USER, kShellChoice).exists);
}

TEST_F(ProtocolHandler, AMachineWideRegistrationOfThisExecutableGoesToo) {
    if (!machineWritable_) GTEST_SKIP() << "the local machine's classes are not writable here";
    // Wine's classes root is the local machine's classes only (it does not merge in the user's),
    // which is what Windows shows once the user's registration is gone.
    for (bool ours : {true, false}) {
        // Each round registers anew, because the previous unregistration removed the user's keys.
        // Only the owner of the machine's command differs between rounds.
        RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
        std::wstring command = ours ? launchCommand() : L"\"C:\\Other\\other.exe\" -URI %1";
        setString(HKEY_LOCAL_MACHINE, std::wstring(kMachineSchemeKey) + L"\\shell\\open\\command", L"",
                  command);
        RegistryUtils::UnRegisterProtocolHandler(kScheme, L"");
        // The machine's key goes only when its command is the client's, but the user's key and the
        // RegisteredApplications value go in both rounds.
        EXPECT_EQ(!ours, capture(HKEY_LOCAL_MACHINE, kMachineSchemeKey).exists);
        EXPECT_FALSE(capture(HKEY_CURRENT_USER, kSchemeKey).exists);
        Snapshot applications = capture(HKEY_CURRENT_USER, kRegisteredApplications);
        EXPECT_EQ(0u, applications.keys[L""].count(L"Zenlo Orvani"));
    }
}

TEST_F(ProtocolHandler, SchemesThatAreNotSchemesChangeNothing) {
    // A sentinel class of this test's own shows that the classes key kept its contents.
    setString(HKEY_CURRENT_USER, L"Software\\Classes\\orvani-test-sentinel\\shell\\open\\command", L"",
              launchCommand());
    // An empty scheme would name the classes key itself and a backslash would lead to another key.
    // The length of 11 keeps the text after the NUL, without which the name would be cut to
    // "orvani". 600 characters exceed the 255 allowed in a key name.
    const std::wstring hostile[] = {
        L"",
        L"\\",
        L"..\\orvani-test-sentinel",
        L"orvani\\test",
        L"1orvani",
        L"tel:",
        L"orvani test",
        std::wstring(L"orvani\0test", 11),
        L"orvani-t\u00e9st",
        std::wstring(600, L'a'),
    };
    Snapshot classes = capture(HKEY_CURRENT_USER, kClassesKey);
    std::vector<Snapshot> others = state();
    for (std::wstring const& scheme : hostile) {
        RegistryUtils::RegisterProtocolHandler(scheme, L"d");
        RegistryUtils::UnRegisterProtocolHandler(scheme, L"");
    }
    EXPECT_EQ(classes, capture(HKEY_CURRENT_USER, kClassesKey));
    expectState(others);
    // Each of the ten names is refused twice, once by each function, which makes 20 error records.
    EXPECT_EQ(2 * (sizeof hostile / sizeof hostile[0]), log_.countAtLevel("ERROR")) << log_.text();
    // The sentinel is not in tracked_, so TearDown() would leave it behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\orvani-test-sentinel");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\orvani-test-sentinel");
}

TEST_F(ProtocolHandler, SeveralSchemesShareTheProgramIdentifier) {
    RegistryUtils::RegisterProtocolHandler(kScheme, L"d");
    // This scheme's class key is not tracked and goes only through its own unregistration below;
    // its association lies in the tracked application key.
    RegistryUtils::RegisterProtocolHandler(L"orvani-test-second", L"d");
    RegistryUtils::UnRegisterProtocolHandler(L"orvani-test-second", L"");
    EXPECT_FALSE(capture(HKEY_CURRENT_USER, L"Software\\Classes\\orvani-test-second").exists);
    EXPECT_TRUE(capture(HKEY_CURRENT_USER, kSchemeKey).exists);
    // Both schemes point to the same identifier, but each has its own association value, so
    // removing one must leave the other readable.
    EXPECT_EQ(L"ZenloOrvaniTEL",
              RegistryUtils::readRegistryKeyStringValue(
                  HKEY_CURRENT_USER, std::wstring(kApplicationKey) + L"\\Capabilities\\URLAssociations",
                  kScheme, KEY_READ));
}

}  // namespace
