// The logging service for the host build: every category has debug on, so the library
// composes each record it would write (its message parts run under the sanitizers too), and
// the record goes nowhere.
#include "dmqlogger.h"

struct DMQLogger {};

namespace {
DMQLogger theLogger;
}

DMQLogger* DMQLogger_getLogger(const char*) { return &theLogger; }
DMQLogger* DMQLogger_findLogger(const char*) { return &theLogger; }
int DMQLogger_initialize(const char*) { return 1; }
int DMQLog_isDebugEnabled(DMQLogger*) { return 1; }
void DMQLogger_setDebugEnabled(const char*, int) {}
void DMQLog(DMQLogger*, DMQLogLevel, const char*, int, const char*, std::string const&) {}
void DMQLog(DMQLogger*, DMQLogLevel, const char*, int, const char*, std::wstring const&) {}
void DMQLogger_flush() {}
