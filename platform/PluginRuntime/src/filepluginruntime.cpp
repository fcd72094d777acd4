/*
 * Turns each log record into one UTF-8 line and appends it to a file that stays open for the
 * runtime's lifetime. Local and remote records share one formatting and writing path, serialised
 * by a lock. The level and remote switches only answer queries: the write calls don't consult
 * them, so callers ask first.
 */
#include <windows.h>

#include <string>

#include "IPluginRuntime.h"
#include "win/lock.h"
#include "win/scopedhandle.h"
#include "win/utf.h"

namespace {

class FilePluginRuntime final : public IPluginRuntime {
public:
    // Append access without general write access makes each write land at the current end of file,
    // and OPEN_ALWAYS keeps the records of earlier runs.
    FilePluginRuntime(const wchar_t* path, int maxLevel, bool remoteEnabled)
        : file_(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)),
          maxLevel_(maxLevel),
          remoteEnabled_(remoteEnabled) {}

    void writeLog(int level, const char* file, std::string module, int line, const char* function,
                  std::wstring const& message) override {
        write("LOCAL", level, file, module, line, function, message);
    }
    void writeRemoteLog(int level, const char* file, std::string module, int line, const char* function,
                        std::wstring const& message) override {
        write("REMOTE", level, file, module, line, function, message);
    }
    // Lower numbers are more severe: with maxLevel_ 3, levels 2 and 3 are enabled and 5 is not.
    bool isLogLevelEnabled(int level) override { return level <= maxLevel_; }
    bool isRemoteLogEnabled() override { return remoteEnabled_; }

private:
    void write(const char* kind, int level, const char* file, std::string const& module, int line,
               const char* function, std::wstring const& message) {
        // Built before the lock is taken, so threads wait only for the write itself. Gives, for
        // example, "LOCAL 2 a.cpp:10 f [m] - text"; a null file or function becomes empty text.
        std::string record = std::string(kind) + " " + std::to_string(level) + " " + (file ? file : "") +
                             ":" + std::to_string(line) + " " + (function ? function : "") + " [" + module +
                             "] - " + orvaniutils::win::utf16ToUtf8(message) + "\r\n";
        auto guard = lock_.lockExclusive();
        // WriteFile requires this count when no OVERLAPPED is passed.
        DWORD written = 0;
        WriteFile(file_.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    }

    orvaniutils::win::UniqueHandle file_;
    int maxLevel_;
    bool remoteEnabled_;
    orvaniutils::win::SrwLock lock_;
};

}  // namespace

IPluginRuntime* createFilePluginRuntime(const wchar_t* path, int maxLevel, bool remoteEnabled) {
    return new FilePluginRuntime(path, maxLevel, remoteEnabled);
}

// Deleting here keeps new and delete in the same module; null is a no-op.
void destroyFilePluginRuntime(IPluginRuntime* runtime) { delete runtime; }
