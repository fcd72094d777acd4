// The registry helpers on real keys of the tests' own under the current user.
#include "orvaniutils/registryutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "registry_test_support.h"

namespace {

using orvaniutils::RegistryUtils;
using registrytest::capture;
using registrytest::describe;
using registrytest::existsItself;
using registrytest::LogCapture;
using registrytest::RegistryLink;
using registrytest::setRaw;
using registrytest::TestKey;

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class RegistryHelpers : public ::testing::Test {
protected:
    void enableDebug() { DMQLogger_setDebugEnabled("registry-utils", 1); }
    void TearDown() override { DMQLogger_setDebugEnabled("registry-utils", 0); }

    LogCapture log_;
    TestKey key_{testsupport::utf16(testName())};
};

TEST(RegistryRoot, IsTheClientsFixedPath) {
    EXPECT_EQ(L"Software\\Zenlo Systems, Inc.\\Vuvezoz Eviveviruvirod\\Orvani",
              RegistryUtils::getOrvaniRegistryRoot());
}

// ---- reading one value ----

TEST_F(RegistryHelpers, ReadGivesEachTypeAsText) {
    orvaniutils::win::RegKey key = key_.create();
    const DWORD seventyThousand = 70000;
    const std::wstring longText =
        testsupport::repeated(std::wstring(L"0123456789"), 30);  // past the first read
    const wchar_t multi[] = L"first\0second\0";
    const BYTE odd[] = {'h', 0, 'i', 0, '!'};
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"number", REG_DWORD, &seventyThousand, 4));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"long", REG_SZ, longText.c_str(), (longText.size() + 1) * 2));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"multi", REG_MULTI_SZ, multi, sizeof multi));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"odd", REG_BINARY, odd, sizeof odd));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"", REG_SZ, L"default", 16));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"empty", REG_SZ, L"", 0));

    struct Case {
        const wchar_t* name;
        std::wstring expected;
    } cases[] = {
        {L"number", L"70000"}, {L"long", longText}, {L"multi", L"first"}, {L"odd", L"hi"},
        {L"", L"default"},     {L"empty", L""},     {L"missing", L""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected,
                  RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), c.name, KEY_READ))
            << testsupport::utf8(c.name);
    }
    EXPECT_EQ(L"", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.sub(L"absent"), L"",
                                                             KEY_READ));
    // The access mask is passed through: a key opened without query access gives nothing.
    EXPECT_EQ(L"", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), L"number",
                                                             KEY_SET_VALUE));
}

TEST_F(RegistryHelpers, ReadOfLargeAndUnterminatedValuesStopsAtTheirLength) {
    orvaniutils::win::RegKey key = key_.create();
    // 2048 characters without a terminator, followed in the caller's buffer by more text that
    // must not be stored or read.
    std::wstring buffer = std::wstring(2048, L'u') + L"BEYOND";
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"unterminated", REG_SZ, buffer.data(), 4096));
    const std::wstring mebibyte(testsupport::kMiB / sizeof(wchar_t), L'm');  // a mebibyte of data
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"huge", REG_SZ, mebibyte.c_str(), (mebibyte.size() + 1) * 2));
    EXPECT_EQ(std::wstring(2048, L'u'), RegistryUtils::readRegistryKeyStringValue(
                                            HKEY_CURRENT_USER, key_.path(), L"unterminated", KEY_READ));
    EXPECT_EQ(mebibyte,
              RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), L"huge", KEY_READ));
}

TEST_F(RegistryHelpers, NamesWithANulInsideNameNothing) {
    // Cut at the NUL, these would name the parent key and its value "v".
    orvaniutils::win::RegKey key = key_.create();
    ASSERT_EQ(ERROR_SUCCESS, setRaw(key.get(), L"v", REG_SZ, L"parent's", 18));
    std::wstring pathWithNul = key_.path() + std::wstring(L"\0\\child", 7);
    std::wstring nameWithNul(L"v\0w", 3);
    EXPECT_EQ(L"", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, pathWithNul, L"v", KEY_READ));
    EXPECT_EQ(L"", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), nameWithNul,
                                                             KEY_READ));

    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, pathWithNul, L"new", L"v", KEY_ALL_ACCESS);
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), L"new", nameWithNul,
                                             KEY_ALL_ACCESS);
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, pathWithNul, 7, KEY_ALL_ACCESS);
    registrytest::Snapshot after = registrytest::capture(HKEY_CURRENT_USER, key_.path());
    ASSERT_EQ(1u, after.keys.size()) << registrytest::describe(after);
    ASSERT_EQ(1u, after.keys[L""].size()) << registrytest::describe(after);
    EXPECT_EQ(L"parent's",
              RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), L"v", KEY_READ));
}

