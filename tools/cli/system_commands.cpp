// System commands: what the library tells about this machine and process, and the command
// runner.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command.h"
#include "orvaniutils/orvaniutils.h"
#include "windowsversion.h"

namespace {

using orvaniutils::SystemUtils;
using orvaniutils::toString;

// The library gives memory use as decimal text; a script gets a number, or null when the
// system did not tell.
tool::Json kilobytes(std::wstring const& text) {
    // Nine digits at most keep std::stoul in range: 999999999 fits the 32-bit unsigned long of
    // Windows, while ten digits could exceed it and make stoul throw. The test for empty text is
    // needed because all_of is true of an empty range. So "5120" becomes the number 5120, while ""
    // and "5120 KB" become null.
    bool number = !text.empty() && text.size() < 10 &&
                  std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return number ? tool::Json(std::stoul(text)) : tool::Json();
}

tool::Run systemInfo(CLI::App&) {
    return [] {
        std::wstring workingSet, privateBytes;
        SystemUtils::getMemoryUsage(workingSet, privateBytes);
        const char* windows = tools::windowsVersionName(SystemUtils::GetOSVersion());
        std::string executable = toString(SystemUtils::getProcessNameByPID(GetCurrentProcessId()));
        std::string versionText = tool::libraryVersion();
        bool testMachine = SystemUtils::isTestMachine();
        bool network = SystemUtils::isNetworkConnectionAvailable();
        unsigned short language = SystemUtils::getLanguageId();
        std::string browserEngine = SystemUtils::getInternetExplorerVersion();

        tool::print(std::string("windows: ") + windows);
        tool::print("memory: working set " + toString(workingSet) + " KB, private " + toString(privateBytes) +
                    " KB");
        tool::print("executable: " + executable);
        tool::print("library version: " + versionText);
        tool::print(std::string("test machine: ") + (testMachine ? "yes" : "no"));
        tool::print(std::string("network: ") + (network ? "available" : "none"));
        tool::print("language: " + std::to_string(language));
        tool::print("browser engine: " + browserEngine);

        tool::field("windows", windows);
        tool::field("workingSetKB", kilobytes(workingSet));
        tool::field("privateKB", kilobytes(privateBytes));
        tool::field("executable", executable);
        tool::field("version", versionText);
        tool::field("testMachine", testMachine);
        tool::field("network", network);
        tool::field("language", language);
        tool::field("browserEngine", browserEngine);
        return tool::kSuccess;
    };
}

tool::Run deviceCommand(CLI::App& command) {
    auto commandLine = tool::addExactText(command, "command-line", "the command line to run");
    return [commandLine] {
        std::string value;
        int result = SystemUtils::executeDeviceCMD(*commandLine, value);
        tool::print("result " + std::to_string(result) + (result == 0 ? ": " + value : std::string()));
        tool::field("result", result);
        if (result != 0) {
            tool::printError("the device command failed with result " + std::to_string(result));
            return tool::kFailure;
        }
        tool::field("line", value);
        return tool::kSuccess;
    };
}

tool::Run processIds(CLI::App& command) {
    auto name = tool::addPath(command, "name", "the executable's file name, for example orvani-tool.exe");
    return [name] {
        std::vector<unsigned long> found = SystemUtils::getProcessIDByName(*name, false);
        tool::Json processes = tool::Json::array();
        for (unsigned long id : found) {
            std::string path = toString(SystemUtils::getProcessNameByPID(id));
            tool::print(std::to_string(id) + " " + path);
            processes.push_back({{"id", id}, {"executable", path}});
        }
        tool::field("processes", processes);
        if (found.empty()) tool::printError("no process runs " + toString(*name));
        return found.empty() ? tool::kFailure : tool::kSuccess;
    };
}

const tool::Registration registration({
    {"system-info", "Windows version, memory use, network and language of this process", systemInfo},
    {"device-cmd", "run a command and keep the second line of its output", deviceCommand},
    {"process-ids", "the processes running that executable", processIds},
});

}  // namespace
