#include "support/testsupport.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/childprocess.h"
#include "win/modulepath.h"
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
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.get(), &data));
        // The open search handle keeps the folder in use, so it is closed before the folder itself
        // is removed.
        find.reset();
    }
    RemoveDirectoryW(path.c_str());
}

std::string utf8(std::wstring const& text) { return orvaniutils::win::utf16ToUtf8(text); }

std::wstring utf16(std::string const& text) { return orvaniutils::win::utf8ToUtf16(text); }

TempDir::TempDir(Name name) {
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    std::wstring root(base, n);
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    for (;;) {
        if (name == Name::EightDotThree) {
            // "ov" and six hex digits; a name taken already (by another process too) is skipped.
            wchar_t shortName[9];
            std::swprintf(
                shortName, 9, L"ov%06x",
                ((GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() * 40503u) ^ counter++) & 0xFFFFFFu);
            path_ = root + L"\\" + shortName;
        } else {
            path_ = root + L"\\orvani-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
        }
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

TempDir::~TempDir() { removeTree(path_); }

std::string TempDir::pathUtf8() const { return utf8(path_); }

ScopedEnv::ScopedEnv(std::wstring name, const wchar_t* value) : name_(std::move(name)) {
    // With no buffer the call returns the size needed, including the terminator: an empty variable
    // gives 1 and an absent one 0, which keeps the two apart for the destructor.
    DWORD n = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (n > 0) {
        std::vector<wchar_t> buffer(n);
        GetEnvironmentVariableW(name_.c_str(), buffer.data(), n);
        hadValue_ = true;
        oldValue_ = buffer.data();
    }
    // A null value removes the variable, here and when the destructor restores one that was
    // absent.
    SetEnvironmentVariableW(name_.c_str(), value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr); }

std::string readFile(std::wstring const& path) {
    // Sharing for writing and deletion lets a file be read while another handle, such as a
    // logger's, still has it open. A file that cannot be opened reads as empty.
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
    // CREATE_ALWAYS discards the previous content, so the file never keeps a longer old ending.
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

// A pipe that a child writes into and what was read from it so far.
struct Capture {
    // Both members are borrowed: the pipe and the string must outlive the wait.
    HANDLE pipe;
    std::string* into;
};

// Waits for a started child at most timeoutMs, taking what it writes into the captured pipes,
// and ends it when the time is up.
unsigned long waitForChild(HANDLE childProcess, unsigned long timeoutMs,
                           std::vector<Capture> const& captures) {
    auto takeWhatIsThere = [&] {
        for (Capture const& capture : captures) {
            DWORD available = 0;
            // Peeking first keeps ReadFile from blocking on an empty pipe. The loop goes on until
            // nothing is available, since one pass takes at most 65536 bytes.
            while (PeekNamedPipe(capture.pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
                char buffer[65536];
                DWORD read = 0;
                if (!ReadFile(capture.pipe, buffer, sizeof buffer < available ? sizeof buffer : available,
                              &read, nullptr) ||
                    !read)
                    break;
                capture.into->append(buffer, read);
            }
        }
    };
    // Polled rather than read to their ends: a grandchild may hold a pipe open for longer, and a
    // child blocked on one full pipe would never end.
    const bool capturing = !captures.empty();
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // This value stays when the child has to be terminated, so callers can tell a timeout from an
    // exit code.
    DWORD code = kChildTimedOut;
    for (;;) {
        takeWhatIsThere();
        // With pipes to empty the wait is cut into slices of 10 ms; without them a single wait
        // covers the whole timeout, which is why a failed wait then ends the loop without looking
        // at the deadline.
        if (WaitForSingleObject(childProcess, capturing ? 10 : timeoutMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(childProcess, &code);
            break;
        }
        if (!capturing || GetTickCount64() >= deadline) {
            if (TerminateProcess(childProcess, kChildTimedOut))
                // Ending is asynchronous: the child's windows and files are gone only once it has
                // ended, and the next test may look for them.
                WaitForSingleObject(childProcess, timeoutMs);
            break;
        }
    }
    // The child may have written between the last poll and its end, and those bytes are still in
    // the pipe.
    takeWhatIsThere();
    return code;
}

// Makes a handle inheritable for the time of one CreateProcessW, so that no other child
// started meanwhile keeps it.
class InheritedFor {
public:
    explicit InheritedFor(HANDLE handle) : handle_(handle) {
        // A null handle is skipped in both places, so optional streams can be passed without a
        // check.
        if (handle_) SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    ~InheritedFor() {
        if (handle_) SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 0);
    }
    InheritedFor(InheritedFor const&) = delete;
    InheritedFor& operator=(InheritedFor const&) = delete;

private:
    HANDLE handle_;
};

}  // namespace

StartedChild startChild(std::wstring commandLine, ChildOptions const& options) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueHandle emptyInput;
    if (options.output) {
        if (!options.input)
            emptyInput.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = options.input ? options.input : emptyInput.get();
        startup.hStdOutput = options.output;
        // Without a separate error handle both streams share one pipe, and their text arrives in
        // the order written.
        startup.hStdError = options.errors ? options.errors : options.output;
    }
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    {
        // The inner scope takes the inherit flags away again as soon as CreateProcessW returns,
        // whether it succeeded or not.
        InheritedFor input(startup.hStdInput), output(options.output), errors(options.errors);
        // CreateProcessW may write into the command line, so it gets the function's own copy.
        // Handles are inherited only when output is redirected.
        started = CreateProcessW(options.applicationName, &commandLine[0], nullptr, nullptr,
                                 options.output != nullptr, options.creationFlags, nullptr,
                                 options.currentFolder, &startup, &process);
    }
    StartedChild child;
    if (!started) return child;
    // Success is recorded apart from the handle, because the process handle can be null for a
    // child that did start.
    child.started = true;
    child.process.reset(process.hProcess);
    child.mainThread.reset(process.hThread);
    child.id = process.dwProcessId;
    child.mainThreadId = process.dwThreadId;
    return child;
}

unsigned long runChild(std::wstring commandLine, unsigned long timeoutMs, const wchar_t* applicationName,
                       const wchar_t* currentFolder) {
    StartedChild child = startChild(std::move(commandLine), {applicationName, currentFolder});
    if (!child) return kChildNotStarted;
    return waitForChild(child.process.get(), timeoutMs, {});
}

ChildRun runChildCapturingOutput(std::wstring commandLine, unsigned long timeoutMs,
                                 const wchar_t* applicationName, const wchar_t* currentFolder,
                                 Streams streams) {
    ChildRun run;
    UniqueHandle output, childsOutput, errors, childsErrors;
    if (!CreatePipe(output.receive(), childsOutput.receive(), nullptr, 0)) return run;
    if (streams == Streams::Apart && !CreatePipe(errors.receive(), childsErrors.receive(), nullptr, 0))
        return run;
    // With the streams together childsErrors is still null, and startChild then sends the errors
    // to the output pipe.
    StartedChild child = startChild(
        std::move(commandLine), {applicationName, currentFolder, 0, childsOutput.get(), childsErrors.get()});
    if (!child) return run;
    // The child's copies are the only writers left.
    childsOutput.reset();
    childsErrors.reset();
    // The captures point into run, which is filled while the child is still running.
    std::vector<Capture> captures{{output.get(), &run.output}};
    if (errors) captures.push_back({errors.get(), &run.errors});
    run.exitCode = waitForChild(child.process.get(), timeoutMs, captures);
    return run;
}

std::wstring programPath() { return orvaniutils::win::modulePath(nullptr); }

std::wstring programFolder() {
    std::wstring const path = programPath();
    // The backslash is left out: C:\t\a.exe gives C:\t, and besideThisProgram adds its own.
    return path.substr(0, path.rfind(L'\\'));
}

std::wstring besideThisProgram(std::wstring const& name) { return programFolder() + L"\\" + name; }

bool reachedFinalStep(ChildRun const& run) {
    // The exit code itself does not matter here, beyond the two special values: a child that
    // printed the line and then returned 1 still counts.
    return run.exitCode != kChildTimedOut && run.exitCode != kChildNotStarted &&
           run.output.find(kFinalStepLine) != std::string::npos;
}

}  // namespace testsupport
