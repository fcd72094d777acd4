#include "orvaniutils/environmentutils.h"

#include <windows.h>

#include "win/scopedhandle.h"

namespace orvaniutils {

namespace {

// The longest path the system hands out, in characters with the terminator.
constexpr DWORD kLongestPath = 32768;

EnvironmentType detectEnvironmentType() {
    // The application's folder and the system's: never the current folder or PATH, from which
    // whoever chose the folder the client was started in could have it load any code.
    win::UniqueModule library(LoadLibraryExW(L"VARuveduzodOro", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!library) return EnvironmentTypeDefault;
    using GetEnvironment = int (*)();
    auto getEnvironment = reinterpret_cast<GetEnvironment>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "GetEnvironment")));
    if (!getEnvironment) return EnvironmentTypeDefault;
    switch (getEnvironment()) {
        case EnvironmentTypeFirst:
            return EnvironmentTypeFirst;
        case EnvironmentTypeSecond:
            return EnvironmentTypeSecond;
        default:
            return EnvironmentTypeDefault;
    }
}

}  // namespace

std::wstring EnvironmentUtils::getPathToExecutable() {
    // A path cut to MAX_PATH would name another file, so the buffer grows until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= kLongestPath) return std::wstring();
        path.resize(path.size() * 2 > kLongestPath ? kLongestPath : path.size() * 2);
    }
}

std::wstring EnvironmentUtils::getNameOfExecutable() {
    std::wstring path = getPathToExecutable();
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring EnvironmentUtils::getLocationOfExecutable() {
    std::wstring path = getPathToExecutable();
    size_t backslash = path.rfind(L'\\');
    return backslash == std::wstring::npos ? std::wstring() : path.substr(0, backslash);
}

EnvironmentType EnvironmentUtils::getEnvironmentType() {
    // A function-local static is initialised exactly once; concurrent callers wait for it.
    static const EnvironmentType kind = detectEnvironmentType();
    return kind;
}

}  // namespace orvaniutils