// ---- writing ----

TEST_F(RegistryHelpers, StringValueIsStoredWithTwiceItsLengthInBytes) {
    const std::wstring withNul(L"a\0b", 3);
    struct Case {
        const wchar_t* name;
        std::wstring data;
    } cases[] = {{L"plain", L"some text"}, {L"", L"the default"}, {L"empty", L""}, {L"inner-nul", withNul}};
    std::wstring sub = key_.sub(L"created\\deeper");
    for (Case const& c : cases)
        RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, sub, c.data, c.name, KEY_ALL_ACCESS);
    registrytest::Snapshot after = registrytest::capture(HKEY_CURRENT_USER, sub);
    ASSERT_TRUE(after.exists);
    for (Case const& c : cases) {
        registrytest::Value const& stored = after.keys[L""][c.name];
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type) << testsupport::utf8(c.name);
        // Windows stores exactly 2n bytes; Wine adds a terminator itself (see registry_test_support.h).
        EXPECT_EQ(registrytest::storedUnterminated(c.data), stored.data) << testsupport::utf8(c.name);
    }
}

TEST_F(RegistryHelpers, ContextsIsAFourByteNumber) {
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, key_.path(), 0xDEADBEEFul, KEY_ALL_ACCESS);
    registrytest::Snapshot after = registrytest::capture(HKEY_CURRENT_USER, key_.path());
    registrytest::Value const& stored = after.keys[L""][L"Contexts"];
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), stored.type);
    EXPECT_EQ((std::vector<BYTE>{0xEF, 0xBE, 0xAD, 0xDE}), stored.data);
    EXPECT_EQ(L"3735928559", RegistryUtils::readRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(),
                                                                       L"Contexts", KEY_READ));
}

TEST_F(RegistryHelpers, WriteFailuresAreRecordedOnlyWithDebugOutput) {
    // A key name over 255 characters can't be created. (A key under a key opened for reading
    // only can't be created on Windows either, but Wine creates it.)
    const std::wstring tooLong = key_.sub(std::wstring(300, L'n'));
    key_.create();
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, tooLong, L"x", L"v", KEY_ALL_ACCESS);
    EXPECT_EQ(0u, log_.countAtLevel("DEBUG"));
    enableDebug();
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, tooLong, L"x", L"v", KEY_ALL_ACCESS);
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, tooLong, 1, KEY_ALL_ACCESS);
    // Opened without the right to set values: the set fails.
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, key_.path(), L"x", L"v", KEY_READ);
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, key_.path(), 1, KEY_READ);
    const std::string invalid = std::to_string(ERROR_INVALID_PARAMETER);
    const std::string denied = std::to_string(ERROR_ACCESS_DENIED);
    EXPECT_EQ(1u,
              log_.count("DEBUG", "Registry key with string value was not created, error code: " + invalid))
        << log_.text();
    EXPECT_EQ(
        1u, log_.count("DEBUG", "Registry key dword contexts value was not created, error code: " + invalid))
        << log_.text();
    EXPECT_EQ(2u, log_.count("DEBUG", "Registry key set value failed, error code: " + denied)) << log_.text();
    registrytest::Snapshot after = registrytest::capture(HKEY_CURRENT_USER, key_.path());
    EXPECT_EQ(1u, after.keys.size()) << registrytest::describe(after);
    EXPECT_TRUE(after.keys[L""].empty()) << registrytest::describe(after);
}

// ---- deleting a tree ----

TEST_F(RegistryHelpers, DeletingAMissingKeyCountsAsDone) {
    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"absent")));
    EXPECT_EQ(1u, log_.count("WARN ", "Key not found: " + testsupport::utf8(key_.sub(L"absent"))))
        << log_.text();
}

TEST_F(RegistryHelpers, DeletesTwoLevelsWithOrWithoutTrailingBackslash) {
    for (const wchar_t* suffix : {L"", L"\\", L"\\\\"}) {
        key_.create(L"tree\\a\\a1");
        key_.create(L"tree\\a\\a2");
        key_.create(L"tree\\b");
        key_.create(L"sibling");
        EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"tree") + suffix))
            << testsupport::utf8(suffix);
        EXPECT_FALSE(key_.exists(L"tree"));
        EXPECT_TRUE(key_.exists(L"sibling"));
    }
}

