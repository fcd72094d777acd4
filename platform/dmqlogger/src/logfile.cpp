#include "logfile.h"

#include <algorithm>
#include <cstdio>

namespace DMQ {
namespace dmqlogger {

namespace {

// How long a log file that could not be opened is left alone before the next try: a record
// per try would cost a failing CreateFile each.
const ULONGLONG kReopenIntervalMs = 1000;

const char* levelName(int level) {
    switch (level) {
    case DMQ_LOG_FATAL: return "FATAL";
    case DMQ_LOG_ERROR: return "ERROR";
    case DMQ_LOG_WARNING: return "WARN ";
    case DMQ_LOG_INFO: return "INFO ";
    case DMQ_LOG_DEBUG: return "DEBUG";
    default: return "TRACE";
    }
}

}  // namespace

std::string formatRecord(std::string const& category, int level, const char* file, int line,
                         const char* function, std::string const& message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[96];
    std::snprintf(head, sizeof head, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s [%lu] ",
                   now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                   now.wMilliseconds, levelName(level), GetCurrentThreadId());
    std::string record(head);
    record.reserve(record.size() + category.size() + message.size() + 64);
    record += category;
    record += ' ';
    record += file ? file : "";
    record += ':';
    record += std::to_string(line);
    record += ' ';
    record += function ? function : "";
    record += " - ";
    record += message;
    record += '\n';
    return record;
}

LogFile::LogFile(FileSettings settings) : settings_(std::move(settings)) {}

LogFile::~LogFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
}

bool LogFile::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ensureOpenLocked();
}

void LogFile::setMaxLevel(int level) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxLevel_ = level;
}

bool LogFile::accepts(int level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return level <= maxLevel_;
}

void LogFile::append(std::string record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Records wait here only while the buffer fills or the file cannot be opened; in the
    // second case the oldest give way, as they do before the main log starts.
    const size_t limit = std::max<size_t>(DMQLOGGER_PENDING_LIMIT, settings_.bufferRecords);
    if (pending_.size() >= limit) pending_.pop_front();
    pending_.push_back(std::move(record));
    if (pending_.size() >= settings_.bufferRecords) flushLocked();
}

void LogFile::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    flushLocked();
}

void LogFile::deleteAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    handle_.reset();
    DeleteFileW(settings_.path.c_str());
    for (unsigned i = 1; i < settings_.maxFiles; ++i) DeleteFileW(rotatedName(i).c_str());
    size_ = 0;
}

void LogFile::flushLocked() {
    if (pending_.empty()) return;
    if (!openForWritingLocked()) return;  // the records stay pending until the file can be opened
    std::deque<std::string> records;
    records.swap(pending_);
    for (auto const& record : records) {
        if (settings_.maxBytes != 0 && size_ > settings_.beginSentinel.size() &&
            size_ + record.size() > settings_.maxBytes)
            rotateLocked();
        writeLocked(record);
    }
}

bool LogFile::ensureOpenLocked() {
    if (handle_) return true;
    handle_.reset(CreateFileW(settings_.path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_) return false;
    LARGE_INTEGER size;
    size_ = GetFileSizeEx(handle_.get(), &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
    if (size_ == 0) writeLocked(settings_.beginSentinel);
    return true;
}

bool LogFile::openForWritingLocked() {
    if (retryOpenAt_ != 0 && GetTickCount64() < retryOpenAt_) return false;
    if (ensureOpenLocked()) {
        retryOpenAt_ = 0;
        return true;
    }
    retryOpenAt_ = GetTickCount64() + kReopenIntervalMs;
    return false;
}

void LogFile::writeLocked(std::string const& text) {
    if (text.empty() || !handle_) return;
    DWORD written = 0;
    if (WriteFile(handle_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        size_ += written;
}

void LogFile::closeLocked() {
    flushLocked();
    if (!handle_) return;
    writeLocked(settings_.endSentinel);
    handle_.reset();
}

std::wstring LogFile::rotatedName(unsigned index) const {
    return settings_.path + L"." + std::to_wstring(index);
}

void LogFile::rotateLocked() {
    writeLocked(settings_.endSentinel);
    handle_.reset();
    if (settings_.maxFiles <= 1) {
        DeleteFileW(settings_.path.c_str());
    } else {
        DeleteFileW(rotatedName(settings_.maxFiles - 1).c_str());
        for (unsigned i = settings_.maxFiles - 1; i > 1; --i)
            MoveFileExW(rotatedName(i - 1).c_str(), rotatedName(i).c_str(), MOVEFILE_REPLACE_EXISTING);
        MoveFileExW(settings_.path.c_str(), rotatedName(1).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    size_ = 0;
    ensureOpenLocked();
}

}  // namespace dmqlogger
}  // namespace DMQ
