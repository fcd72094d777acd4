// The path rules that several families share, on views so that a lookup copies nothing.
#pragma once

#include <string_view>

namespace orvaniutils {
namespace pathrules {

// The text after the last mark; empty when there is none.
template <class Char>
std::basic_string_view<Char> afterLast(std::basic_string_view<Char> text, Char mark) {
    size_t found = text.rfind(mark);
    return found == std::basic_string_view<Char>::npos ? std::basic_string_view<Char>()
                                                       : text.substr(found + 1);
}

// The extension: the text after the last "." anywhere in the text (not only in its last
// component), without the dot.
template <class Char>
std::basic_string_view<Char> extension(std::basic_string_view<Char> path) {
    return afterLast(path, static_cast<Char>('.'));
}

}  // namespace pathrules
}  // namespace orvaniutils
