// The client's logging service: category handles, records in two widths, the main log and
// separately configured log files.
#pragma once

#include <memory>
#include <string>

#ifdef DMQLOGGER_BUILD
#define DMQLOGGER_API __declspec(dllexport)
#else
#define DMQLOGGER_API __declspec(dllimport)
#endif

// Levels as the client uses them; anything above DMQ_LOG_DEBUG is treated as debug detail.
enum DMQLogLevel {
    DMQ_LOG_FATAL = 1,
    DMQ_LOG_ERROR = 2,
    DMQ_LOG_WARNING = 3,
    DMQ_LOG_INFO = 4,
    DMQ_LOG_DEBUG = 5
};

// Opaque category handle; valid for the life of the process.
struct DMQLogger;

// Hands out the handle of a category; the same name always gives the same handle. May be
// called before DMQLogger_initialize, during static initialisation of other modules.
DMQLOGGER_API DMQLogger* DMQLogger_getLogger(const char* category);

// The handle of a category that was handed out before, or null; hands out nothing.
DMQLOGGER_API DMQLogger* DMQLogger_findLogger(const char* category);

// Starts the main log at the given file. Records written before are kept (up to
// DMQLOGGER_PENDING_LIMIT of them) and written first. Returns 0 on success, -1 when the
// file cannot be opened or the log was already started elsewhere.
DMQLOGGER_API int DMQLogger_initialize(const char* mainLogPath);

// Non-zero when level-5 records of the category are wanted. Debug is off unless switched on
// by DMQLogger_setDebugEnabled or listed in the environment variable DMQLOGGER_DEBUG
// (category names separated by ';' or ',', or "*" for every category) when the category
// is first handed out.
DMQLOGGER_API int DMQLog_isDebugEnabled(DMQLogger* logger);
DMQLOGGER_API void DMQLogger_setDebugEnabled(const char* category, int enabled);

// Appends one record to the main log. Wide messages are written as UTF-8.
DMQLOGGER_API void DMQLog(DMQLogger* logger, DMQLogLevel level, const char* file, int line,
                          const char* function, std::string const& message);
DMQLOGGER_API void DMQLog(DMQLogger* logger, DMQLogLevel level, const char* file, int line,
                          const char* function, std::wstring const& message);

// Writes buffered main-log records to disk.
DMQLOGGER_API void DMQLogger_flush();

enum { DMQLOGGER_PENDING_LIMIT = 1000 };

namespace DMQ {
namespace dmqlogger {

class LogFile;

// Describes one log file. maxFileSizeMiB: the size in MiB at which the file is rotated
// (0: never); maxFiles: how many files are kept, the current one included (0 or 1: only the
// current one); bufferSize: how many records are held in memory before they are written
// (0 or 1: each record is written at once). The begin sentinel opens every file, the end
// sentinel closes it when it is rotated or its controller ends. A rotation happens whole or not
// at all: while another program holds one of the files open without delete sharing, records go
// on into the live file past its size, and the rotation is tried again a second later.
class DMQLOGGER_API Configuration {
public:
    Configuration(std::string const& path, unsigned maxFileSizeMiB, unsigned maxFiles, unsigned bufferSize,
                  std::string const& beginSentinel, std::string const& endSentinel);
    virtual ~Configuration();

    std::string const& path() const { return path_; }
    unsigned maxFileSizeMiB() const { return maxFileSizeMiB_; }
    unsigned maxFiles() const { return maxFiles_; }
    unsigned bufferSize() const { return bufferSize_; }
    std::string const& beginSentinel() const { return beginSentinel_; }
    std::string const& endSentinel() const { return endSentinel_; }

private:
    std::string path_;
    unsigned maxFileSizeMiB_;
    unsigned maxFiles_;
    unsigned bufferSize_;
    std::string beginSentinel_;
    std::string endSentinel_;
};

// Writes the records of one log file; safe to call from any thread.
class DMQLOGGER_API LogController {
public:
    explicit LogController(std::shared_ptr<Configuration> configuration);
    virtual ~LogController();
    LogController(LogController const&) = delete;
    LogController& operator=(LogController const&) = delete;

    // Nothing needs it: the file is opened at the first record.
    virtual void init();
    // Records above this level are dropped; the default keeps every level.
    virtual void setLogLevel(DMQLogLevel level);

    virtual void log(std::string const& category, DMQLogLevel level, std::string const& file, int line,
                     std::string const& function, std::string const& message);
    virtual void flush();
    // Closes the current file and removes it with its rotated predecessors; the next record
    // starts a new file.
    virtual void deleteLogs();

private:
    std::unique_ptr<LogFile> file_;
};

}  // namespace dmqlogger
}  // namespace DMQ
