// The demo client's tour: each family shows itself in a section of its own source, registered
// at start with its place in the tour:
//
//     const demo::TourRegistration registration({{80, tourFiles}});
//
// Sections run in the order of their numbers, on the main thread, which is the client's UI
// thread (the threads section initialises the dispatcher at 60; later sections may use it).
// Sections numbered up to kLastOrderBeforeBanner run before the tour's banner: the second
// instance does its work there and ends, so it prints nothing of the tour.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace demo {

constexpr int kLastOrderBeforeBanner = 0;

struct TourSection {
    int order;
    void (*run)();
};

class TourRegistration {
public:
    TourRegistration(std::initializer_list<TourSection> sections);
};

// The main log that the demo started (UTF-8 path).
std::string const& mainLogPath();

inline void heading(const char* title) { std::printf("\n== %s ==\n", title); }

// The console shows UTF-8 once its code page says so. Values stand in one column; a label too
// long for its column puts its value on the next line, in that column.
constexpr int kLabelWidth = 40;
inline void show(const char* label, std::string const& utf8) {
    if (std::strlen(label) > static_cast<size_t>(kLabelWidth))
        std::printf("  %s\n  %-*s %s\n", label, kLabelWidth, "", utf8.c_str());
    else
        std::printf("  %-*s %s\n", kLabelWidth, label, utf8.c_str());
}

// A note under the line before, in the value column: for a result a client relies on that a
// reader may take for a fault.
inline void note(const char* text) { std::printf("  %-*s (%s)\n", kLabelWidth, "", text); }

// A text of several lines under a label, each line in the value column; empty lines go.
inline void showLines(const char* label, std::string const& lines) {
    size_t start = 0;
    bool first = true;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            show(first ? label : "", line);
            first = false;
        }
        start = end + 1;
    }
    if (first) show(label, "(nothing)");
}

inline const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Handles window messages on this, the UI thread, until the condition holds.
template <class Condition>
void pumpUntil(Condition done) {
    MSG message;
    while (!done() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace demo
