// Locale lookups and the configuration migration: how long the language table takes to answer
// (its first lookup builds it) and how long migrating a large old store takes, written, moved
// into place and checked. Exits non-zero when an answer is wrong.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "orvaniutils/orvaniutils.h"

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

bool benchMigration(int settings) {
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    std::wstring folder =
        std::wstring(temporary) + L"orvani-config-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    {
        std::ofstream old((folder + L"\\userData.properties").c_str(), std::ios::binary);
        for (int i = 0; i < settings; ++i)
            old << "setting" << i << " : value with \"quotes\" & <brackets> " << i << "\n";
    }
    SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", folder.c_str());
    Clock::time_point start = Clock::now();
    bool migrated = orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore();
    double elapsed = millisecondsSince(start);
    std::printf("migration of %6d settings           %8.1f ms\n", settings, elapsed);
    DeleteFileW((folder + L"\\userData.properties").c_str());
    DeleteFileW((folder + L"\\orvaniLocalConfig.xml").c_str());
    RemoveDirectoryW(folder.c_str());
    return migrated;
}

}  // namespace

int main() {
    bool right = benchLookups();
    for (int settings : {100, 10000, 100000}) right = benchMigration(settings) && right;
    if (!right) std::printf("WRONG ANSWER\n");
    return right ? 0 : 1;
}
