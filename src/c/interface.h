// The machinery every function of the C interface shares: the status objects, the one place
// where a C++ exception becomes a status, and the text-in and text-out rules of
// orvaniutils/c/base.h, written once for both widths.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dmq/wiping.h"
#include "orvaniutils/c/base.h"
#include "textresult.h"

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

template <class Char>
using Text = std::basic_string<Char>;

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
Char const* checkedText(Char const* text, std::size_t& length) {
    static Char const kEmpty[1] = {};
    if (!text) {
        if (length == 0) return kEmpty;
        throw ArgumentError("a text pointer is null while its length is not 0");
    }
    if (length == OU_NUL_TERMINATED) length = unitsUpToNul(text);
    return text;
}

// A length no string can hold is refused as copying the text into a string refuses it.
template <class Char>
std::basic_string_view<Char> inView(Char const* text, std::size_t length) {
    Char const* checked = checkedText(text, length);
    if (length > std::basic_string<Char>().max_size())
        throw std::length_error("the text is longer than any text");
    return std::basic_string_view<Char>(checked, length);
}

template <class Char>
std::basic_string<Char> inText(Char const* text, std::size_t length) {
    return std::basic_string<Char>(inView(text, length));
}

// The C++ functions take their texts as std::string, which a C++ caller has already and a C
// caller does not: copying a short text into a new string would cost the C caller an
// allocation per call, more than many of the functions themselves. So each thread keeps a few
// strings whose capacity outlives the call (keptstrings.cpp), taken and given back in the order
// of a stack. A text of more than kKeptUnits, or one beyond the kept strings, gets a string of
// its own; a kept string's contents are wiped when it is given back, so no caller's text stays
// behind in the library's memory.
constexpr std::size_t kKeptUnits = 1024;
constexpr int kKeptStrings = 4;

struct KeptStrings {
    std::string narrow[kKeptStrings];
    std::wstring wide[kKeptStrings];
    int narrowInUse = 0;
    int wideInUse = 0;
};

// The calling thread's strings, made at its first call and freed when it ends.
KeptStrings& keptStrings();

inline std::string* keptString(KeptStrings& kept, char const*) { return kept.narrow; }
inline std::wstring* keptString(KeptStrings& kept, wchar_t const*) { return kept.wide; }
inline int& keptInUse(KeptStrings& kept, char const*) { return kept.narrowInUse; }
inline int& keptInUse(KeptStrings& kept, wchar_t const*) { return kept.wideInUse; }

template <class Char>
class InputText {
public:
    InputText(Char const* text, std::size_t length) {
        Char const* checked = checkedText(text, length);
        if (length <= kKeptUnits) {
            KeptStrings& kept = keptStrings();
            int& inUse = keptInUse(kept, checked);
            if (inUse < kKeptStrings) {
                text_ = &keptString(kept, checked)[inUse++];
                inUse_ = &inUse;
                text_->assign(checked, length);
                return;
            }
        }
        own_.assign(checked, length);
        text_ = &own_;
    }
    ~InputText() {
        if (!inUse_) return;
        dmq::wipeText(*text_);
        --*inUse_;
    }
    InputText(InputText const&) = delete;
    InputText& operator=(InputText const&) = delete;

    std::basic_string<Char> const& get() const noexcept { return *text_; }

private:
    std::basic_string<Char>* text_ = nullptr;
    int* inUse_ = nullptr;  // the thread's count of kept strings in use, when one is taken
    std::basic_string<Char> own_;
};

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
std::size_t& checkedOutput(Char const* buffer, std::size_t capacity, std::size_t* outLength) {
    std::size_t& reported = outParameter(outLength);
    if (!buffer && capacity != 0) throw ArgumentError("the buffer is null while its capacity is not 0");
    return reported;
}

