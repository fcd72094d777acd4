// Fixtures of the system tests: the main log read back, helper programs beside the tests, and
// whether the tests run under Wine (to say where it answers differently from Windows).
#pragma once

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "support/testsupport.h"

namespace testsupport {

// The main log of a test process, started in a temporary folder. Each ctest test runs in a
// process of its own, so every test that builds one starts the log afresh.
class MainLogCapture {
public:
    MainLogCapture() : path_(dir_.file(L"orvani.log")) {
        started_ = DMQLogger_initialize(utf8(path_).c_str()) == 0;
    }

    bool started() const { return started_; }
    std::string text() const {
        DMQLogger_flush();
        return readFile(path_);
    }
    bool contains(std::string const& part) const { return text().find(part) != std::string::npos; }
    // The records written with that level ("ERROR", "INFO", "DEBUG"), category, qualified
    // function name and message, in the order written.
    std::vector<std::string> records(const char* level, std::string const& category,
                                     std::string const& function) const {
        std::vector<std::string> messages;
        std::istringstream lines(text());
        const std::string levelMark = std::string(" ") + level;
        const std::string origin = " " + function + " - ";
        for (std::string line; std::getline(lines, line);) {
            size_t at = line.find(levelMark);
            if (at == std::string::npos || line.find(" " + category + " ", at) == std::string::npos) continue;
            size_t message = line.find(origin, at);
            if (message != std::string::npos) messages.push_back(line.substr(message + origin.size()));
        }
        return messages;
    }

private:
    TempDir dir_;
    std::wstring path_;
    bool started_ = false;
};

inline bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
