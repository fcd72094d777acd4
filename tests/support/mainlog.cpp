/*
 * Starts the process's single main log and turns its text back into records. Reads flush the
 * logger first, then load the whole file, and the offsets callers pass are byte positions in that
 * text.
 */
#include "support/mainlog.h"

#include <sstream>

#include "dmqlogger.h"

namespace testsupport {

std::vector<std::string> linesOf(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<LogRecord> recordsOf(std::string const& text) {
    std::vector<LogRecord> records;
    for (std::string const& line : linesOf(text)) {
        std::istringstream fields(line);
        std::string date, time, fileAndLine, dash;
        LogRecord record;
        fields >> date >> time >> record.level >> record.thread >> record.category >> fileAndLine >>
            record.function >> dash;
        // The first " - " ends the header, so a message may contain the same mark: "run - got -
        // it" gives the function run and the message "got - it".
        size_t message = line.find(" - ");
        if (dash != "-" || message == std::string::npos) continue;
        record.file = fileAndLine.substr(0, fileAndLine.rfind(':'));
        record.message = line.substr(message + 3);
        records.push_back(record);
    }
    return records;
}

MainLog& MainLog::instance() {
    static MainLog log;
    return log;
}

// path_ is built from dir_, which must therefore stay declared before it.
MainLog::MainLog() : path_(dir_.file(L"orvani.log")) {
    started_ = DMQLogger_initialize(utf8(path_).c_str()) == 0;
}

std::string MainLog::text() {
    DMQLogger_flush();
    return readFile(path_);
}

std::string MainLog::textSince(size_t offset) {
    std::string all = text();
    // substr throws for an offset beyond the end, so that case gives an empty string.
    return offset < all.size() ? all.substr(offset) : std::string();
}

}  // namespace testsupport
