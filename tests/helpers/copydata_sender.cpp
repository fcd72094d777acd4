// Plays the meetings application: finds the hidden invitation window by its class and sends it
// one WM_COPYDATA block, well-formed or not.
//   copydata_sender <code> <kind> [text] [no-source | source:<window>]
// kinds: utf8 (the text's UTF-8 bytes and a NUL), utf16 (UTF-16 and a NUL), utf16-unterminated,
// odd (UTF-16 without NUL plus one stray byte), empty (count 0, no data), huge (1 MiB of
// data: UTF-16 without NUL; under Wine a cross-process block of 2 MiB never arrives, and its
// sender stays blocked). With no-source the sender's window is given as 0xFFFFFFFF; with
// source:<window> it is the window whose handle is given in decimal, which need not be this
// program's.
// Exit code: 0 sent, 2 usage, 3 no window found.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "win/scopedhandle.h"
#include "win/utf.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const ULONG_PTR code = wcstoul(argv[1], nullptr, 10);
    const std::wstring kind = argv[2];
    const std::wstring text = argc > 3 ? argv[3] : L"";
    const std::wstring source = argc > 4 ? argv[4] : L"";
    const std::wstring namedSourcePrefix = L"source:";

    HWND target = FindWindowW(L"RvnTriFrameWnd_Qandor_c52a7d10-6be3-4f8a-b91d-0e47a3f6c259", nullptr);
    if (!target) return 3;
    orvaniutils::win::UniqueWindow ownWindow(CreateWindowExW(0, L"STATIC", L"Meetings Sender", 0, 0, 0, 0, 0,
                                                             HWND_MESSAGE, nullptr, nullptr, nullptr));

    std::vector<char> bytes;
    auto append = [&bytes](const void* data, size_t size) {
        const char* begin = static_cast<const char*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    if (kind == L"utf8") {
        const std::string utf8 = orvaniutils::win::utf16ToUtf8(text);
        append(utf8.c_str(), utf8.size() + 1);  // with its terminator
    } else if (kind == L"utf16") {
        append(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    } else if (kind == L"utf16-unterminated") {
        append(text.data(), text.size() * sizeof(wchar_t));
    } else if (kind == L"odd") {
        append(text.data(), text.size() * sizeof(wchar_t));
        bytes.push_back('Z');
    } else if (kind == L"huge") {
        const std::wstring big(1 << 19, L'm');
        append(big.data(), big.size() * sizeof(wchar_t));
    } else if (kind != L"empty") {
        return 2;
    }
    COPYDATASTRUCT block{};
    block.dwData = code;
    block.cbData = static_cast<DWORD>(bytes.size());
    block.lpData = bytes.empty() ? nullptr : bytes.data();
    WPARAM from = reinterpret_cast<WPARAM>(ownWindow.get());
    if (source == L"no-source")
        from = static_cast<WPARAM>(0xFFFFFFFF);
    else if (source.compare(0, namedSourcePrefix.size(), namedSourcePrefix) == 0)
        from = static_cast<WPARAM>(wcstoul(source.c_str() + namedSourcePrefix.size(), nullptr, 10));
    SendMessageW(target, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&block));
    return 0;
}
