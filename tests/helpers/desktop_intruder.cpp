// Plays another program on the same desktop that turns on the library's windows: it finds one
// by its class and title and posts or sends it what it likes, overwrites its user data, or
// fills the desktop with windows of the same class and title.
//
//   desktop_intruder <class> <title|*> <action> [<action> ...]
//       does the actions in order to the first window of the class and title (message-only
//       windows first, then top-level ones; * matches any title). Numbers in C notation.
//         post:<message>:<wParam>:<lParam>   PostMessageW
//         send:<message>:<wParam>:<lParam>   sent, waiting at most 10 s for an answer
//         userdata:<value>                   SetWindowLongPtrW(GWLP_USERDATA)
//         copydata:<code>:<text>             WM_COPYDATA: the text in UTF-16 and a NUL unit
//         handoff:<text>                     WM_COPYDATA 0x1092: a command-line block with the
//                                            notify-again flag set
//   desktop_intruder <class> <title> windows <count> <folder>
//       makes <count> message-only windows of the class and title, writes
//       <folder>\intruder-ready.txt, handles their messages until <folder>\intruder-stop.txt
//       exists (60 s at most) and exits with the number of WM_COPYDATA messages they got.
//   desktop_intruder <class> <title> churn <count> <folder>
//       the same, but all the while destroys its oldest window and makes a new one in its
//       place, as fast as it can, so that windows of the class keep vanishing under a search.
// Exit code (actions): 0 done, 2 usage, 3 no window found, 4 a call failed (named on stderr).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr DWORD kAnswerMs = 10000;
constexpr ULONGLONG kWindowsLifeMs = 60000;

HWND findTarget(std::wstring const& className, std::wstring const& title) {
    const wchar_t* wantedTitle = title == L"*" ? nullptr : title.c_str();
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, className.c_str(), wantedTitle);
    return window ? window : FindWindowExW(nullptr, nullptr, className.c_str(), wantedTitle);
}

// The fields of "a:b:c" up to count, the last one taking the rest of the text.
std::vector<std::wstring> fields(std::wstring const& text, size_t count) {
    std::vector<std::wstring> result;
    size_t at = 0;
    while (result.size() + 1 < count) {
        size_t colon = text.find(L':', at);
        if (colon == std::wstring::npos) break;
        result.push_back(text.substr(at, colon - at));
        at = colon + 1;
    }
    result.push_back(text.substr(at));
    return result;
}

ULONG_PTR number(std::wstring const& text) { return wcstoul(text.c_str(), nullptr, 0); }

bool sendCopyData(HWND target, ULONG_PTR code, std::vector<unsigned char> const& bytes) {
    COPYDATASTRUCT block{};
    block.dwData = code;
    block.cbData = static_cast<DWORD>(bytes.size());
    block.lpData = const_cast<unsigned char*>(bytes.data());
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), SMTO_ABORTIFHUNG,
                               kAnswerMs, &answer) != 0;
}

std::vector<unsigned char> utf16Bytes(std::wstring const& text) {
    std::vector<unsigned char> bytes;
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool act(HWND target, std::wstring const& action) {
    std::wstring verb = action.substr(0, action.find(L':'));
    if (verb == L"post" || verb == L"send") {
        std::vector<std::wstring> parts = fields(action, 4);
        if (parts.size() != 4) return false;
        UINT message = static_cast<UINT>(number(parts[1]));
        WPARAM wParam = number(parts[2]);
        LPARAM lParam = static_cast<LPARAM>(number(parts[3]));
        if (verb == L"post") return PostMessageW(target, message, wParam, lParam) != 0;
        DWORD_PTR answer = 0;
        return SendMessageTimeoutW(target, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs, &answer) !=
               0;
    }
    if (verb == L"userdata") {
        std::vector<std::wstring> parts = fields(action, 2);
        SetLastError(0);
        LONG_PTR value = static_cast<LONG_PTR>(number(parts.back()));
        return SetWindowLongPtrW(target, GWLP_USERDATA, value) != 0 || GetLastError() == 0;
    }
    if (verb == L"copydata") {
        std::vector<std::wstring> parts = fields(action, 3);
        if (parts.size() != 3) return false;
        return sendCopyData(target, number(parts[1]), utf16Bytes(parts[2]));
    }
    if (verb == L"handoff") {
        std::vector<unsigned char> block = {1, 0};
        std::vector<unsigned char> text = utf16Bytes(fields(action, 2).back());
        block.insert(block.end(), text.begin(), text.end());
        return sendCopyData(target, 0x1092, block);
    }
    return false;
}

bool fileExists(std::wstring const& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int copyDataReceived = 0;

LRESULT CALLBACK countCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        ++copyDataReceived;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int fillDesktop(std::wstring const& className, std::wstring const& title, int count,
                std::wstring const& folder, bool churn) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = countCopyData;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass)) return 4;
    auto create = [&] {
        return CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
    };
    std::deque<HWND> windows;
    for (int i = 0; i < count; ++i) {
        HWND window = create();
        if (!window) return 4;
        windows.push_back(window);
    }
    HANDLE ready = CreateFileW((folder + L"\\intruder-ready.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    CloseHandle(ready);
    const ULONGLONG deadline = GetTickCount64() + kWindowsLifeMs;
    while (!fileExists(folder + L"\\intruder-stop.txt") && GetTickCount64() < deadline) {
        for (int i = 0; churn && i < count * 4; ++i) {
            DestroyWindow(windows.front());
            windows.pop_front();
            if (HWND window = create()) windows.push_back(window);
            if (windows.empty()) return 4;
        }
        if (!churn) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    for (HWND window : windows) DestroyWindow(window);
    return copyDataReceived;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring className = argv[1];
    const std::wstring title = argv[2];
    if (std::wstring(argv[3]) == L"windows" || std::wstring(argv[3]) == L"churn") {
        if (argc != 6 || _wtoi(argv[4]) < 1) return 2;
        return fillDesktop(className, title, _wtoi(argv[4]), argv[5], std::wstring(argv[3]) == L"churn");
    }
    HWND target = findTarget(className, title);
    if (!target) return 3;
    for (int i = 3; i < argc; ++i) {
        if (!act(target, argv[i])) {
            std::fwprintf(stderr, L"%ls failed, error %lu\n", argv[i], GetLastError());
            return 4;
        }
    }
    return 0;
}
