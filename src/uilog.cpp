// The client's UI log, beside the main log of the logging service.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "NLXCoreUtils.h"
#include "dmqlogger.h"
#include "logging.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/logger.h"
#include "orvaniutils/textutils.h"
#include "win/lock.h"

namespace orvaniutils {

namespace {

using DMQ::dmqlogger::Configuration;
using DMQ::dmqlogger::LogController;

const char kBeginSentinel[] = "\nORVANI_UI_LOG_FILE_BEGINS_HERE\n";
const char kEndSentinel[] = "\nORVANI_UI_LOG_FILE_ENDED_HERE\n";
static_assert(sizeof kBeginSentinel - 1 == 32 && sizeof kEndSentinel - 1 == 31,
              "the sentinels' fixed lengths");

// A thread may log while Init runs: it sees either no controller or a whole one, never a
// started log without its controller.
struct UiLog {
    win::SrwLock initializing;
    bool started = false;  // under initializing
    std::shared_ptr<LogController> controller;

    std::shared_ptr<LogController> current() { return std::atomic_load(&controller); }
};

UiLog& uiLog() {
    static UiLog log;
    return log;
}

// Where both logs go; when that is not the folder they belong in, why not.
struct LogFolder {
    std::string path;  // empty: nowhere
    std::string fallbackReason;
};

LogFolder logFolder() {
    try {
        NLXCoreUtils::PropertyFileUtil properties(NLXCoreUtils::FileUtils::getBootstrapFilePath());
        std::string folder;
        if (properties.getValue("OrvaniLogDirectory", folder) && !folder.empty()) return {folder, {}};
        return {FileUtils::getLogDirectory(), {}};
    } catch (std::exception const& error) {
        // The default folder's getter throws when a user folder variable is longer than a
        // Windows path; the client calls Init before it has a window to report anything in.
        return {toString(FileUtils::getUserTempDirectory()), error.what()};
    }
}

}  // namespace

void Logger::Init() {
    UiLog& log = uiLog();
    auto held = log.initializing.lockExclusive();
    if (log.started) return;
    const LogFolder where = logFolder();
    if (where.path.empty()) {
        OutputDebugStringW(toWideString("The logs are not started: " + where.fallbackReason).c_str());
        log.started = true;
        return;
    }
    const std::string& folder = where.path;
    // A new profile has no log folder yet; the logs would otherwise be lost.
    static_cast<void>(NLXCoreUtils::FileUtils::createDirectory(folder));
    static_cast<void>(DMQLogger_initialize((folder + "\\orvani.log").c_str()));
    if (!where.fallbackReason.empty())
        ORVANI_LOG_TO(DMQLogger_getLogger("ui-log"), DMQ_LOG_WARNING,
                      "The log folder could not be composed ("
                          << where.fallbackReason << "); the logs are written to the temporary folder "
                          << folder);
    auto configuration =
        std::make_shared<Configuration>(folder + "\\orvani_ui.log", 1, 5, 1, kBeginSentinel, kEndSentinel);
    auto controller = std::make_shared<LogController>(configuration);
    // Written before the controller is published, so that it stays the first record even when
    // other threads are logging already.
    controller->log(std::string(), DMQ_LOG_INFO, std::string(), 0, std::string(), "Start UI Log");
    std::atomic_store(&log.controller, controller);
    log.started = true;
}

void Logger::OrvaniUILog(std::string category, DMQLogLevel level, const char* file, int line,
                         const char* function, std::wstring const& message) {
    if (auto controller = uiLog().current())
        controller->log(category, level, file ? file : "", line, function ? function : "", toString(message));
}

void Logger::UILogFlush() {
    if (auto controller = uiLog().current()) controller->flush();
}

void Logger::UILogPurge() {
    if (auto controller = uiLog().current()) controller->deleteLogs();
}

}  // namespace orvaniutils
