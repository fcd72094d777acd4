// The demo client: loads OrvaniUtils.dll as the client does and tours what it offers, one
// section per family (see tour.h).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/scopedhandle.h"

namespace demo {
namespace {

// A static inside a function is built on first use. Registrations in other source files run before
// main in no fixed order, so a plain global vector might not exist yet when they add to it.
std::vector<TourSection>& sections() {
    static std::vector<TourSection> all;
    return all;
}

std::string& logPath() {
    static std::string path;
    return path;
}

// The result of CreateDirectoryW is ignored because the folder normally exists from an earlier
// run. The path is converted to UTF-8 for the logger and is kept by main for mainLogPath().
std::string startMainLog() {
    std::wstring folder = orvaniutils::SystemUtils::getEnvVar(L"TEMP") + L"\\orvani-demo";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string path = orvaniutils::toString(folder) + "\\orvani.log";
    DMQLogger_initialize(path.c_str());
    return path;
}

}  // namespace

TourRegistration::TourRegistration(std::initializer_list<TourSection> added) {
    sections().insert(sections().end(), added);
}

std::string const& mainLogPath() { return logPath(); }

}  // namespace demo

namespace {

// The log files of this run, named in the tour's last line.
std::string logFilesIn(std::wstring const& folder) {
    std::string names;
    WIN32_FIND_DATAW found;
    orvaniutils::win::UniqueFindHandle find(FindFirstFileW((folder + L"\\*.log").c_str(), &found));
    if (!find) return "none";
    // FindFirstFileW has already delivered the first match, so it is used before FindNextFileW
    // asks for another.
    do {
        if (!names.empty()) names += ", ";
        names += orvaniutils::toString(std::wstring(found.cFileName));
    } while (FindNextFileW(find.get(), &found));
    return names;
}

}  // namespace

int main() {
    SetConsoleOutputCP(CP_UTF8);
    // Done before any section runs, since sections write to this log and ask for its path.
    demo::logPath() = demo::startMainLog();
    auto sections = demo::sections();
    // Sorts a copy of the registered list. Being stable, the sort keeps sections with equal
    // numbers in the order they were registered.
    std::stable_sort(
        sections.begin(), sections.end(),
        [](demo::TourSection const& a, demo::TourSection const& b) { return a.order < b.order; });
    bool bannerShown = false;
    for (auto const& section : sections) {
        if (!bannerShown && section.order > demo::kLastOrderBeforeBanner) {
            std::printf("OrvaniUtils demo client\n");
            bannerShown = true;
        }
        section.run();
    }
    std::wstring folder =
        orvaniutils::toWideString(orvaniutils::FileUtils::getParentDirectory(demo::logPath()));
    std::printf("\nThe logs of this run are in %s: %s\n", orvaniutils::toString(folder).c_str(),
                logFilesIn(folder).c_str());
    return 0;
}
