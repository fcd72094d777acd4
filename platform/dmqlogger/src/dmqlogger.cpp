/*
 * Passes log records either to one process-wide main log or to separately configured log files,
 * with LogFile doing the file work for both. DMQLog formats a record on the calling thread and
 * hands it to the Service, which queues it until DMQLogger_initialize has opened the main log and
 * appends it there afterwards. The Service's lock covers the category table, the queue and the
 * main log pointer. A LogController bypasses the Service altogether: it owns its LogFile and
 * filters by level before formatting, whereas the main log takes records of every level, so
 * callers ask DMQLog_isDebugEnabled first.
 */
#include "dmqlogger.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>

#include "logfile.h"
#include "win/environment.h"
#include "win/lock.h"
#include "win/utf.h"

struct DMQLogger {
    explicit DMQLogger(std::string n) : name(std::move(n)) {}
    const std::string name;
    // Atomic because DMQLog_isDebugEnabled reads it without the Service's lock.
    std::atomic<int> debugEnabled{0};
};

namespace {

using DMQ::dmqlogger::FileSettings;
using DMQ::dmqlogger::LogFile;

// Names are compared exactly, with no trimming of spaces. With "net;ui," the names tried are
// "net", "ui" and, as start then equals the size 7, an empty one, which matches only the empty
// category.
bool listedForDebug(std::string const& category) {
    std::string const names = orvaniutils::win::environmentVariable("DMQLOGGER_DEBUG");
    if (names.empty()) return false;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find_first_of(";,", start);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(start, end - start);
        if (name == "*" || name == category) return true;
        start = end + 1;
    }
    return false;
}

// The process-wide state of the service. It is never destroyed: other modules log from their
// own static destructors, which may run after this module's.
class Service {
public:
    static Service& instance() {
        static Service* service = new Service;
        return *service;
    }

    // Entries are never erased and each logger sits in its own allocation, so a handle stays valid
    // as the map grows. The environment is consulted only when the entry is created.
    DMQLogger* logger(std::string const& category) {
        auto lock = mutex_.lockExclusive();
        auto it = loggers_.find(category);
        if (it == loggers_.end()) {
            it = loggers_.emplace(category, std::make_unique<DMQLogger>(category)).first;
            if (listedForDebug(category)) it->second->debugEnabled = 1;
        }
        return it->second.get();
    }

    DMQLogger* find(std::string const& category) {
        auto lock = mutex_.lockExclusive();
        auto it = loggers_.find(category);
        return it == loggers_.end() ? nullptr : it->second.get();
    }

    // The lock is held throughout, so no new record can overtake the queued ones. When the file
    // cannot be opened, the queue and mainLog_ are untouched and a later call may try again.
    int initialize(const char* path) {
        auto lock = mutex_.lockExclusive();
        if (mainLog_) return -1;
        FileSettings settings;
        settings.path = orvaniutils::win::utf8ToUtf16(path ? path : "");
        settings.maxBytes = 10ull * 1024 * 1024;
        settings.maxFiles = 10;
        settings.bufferRecords = 1;
        auto file = std::make_unique<LogFile>(std::move(settings));
        if (!file->open()) return -1;
        for (auto& record : pending_) file->append(std::move(record));
        pending_.clear();
        mainLog_ = std::move(file);
        return 0;
    }

    void write(std::string record) {
        LogFile* file = nullptr;
        {
            auto lock = mutex_.lockExclusive();
            if (!mainLog_) {
                // Kept until the client starts the log; the oldest go first past the limit.
                if (pending_.size() == DMQLOGGER_PENDING_LIMIT) pending_.pop_front();
                pending_.push_back(std::move(record));
                return;
            }
            file = mainLog_.get();
        }
        // Appended outside the Service's lock, so that slow file writes do not hold up category
        // lookups; LogFile has its own lock.
        file->append(std::move(record));  // the main log, once set, lives as long as the process
    }

