// Another program on the same desktop: the helper foreign_window_child in a process of its own,
// with a hidden top-level window of the given title (and class, when given) that counts the
// command messages it receives.
//
//     testsupport::ForeignWindow dialog(L"Verify Certificate");
//     ...                                   // the library must leave it alone
//     EXPECT_EQ(dialog.close(), 0u);        // WM_COMMAND messages it received
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "support/testsupport.h"
#include "support/waiting.h"

namespace testsupport {

class ForeignWindow {
public:
    explicit ForeignWindow(std::wstring const& title, std::wstring const& className = L"OrvaniForeignWindow")
        : title_(title), className_(className) {
        child_ = std::thread([this] {
            exitCode_ =
                runChild(L"foreign_window_child.exe \"" + title_ + L"\" \"" + className_ + L"\"", 90000);
        });
        waitUntil([this] { return (window_ = find()) != nullptr; });
    }
    ~ForeignWindow() { close(); }
    ForeignWindow(ForeignWindow const&) = delete;
    ForeignWindow& operator=(ForeignWindow const&) = delete;

    // Null when the program did not show its window in time.
    HWND window() const { return window_; }
    DWORD threadId() const { return window_ ? GetWindowThreadProcessId(window_, nullptr) : 0; }

    // Closes the window and waits for the program: the number of WM_COMMAND messages its window
    // received (or runChild's failure code).
    unsigned long close() {
        if (child_.joinable()) {
            if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
            child_.join();
        }
        return exitCode_;
    }

private:
    HWND find() const {
        for (HWND candidate = nullptr; (candidate = FindWindowExW(nullptr, candidate, className_.c_str(),
                                                                  title_.c_str())) != nullptr;) {
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner != GetCurrentProcessId()) return candidate;
        }
        return nullptr;
    }

    std::wstring title_;
    std::wstring className_;
    HWND window_ = nullptr;
    unsigned long exitCode_ = kChildNotStarted;
    std::thread child_;
};

}  // namespace testsupport
