#include "orvaniutils/environmentutils.h"

#include <windows.h>

#include "win/modulepath.h"
#include "win/scopedhandle.h"

namespace orvaniutils {

namespace {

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

std::wstring EnvironmentUtils::getPathToExecutable() { return win::modulePath(nullptr); }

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
