#include "support/testsupport.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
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

// The child's exit code, or kChildTimedOut once it has been ended after the wait.
unsigned long waitForChild(HANDLE child, unsigned long timeoutMs) {
    DWORD code = kChildTimedOut;
    if (WaitForSingleObject(child, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(child, &code);
    else if (TerminateProcess(child, kChildTimedOut))
        // Ending is asynchronous: the child's windows and files are gone only once it has ended,
        // and the next test may look for them.
        WaitForSingleObject(child, timeoutMs);
    return code;
}

void readAll(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

}  // namespace

unsigned long runChild(std::wstring commandLine, unsigned long timeoutMs, const wchar_t* applicationName,
                       const wchar_t* currentFolder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(applicationName, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, currentFolder,
                        &startup, &process))
        return kChildNotStarted;
    UniqueHandle childProcess(process.hProcess), mainThread(process.hThread);
    return waitForChild(childProcess.get(), timeoutMs);
}

ChildOutput runChildCapturing(std::wstring commandLine, unsigned long timeoutMs,
                              const wchar_t* currentFolder) {
    ChildOutput result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle outputRead, outputWrite, errorsRead, errorsWrite;
    if (!CreatePipe(outputRead.receive(), outputWrite.receive(), &inherit, 0) ||
        !CreatePipe(errorsRead.receive(), errorsWrite.receive(), &inherit, 0))
        return result;
    SetHandleInformation(outputRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorsRead.get(), HANDLE_FLAG_INHERIT, 0);
    UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = outputWrite.get();
    startup.hStdError = errorsWrite.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, currentFolder, &startup,
                        &process))
        return result;
    UniqueHandle childProcess(process.hProcess), mainThread(process.hThread);
    // Only the child may hold the write ends now, so the reads end when it does.
    outputWrite.reset();
    errorsWrite.reset();
    // Both pipes are read at once: a child blocked on a full one would never end.
    std::thread errorsReader([&] { readAll(errorsRead.get(), result.errors); });
    std::thread outputReader([&] { readAll(outputRead.get(), result.output); });
    result.exitCode = waitForChild(childProcess.get(), timeoutMs);
    outputReader.join();
    errorsReader.join();
    return result;
}

}  // namespace testsupport
