// Where a text rule writes a result that it measures before writing it: a string, which it
// sizes for the result, or a caller's buffer of fixed capacity, which it writes only when the
// whole result fits and otherwise leaves alone. The C++ interface returns the string; the C
// interface hands over the caller's buffer, so a short result is written once, in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvaniutils {
namespace internal {

template <class Char>
class TextResult {
public:
    explicit TextResult(std::basic_string<Char>& string) noexcept : string_(&string) {}
    // A null buffer asks for the length alone.
    TextResult(Char* buffer, std::size_t capacity) noexcept : buffer_(buffer), capacity_(capacity) {}

    // The place for a result of `length` units, or null when the buffer cannot hold them; the
    // rule then writes nothing. A string gets `spare` units more, which the rule may write over
    // (a writer of fixed-size pieces then needs no exact copy until the last of them) and which
    // finish() cuts off.
    Char* room(std::size_t length, std::size_t spare = 0) {
        length_ = length;
        if (string_) {
            spare_ = spare;
            string_->resize(length + spare);
            written_ = true;
            return &(*string_)[0];
        }
        written_ = buffer_ && length <= capacity_;
        return written_ ? buffer_ : nullptr;
    }

    void assign(std::basic_string_view<Char> text) {
        if (Char* out = room(text.size())) std::char_traits<Char>::copy(out, text.data(), text.size());
    }

    // Units after the result that the rule may write over: in a string, those it asked for; in a
    // buffer, only the NUL's unit, which is written after the text.
    std::size_t spare() const noexcept { return string_ ? spare_ : 1; }

    std::size_t length() const noexcept { return length_; }
    bool written() const noexcept { return written_; }

    // Cuts a string back to the result.
    void finish() {
        if (string_ && spare_ != 0) string_->resize(length_);
    }

private:
    std::basic_string<Char>* string_ = nullptr;
    Char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    std::size_t spare_ = 0;
    bool written_ = false;
};

// The string a rule of this shape gives the C++ interface.
template <class Char>
std::basic_string<Char> stringResult(void (*rule)(std::basic_string_view<Char>, TextResult<Char>&),
                                     std::basic_string_view<Char> text) {
    std::basic_string<Char> result;
    TextResult<Char> target(result);
    rule(text, target);
    target.finish();
    return result;
}

}  // namespace internal
}  // namespace orvaniutils
