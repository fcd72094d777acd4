#include "logfile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace DMQ {
namespace dmqlogger {

namespace {

const ULONGLONG kRetryPauseMs = 1000;

const char* levelName(int level) {
    switch (level) {
        case DMQ_LOG_FATAL:
            return "FATAL";
        case DMQ_LOG_ERROR:
            return "ERROR";
        case DMQ_LOG_WARNING:
            return "WARN ";
        case DMQ_LOG_INFO:
            return "INFO ";
        case DMQ_LOG_DEBUG:
            return "DEBUG";
        default:
            return "TRACE";
    }
}

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool deleteIfPresent(std::wstring const& name) {
    return DeleteFileW(name.c_str()) || missing(GetLastError());
}

// The renames of one rotation, undone in reverse order when a later one fails, so that a
// rotation either happens whole or leaves every file where it was.
class RenameSteps {
public:
    RenameSteps() = default;
    RenameSteps(RenameSteps const&) = delete;
    RenameSteps& operator=(RenameSteps const&) = delete;
    ~RenameSteps() {
        for (auto step = done_.rbegin(); step != done_.rend(); ++step)
            MoveFileExW(step->second.c_str(), step->first.c_str(), 0);
    }

    // A missing source is no failure: there is nothing to move.
    bool moveIfPresent(std::wstring const& from, std::wstring const& to, DWORD flags = 0) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) {
            done_.emplace_back(from, to);
            return true;
        }
        return missing(GetLastError());
    }

    void keep() { done_.clear(); }

private:
    std::vector<std::pair<std::wstring, std::wstring>> done_;
};

}  // namespace

bool RetryPause::due() const { return retryAt_ == 0 || GetTickCount64() >= retryAt_; }

bool RetryPause::note(bool succeeded) {
    retryAt_ = succeeded ? 0 : GetTickCount64() + kRetryPauseMs;
    return succeeded;
}

std::string formatRecord(std::string const& category, int level, const char* file, int line,
                         const char* function, std::string const& message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[96];
    // The fields' widths are bounded and snprintf always ends the text, so a shortened head
    // could only lose its end.
    (void)std::snprintf(head, sizeof head, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s [%lu] ", now.wYear,
                        now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                        levelName(level), GetCurrentThreadId());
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
    auto lock = mutex_.lockExclusive();
    closeLocked();
}

bool LogFile::open() {
    auto lock = mutex_.lockExclusive();
    return ensureOpenLocked();
}

void LogFile::setMaxLevel(int level) {
    auto lock = mutex_.lockExclusive();
    maxLevel_ = level;
}

bool LogFile::accepts(int level) const {
    auto lock = mutex_.lockExclusive();
    return level <= maxLevel_;
}

void LogFile::append(std::string record) {
    auto lock = mutex_.lockExclusive();
    // Records wait here only while the buffer fills or the file cannot be opened; in the
    // second case the oldest give way, as they do before the main log starts.
    const size_t limit = std::max<size_t>(DMQLOGGER_PENDING_LIMIT, settings_.bufferRecords);
    if (pending_.size() >= limit) pending_.pop_front();
    pending_.push_back(std::move(record));
    if (pending_.size() >= settings_.bufferRecords) flushLocked();
}

void LogFile::flush() {
    auto lock = mutex_.lockExclusive();
    flushLocked();
}

void LogFile::deleteAll() {
    auto lock = mutex_.lockExclusive();
    pending_.clear();
    handle_.reset();
    DeleteFileW(settings_.path.c_str());
    for (unsigned i = 1; i < settings_.maxFiles; ++i) DeleteFileW(rotatedName(i).c_str());
    DeleteFileW(stagingName().c_str());
    DeleteFileW(expiringName().c_str());
    size_ = 0;
}

void LogFile::flushLocked() {
    if (pending_.empty()) return;
    if (!openForWritingLocked()) return;  // the records stay pending until the file can be opened
    std::deque<std::string> records;
    records.swap(pending_);
    for (auto record = records.begin(); record != records.end(); ++record) {
        if (settings_.maxBytes != 0 && size_ > settings_.beginSentinel.size() &&
            size_ + record->size() > settings_.maxBytes && rotation_.due())
            rotation_.note(rotateLocked());
        if (!handle_) {
            // The next file could not be started: the rest wait for it.
            pending_.assign(std::make_move_iterator(record), std::make_move_iterator(records.end()));
            return;
        }
        writeLocked(*record);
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

bool LogFile::openForWritingLocked() { return reopen_.due() && reopen_.note(ensureOpenLocked()); }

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

// Where the live file waits until the rotated files have made room for it, and where the
// oldest one waits until the rotation is complete. A leftover of a rotation that died is
// written over.
std::wstring LogFile::stagingName() const { return settings_.path + L".rotating"; }
std::wstring LogFile::expiringName() const { return settings_.path + L".expiring"; }

// Whether something the logger cannot replace stands at the name: a folder (which it never
// made and never deletes) or a read-only file. Such a name is passed over, so that it cannot
// stop every rotation to come.
bool LogFile::isTaken(std::wstring const& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// False, with every file where it was, when a file cannot be moved: another program holds it
// open without delete sharing. The live file is moved first, while this handle (which shares
// delete) still holds it, so that the records can go on into it when that fails; no older file
// is touched before it has moved, and the oldest is deleted only once all have.
//
// A rotated name that is taken is passed over: the files move from one free name to the next,
// and with no free name the live file starts afresh. Where a name of the rotation's own is
// taken, the live file moves last, straight to the first free name (or is deleted, with no
// free name), and the oldest file is deleted at once instead of last, so that a failure after
// that can no longer bring it back.
bool LogFile::rotateLocked() {
    std::vector<std::wstring> history;  // newest first
    for (unsigned i = 1; i < settings_.maxFiles; ++i)
        if (!isTaken(rotatedName(i))) history.push_back(rotatedName(i));
    const bool stagesLive = !isTaken(stagingName());
    const bool stagesOldest = !history.empty() && !isTaken(expiringName());
    RenameSteps steps;
    if (stagesLive && !steps.moveIfPresent(settings_.path, stagingName(), MOVEFILE_REPLACE_EXISTING))
        return false;
    const std::wstring& live = stagesLive ? stagingName() : settings_.path;
    if (!history.empty()) {
        const bool oldestGone =
            stagesOldest ? steps.moveIfPresent(history.back(), expiringName(), MOVEFILE_REPLACE_EXISTING)
                         : deleteIfPresent(history.back());
        if (!oldestGone) return false;
        for (size_t i = history.size() - 1; i > 0; --i)
            if (!steps.moveIfPresent(history[i - 1], history[i])) return false;
        if (!steps.moveIfPresent(live, history.front())) return false;
    } else if (!stagesLive && !deleteIfPresent(live)) {  // free once this handle is closed
        return false;
    }
    steps.keep();
    writeLocked(settings_.endSentinel);
    handle_.reset();
    if (stagesOldest)
        DeleteFileW(expiringName().c_str());
    else if (history.empty() && stagesLive)
        DeleteFileW(stagingName().c_str());
    size_ = 0;
    reopen_.note(ensureOpenLocked());
    return true;
}

}  // namespace dmqlogger
}  // namespace DMQ
