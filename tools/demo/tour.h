// The demo client's tour: each family shows itself in a section of its own source, registered
// at start with its place in the tour:
//
//     const demo::TourRegistration registration({{80, tourFiles}});
//
// Sections run in the order of their numbers, on the main thread, which is the client's UI
// thread (the threads section initialises the dispatcher at 60; later sections may use it).
#pragma once

#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace demo {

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

// The console shows UTF-8 once its code page says so.
inline void show(const char* label, std::string const& utf8) { std::printf("  %-40s %s\n", label, utf8.c_str()); }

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
