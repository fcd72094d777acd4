// One log file: formatting, buffering, size-based rotation. Internal to the service.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "dmqlogger.h"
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
    void rotateLocked();
    void flushLocked();
    std::wstring rotatedName(unsigned index) const;

    FileSettings settings_;
    mutable std::mutex mutex_;
    orvaniutils::win::UniqueHandle handle_;
    unsigned long long size_ = 0;
    std::deque<std::string> pending_;  // bounded: while the file cannot be opened the oldest go
    ULONGLONG retryOpenAt_ = 0;        // after a failed open, the file is tried again from then on
    int maxLevel_ = 0x7fffffff;
};

}  // namespace dmqlogger
}  // namespace DMQ
