// The process's main log as the tests read it. The logging service takes one main log per
// process, so every test of a program shares it: a test notes the log's size when it starts and
// reads only the records added since.
//
//     size_t before = testsupport::MainLog::instance().size();
//     ...
//     for (auto const& record : testsupport::MainLog::instance().recordsSince(before)) ...
#pragma once

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace testsupport {

// One line "<date> <time> <LEVEL> [<thread>] <category> <file>:<line> <function> - <message>".
struct LogRecord {
    std::string level;   // FATAL, ERROR, WARN, INFO, DEBUG or TRACE
    std::string thread;  // "[<id>]"
    std::string category;
    std::string file;
    std::string function;
    std::string message;
};

// The non-empty lines of a text.
std::vector<std::string> linesOf(std::string const& text);

// The records among the lines of a log text; other lines (the file's sentinels) are skipped.
std::vector<LogRecord> recordsOf(std::string const& text);

class MainLog {
public:
    // Starts the main log in a temporary folder of its own on first use.
    static MainLog& instance();

    bool started() const { return started_; }
    std::wstring const& path() const { return path_; }

    // Everything written so far (the service's buffer is flushed first).
    std::string text();
    size_t size() { return text().size(); }
    std::string textSince(size_t offset);
    std::vector<LogRecord> recordsSince(size_t offset) { return recordsOf(textSince(offset)); }

private:
    MainLog();

    TempDir dir_;
    std::wstring path_;
    bool started_ = false;
};

}  // namespace testsupport