TEST_F(RegistryHelpers, DeletionRecordsEachKeyWithDebugOutput) {
    enableDebug();
    key_.create(L"tree\\child");
    ASSERT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"tree")));
    EXPECT_EQ(1u, log_.count("DEBUG",
                             "Successfully deleted the key: " + testsupport::utf8(key_.sub(L"tree\\child"))));
    EXPECT_EQ(1u,
              log_.count("DEBUG", "Successfully deleted the key: " + testsupport::utf8(key_.sub(L"tree"))));
    EXPECT_NE(std::string::npos, log_.text().find("orvaniutils::RegistryUtils::regDelnodeRecurse - "))
        << log_.text();
}

TEST_F(RegistryHelpers, DeletesADeepTreeWhosePathsOutgrowAnyFixedBuffer) {
    // 40 levels of 20 characters: paths of over 800 characters, with siblings at each level.
    std::wstring relative = L"deep";
    for (int level = 0; level < 40; ++level) {
        relative +=
            L"\\" + std::wstring(19, static_cast<wchar_t>(L'a' + level % 26)) + std::to_wstring(level % 10);
        key_.create(relative + L"\\leaf");
    }
    ASSERT_GT(key_.sub(relative).size(), 800u);
    key_.create(L"deeper-sibling");
    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"deep")));
    EXPECT_FALSE(key_.exists(L"deep"));
    EXPECT_TRUE(key_.exists(L"deeper-sibling"));
}

TEST_F(RegistryHelpers, ALongPathDeletesOnlyTheKeyItNames) {
    // The wanted key lies past 520 characters; an ancestor and a sibling whose name starts with
    // the cut-off part must survive.
    std::wstring chain = L"chain";
    while (key_.sub(chain).size() < 515) chain += L"\\" + std::wstring(30, L'c');
    const std::wstring target = chain + L"\\" + std::wstring(40, L't');
    const std::wstring prefixSibling = chain + L"\\" + std::wstring(10, L't');
    key_.create(target + L"\\inside");
    key_.create(prefixSibling);
    ASSERT_GT(key_.sub(target).size(), 520u);
    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(target)));
    EXPECT_FALSE(key_.exists(target));
    EXPECT_TRUE(key_.exists(prefixSibling));
    EXPECT_TRUE(key_.exists(chain));
}

TEST_F(RegistryHelpers, PathsThatNameNoKeyDeleteNothing) {
    key_.create(L"parent\\child");
    orvaniutils::win::RegKey parent;
    ASSERT_EQ(ERROR_SUCCESS, parent.open(HKEY_CURRENT_USER, key_.sub(L"parent").c_str(), KEY_ALL_ACCESS));
    // Relative to the parent, an empty path (or only backslashes) is the parent itself.
    EXPECT_EQ(0, RegistryUtils::RegDelnode(parent.get(), L""));
    EXPECT_EQ(0, RegistryUtils::RegDelnode(parent.get(), L"\\\\"));
    // Cut at its NUL, this path would name the parent.
    EXPECT_EQ(1,
              RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"parent") + std::wstring(L"\0\\x", 3)));
    // A single name of 600 characters can't exist.
    EXPECT_EQ(0, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(std::wstring(600, L'n'))));
    EXPECT_TRUE(key_.exists(L"parent\\child"));
}

// A key whose access list is empty: nobody may open or delete it until its owner (this
// process's user, who keeps the right to change the list) puts an open list back.
void setEmptyAccessList(HKEY parent, std::wstring const& name, bool empty) {
    orvaniutils::win::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.open(parent, name.c_str(), WRITE_DAC));
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    alignas(DWORD) BYTE aclBuffer[64];
    ACL* acl = reinterpret_cast<ACL*>(aclBuffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
    // An empty list denies everything; no list at all allows everything.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, empty ? acl : nullptr, FALSE));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor));
}

