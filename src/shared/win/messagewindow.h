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
//
// Any process of the desktop can overwrite a window's user data and send it messages, so what
// the procedure reaches through a window (its callback) is kept in a map of this module, bound
// only while this module creates the window; the window's user data is never read. For the
// same reason the window ignores WM_CLOSE (and so the system menu's close, which becomes one)
// unless this object asked for it: the default procedure would destroy the window, and with it
// the work and the messages that are on their way to it. WM_DESTROY and WM_NCDESTROY sent from
// another thread are ignored too: the system sends them on the window's own thread, and a
// forged one would unbind a window that goes on. (Posted ones cannot be told from the real
// ones by the procedure, and are taken.)
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "win/lock.h"
#include "win/modulepath.h"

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
        if (hwnd()) return false;
        destroy();  // what is left of a window destroyed by others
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
        auto state = std::make_unique<State>();
        state->owner = this;
        state->callback = std::move(callback);
        state_ = state.get();
        HWND window;
        {
            Creation creation(state_);
            window = CreateWindowExW(details.extendedStyle, windowClass.name, title, details.style, details.x,
                                     details.y, details.width, details.height, details.parent, nullptr,
                                     module, state_);
        }
        if (!window) {
            // A window that failed in its creation messages has been destroyed already.
            state_ = nullptr;
            return false;
        }
        static_cast<void>(state.release());  // freed with the object, or with the window
        return true;
    }

    HWND hwnd() const noexcept { return state_ ? state_->window : nullptr; }

    // True while this thread destroys a window of this module's: a WM_DESTROY that comes
    // meanwhile is the window's real end, and not one that another program posted.
    static bool destroyingAWindow() noexcept { return destructionsUnderWay() > 0; }

    // Destroys the window if it still exists; must run on the window's thread (elsewhere the
    // system refuses, and the window is told to close itself on its own thread instead).
    void destroy() noexcept {
        if (!state_) return;
        if (state_->window && !destroyWindow(state_->window)) {
            handOver();
            return;
        }
        delete state_;
        state_ = nullptr;
    }

    // Lets the window outlive this object (the dispatcher's window lives as long as its
    // thread): the window keeps the callback and frees it when it is destroyed.
    [[nodiscard]] HWND release() noexcept {
        HWND window = hwnd();
        if (state_) handOver(false);
        return window;
    }

private:
    // What the window procedure reaches through the window; it belongs to the MessageWindow
    // while there is one, and to the window after release() or a refused destroy().
    struct State {
        MessageWindow* owner = nullptr;
        HWND window = nullptr;
        Callback callback;
        // Set by the owner before it posts its own WM_CLOSE from another thread.
        std::atomic<bool> closeRequested{false};
    };

    // The states of this module's windows, by window. Never destroyed: windows may still get
    // messages while the module's statics go.
    class Registry {
    public:
        void bind(HWND window, State* state) {
            auto held = lock_.lockExclusive();
            states_[window] = state;
        }
        void unbind(HWND window) {
            auto held = lock_.lockExclusive();
            states_.erase(window);
        }
        State* find(HWND window) {
            auto held = lock_.lockShared();
            auto found = states_.find(window);
            return found == states_.end() ? nullptr : found->second;
        }

    private:
        SrwLock lock_;
        std::unordered_map<HWND, State*> states_;
    };

    static Registry& registry() {
        static Registry* const states = new Registry;
        return *states;
    }

    // The state of the window that this thread is creating right now, if any.
    static State*& stateBeingCreated() {
        static thread_local State* state = nullptr;
        return state;
    }

    // Marks the state as the one being created on this thread while CreateWindowExW runs (a
    // callback may create a window of its own meanwhile).
    class Creation {
    public:
        explicit Creation(State* state) : outer_(stateBeingCreated()) { stateBeingCreated() = state; }
        ~Creation() { stateBeingCreated() = outer_; }
        Creation(Creation const&) = delete;
        Creation& operator=(Creation const&) = delete;

    private:
        State* outer_;
    };

    // Only the creation under way on this thread binds a window, and only with the very state it
    // passed: a WM_NCCREATE sent by anyone else finds no creation, or another creation
    // parameter. (The system refuses to post the message.) A binding left by a window that went
    // without its last message is replaced when its handle comes back.
    static void bindIfBeingCreated(HWND window, LPARAM lParam) {
        State*& creating = stateBeingCreated();
        if (!creating || !lParam) return;
        if (reinterpret_cast<CREATESTRUCTW const*>(lParam)->lpCreateParams != creating) return;
        creating->window = window;
        registry().bind(window, creating);
        creating = nullptr;
    }

    // How many windows this thread is destroying right now, through destroyWindow.
    static int& destructionsUnderWay() {
        static thread_local int count = 0;
        return count;
    }

    // Destroys a window of this module's, so that its last messages are known for real ones
    // even while the thread handles a message that another thread sent.
    static BOOL destroyWindow(HWND window) {
        ++destructionsUnderWay();
        const BOOL destroyed = DestroyWindow(window);
        --destructionsUnderWay();
        return destroyed;
    }

    // A window's last messages come from its own destruction on its own thread; sent from
    // another thread, they are another program's, and would unbind a window that goes on.
    static bool isForgedEnd(UINT message) {
        return (message == WM_DESTROY || message == WM_NCDESTROY) && destructionsUnderWay() == 0 &&
               InSendMessage();
    }

    // Gives the state to the window; a window already gone takes nothing.
    void handOver(bool close = true) noexcept {
        State* state = state_;
        state_ = nullptr;
        if (!state->window) {
            delete state;
            return;
        }
        state->owner = nullptr;
        if (!close) return;
        state->closeRequested = true;
        PostMessageW(state->window, WM_CLOSE, 0, 0);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) bindIfBeingCreated(window, lParam);
        State* state = registry().find(window);
        // Whoever sent or posted it, a close that the owner did not ask for changes nothing.
        if (message == WM_CLOSE && state && !state->closeRequested) return 0;
        if (state && isForgedEnd(message)) return 0;
        bool const last = message == WM_NCDESTROY && state;
        if (last) {
            registry().unbind(window);
            state->window = nullptr;
        }
        LRESULT result = 0;
        bool const handled = state && state->callback && state->callback(message, wParam, lParam, result);
        if (last && !state->owner) delete state;  // the window owned it
        if (!handled && message == WM_CLOSE) {
            destroyWindow(window);  // what the default procedure does, known for the library's own
            return 0;
        }
        return handled ? result : DefWindowProcW(window, message, wParam, lParam);
    }

    State* state_ = nullptr;
};

}  // namespace win
}  // namespace orvaniutils
