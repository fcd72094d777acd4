// Starts the client's logs in a fresh process (they open once per process) for the UI log tests.
//   uilog_child before         logs, flushes and purges before Init; exits 0
//   uilog_child init           Init, a UI record with null file and function, a main-log record
//   uilog_child twice <folder> Init, then points the bootstrap file at <folder>, Init again
//   uilog_child purge          Init, purges the UI log, then logs again
//   uilog_child race           four threads log while the main thread calls Init
// The environment (ORVANI_BOOTSTRAP_FILE, ORVANI_USER_LOCAL_DIR) comes from the test.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/logger.h"
#include "orvaniutils/textutils.h"

namespace {

using orvaniutils::Logger;

void mainLogRecord() {
    DMQLog(DMQLogger_getLogger("uilog.child"), DMQ_LOG_INFO, __FILE__, __LINE__, "main",
           std::string("main record"));
    DMQLogger_flush();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::wstring mode = argv[1];
    if (mode == L"before") {
        Logger::OrvaniUILog("early", DMQ_LOG_ERROR, "f.cpp", 1, "f", L"too early");
        Logger::UILogFlush();
        Logger::UILogPurge();
    } else if (mode == L"init") {
        Logger::Init();
        Logger::OrvaniUILog("ui.category", DMQ_LOG_WARNING, nullptr, 7, nullptr,
                            L"wide \u00E9\u4E00 message");
        Logger::UILogFlush();
        mainLogRecord();
    } else if (mode == L"twice" && argc == 3) {
        Logger::Init();
        {
            wchar_t bootstrap[MAX_PATH];
            if (!GetEnvironmentVariableW(L"ORVANI_BOOTSTRAP_FILE", bootstrap, MAX_PATH)) return 3;
            std::ofstream file(bootstrap, std::ios_base::out | std::ios_base::trunc);
            file << "OrvaniLogDirectory=" << orvaniutils::toString(std::wstring(argv[2])) << "\n";
        }
        Logger::Init();
        Logger::OrvaniUILog("c", DMQ_LOG_INFO, "f.cpp", 2, "g", L"after the second Init");
        Logger::UILogFlush();
    } else if (mode == L"purge") {
        Logger::Init();
        Logger::OrvaniUILog("c", DMQ_LOG_INFO, "f.cpp", 3, "h", L"purged away");
        Logger::UILogPurge();
        Logger::OrvaniUILog("c", DMQ_LOG_INFO, "f.cpp", 4, "h", L"after the purge");
        Logger::UILogFlush();
    } else if (mode == L"race") {
        std::atomic<bool> stop{false};
        std::atomic<int> running{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                ++running;
                while (!stop) Logger::OrvaniUILog("race", DMQ_LOG_DEBUG, "r.cpp", 5, "r", L"racing record");
            });
        while (running < 4) std::this_thread::yield();
        Logger::Init();
        Sleep(50);
        stop = true;
        for (auto& thread : threads) thread.join();
        Logger::UILogFlush();
    } else {
        return 2;
    }
    return 0;
}
