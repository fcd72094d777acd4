// System commands: what the library tells about this machine and process, and the command
// runner.
#include <windows.h>

#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::SystemUtils;
using orvaniutils::toString;

const char* const kVersionNames[] = {"undefined", "Win32s", "NT 4", "95",    "98", "ME",
                                     "2000",      "XP",     "2003", "Vista", "7",  "8 or later"};

int systemInfo(tool::Arguments const& arguments) {
    if (!arguments.empty()) {
        tool::printError("expected no arguments");
        return tool::kUsage;
    }
    std::wstring workingSet, privateBytes;
    SystemUtils::getMemoryUsage(workingSet, privateBytes);
    orvaniutils::OrvaniVersion version = SystemUtils::getOrvaniVersion();
    tool::print(std::string("windows: ") + kVersionNames[SystemUtils::GetOSVersion()]);
    tool::print("memory: working set " + toString(workingSet) + " KB, private " + toString(privateBytes) +
                " KB");
    tool::print("executable: " + toString(SystemUtils::getProcessNameByPID(GetCurrentProcessId())));
    tool::print("version: " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                std::to_string(version.maintenance) + "." + std::to_string(version.build));
    tool::print(std::string("test machine: ") + (SystemUtils::isTestMachine() ? "yes" : "no"));
    tool::print(std::string("network: ") +
                (SystemUtils::isNetworkConnectionAvailable() ? "available" : "none"));
    tool::print("language: " + std::to_string(SystemUtils::getLanguageId()));
    tool::print("browser engine: " + SystemUtils::getInternetExplorerVersion());
    return tool::kSuccess;
}

int deviceCommand(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected exactly one command line");
        return tool::kUsage;
    }
    std::string value;
    int result = SystemUtils::executeDeviceCMD(toString(arguments[0]), value);
    tool::print("result " + std::to_string(result) + (result == 0 ? ": " + value : std::string()));
    return result == 0 ? tool::kSuccess : tool::kFailure;
}

int processIds(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected exactly one executable file name");
        return tool::kUsage;
    }
    std::vector<unsigned long> found = SystemUtils::getProcessIDByName(arguments[0], false);
    for (unsigned long id : found)
        tool::print(std::to_string(id) + " " + toString(SystemUtils::getProcessNameByPID(id)));
    return found.empty() ? tool::kFailure : tool::kSuccess;
}

const tool::Registration registration({
    {"system-info", "", "Windows version, memory use, network and language of this process", systemInfo},
    {"device-cmd", "<command line>", "run a command and keep the second line of its output", deviceCommand},
    {"process-ids", "<name.exe>", "the processes running that executable", processIds},
});

}  // namespace
