// The value of a variable of this process's environment, whatever its length. Read from the
// process environment itself: the C runtime's copy misses changes made through the system.
//
//     std::wstring const folder = win::environmentVariable(L"ORVANI_USER_ROAMING_DIR");
//
// The variable may change between the two reads that a long value takes: a shorter value is
// taken as it is; one that grew past the new buffer reads as empty rather than cut short. A
// caller that allows only so many characters checks the length of what it gets.
#pragma once

#include <windows.h>

#include <string>

namespace orvaniutils {
namespace win {

namespace environmentdetail {

inline DWORD read(wchar_t const* name, wchar_t* buffer, DWORD size) {
    return GetEnvironmentVariableW(name, buffer, size);
}
inline DWORD read(char const* name, char* buffer, DWORD size) {
    return GetEnvironmentVariableA(name, buffer, size);
}

}  // namespace environmentdetail

// Whether the variable is set; value gets what it holds. The ANSI form serves the modules whose
// names and values are narrow texts (the logging service's switches).
template <class Char>
bool readEnvironmentVariable(Char const* name, std::basic_string<Char>& value) {
    value.clear();
    // Most values fit here, and take a single read.
    constexpr DWORD kFirstRead = 256;
    Char buffer[kFirstRead];
    // A variable set empty reads as 0 characters too, and only the error code tells it apart.
    SetLastError(ERROR_SUCCESS);
    DWORD length = environmentdetail::read(name, buffer, kFirstRead);
    if (length == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (length < kFirstRead) {
        value.assign(buffer, length);
        return true;
    }
    // Too small: the length asked for counts the terminator.
    value.assign(length, Char());
    length = environmentdetail::read(name, &value[0], static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// The value; empty when the variable is unset or set empty.
template <class Char>
std::basic_string<Char> environmentVariable(Char const* name) {
    std::basic_string<Char> value;
    readEnvironmentVariable(name, value);
    return value;
}

inline std::wstring environmentVariable(std::wstring const& name) {
    return environmentVariable(name.c_str());
}

}  // namespace win
}  // namespace orvaniutils
