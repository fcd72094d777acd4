// Locale lookups and the configuration migration: how long the language table takes to answer
// (its first lookup builds it) and how long migrating a large old store takes, written, moved
// into place and checked, and how long refusing one that is too large takes. Exits non-zero
// when an answer is wrong.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "orvaniutils/orvaniutils.h"
#include "win/scopedhandle.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool benchLookups() {
    Clock::time_point start = Clock::now();
    bool right = orvaniutils::getCloudFormatLocale(0x0809) == L"en_GB";
    std::printf("first lookup (builds the table)      %8.3f ms\n", millisecondsSince(start));
    const int lookups = 1000000;
    size_t total = 0;
    start = Clock::now();
    for (int i = 0; i < lookups; ++i)
        total += orvaniutils::langIdToLocale(static_cast<unsigned short>(i & 0xFFFF)).size();
    double elapsed = millisecondsSince(start);
    std::printf("langIdToLocale                       %8.1f ns per call (%d calls)\n",
                elapsed * 1e6 / lookups, lookups);
    return right && total == size_t{5} * lookups;
}

// An old store of the given settings, or (with a sparse size) of that many NUL bytes in one
// line: the store that grew without bounds, which is refused at once.
bool benchMigration(int settings, long long sparseSize = 0) {
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    std::wstring folder =
        std::wstring(temporary) + L"orvani-config-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring oldStore = folder + L"\\userData.properties";
    if (sparseSize == 0) {
        std::ofstream old(oldStore.c_str(), std::ios::binary);
        for (int i = 0; i < settings; ++i)
            old << "setting" << i << " : value with \"quotes\" & <brackets> " << i << "\n";
    } else {
        orvaniutils::win::UniqueHandle file(
            CreateFileW(oldStore.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        LARGE_INTEGER size;
        size.QuadPart = sparseSize;
        SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN);
        SetEndOfFile(file.get());
    }
    SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", folder.c_str());
    Clock::time_point start = Clock::now();
    bool migrated = orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore();
    double elapsed = millisecondsSince(start);
    if (sparseSize == 0)
        std::printf("migration of %6d settings           %8.1f ms\n", settings, elapsed);
    else
        std::printf("refusing a %4lld MiB old store          %8.1f ms\n", sparseSize >> 20, elapsed);
    DeleteFileW(oldStore.c_str());
    DeleteFileW((folder + L"\\orvaniLocalConfig.xml").c_str());
    RemoveDirectoryW(folder.c_str());
    return migrated == (sparseSize == 0);
}

}  // namespace

int main() {
    bool right = benchLookups();
    // 60,000 settings of this kind fill most of the 4 MiB an old file may hold.
    for (int settings : {100, 10000, 60000}) right = benchMigration(settings) && right;
    right = benchMigration(0, 300ll << 20) && right;
    if (!right) std::printf("WRONG ANSWER\n");
    return right ? 0 : 1;
}
