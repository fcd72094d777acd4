#include "support/testsupport.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>

#include "win/scopedhandle.h"
#include "win/utf.h"

namespace testsupport {

using orvaniutils::win::UniqueHandle;

void removeTree(std::wstring const& path) {
    WIN32_FIND_DATAW data;
    orvaniutils::win::UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.get(), &data));
        find.reset();
    }
    RemoveDirectoryW(path.c_str());
}

std::string utf8(std::wstring const& text) { return orvaniutils::win::utf16ToUtf8(text); }

std::wstring utf16(std::string const& text) { return orvaniutils::win::utf8ToUtf16(text); }

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    std::wstring root(base, n);
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    for (;;) {
        path_ = root + L"\\orvani-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

TempDir::~TempDir() { removeTree(path_); }

std::string TempDir::pathUtf8() const { return utf8(path_); }

ScopedEnv::ScopedEnv(std::wstring name, const wchar_t* value) : name_(std::move(name)) {
    DWORD n = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (n > 0) {
        std::vector<wchar_t> buffer(n);
        GetEnvironmentVariableW(name_.c_str(), buffer.data(), n);
        hadValue_ = true;
        oldValue_ = buffer.data();
    }
    SetEnvironmentVariableW(name_.c_str(), value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr); }

std::string readFile(std::wstring const& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    return content;
}

void writeFile(std::wstring const& path, std::string const& content) {
    UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

bool fileExists(std::wstring const& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

unsigned long startAndWait(std::wstring& commandLine, unsigned long timeoutMs, const wchar_t* applicationName,
                           const wchar_t* currentFolder, STARTUPINFOW& startup, BOOL inheritHandles) {
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(applicationName, &commandLine[0], nullptr, nullptr, inheritHandles, 0, nullptr,
                        currentFolder, &startup, &process))
        return kChildNotStarted;
    UniqueHandle childProcess(process.hProcess), mainThread(process.hThread);
    DWORD code = kChildTimedOut;
    if (WaitForSingleObject(childProcess.get(), timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(childProcess.get(), &code);
    else if (TerminateProcess(childProcess.get(), kChildTimedOut))
        // Ending is asynchronous: the child's windows and files are gone only once it has ended,
        // and the next test may look for them.
        WaitForSingleObject(childProcess.get(), timeoutMs);
    return code;
}

}  // namespace

unsigned long runChild(std::wstring commandLine, unsigned long timeoutMs, const wchar_t* applicationName,
                       const wchar_t* currentFolder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return startAndWait(commandLine, timeoutMs, applicationName, currentFolder, startup, FALSE);
}

unsigned long runChildWithOutput(std::wstring commandLine, unsigned long timeoutMs,
                                 std::wstring const& outputPath) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) return kChildNotStarted;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    return startAndWait(commandLine, timeoutMs, nullptr, nullptr, startup, TRUE);
}

}  // namespace testsupport
