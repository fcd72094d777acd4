// Files of the system folder by their full path, so that no search (the program's folder, the
// current folder, PATH) can put another file of the same name in their place.
//
//     wchar_t path[win::kMaxPath];
//     if (win::systemFolderFile(L"wbem\\wmic.exe", path)) ...
#pragma once

#include <windows.h>

#include <cstddef>
#include <cwchar>

#include "win/pathlimits.h"

namespace orvaniutils {
namespace win {

// Writes the system folder, a separator and name into path. False, with ERROR_FILENAME_EXCED_RANGE,
// when the system folder is unknown or the whole path does not fit: the system folder is always
// short, so a path that does not fit is never one to use.
inline bool systemFolderFile(wchar_t const* name, wchar_t (&path)[kMaxPath]) noexcept {
    UINT const folderLength = GetSystemDirectoryW(path, static_cast<UINT>(kMaxPath));
    std::size_t const nameLength = std::wcslen(name);
    if (folderLength == 0 || folderLength + 1 + nameLength >= kMaxPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    path[folderLength] = L'\\';
    std::wmemcpy(path + folderLength + 1, name, nameLength + 1);
    return true;
}

}  // namespace win
}  // namespace orvaniutils
