// The one exception the library throws itself, where a function's contract says it throws
// std::exception: std::exception carries no message on this runtime, this one does, and callers
// catch it as std::exception and read what().
#pragma once

#include <exception>
#include <string>

namespace orvaniutils {

class MessageException : public std::exception {
public:
    explicit MessageException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace orvaniutils
