// Ordered tables of whole-text replacements and their one applier, for the escaping rules of
// the text family. A table is constant data; its rows run in order over the whole text, each
// on the result of the previous one, so a table's order is part of the rule it encodes.
#pragma once

#include <cstddef>
#include <string>

#include "orvaniutils/textutils.h"

namespace orvaniutils {
namespace internal {

struct Replacement {
    wchar_t const* search;
    wchar_t const* replacement;
};

template <std::size_t Rows>
std::wstring replacedInOrder(std::wstring text, Replacement const (&table)[Rows]) {
    for (Replacement const& row : table) replaceAll(text, row.search, row.replacement);
    return text;
}

// The narrow replaceAll works on the UTF-16 form of its text; converting once for the whole
// table gives the same result as converting at every row, because a converted text converts
// back and forth unchanged.
template <std::size_t Rows>
std::string replacedInOrder(std::string const& text, Replacement const (&table)[Rows]) {
    return toString(replacedInOrder(toWideString(text), table));
}

}  // namespace internal
}  // namespace orvaniutils
