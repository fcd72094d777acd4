// A process of its own for each question about the once-per-process environment detection.
//   environment_child type <folder|->     the kind seen by eight threads at once (exit code:
//                                         the kind; 100 when the threads disagree, 101 when the
//                                         library was loaded or called more than once)
//   environment_child retry <folder>      asks once without the library, then offers it in
//                                         folder and asks again (exit 0: still kind 0, and the
//                                         library was never loaded)
//   environment_child paths <file>        writes path, name and location of the executable,
//                                         one a line in UTF-8, to file
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/environmentutils.h"
#include "orvaniutils/textutils.h"

using orvaniutils::EnvironmentUtils;

namespace {

long counter(const wchar_t* variable) {
    wchar_t buffer[32] = {};
    DWORD length = GetEnvironmentVariableW(variable, buffer, 32);
    return (length > 0 && length < 32) ? std::stol(buffer) : 0;
}

bool offerFolder(std::wstring const& folder) {
    return folder == L"-" || AddDllDirectory(folder.c_str()) != nullptr;
}

int askFromManyThreads() {
    std::vector<int> kinds(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kinds.size(); ++i) {
        threads.emplace_back([&kinds, i] { kinds[i] = EnvironmentUtils::getEnvironmentType(); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int kind : kinds) {
        if (kind != kinds[0]) return 100;
    }
    if (EnvironmentUtils::getEnvironmentType() != kinds[0]) return 100;
    if (counter(L"ORVANI_TEST_DETECTION_LOADS") > 1 || counter(L"ORVANI_TEST_DETECTION_CALLS") > 1)
        return 101;
    return kinds[0];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    std::wstring mode = argv[1];
    if (mode == L"type") {
        if (!offerFolder(argv[2])) return 3;
        return askFromManyThreads();
    }
    if (mode == L"retry") {
        if (EnvironmentUtils::getEnvironmentType() != 0) return 4;
        if (!offerFolder(argv[2])) return 3;
        if (EnvironmentUtils::getEnvironmentType() != 0) return 5;
        return counter(L"ORVANI_TEST_DETECTION_LOADS") == 0 ? 0 : 6;
    }
    if (mode == L"paths") {
        std::ofstream out(std::filesystem::path(argv[2]), std::ios::binary);
        out << orvaniutils::toString(EnvironmentUtils::getPathToExecutable()) << "\n"
            << orvaniutils::toString(EnvironmentUtils::getNameOfExecutable()) << "\n"
            << orvaniutils::toString(EnvironmentUtils::getLocationOfExecutable()) << "\n";
        return out ? 0 : 7;
    }
    return 2;
}
