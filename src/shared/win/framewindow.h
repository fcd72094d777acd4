// The little of a frame window's standard behaviour that the library's hidden top-level
// windows keep: a window of their own class that answers what its owner takes and, once
// destroyed as a top-level window (by the library: through destroy(), or a close it asked
// for), ends its thread's message loop with exit code 1.
#pragma once

#include <windows.h>

#include "win/messagewindow.h"

namespace orvaniutils {
namespace win {

class FrameWindow {
public:
    FrameWindow() = default;
    FrameWindow(FrameWindow const&) = delete;
    FrameWindow& operator=(FrameWindow const&) = delete;

    // A top-level window (no parent) with the given class, styles and the default position and
    // size; the callback sees every message first.
    bool create(MessageWindow::ClassDetails const& windowClass, const wchar_t* title, DWORD style,
                DWORD extendedStyle, MessageWindow::Callback callback) {
        MessageWindow::WindowDetails details;
        details.parent = nullptr;
        details.style = style;
        details.extendedStyle = extendedStyle;
        details.x = details.y = details.width = details.height = CW_USEDEFAULT;
        return window_.create(
            windowClass, title,
            [this, callback = std::move(callback)](UINT message, WPARAM wParam, LPARAM lParam,
                                                   LRESULT& result) {
                if (callback(message, wParam, lParam, result)) {
                    if (message == WM_DESTROY) endMessageLoopIfTopLevel();
                    return true;
                }
                if (message == WM_DESTROY) {
                    endMessageLoopIfTopLevel();
                    result = 0;
                    return true;
                }
                return false;
            },
            details);
    }

    HWND hwnd() const noexcept { return window_.hwnd(); }
    void destroy() noexcept { window_.destroy(); }

private:
    // Another program may post WM_DESTROY to the window: only its real end, which the library
    // brings about, ends the message loop.
    void endMessageLoopIfTopLevel() {
        if (!MessageWindow::destroyingAWindow()) return;
        if ((static_cast<DWORD>(GetWindowLongW(window_.hwnd(), GWL_STYLE)) & (WS_CHILD | WS_POPUP)) == 0)
            PostQuitMessage(1);
    }

    MessageWindow window_;
};

}  // namespace win
}  // namespace orvaniutils
