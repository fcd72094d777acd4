#include "orvaniutils/systemutils.h"

#include <windows.h>

#include <stdexcept>

#include "logging.h"
#include "orvaniutils/textutils.h"

ORVANI_LOG_CATEGORY("SystemUtils");

namespace orvaniutils {

namespace {

const DWORD kEnvBufferLength = 256;
const size_t kMaxPathLength = 260;

// std::exception itself carries no message on this runtime; this one does and is caught as
// std::exception.
class PathTooLong : public std::exception {
public:
    explicit PathTooLong(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace

std::wstring SystemUtils::getEnvVar(std::wstring const& name) {
    wchar_t buffer[kEnvBufferLength];
    DWORD length = GetEnvironmentVariableW(name.c_str(), buffer, kEnvBufferLength);
    if (length == 0) return std::wstring();
    if (length <= kEnvBufferLength) return std::wstring(buffer);
    // The variable may change between the two reads. A shorter value is taken as it is; one that
    // grew past the new buffer fails the read again and reads as unset rather than cut short.
    std::wstring value(length + 1, L'\0');
    length = GetEnvironmentVariableW(name.c_str(), &value[0], static_cast<DWORD>(value.size()));
    if (length == 0 || length >= value.size()) return std::wstring();
    return std::wstring(value.c_str());
}

std::wstring SystemUtils::getPathFromEnvVar(std::wstring const& name) {
    std::wstring value = getEnvVar(name);
    if (value.size() <= kMaxPathLength) return value;
    throw PathTooLong("The " + toString(value) + " path stored under " + toString(name) +
                      " exceeds the limit of " + std::to_string(kMaxPathLength) + " characters.");
}

}  // namespace orvaniutils
