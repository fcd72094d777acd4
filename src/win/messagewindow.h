// A window that exists to receive messages: a class name, a title and a callback. Messages the
// callback does not take go to DefWindowProc. The dispatcher, the command-line hand-off and
// the hidden windows are all made with it.
//
//     win::MessageWindow window;
//     window.create({L"MyClass"}, L"MyTitle", [](UINT message, WPARAM, LPARAM, LRESULT& result) {
//         if (message != WM_COPYDATA) return false;
//         result = TRUE;
//         return true;
//     });
//
// The window belongs to the thread that creates it; destroy it (or let the owner go) on that
// thread. Header-only: each module that includes it registers its classes as its own.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

namespace orvaniutils {
namespace win {

class MessageWindow {
public:
    // Returns true when it handled the message and stored its answer in result.
    using Callback = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    // The parts of the window class that a window of the library fixes for itself.
    struct ClassDetails {
        const wchar_t* name;
        UINT style = 0;
        HICON icon = nullptr;
        HCURSOR cursor = nullptr;
        HBRUSH background = nullptr;
    };

    // How the window is created: a message-only window unless a caller needs a real one.
    struct WindowDetails {
        HWND parent = HWND_MESSAGE;
        DWORD style = 0;
        DWORD extendedStyle = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    MessageWindow() = default;
    ~MessageWindow() { destroy(); }
    MessageWindow(MessageWindow const&) = delete;
    MessageWindow& operator=(MessageWindow const&) = delete;

    // Registers the class in this module (a class already registered serves as it is) and
    // creates the window. False, with the system's last-error code, when either fails.
    bool create(ClassDetails const& windowClass, const wchar_t* title, Callback callback) {
        // An overload rather than a default argument: a nested class's member initialisers
        // cannot serve a default argument of the enclosing class.
        return create(windowClass, title, std::move(callback), WindowDetails());
    }
    bool create(ClassDetails const& windowClass, const wchar_t* title, Callback callback,
                WindowDetails const& details) {
        if (window_) return false;
        HINSTANCE module = thisModule();
        WNDCLASSEXW registration{};
        registration.cbSize = sizeof registration;
        registration.style = windowClass.style;
        registration.lpfnWndProc = &MessageWindow::procedure;
        registration.hInstance = module;
        registration.hIcon = windowClass.icon;
        registration.hCursor = windowClass.cursor;
        registration.hbrBackground = windowClass.background;
        registration.lpszClassName = windowClass.name;
        if (!RegisterClassExW(&registration) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        callback_ = std::move(callback);
        HWND window = CreateWindowExW(details.extendedStyle, windowClass.name, title, details.style, details.x,
                                      details.y, details.width, details.height, details.parent, nullptr, module,
                                      this);
        if (!window) callback_ = nullptr;
        return window != nullptr;
    }

    HWND hwnd() const noexcept { return window_; }

    // Destroys the window if it still exists; must run on the window's thread.
    void destroy() noexcept {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }

    // Lets the window outlive this object (the dispatcher's window lives as long as its
    // thread): the window takes the callback over and frees it when it is destroyed, by
    // DestroyWindow or with its thread. Must run on the window's thread; what the callback
    // refers to must stay valid on its own.
    [[nodiscard]] HWND release() {
        HWND window = window_;
        if (!window) return nullptr;
        auto* orphan = new MessageWindow;
        orphan->window_ = window;
        orphan->callback_ = std::move(callback_);
        orphan->ownedByWindow_ = true;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(orphan));
        window_ = nullptr;
        callback_ = nullptr;
        return window;
    }

private:
    static HINSTANCE thisModule() {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&MessageWindow::procedure), &module);
        return module;
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<MessageWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NCDESTROY && self) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (self->window_ == window) self->window_ = nullptr;
        }
        LRESULT result = 0;
        if (!self || !self->callback_ || !self->callback_(message, wParam, lParam, result))
            result = DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY && self && self->ownedByWindow_) delete self;
        return result;
    }

    HWND window_ = nullptr;
    Callback callback_;
    bool ownedByWindow_ = false;  // made by release(): the window's last message frees it
};

}  // namespace win
}  // namespace orvaniutils
