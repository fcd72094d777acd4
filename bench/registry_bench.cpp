// Registry helpers on a tree of 10 x 10 x 10 keys with three values each, under a key of the
// benchmark's own: the key-tree dump against a plain walk with RegKey, and the tree deletion
// against RegDeleteTreeW.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "orvaniutils/registryutils.h"
#include "win/regkey.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvaniutils::RegistryUtils;
using orvaniutils::win::RegKey;

// The build, the dump, the walk and both deletions work on this one path, so their order in main
// matters.
const wchar_t kRoot[] = L"Software\\OrvaniUtilsBench\\tree";

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Returns the number of leaf keys created, 1000 when all succeed. Only leaves are given values; a
// leaf that cannot be created is skipped and not counted.
int buildTree() {
    int keys = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                std::wstring path = std::wstring(kRoot) + L"\\a" + std::to_wstring(a) + L"\\b" +
                                    std::to_wstring(b) + L"\\c" + std::to_wstring(c);
                RegKey key;
                if (key.create(HKEY_CURRENT_USER, path.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS) continue;
                (void)key.writeString(L"Name", L"value " + std::to_wstring(c));
                (void)key.writeDword(L"Contexts", static_cast<DWORD>(c));
                (void)key.writeString(L"ConnectionPassword", L"secret");
                ++keys;
            }
    return keys;
}

// The plain walk: every key's values read with RegKey, nothing rendered.
size_t plainWalk(HKEY parent, std::wstring const& name) {
    RegKey key;
    // A key that cannot be opened counts as zero values, and its whole subtree is left out.
    if (key.open(parent, name.c_str(), KEY_READ) != ERROR_SUCCESS) return 0;
    std::vector<std::wstring> values;
    // Counts names, not successful reads. A complete tree gives 3000: three values in each of 1000
    // leaves.
    size_t count = key.valueNames(&values) == ERROR_SUCCESS ? values.size() : 0;
    for (std::wstring const& value : values) {
        DWORD type = 0;
        std::vector<BYTE> data;
        (void)key.readValue(value.c_str(), &type, &data);
    }
    std::vector<std::wstring> children;
    // Children are opened relative to this key, so it must stay open until the recursion returns.
    if (key.subKeyNames(&children) == ERROR_SUCCESS)
        for (std::wstring const& child : children) count += plainWalk(key.get(), child);
    return count;
}

}  // namespace

int main() {
    // Clears what an interrupted run may have left. The result is ignored because the key usually
    // does not exist.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvaniUtilsBench");
    int keys = buildTree();
    // The 110 are the inner keys, 10 at the first level and 100 at the second, giving 1110 with
    // all leaves; the root is not counted.
    std::printf("tree: %d leaf keys, %d keys in all\n", keys, keys + 110);

    const int rounds = 5;
    Clock::time_point start = Clock::now();
    size_t length = 0;
    // Keeps the length of the last dump only, while the time is averaged over all rounds.
    for (int i = 0; i < rounds; ++i) length = RegistryUtils::queryKeyforSubKeysAndValues(kRoot).size();
    std::printf("queryKeyforSubKeysAndValues: %.1f ms per dump (%zu characters)\n",
                millisecondsSince(start) / rounds, length);
    start = Clock::now();
    size_t values = 0;
    for (int i = 0; i < rounds; ++i) values = plainWalk(HKEY_CURRENT_USER, kRoot);
    std::printf("plain RegKey walk:           %.1f ms per walk (%zu values)\n",
                millisecondsSince(start) / rounds, values);

    start = Clock::now();
    // Deletion uses up the tree, so it is timed once and only after the dump and the walk.
    int deleted = RegistryUtils::RegDelnode(HKEY_CURRENT_USER, kRoot);
    std::printf("RegDelnode:                  %.1f ms (result %d)\n", millisecondsSince(start), deleted);
    // Gives RegDeleteTreeW the same tree to delete. The clock is restarted afterwards, so
    // rebuilding is not timed.
    buildTree();
    start = Clock::now();
    LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    std::printf("RegDeleteTreeW:              %.1f ms (result %ld)\n", millisecondsSince(start), result);
    // Removes the parent of kRoot as well, which the timed deletions do not name.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvaniUtilsBench");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\OrvaniUtilsBench");
    return 0;
}
