// The demo client: loads OrvaniUtils.dll as the client does and tours what it offers, one
// section per family (see tour.h).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"

namespace demo {
namespace {

std::vector<TourSection>& sections() {
    static std::vector<TourSection> all;
    return all;
}

std::string& logPath() {
    static std::string path;
    return path;
}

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

int main() {
    SetConsoleOutputCP(CP_UTF8);
    std::printf("OrvaniUtils demo client\n");
    demo::logPath() = demo::startMainLog();
    auto sections = demo::sections();
    std::stable_sort(sections.begin(), sections.end(),
                     [](demo::TourSection const& a, demo::TourSection const& b) { return a.order < b.order; });
    for (auto const& section : sections) section.run();
    return 0;
}
