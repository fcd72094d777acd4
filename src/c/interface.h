// The machinery every function of the C interface shares: the status objects, the one place
// where a C++ exception becomes a status, and the text-in and text-out rules of
// orvaniutils/c/base.h, written once for both widths.
#pragma once

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "orvaniutils/c/base.h"

struct OuStatus {
    OuStatusCode code;
    std::string message;
};

struct OuStringList {
    std::vector<std::string> items;
};

struct OuWideStringList {
    std::vector<std::wstring> items;
};

namespace orvaniutils {
namespace c_interface {

// Thrown inside an interface function for an argument the conventions refuse.
class ArgumentError : public std::exception {
public:
    explicit ArgumentError(char const* what) noexcept : what_(what) {}
    char const* what() const noexcept override { return what_; }

private:
    char const* what_;  // a literal
};

// Never null: when the status itself cannot be allocated, the shared out-of-memory status
// (which ou_Status_Release leaves alone) stands in for it.
OuStatus* makeStatus(OuStatusCode code, char const* message) noexcept;
// Shared and never freed: the size query answers without allocating.
OuStatus* bufferTooSmall() noexcept;

// Runs the body of an interface function, which returns its status (null for success), and
// turns whatever it throws into a status.
template <class Body>
OuStatus* guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (ArgumentError const& error) {
        return makeStatus(OU_INVALID_ARGUMENT, error.what());
    } catch (std::bad_alloc const&) {
        return makeStatus(OU_OUT_OF_MEMORY, "out of memory");
    } catch (std::exception const& error) {
        return makeStatus(OU_FAILED, error.what());
    } catch (...) {
        return makeStatus(OU_FAILED, "unknown exception");
    }
}

template <class Char>
std::size_t unitsUpToNul(Char const* text) {
    std::size_t length = 0;
    while (text[length] != Char()) ++length;
    return length;
}

template <class Char>
std::basic_string<Char> inText(Char const* text, std::size_t length) {
    if (!text) {
        if (length == 0) return {};
        throw ArgumentError("a text pointer is null while its length is not 0");
    }
    if (length == OU_NUL_TERMINATED) length = unitsUpToNul(text);
    return std::basic_string<Char>(text, length);
}

// For the C++ functions that read a NUL-terminated text: a NUL inside the length would cut
// the text short without anyone noticing.
template <class Char>
std::basic_string<Char> inTextWithoutNul(Char const* text, std::size_t length) {
    std::basic_string<Char> result = inText(text, length);
    if (result.find(Char()) != std::basic_string<Char>::npos)
        throw ArgumentError("the text holds a NUL, which this function would take as its end");
    return result;
}

template <class T>
T& outParameter(T* target) {
    if (!target) throw ArgumentError("an out-parameter is null");
    return *target;
}

template <class Char>
OuStatus* outText(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,
                  std::size_t* outLength) {
    std::size_t& reported = outParameter(outLength);
    if (!buffer && capacity != 0) throw ArgumentError("the buffer is null while its capacity is not 0");
    if (capacity == 0 || length > capacity - 1) {
        reported = length;
        return bufferTooSmall();
    }
    std::memcpy(buffer, text, length * sizeof(Char));
    buffer[length] = Char();
    reported = length;
    return nullptr;
}

template <class Char>
OuStatus* outText(std::basic_string<Char> const& text, Char* buffer, std::size_t capacity,
                  std::size_t* outLength) {
    return outText(text.data(), text.size(), buffer, capacity, outLength);
}

inline int asInt(bool value) { return value ? 1 : 0; }

// The common shapes: text to text, text to a yes/no answer.
template <class Char, class Function>
OuStatus* transformed(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,
                      std::size_t* outLength, Function&& function) noexcept {
    return guarded([&] { return outText(function(inText(text, length)), buffer, capacity, outLength); });
}

template <class Char, class Predicate>
OuStatus* answered(Char const* text, std::size_t length, int* result, Predicate&& predicate) noexcept {
    return guarded([&]() -> OuStatus* {
        int& answer = outParameter(result);
        answer = asInt(predicate(inText(text, length)));
        return nullptr;
    });
}

}  // namespace c_interface
}  // namespace orvaniutils
