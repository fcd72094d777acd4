// Log categories for the client's own modules.
#pragma once

#include <string>

#include "dmqlogger.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

// Holds a category name and the logging service's handle for it. Copies share the handle;
// nothing releases it.
class ORVANIUTILS_API Logger {
public:
    explicit Logger(const char* category);

    // The constructor's text, valid as long as this object lives.
    const char* GetCategory();
    operator DMQLogger*();

    // Opens the main log "orvani.log" and the UI log "orvani_ui.log" in the folder that the
    // bootstrap key "OrvaniLogDirectory" names, or else in FileUtils::getLogDirectory(); the
    // folder is created when missing. Writes "Start UI Log" as the UI log's first record.
    // Never throws: when the folder cannot be had (the getter throws when a user folder
    // variable is too long), both logs go to the user's temporary folder
    // (FileUtils::getUserTempDirectory()) and a warning in the main log says why; without a
    // temporary folder either, no log is started and the debugger output says why. Only the
    // first call does anything; a call on another thread meanwhile waits for it.
    static void Init();
    // One record in the UI log, the message written as UTF-8; a null file or function is an
    // empty text. Nothing happens before Init. Any thread may call these three.
    static void OrvaniUILog(std::string category, DMQLogLevel level, const char* file, int line,
                            const char* function, std::wstring const& message);
    static void UILogFlush();
    // Removes the UI log files; the next record starts a new file.
    static void UILogPurge();

private:
    std::string category;
    DMQLogger* handle;
};

}  // namespace orvaniutils
