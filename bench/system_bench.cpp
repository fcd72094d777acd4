// System facts: how long one command run takes (the device queries pay it once), the routing
// table test, the process walk by name, and the version block read.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "orvaniutils/systemutils.h"
#include "support/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvaniutils::SystemUtils;

template <class Work>
void measure(const char* label, int rounds, Work work) {
    work();  // first use loads the system DLLs
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) work();
    double microseconds = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
    std::printf("%-44s %12.1f us per call (%d calls)\n", label, microseconds, rounds);
}

}  // namespace

int main() {
    std::string helper = "\"" + testsupport::utf8(testsupport::besideThisProgram(L"device_cmd_child.exe")) +
                         "\" print 480a4d616b65720d0a";
    std::string output;
    measure("executeDeviceCMD (helper program)", 20, [&] { SystemUtils::executeDeviceCMD(helper, output); });
    measure("isNetworkConnectionAvailable(mode)", 2000,
            [] { SystemUtils::isNetworkConnectionAvailable(L"Dual_Stack"); });
    measure("getProcessIDByName (same user)", 200,
            [] { SystemUtils::getProcessIDByName(L"system_bench.exe", true); });
    measure("getProcessIDByName (any user)", 200,
            [] { SystemUtils::getProcessIDByName(L"system_bench.exe", false); });
    measure("getOrvaniVersion", 2000, [] { SystemUtils::getOrvaniVersion(); });
    std::wstring workingSet, privateBytes;
    measure("getMemoryUsage", 20000, [&] { SystemUtils::getMemoryUsage(workingSet, privateBytes); });
    return 0;
}
