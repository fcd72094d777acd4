// One log file: formatting, buffering, size-based rotation. Internal to the service.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "win/lock.h"
#include "win/scopedhandle.h"

namespace DMQ {
namespace dmqlogger {

struct FileSettings {
    std::wstring path;
    unsigned long long maxBytes = 0;  // 0: never rotate
    unsigned maxFiles = 1;
    unsigned bufferRecords = 1;
    std::string beginSentinel;
    std::string endSentinel;
};

// One formatted line: time, level, category, thread, source file and line, function, message.
std::string formatRecord(std::string const& category, int level, const char* file, int line,
                         const char* function, std::string const& message);

// After a failure, an operation on the file is tried again only once a pause has passed: a
// try per record would cost a failing system call each.
class RetryPause {
public:
    bool due() const;
    bool note(bool succeeded);  // gives succeeded back

private:
    ULONGLONG retryAt_ = 0;
};

class LogFile {
public:
    explicit LogFile(FileSettings settings);
    ~LogFile();
    LogFile(LogFile const&) = delete;
    LogFile& operator=(LogFile const&) = delete;

    bool open();  // opens (or creates) the file now; false when it cannot be opened
    void append(std::string record);
    void flush();
    void deleteAll();
    void setMaxLevel(int level);
    bool accepts(int level) const;

private:
    void writeLocked(std::string const& text);
    bool ensureOpenLocked();
    bool openForWritingLocked();
    void closeLocked();
    bool rotateLocked();
    void flushLocked();
    std::wstring rotatedName(unsigned index) const;
    std::wstring stagingName() const;
    std::wstring expiringName() const;
    static bool isTaken(std::wstring const& name);

    FileSettings settings_;
    mutable orvaniutils::win::SrwLock mutex_;
    orvaniutils::win::UniqueHandle handle_;
    unsigned long long size_ = 0;
    std::deque<std::string> pending_;  // bounded: while the file cannot be opened the oldest go
    RetryPause reopen_;
    RetryPause rotation_;
    int maxLevel_ = 0x7fffffff;
};

}  // namespace dmqlogger
}  // namespace DMQ