TEST_F(RegistryHelpers, ASubKeyThatCanNotBeDeletedStopsTheDeletion) {
    key_.create(L"tree\\a-locked\\inner");
    key_.create(L"tree\\b");
    key_.create(L"tree\\c");
    orvaniutils::win::RegKey tree;
    ASSERT_EQ(ERROR_SUCCESS, tree.open(HKEY_CURRENT_USER, key_.sub(L"tree").c_str(), KEY_READ));
    setEmptyAccessList(tree.get(), L"a-locked", true);
    orvaniutils::win::RegKey probe;
    bool enforced = probe.open(tree.get(), L"a-locked", KEY_READ) == ERROR_ACCESS_DENIED;
    int result = enforced ? RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"tree")) : -1;
    setEmptyAccessList(tree.get(), L"a-locked", false);
    if (!enforced) GTEST_SKIP() << "this registry does not enforce a key's access list";
    EXPECT_EQ(0, result);
    EXPECT_TRUE(key_.exists(L"tree\\a-locked\\inner"));
    EXPECT_TRUE(key_.exists(L"tree\\b"));
    EXPECT_TRUE(key_.exists(L"tree\\c"));
    EXPECT_EQ(1u, log_.count("WARN ", "Error opening key: " + testsupport::utf8(key_.sub(L"tree\\a-locked"))))
        << log_.text();
}

// ---- the key-tree dump ----

TEST_F(RegistryHelpers, DumpRendersKeysAndValuesInCodeUnitOrder) {
    orvaniutils::win::RegKey top = key_.create();
    orvaniutils::win::RegKey lower = key_.create(L"b-lower");
    orvaniutils::win::RegKey upper = key_.create(L"B-upper\\Nested");
    key_.create(L"Empty");
    const DWORD number = 70000;
    const BYTE raw[] = {1, 2, 3};
    const wchar_t multi[] = L"one\0two\0";
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"zeta", REG_SZ, L"last", 10));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"Alpha", REG_EXPAND_SZ, L"%PATH%", 14));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"connectionPASSWORD", REG_SZ, L"secret", 14));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"raw", REG_BINARY, raw, sizeof raw));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(lower.get(), L"n", REG_DWORD, &number, 4));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(lower.get(), L"m", REG_MULTI_SZ, multi, sizeof multi));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(upper.get(), L"", REG_SZ, L"default", 16));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(upper.get(), L"ConnectionPassword", REG_SZ, L"hidden", 14));

    std::wstring p = key_.path();
    std::wstring expected = p +
                            L"\r\n\r\n"
                            L"Alpha=\"%PATH%\"\r\n"
                            L"connectionPASSWORD=\"*******\"\r\n"
                            L"zeta=\"last\"\r\n\r\n" +
                            p + L"\\B-upper\r\n\r\n\r\n" + p +
                            L"\\B-upper\\Nested\r\n\r\n"
                            L"=\"default\"\r\n"
                            L"ConnectionPassword=\"*******\"\r\n\r\n" +
                            p + L"\\Empty\r\n\r\n\r\n" + p +
                            L"\\b-lower\r\n\r\n"
                            L"m=\"one\"\r\n"
                            L"n=\"70000\"\r\n\r\n";
    std::wstring dump = RegistryUtils::queryKeyforSubKeysAndValues(p);
    EXPECT_EQ(expected, dump) << testsupport::utf8(dump);
    EXPECT_EQ(std::wstring::npos, dump.find(L"secret"));
    EXPECT_EQ(std::wstring::npos, dump.find(L"hidden"));
}

TEST_F(RegistryHelpers, DumpOfAKeyWithoutSubKeysIsEmpty) {
    orvaniutils::win::RegKey top = key_.create();
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"v", REG_SZ, L"x", 4));
    EXPECT_EQ(L"", RegistryUtils::queryKeyforSubKeysAndValues(key_.path()));
    EXPECT_EQ(L"", RegistryUtils::queryKeyforSubKeysAndValues(key_.sub(L"absent")));
    EXPECT_EQ(L"", RegistryUtils::queryKeyforSubKeysAndValues(key_.path() + std::wstring(L"\0x", 2)));
}

TEST_F(RegistryHelpers, DumpStopsAtDataTooLargeAndReadsNoFurtherThanTheData) {
    orvaniutils::win::RegKey top = key_.create();
    key_.create(L"child");
    // Values are enumerated in the order they were written (as the registry does on Windows
    // and under Wine): "a" before the large one, "c" after it.
    std::wstring unterminated = std::wstring(2048, L'u') + L"BEYOND";
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"a", REG_SZ, unterminated.data(), 4096));
    const std::wstring large(3000, L'L');
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"b", REG_SZ, large.c_str(), (large.size() + 1) * 2));
    ASSERT_EQ(ERROR_SUCCESS, setRaw(top.get(), L"c", REG_SZ, L"after", 12));
    std::wstring expected = key_.path() + L"\r\n\r\na=\"" + std::wstring(2048, L'u') + L"\"\r\n\r\n" +
                            key_.path() + L"\\child\r\n\r\n\r\n";
    EXPECT_EQ(expected, RegistryUtils::queryKeyforSubKeysAndValues(key_.path()));
}