    void flush() {
        LogFile* file = nullptr;
        {
            auto lock = mutex_.lockExclusive();
            file = mainLog_.get();
        }
        if (file) file->flush();
    }

private:
    orvaniutils::win::SrwLock mutex_;
    std::map<std::string, std::unique_ptr<DMQLogger>> loggers_;
    std::unique_ptr<LogFile> mainLog_;
    std::deque<std::string> pending_;
};

void writeRecord(DMQLogger* logger, DMQLogLevel level, const char* file, int line, const char* function,
                 std::string const& message) {
    static const std::string unknown = "(no category)";
    // The time and thread id are put in here, before any queueing, so a record written before the
    // main log starts keeps its original time.
    Service::instance().write(
        DMQ::dmqlogger::formatRecord(logger ? logger->name : unknown, level, file, line, function, message));
}

}  // namespace

DMQLogger* DMQLogger_getLogger(const char* category) {
    return Service::instance().logger(category ? category : "");
}

DMQLogger* DMQLogger_findLogger(const char* category) {
    return Service::instance().find(category ? category : "");
}

int DMQLogger_initialize(const char* mainLogPath) { return Service::instance().initialize(mainLogPath); }

int DMQLog_isDebugEnabled(DMQLogger* logger) { return logger ? logger->debugEnabled.load() : 0; }

void DMQLogger_setDebugEnabled(const char* category, int enabled) {
    // Creates the category if need be, so a setting made before the first handout lasts and
    // overrides the environment's.
    Service::instance().logger(category ? category : "")->debugEnabled = enabled ? 1 : 0;
}

void DMQLog(DMQLogger* logger, DMQLogLevel level, const char* file, int line, const char* function,
            std::string const& message) {
    writeRecord(logger, level, file, line, function, message);
}

void DMQLog(DMQLogger* logger, DMQLogLevel level, const char* file, int line, const char* function,
            std::wstring const& message) {
    writeRecord(logger, level, file, line, function, orvaniutils::win::utf16ToUtf8(message));
}

void DMQLogger_flush() { Service::instance().flush(); }

namespace DMQ {
namespace dmqlogger {

Configuration::Configuration(std::string const& path, unsigned maxFileSizeMiB, unsigned maxFiles,
                             unsigned bufferSize, std::string const& beginSentinel,
                             std::string const& endSentinel)
    : path_(path),
      maxFileSizeMiB_(maxFileSizeMiB),
      maxFiles_(maxFiles),
      bufferSize_(bufferSize),
      beginSentinel_(beginSentinel),
      endSentinel_(endSentinel) {}

Configuration::~Configuration() = default;

namespace {
FileSettings settingsOf(Configuration const& configuration) {
    FileSettings settings;
    settings.path = orvaniutils::win::utf8ToUtf16(configuration.path());
    // Widened before multiplying: 4096 MiB is 2^32 bytes, which would wrap to 0 in 32 bits and
    // mean no rotation.
    settings.maxBytes = static_cast<unsigned long long>(configuration.maxFileSizeMiB()) * 1024 * 1024;
    settings.maxFiles = configuration.maxFiles() ? configuration.maxFiles() : 1;
    settings.bufferRecords = configuration.bufferSize() ? configuration.bufferSize() : 1;
    settings.beginSentinel = configuration.beginSentinel();
    settings.endSentinel = configuration.endSentinel();
    return settings;
}
}  // namespace

LogController::LogController(std::shared_ptr<Configuration> configuration)
    : file_(std::make_unique<LogFile>(settingsOf(*configuration))) {}

// Defined here, where LogFile is a complete type; destroying it writes out buffered records and
// the end sentinel.
LogController::~LogController() = default;

void LogController::init() {}

void LogController::setLogLevel(DMQLogLevel level) { file_->setMaxLevel(level); }

void LogController::log(std::string const& category, DMQLogLevel level, std::string const& file, int line,
                        std::string const& function, std::string const& message) {
    if (!file_->accepts(level)) return;
    file_->append(formatRecord(category, level, file.c_str(), line, function.c_str(), message));
}

void LogController::flush() { file_->flush(); }

// Records still in the buffer are dropped, not written.
void LogController::deleteLogs() { file_->deleteAll(); }

}  // namespace dmqlogger
}  // namespace DMQ
