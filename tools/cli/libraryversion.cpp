// The library's own version: its DLL's version resource, not the executable's (the library's
// getOrvaniVersion reads the client's executable, and the tool carries none).
#include <windows.h>

#include <string>
#include <vector>

#include "command.h"
#include "win/modulepath.h"

namespace tool {

std::string libraryVersion() {
    HMODULE library = GetModuleHandleW(L"OrvaniUtils.dll");
    std::wstring path = library ? orvaniutils::win::modulePath(library) : std::wstring();
    if (path.empty()) return "unknown";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", &fixed, &fixedLength) || fixedLength < sizeof(VS_FIXEDFILEINFO))
        return "unknown";
    VS_FIXEDFILEINFO const& info = *static_cast<VS_FIXEDFILEINFO const*>(fixed);
    return std::to_string(HIWORD(info.dwFileVersionMS)) + "." + std::to_string(LOWORD(info.dwFileVersionMS)) +
           "." + std::to_string(HIWORD(info.dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info.dwFileVersionLS));
}

}  // namespace tool
