// The library's one way of writing a log record. Each source file that logs owns a category
// handle (ORVANI_LOG_CATEGORY) and writes through ORVANI_LOG or ORVANI_WLOG:
//
//     ORVANI_LOG_CATEGORY("executor");
//     ORVANI_LOG(DMQ_LOG_DEBUG, "Executing " << command->describe());
//
// A debug record is composed only when the category has debug enabled, so its message parts
// are not evaluated otherwise. Every record carries the source file, line and the qualified
// name of the function.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

#include "dmqlogger.h"

namespace orvaniutils {
namespace logging {

// The qualified name inside a __PRETTY_FUNCTION__ text: "void a::B::f(int) const" gives
// "a::B::f". Worked out at compile time, once per call site.
template <std::size_t Size>
struct QualifiedFunctionName {
    char text[Size]{};

    constexpr explicit QualifiedFunctionName(const char (&pretty)[Size]) {
        std::size_t end = Size - 1;
        // Template arguments GCC appends: " [with T = int]".
        for (std::size_t i = 0; i + 6 < Size; ++i) {
            if (pretty[i] == ' ' && pretty[i + 1] == '[' && pretty[i + 2] == 'w' && pretty[i + 3] == 'i' &&
                pretty[i + 4] == 't' && pretty[i + 5] == 'h') {
                end = i;
                break;
            }
        }
        // The parameter list: the parentheses that close last.
        std::size_t close = end;
        while (close > 0 && pretty[close - 1] != ')') --close;
        std::size_t nameEnd = end;
        if (close > 0) {
            int depth = 0;
            std::size_t i = close;
            while (i > 0) {
                --i;
                if (pretty[i] == ')')
                    ++depth;
                else if (pretty[i] == '(' && --depth == 0)
                    break;
            }
            nameEnd = i;
        }
        // The name starts after the last blank outside angle brackets (the return type ends there).
        std::size_t nameBegin = 0;
        int angle = 0;
        for (std::size_t i = nameEnd; i > 0; --i) {
            char c = pretty[i - 1];
            if (c == '>')
                ++angle;
            else if (c == '<')
                --angle;
            else if (c == ' ' && angle == 0) {
                nameBegin = i;
                break;
            }
        }
        std::size_t n = 0;
        for (std::size_t i = nameBegin; i < nameEnd; ++i) text[n++] = pretty[i];
        text[n] = '\0';
    }
};

}  // namespace logging
}  // namespace orvaniutils

// The file's category handle, obtained while the module loads and kept for its life.
#define ORVANI_LOG_CATEGORY(name)                                    \
    namespace {                                                      \
    DMQLogger* const orvaniLogCategory_ = DMQLogger_getLogger(name); \
    }                                                                \
    static_assert(true, "")

#define ORVANI_LOG_WITH_STREAM_(handle, level, StreamType, parts)                                        \
    do {                                                                                                 \
        const DMQLogLevel orvaniLevel_ = (level);                                                        \
        if (orvaniLevel_ != DMQ_LOG_DEBUG || DMQLog_isDebugEnabled(handle)) {                            \
            static constexpr ::orvaniutils::logging::QualifiedFunctionName<sizeof(__PRETTY_FUNCTION__)>  \
                orvaniFunction_(__PRETTY_FUNCTION__);                                                    \
            StreamType orvaniStream_;                                                                    \
            orvaniStream_ << parts;                                                                      \
            DMQLog(handle, orvaniLevel_, __FILE__, __LINE__, orvaniFunction_.text, orvaniStream_.str()); \
        }                                                                                                \
    } while (0)

// A record with narrow (UTF-8) message parts.
#define ORVANI_LOG(level, parts) ORVANI_LOG_WITH_STREAM_(orvaniLogCategory_, level, std::ostringstream, parts)
// A record with wide message parts; the service writes it as UTF-8.
#define ORVANI_WLOG(level, parts) \
    ORVANI_LOG_WITH_STREAM_(orvaniLogCategory_, level, std::wostringstream, parts)
// A record with narrow message parts in a category that the code was handed, for helpers that
// write on behalf of the source file that uses them.
#define ORVANI_LOG_TO(category, level, parts) \
    ORVANI_LOG_WITH_STREAM_(category, level, std::ostringstream, parts)
