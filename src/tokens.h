// The one tokenising rule of the library: the non-empty runs between characters of a
// delimiter set (runs of delimiters collapse). Visits each token as a view into the text, so
// callers that must not leave copies behind (secret text) need not make any.
#pragma once

#include <string_view>

namespace orvaniutils {
namespace text {

template <class Char, class Visit>
void forEachToken(std::basic_string_view<Char> text, std::basic_string_view<Char> delimiters, Visit visit) {
    using View = std::basic_string_view<Char>;
    size_t start = text.find_first_not_of(delimiters);
    while (start != View::npos) {
        size_t end = text.find_first_of(delimiters, start);
        visit(text.substr(start, end == View::npos ? View::npos : end - start));
        if (end == View::npos) break;
        start = text.find_first_not_of(delimiters, end);
    }
}

}  // namespace text
}  // namespace orvaniutils
