// Plays another program on the same desktop: a top-level window with the given title (a
// certificate dialog's, a client window's) that counts the command messages it receives.
//   foreign_window_child <title> [class]
// The window's class is the given one, by default "OrvaniForeignWindow"; the window is created
// hidden. The program ends when the window is closed, or after 60 s; its exit code is the
// number of WM_COMMAND messages the window received.
#include <windows.h>

namespace {

constexpr wchar_t kDefaultClassName[] = L"OrvaniForeignWindow";
constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT kLifetimeMs = 60000;

int commands = 0;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            ++commands;
            return 0;
        case WM_TIMER:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return -1;
    const wchar_t* className = argc == 3 ? argv[2] : kDefaultClassName;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    if (!RegisterClassW(&windowClass)) return -2;
    HWND window = CreateWindowExW(0, className, argv[1], WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window) return -3;
    SetTimer(window, kLifetimeTimer, kLifetimeMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return commands;
}