template <class Char>
OuStatus* outText(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,
                  std::size_t* outLength) {
    std::size_t& reported = checkedOutput(buffer, capacity, outLength);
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

template <class Char>
InputText<Char> input(Char const* text, std::size_t length) {
    return InputText<Char>(text, length);
}

// A text that exists only when the function answered yes; otherwise an empty text, which
// needs no room in a buffer of no capacity.
template <class Char>
OuStatus* outTextIf(bool exists, std::basic_string<Char> const& text, Char* buffer, std::size_t capacity,
                    std::size_t* outLength) {
    if (exists) return outText(text, buffer, capacity, outLength);
    if (capacity == 0) {
        outParameter(outLength) = 0;
        return nullptr;
    }
    return outText(std::basic_string<Char>(), buffer, capacity, outLength);
}

inline int asInt(bool value) { return value ? 1 : 0; }

// The common shapes: text to text, text to a yes/no answer.
template <class Char, class Function>
OuStatus* transformed(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,
                      std::size_t* outLength, Function&& function) noexcept {
    return guarded([&] {
        InputText<Char> const input(text, length);
        return outText(function(input.get()), buffer, capacity, outLength);
    });
}

// A rule of textrules.h reads the caller's text where it lies and writes its result straight
// into the caller's buffer: nothing is copied in, nothing out. Only a buffer that overlaps the
// text (a caller escaping in place) has the text copied first, since the rule would overwrite
// what it has yet to read.
template <class Char, class Rule>
OuStatus* ruleText(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,
                   std::size_t* outLength, Rule&& rule) noexcept {
    return guarded([&] {
        std::basic_string_view<Char> view = inView(text, length);
        std::size_t& reported = checkedOutput(buffer, capacity, outLength);
        auto const textStart = reinterpret_cast<std::uintptr_t>(view.data());
        auto const bufferStart = reinterpret_cast<std::uintptr_t>(buffer);
        std::optional<InputText<Char>> copy;
        if (capacity != 0 && !view.empty() && textStart < bufferStart + capacity * sizeof(Char) &&
            bufferStart < textStart + view.size() * sizeof(Char)) {
            copy.emplace(view.data(), view.size());
            view = copy->get();
        }
        // The text fits when its NUL does too.
        internal::TextResult<Char> result(capacity != 0 ? buffer : nullptr, capacity != 0 ? capacity - 1 : 0);
        rule(view, result);
        reported = result.length();
        if (!result.written()) return bufferTooSmall();
        buffer[reported] = Char();
        return static_cast<OuStatus*>(nullptr);
    });
}

// A predicate over a view of the caller's text.
template <class Char, class Predicate>
OuStatus* answeredOnView(Char const* text, std::size_t length, int* result, Predicate&& predicate) noexcept {
    return guarded([&]() -> OuStatus* {
        int& answer = outParameter(result);
        answer = asInt(predicate(inView(text, length)));
        return nullptr;
    });
}

// A predicate of the C++ interface, over its std::basic_string.
template <class Char, class Predicate>
OuStatus* answered(Char const* text, std::size_t length, int* result, Predicate&& predicate) noexcept {
    return answeredOnView(text, length, result, [&](std::basic_string_view<Char> view) {
        InputText<Char> const input(view.data(), view.size());
        return predicate(input.get());
    });
}

// A new list, filled by the function, that the caller releases.
template <class List, class Fill>
OuStatus* listed(List** target, Fill&& fill) noexcept {
    return guarded([&]() -> OuStatus* {
        List*& list = outParameter(target);
        list = nullptr;
        auto made = std::make_unique<List>();
        fill(made->items);
        list = made.release();
        return nullptr;
    });
}

// A value the function computes.
template <class T, class Function>
OuStatus* valueOf(T* value, Function&& function) noexcept {
    return guarded([&]() -> OuStatus* {
        T& target = outParameter(value);
        target = function();
        return nullptr;
    });
}

// A value the function computes from the text.
template <class Char, class Value, class Parse>
OuStatus* parsed(Char const* text, std::size_t length, Value* value, Parse&& parse) noexcept {
    return guarded([&]() -> OuStatus* {
        Value& target = outParameter(value);
        target = parse(input(text, length).get());
        return nullptr;
    });
}

// A getter of the C++ interface that gives a text in one width, given through the C interface
// in both: the row names the one it has, and the other width is converted.
struct TextGetter {
    std::string (*narrow)();
    std::wstring (*wide)();
};

std::string textOf(TextGetter const& getter, char const*);
std::wstring textOf(TextGetter const& getter, wchar_t const*);

template <class Char>
OuStatus* outTextOf(TextGetter const& getter, Char* buffer, std::size_t capacity, std::size_t* outLength) {
    return outText(textOf(getter, static_cast<Char const*>(nullptr)), buffer, capacity, outLength);
}

}  // namespace c_interface
}  // namespace orvaniutils

// The two common shapes with the parameter lists the headers write, for a call `call` of the
// text `t` (a std::basic_string<Char> const&) inside namespace-level extern "C" code.
#define OU_TEXT_TO_TEXT(name, Char, call)                                                            \
    OuStatus* OU_CALL name(Char const* text, std::size_t length, Char* buffer, std::size_t capacity, \
                           std::size_t* outLength) {                                                 \
        return transformed(text, length, buffer, capacity, outLength,                                \
                           [](std::basic_string<Char> const& t) { return call; });                   \
    }
#define OU_TEXT_TO_ANSWER(name, Char, call)                                                           \
    OuStatus* OU_CALL name(Char const* text, std::size_t length, int* result) {                       \
        return answered(text, length, result, [](std::basic_string<Char> const& t) { return call; }); \
    }
// The shapes of the rules that the C++ interface and the C interface share (textrules.h).
#define OU_RULE_TEXT(name, Char, rule)                                                                       \
    OuStatus* OU_CALL name(Char const* text, std::size_t length, Char* buffer, std::size_t capacity,         \
                           std::size_t* outLength) {                                                         \
        return ruleText(                                                                                     \
            text, length, buffer, capacity, outLength,                                                       \
            [](std::basic_string_view<Char> t, orvaniutils::internal::TextResult<Char>& r) { rule(t, r); }); \
    }
#define OU_RULE_ANSWER(name, Char, rule)                                                                     \
    OuStatus* OU_CALL name(Char const* text, std::size_t length, int* result) {                              \
        return answeredOnView(text, length, result, [](std::basic_string_view<Char> t) { return rule(t); }); \
    }
