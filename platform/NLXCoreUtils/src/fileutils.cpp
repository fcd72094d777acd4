#include <windows.h>

#include <cstdlib>
#include <vector>

#include "NLXCoreUtils.h"
#include "win/environment.h"
#include "win/modulepath.h"
#include "win/pathlimits.h"

namespace NLXCoreUtils {

namespace {

const char* separators(char) { return "\\/"; }
const wchar_t* separators(wchar_t) { return L"\\/"; }

template <class String>
String parentOf(String const& path) {
    size_t last = path.find_last_of(separators(typename String::value_type()));
    return last == String::npos ? String() : path.substr(0, last);
}

// The non-empty texts between separators.
size_t levelsOf(std::wstring const& path) {
    size_t levels = 0;
    bool inLevel = false;
    for (wchar_t unit : path) {
        bool isSeparator = unit == L'\\' || unit == L'/';
        if (!isSeparator && !inLevel) ++levels;
        inLevel = !isSeparator;
    }
    return levels;
}

}  // namespace

std::string FileUtils::getBootstrapFilePath() {
    std::wstring overridden = orvaniutils::win::environmentVariable(L"ORVANI_BOOTSTRAP_FILE");
    if (!overridden.empty()) return toString(overridden);
    return getInstallationDirectory() + FileSeparator() + "bootstrap.properties";
}

std::string FileUtils::FileSeparator() { return "\\"; }

std::string FileUtils::getInstallationDirectory() {
    return toString(parentOf(orvaniutils::win::modulePath(nullptr)));
}

std::string FileUtils::getConfigDirectory() {
    std::wstring overridden = orvaniutils::win::environmentVariable(L"ORVANI_CONFIG_DIR");
    if (!overridden.empty()) return toString(overridden);
    return toString(orvaniutils::win::environmentVariable(L"APPDATA")) + "\\Orvani\\config";
}

std::string FileUtils::getParentDirectory(std::string const& path) { return parentOf(path); }

std::wstring FileUtils::getParentDirectory(std::wstring const& path) { return parentOf(path); }

bool FileUtils::createDirectory(std::string const& path) {
    if (path.empty()) return false;
    std::wstring wide = toWideString(path);
    // No Windows path is longer; a longer text names no folder that could ever be made.
    if (wide.size() > orvaniutils::win::kLongestPath) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The system resolves every level of a path anew for each call, so making n levels costs
    // n * n steps: thousands of levels would take minutes.
    if (levelsOf(wide) > kDeepestCreatedPath) return false;
    // The missing folders, as lengths of the path's prefixes, innermost first, up to the first
    // that exists (or the drive). A loop, not a call per level: a path of thousands of
    // separators would otherwise exhaust the stack. Each prefix is ended in place for the
    // system call, so no level copies the path.
    std::vector<size_t> missing{wide.size()};
    for (;;) {
        size_t parent = wide.find_last_of(L"\\/", missing.back() - 1);
        if (parent == std::wstring::npos || parent == 0 || wide[parent - 1] == L':') break;
        wchar_t const kept = wide[parent];
        wide[parent] = L'\0';
        attributes = GetFileAttributesW(wide.c_str());
        wide[parent] = kept;
        if (attributes != INVALID_FILE_ATTRIBUTES) break;
        missing.push_back(parent);
    }
    bool made = false;
    for (auto length = missing.rbegin(); length != missing.rend(); ++length) {
        wchar_t const kept = wide[*length];  // the terminator itself for the whole path
        wide[*length] = L'\0';
        made = CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        wide[*length] = kept;
    }
    return made;
}

bool FileUtils::fileExists(std::string const& path) {
    return !path.empty() && GetFileAttributesW(toWideString(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {
std::ios_base::openmode openModeOf(int mode) {
    std::ios_base::openmode result{};
    if (mode & FstreamUtils::Read) result |= std::ios_base::in;
    if (mode & FstreamUtils::Write) result |= std::ios_base::out;
    if (mode & FstreamUtils::Append) result |= std::ios_base::app;
    if (mode & FstreamUtils::Binary) result |= std::ios_base::binary;
    return result;
}
}  // namespace

void FstreamUtils::open(std::ifstream& stream, std::string const& path, int mode) {
    stream.open(toWideString(path).c_str(), openModeOf(mode | Read));
}

void FstreamUtils::open(std::ofstream& stream, std::string const& path, int mode) {
    stream.open(toWideString(path).c_str(), openModeOf(mode | Write));
}

}  // namespace NLXCoreUtils
