// The logging service's rotation while a log viewer holds the live file open without delete
// sharing: how fast records are taken, and whether the rotated files survive. Each record past
// the size limit finds the file due for rotation; a rotation that fails must cost nothing
// until its pause is over. Exits non-zero when a rotated file was lost or changed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "win/scopedhandle.h"
#include "win/utf.h"

namespace {

using Clock = std::chrono::steady_clock;
using DMQ::dmqlogger::Configuration;
using DMQ::dmqlogger::LogController;

const int kRotatedFiles = 4;

std::string readAll(std::wstring const& path) {
    orvaniutils::win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
    std::string content;
    if (!file) return content;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    return content;
}

std::wstring benchFolder(const wchar_t* scenario) {
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    std::wstring folder = std::wstring(temporary) + L"orvani-logrotation-bench-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" + scenario;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void removeFolder(std::wstring const& folder, std::wstring const& path) {
    DeleteFileW(path.c_str());
    for (int i = 1; i <= kRotatedFiles; ++i) DeleteFileW((path + L"." + std::to_wstring(i)).c_str());
    RemoveDirectoryW(folder.c_str());
}

// Fills the live file and the rotated ones, then times records that each find the live file
// past its limit. True when every rotated file is unchanged afterwards or none was held.
bool measure(const wchar_t* scenario, bool holdLiveFile) {
    const std::wstring folder = benchFolder(scenario);
    const std::wstring path = folder + L"\\ui.log";
    bool right = true;
    {
        LogController controller(std::make_shared<Configuration>(
            orvaniutils::win::utf16ToUtf8(path), 1, kRotatedFiles + 1, 1, "\n__BEGIN__\n", "\n__END__\n"));
        const std::string fill(60 * 1024, 'f');
        for (int i = 0; i < 17 * (kRotatedFiles + 1); ++i)
            controller.log("bench", DMQ_LOG_INFO, "b.cpp", i, "f", fill);
        std::vector<std::string> rotated;
        for (int i = 1; i <= kRotatedFiles; ++i) rotated.push_back(readAll(path + L"." + std::to_wstring(i)));

        orvaniutils::win::UniqueHandle viewer;
        if (holdLiveFile)
            viewer.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        const int records = 20000;
        const std::string message(200, 'r');
        Clock::time_point start = Clock::now();
        for (int i = 0; i < records; ++i) controller.log("bench", DMQ_LOG_INFO, "b.cpp", i, "f", message);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        int kept = 0;
        for (int i = 1; i <= kRotatedFiles; ++i)
            if (readAll(path + L"." + std::to_wstring(i)) == rotated[static_cast<size_t>(i) - 1]) ++kept;
        std::printf("%-34s %10.0f records/s  live file %5.2f MiB  rotated files unchanged %d of %d\n",
                    holdLiveFile ? "live file held by a viewer" : "no viewer", records / seconds,
                    static_cast<double>(readAll(path).size()) / (1024 * 1024), kept, kRotatedFiles);
        if (holdLiveFile && kept != kRotatedFiles) right = false;
    }
    removeFolder(folder, path);
    return right;
}

}  // namespace

int main() {
    std::printf("Log records past the size limit of a 1 MiB log with %d rotated files\n", kRotatedFiles);
    bool right = measure(L"free", false);
    right = measure(L"held", true) && right;
    if (!right) std::printf("WRONG ANSWER: a rotated file was lost while the live file was held\n");
    return right ? 0 : 1;
}
