// Load time of OrvaniUtils.dll in fresh processes, against a baseline that loads what the DLL
// cannot do without: the C++ runtime and the platform stand-ins it imports. Each run starts
// loadtime_probe.exe, which times LoadLibrary in a process that holds nothing else; the runs
// of the two alternate, and the medians and their ratio are printed.
//
//   loadtime_bench.exe [runs]      (default 21 runs of each)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

std::wstring programFolder() { return testsupport::programFolder() + L"\\"; }

struct ProbeRun {
    double microseconds = -1;
    std::vector<std::wstring> folderModules;
};

// Runs the probe with the DLLs and reads what it prints.
ProbeRun runProbe(std::vector<std::wstring> const& dlls) {
    std::wstring commandLine = L"\"" + programFolder() + L"loadtime_probe.exe\"";
    for (std::wstring const& dll : dlls) commandLine += L" " + dll;

    ProbeRun run;
    testsupport::ChildRun probe =
        testsupport::runChildCapturingOutput(commandLine, 60000, nullptr, programFolder().c_str());
    if (probe.exitCode != 0) return run;
    std::string const& output = probe.output;

    size_t lineStart = 0;
    bool first = true;
    while (lineStart < output.size()) {
        size_t lineEnd = output.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = output.size();
        std::string line = output.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first)
            run.microseconds = std::atof(line.c_str());
        else if (!line.empty())
            run.folderModules.emplace_back(line.begin(), line.end());  // file names are ASCII here
        first = false;
        lineStart = lineEnd + 1;
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int const runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    // What the DLL brings along from the program's folder is the baseline's set.
    ProbeRun const library = runProbe({L"OrvaniUtils.dll"});
    if (library.microseconds < 0) {
        std::printf("the probe could not load OrvaniUtils.dll\n");
        return 1;
    }
    // The C++ runtime and the stand-ins of the client's components; any other library that
    // comes along (libxml2, the crypto library) is the DLL's own cost.
    std::vector<std::wstring> baseline;
    for (std::wstring const& module : library.folderModules) {
        bool const runtime = _wcsicmp(module.c_str(), L"libstdc++-6.dll") == 0 ||
                             _wcsicmp(module.c_str(), L"libgcc_s_dw2-1.dll") == 0 ||
                             _wcsicmp(module.c_str(), L"libwinpthread-1.dll") == 0;
        bool const standIn = _wcsnicmp(module.c_str(), L"lib", 3) != 0;
        if (_wcsicmp(module.c_str(), L"OrvaniUtils.dll") != 0 && (runtime || standIn))
            baseline.push_back(module);
    }
    std::printf("loaded with the DLL:");
    for (std::wstring const& module : library.folderModules) std::printf(" %ls", module.c_str());
    std::printf("\nbaseline:");
    for (std::wstring const& module : baseline) std::printf(" %ls", module.c_str());
    std::printf("\n");

    std::vector<double> libraryTimes, baselineTimes;
    for (int run = 0; run < runs; ++run) {
        ProbeRun const withLibrary = runProbe({L"OrvaniUtils.dll"});
        ProbeRun const withBaseline = runProbe(baseline);
        if (withLibrary.microseconds < 0 || withBaseline.microseconds < 0) {
            std::printf("a probe run failed\n");
            return 1;
        }
        libraryTimes.push_back(withLibrary.microseconds);
        baselineTimes.push_back(withBaseline.microseconds);
    }
    double const libraryMedian = median(libraryTimes);
    double const baselineMedian = median(baselineTimes);
    std::printf("OrvaniUtils.dll load, median of %d fresh processes   %8.2f ms\n", runs,
                libraryMedian / 1000);
    std::printf("baseline (C++ runtime and stand-ins), median          %8.2f ms\n", baselineMedian / 1000);
    std::printf("ratio %.2f (goal <= 1.5)\n", libraryMedian / baselineMedian);
    return 0;
}