// ---- registry links ----

// Links that any program of the user may plant in a tree: one to another tree, one to a single
// key (which the Win32 deletion, opening it by name, would take for the link), and a tree that
// is a link itself. Deleting deletes the links and leaves what they lead to as it was.
TEST_F(RegistryHelpers, DeletionRemovesLinksAndLeavesWhatTheyLeadTo) {
    {
        orvaniutils::win::RegKey victim = key_.create(L"victim");
        ASSERT_EQ(ERROR_SUCCESS, victim.writeString(L"kept", L"yes"));
    }
    key_.create(L"victim\\inner\\deeper");
    key_.create(L"victim\\leaf");
    key_.create(L"doomed\\real\\leaf");
    registrytest::Snapshot const victim = capture(HKEY_CURRENT_USER, key_.sub(L"victim"));
    RegistryLink toTree(key_.sub(L"doomed\\ln"), key_.sub(L"victim"));
    RegistryLink toLeaf(key_.sub(L"doomed\\real\\toLeaf"), key_.sub(L"victim\\leaf"));
    RegistryLink whole(key_.sub(L"whole"), key_.sub(L"victim"));

    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"whole")));
    EXPECT_FALSE(existsItself(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_FALSE(existsItself(HKEY_CURRENT_USER, key_.sub(L"whole")));
    registrytest::Snapshot const after = capture(HKEY_CURRENT_USER, key_.sub(L"victim"));
    EXPECT_EQ(victim, after) << describe(after);
}

// What makes a key a link is how it was made, not what it holds: a plain key given the value a
// link keeps its target in (as any program of the user can give one) is deleted with its tree,
// and a real link beside it goes without its target.
TEST_F(RegistryHelpers, AKeyHoldingALinksValueIsDeletedWithItsTree) {
    key_.create(L"doomed\\a\\b");
    key_.create(L"victim\\inner");
    RegistryLink real(key_.sub(L"doomed\\ln"), key_.sub(L"victim"));
    for (const wchar_t* planted : {L"doomed", L"doomed\\a"}) {
        orvaniutils::win::RegKey key = key_.create(planted);
        std::wstring const target = L"\\REGISTRY\\USER\\nowhere";
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"SymbolicLinkValue", 0, REG_LINK,
                                                reinterpret_cast<const BYTE*>(target.data()),
                                                static_cast<DWORD>(target.size() * sizeof(wchar_t))));
    }
    {
        orvaniutils::win::RegKey plain;
        ASSERT_EQ(ERROR_SUCCESS,
                  plain.open(HKEY_CURRENT_USER, key_.sub(L"doomed").c_str(), KEY_READ, REG_OPTION_OPEN_LINK));
        EXPECT_FALSE(plain.isLink());
        orvaniutils::win::RegKey link;
        ASSERT_EQ(ERROR_SUCCESS, link.open(HKEY_CURRENT_USER, key_.sub(L"doomed\\ln").c_str(), KEY_READ,
                                           REG_OPTION_OPEN_LINK));
        EXPECT_TRUE(link.isLink());
    }

    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_FALSE(existsItself(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_TRUE(key_.exists(L"victim\\inner"));
}

// Links back up the tree, to the tree's own key, to a key between and to the tree's parent:
// entered, each leads the deletion round and round until the stack overflows.
TEST_F(RegistryHelpers, ALinkBackToAnAncestorIsDeletedWithoutGoingRound) {
    key_.create(L"doomed\\a\\b");
    key_.create(L"sibling");
    RegistryLink toTree(key_.sub(L"doomed\\a\\b\\up"), key_.sub(L"doomed"));
    RegistryLink toBetween(key_.sub(L"doomed\\a\\again"), key_.sub(L"doomed\\a"));
    RegistryLink toParent(key_.sub(L"doomed\\out"), key_.path());

    EXPECT_EQ(1, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_FALSE(existsItself(HKEY_CURRENT_USER, key_.sub(L"doomed")));
    EXPECT_TRUE(key_.exists(L"sibling"));
}

// Wine lets a tree grow past the 512 levels below the hive's root that Windows allows; such a
// tree is refused at the limit rather than walked down.
TEST_F(RegistryHelpers, DeletionStopsAtTheRegistrysDepthLimit) {
    const size_t kDeepest = 512;
    size_t level = static_cast<size_t>(std::count(key_.path().begin(), key_.path().end(), L'\\')) + 1;
    std::wstring path = key_.path();
    orvaniutils::win::RegKey parent = key_.create();
    while (level < kDeepest + 8) {
        orvaniutils::win::RegKey child;
        if (child.create(parent.get(), L"d", KEY_ALL_ACCESS) != ERROR_SUCCESS) break;
        parent = std::move(child);
        path += L"\\d";
        ++level;
    }
    parent.close();
    if (!registrytest::runsUnderWine()) {
        EXPECT_EQ(kDeepest, level);  // the system refuses the level past its limit
        return;
    }
    ASSERT_EQ(kDeepest + 8, level);
    EXPECT_EQ(0, RegistryUtils::RegDelnode(HKEY_CURRENT_USER, key_.sub(L"d")));
    std::wstring const beyond = path.substr(0, path.size() - 7 * 2);  // the first path past the limit
    EXPECT_EQ(1u, log_.count("WARN ", "Error opening key: " + testsupport::utf8(beyond))) << log_.text();
    EXPECT_TRUE(key_.exists(L"d"));
}

// A dump lists a link as a key of its own, without its target's keys and values: a link into the
// dumped tree otherwise repeats it until the paths reach their limit, and two such links
// overflow the stack.
TEST_F(RegistryHelpers, DumpListsALinkAsAKeyWithoutEnteringIt) {
    TestKey elsewhere(testsupport::utf16(testName()) + L"Elsewhere");
    {
        orvaniutils::win::RegKey other = elsewhere.create();
        ASSERT_EQ(ERROR_SUCCESS, other.writeString(L"secret", L"not listed"));
        orvaniutils::win::RegKey top = key_.create();
        ASSERT_EQ(ERROR_SUCCESS, top.writeString(L"v", L"top"));
        orvaniutils::win::RegKey b = key_.create(L"a\\b");
        ASSERT_EQ(ERROR_SUCCESS, b.writeString(L"w", L"b"));
    }
    RegistryLink self(key_.sub(L"a\\again"), key_.sub(L"a"));
    RegistryLink up(key_.sub(L"a\\b\\up"), key_.path());
    RegistryLink out(key_.sub(L"out"), elsewhere.path());

    std::wstring const top = key_.path();
    std::wstring const expected = top + L"\r\n\r\nv=\"top\"\r\n\r\n" +      //
                                  top + L"\\a\r\n\r\n\r\n" +                //
                                  top + L"\\a\\again\r\n\r\n\r\n" +         //
                                  top + L"\\a\\b\r\n\r\nw=\"b\"\r\n\r\n" +  //
                                  top + L"\\a\\b\\up\r\n\r\n\r\n" +         //
                                  top + L"\\out\r\n\r\n\r\n";
    EXPECT_EQ(expected, RegistryUtils::queryKeyforSubKeysAndValues(top));
    // Named itself, a link is a key without sub-keys.
    EXPECT_EQ(L"", RegistryUtils::queryKeyforSubKeysAndValues(key_.sub(L"out")));
}

TEST_F(RegistryHelpers, DumpListsNamesOfTheFullLengthAndDeepTrees) {
    std::wstring longest(255, L'k');
    key_.create(longest);
    std::wstring relative = L"deep";
    for (int level = 0; level < 40; ++level)
        relative += L"\\level" + std::to_wstring(level) + std::wstring(20, L'x');
    key_.create(relative);
    std::wstring dump = RegistryUtils::queryKeyforSubKeysAndValues(key_.path());
    EXPECT_NE(std::wstring::npos, dump.find(key_.sub(longest) + L"\r\n"));
    // Paths of 1024 characters or more are left out; the shorter levels are all there.
    size_t levels = 0;
    for (size_t at = dump.find(L"\\level"); at != std::wstring::npos; at = dump.find(L"\\level", at + 1))
        ++levels;
    EXPECT_GT(levels, 0u);
    for (size_t line = 0; line < dump.size();) {
        size_t end = dump.find(L"\r\n", line);
        EXPECT_LT(end - line, 1024u);
        line = end + 2;
    }
}

}  // namespace
