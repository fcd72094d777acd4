// Ordered tables of whole-text replacements and their appliers, for the escaping rules of the
// text family. A table is constant data; its rows run in order over the whole text, each on
// the result of the previous one, so a table's order is part of the rule it encodes.
//
// Running the rows one after the other walks the text once per row and, for narrow text,
// converts it to UTF-16 and back. Most tables give exactly the same result in one left-to-right
// pass over the text; appliesInOnePass() decides that at compile time, and replacedInOnePass()
// refuses a table for which it does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "orvaniutils/textutils.h"
#include "textresult.h"

namespace orvaniutils {
namespace internal {

struct Replacement {
    wchar_t const* search;
    wchar_t const* replacement;
};

// ---- Row by row: the rule as it is stated ----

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

// ---- Well-formed UTF-8 ----

// True when the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF, no cut sequence). Exactly such a text comes back unchanged from the trip through
// UTF-16, so work that would convert, act on ASCII units and convert back can act on the bytes.
inline bool isWellFormedUtf8(std::string_view text) {
    auto const* byte = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = byte + text.size();
    while (byte != end) {
        // Runs of ASCII, the common case, eight bytes at a time.
        std::uint64_t block = 0;
        if (end - byte >= 8 && (std::memcpy(&block, byte, 8), (block & 0x8080808080808080u) == 0)) {
            byte += 8;
            continue;
        }
        unsigned const lead = *byte;
        if (lead < 0x80) {
            ++byte;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - byte) < length) return false;
        if (byte[1] < low || byte[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i)
            if ((byte[i] & 0xC0) != 0x80) return false;
        byte += length;
    }
    return true;
}

// ---- One pass ----

namespace onepass {

constexpr std::size_t unitCount(wchar_t const* text) {
    std::size_t count = 0;
    while (text[count] != L'\0') ++count;
    return count;
}

constexpr bool isAscii(wchar_t const* text) {
    for (; *text != L'\0'; ++text)
        if (static_cast<unsigned>(*text) >= 0x80) return false;
    return true;
}

constexpr bool sharesAUnit(wchar_t const* a, wchar_t const* b) {
    for (; *a != L'\0'; ++a)
        for (wchar_t const* unit = b; *unit != L'\0'; ++unit)
            if (*a == *unit) return true;
    return false;
}

// True when `inner` occurs in `outer` at `offset`, or runs from there to the end of `outer`
// as a prefix of itself: either way an occurrence of `outer` at p and one of `inner` at
// p + offset would share units.
constexpr bool meetsAt(wchar_t const* outer, std::size_t offset, wchar_t const* inner) {
    std::size_t i = 0;
    for (; outer[offset + i] != L'\0' && inner[i] != L'\0'; ++i)
        if (outer[offset + i] != inner[i]) return false;
    return true;
}

}  // namespace onepass

// One left-to-right pass that replaces every occurrence of every row's search text gives the
// result of the rows run in order when
// - search texts and replacements are non-empty ASCII (so a narrow text can be worked on as
//   bytes: an ASCII byte is never part of a longer UTF-8 sequence);
// - no two occurrences in a text can share a unit (no search text overlaps itself or another),
//   so each row finds in the text exactly the occurrences the one pass finds;
// - no replacement holds a unit of a later row's search text, so what a row inserts (and the
//   neighbours it brings together, which it keeps apart by a non-empty replacement) is never
//   matched by a later row.
template <std::size_t Rows>
constexpr bool appliesInOnePass(Replacement const (&table)[Rows]) {
    for (std::size_t i = 0; i < Rows; ++i) {
        wchar_t const* const search = table[i].search;
        wchar_t const* const replacement = table[i].replacement;
        if (*search == L'\0' || *replacement == L'\0') return false;
        if (!onepass::isAscii(search) || !onepass::isAscii(replacement)) return false;
        for (std::size_t j = 0; j < Rows; ++j) {
            std::size_t const firstOffset = i == j ? 1 : 0;
            for (std::size_t offset = firstOffset; search[offset] != L'\0'; ++offset)
                if (onepass::meetsAt(search, offset, table[j].search)) return false;
            if (j > i && onepass::sharesAUnit(replacement, table[j].search)) return false;
        }
    }
    return true;
}

namespace onepass {

// Longest search text or replacement a compiled table holds.
constexpr std::size_t kMaxUnits = 15;

template <class Char>
struct CompiledRow {
    Char search[kMaxUnits] = {};
    Char replacement[kMaxUnits] = {};
    std::size_t searchLength = 0;
    std::size_t replacementLength = 0;
};

// What a unit below 0x100 becomes when every search text is a single unit: the unit itself,
// or its row's replacement. An entry is copied whole (a fixed-size copy the compiler does in a
// move or two) and the output advances by its length. Covering all byte values leaves the
// narrow walk without a branch.
constexpr std::size_t kMaxUnitReplacement = 8;
constexpr std::size_t kMappedUnits = 0x100;

// A table in the unit type of the text, with the rows that may start at each ASCII unit.
template <class Char, std::size_t Rows>
struct CompiledTable {
    static_assert(Rows <= 32, "a row set is a 32-bit mask");
    CompiledRow<Char> rows[Rows] = {};
    std::uint32_t rowsStartingWith[0x80] = {};
    bool unitByUnit = true;
    Char unitReplacement[kMappedUnits][kMaxUnitReplacement] = {};
    unsigned char unitReplacementLength[kMappedUnits] = {};
};

template <class Char, std::size_t Rows>
constexpr CompiledTable<Char, Rows> compile(Replacement const (&table)[Rows]) {
    CompiledTable<Char, Rows> compiled{};
    for (std::size_t i = 0; i < Rows; ++i) {
        CompiledRow<Char>& row = compiled.rows[i];
        row.searchLength = unitCount(table[i].search);
        row.replacementLength = unitCount(table[i].replacement);
        if (row.searchLength > kMaxUnits || row.replacementLength > kMaxUnits) throw "row too long";
        for (std::size_t k = 0; k < row.searchLength; ++k)
            row.search[k] = static_cast<Char>(table[i].search[k]);
        for (std::size_t k = 0; k < row.replacementLength; ++k)
            row.replacement[k] = static_cast<Char>(table[i].replacement[k]);
        compiled.rowsStartingWith[static_cast<std::size_t>(table[i].search[0])] |= std::uint32_t(1) << i;
        if (row.searchLength != 1 || row.replacementLength > kMaxUnitReplacement) compiled.unitByUnit = false;
    }
    for (std::size_t unit = 0; unit < kMappedUnits; ++unit) {
        compiled.unitReplacement[unit][0] = static_cast<Char>(unit);
        compiled.unitReplacementLength[unit] = 1;
    }
    if (compiled.unitByUnit) {
        for (std::size_t i = 0; i < Rows; ++i) {
            auto const unit = static_cast<std::size_t>(table[i].search[0]);
            for (std::size_t k = 0; k < compiled.rows[i].replacementLength; ++k)
                compiled.unitReplacement[unit][k] = compiled.rows[i].replacement[k];
            compiled.unitReplacementLength[unit] =
                static_cast<unsigned char>(compiled.rows[i].replacementLength);
        }
    }
    return compiled;
}

template <auto const& Table>
constexpr std::size_t kRows = std::extent_v<std::remove_reference_t<decltype(Table)>>;

template <auto const& Table, class Char>
inline constexpr CompiledTable<Char, kRows<Table>> kCompiled = compile<Char>(Table);

template <class Char>
constexpr unsigned unitValue(Char unit) {
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(unit));
}

// The row whose search text starts at `at`, or Rows when none does. The search texts of a
// one-pass table cannot overlap, so at most one row matches.
template <class Char, std::size_t Rows>
std::size_t rowAt(Char const* text, std::size_t at, std::size_t size,
                  CompiledTable<Char, Rows> const& table) {
    unsigned const unit = unitValue(text[at]);
    if (unit >= 0x80) return Rows;
    for (std::uint32_t candidates = table.rowsStartingWith[unit]; candidates != 0;
         candidates &= candidates - 1) {
        auto const row = static_cast<std::size_t>(__builtin_ctz(candidates));
        CompiledRow<Char> const& candidate = table.rows[row];
        if (size - at < candidate.searchLength) continue;
        std::size_t k = 1;
        while (k < candidate.searchLength && text[at + k] == candidate.search[k]) ++k;
        if (k == candidate.searchLength) return row;
    }
    return Rows;
}

// The first unit of a possible match, or the end of the text.
template <class Char, std::size_t Rows>
std::size_t nextCandidate(Char const* text, std::size_t at, std::size_t size,
                          CompiledTable<Char, Rows> const& table) {
    while (at < size) {
        unsigned const unit = unitValue(text[at]);
        if (unit < 0x80 && table.rowsStartingWith[unit] != 0) break;
        ++at;
    }
    return at;
}

// The single-unit tables (the escaping ones) without a branch per escape: every ASCII unit
// is written through its entry.
template <class Char, std::size_t Rows>
std::size_t replacedSizeUnitByUnit(std::basic_string_view<Char> text,
                                   CompiledTable<Char, Rows> const& table) {
    std::size_t resultSize = 0;
    for (Char const unit : text) resultSize += entryLength(unit, table);
    return resultSize;
}

template <class Char, std::size_t Rows>
std::size_t entryLength(Char unit, CompiledTable<Char, Rows> const& table) {
    unsigned const value = unitValue(unit);
    return value < kMappedUnits ? table.unitReplacementLength[value] : 1;
}

// An entry is copied whole while the place has room for all of it after the write position
// (the result and the `spare` units after it, which the writer's user fills afterwards); the
// last few units, whose entries would reach past that, are copied at their length. Where they
// begin is found from the end, so that the walk over the others has no test of its own.
template <class Char, std::size_t Rows>
void writeReplacedUnitByUnit(Char* out, std::size_t spare, std::basic_string_view<Char> text,
                             CompiledTable<Char, Rows> const& table) {
    auto tail = text.end();
    for (std::size_t tailLength = 0; tail != text.begin() && tailLength + spare < kMaxUnitReplacement;)
        tailLength += entryLength(*--tail, table);
    Char* write = out;
    for (auto unit = text.begin(); unit != tail; ++unit) {
        unsigned const value = unitValue(*unit);
        if (value < kMappedUnits) {
            std::memcpy(write, table.unitReplacement[value], sizeof table.unitReplacement[value]);
            write += table.unitReplacementLength[value];
        } else {
            *write++ = *unit;
        }
    }
    for (auto unit = tail; unit != text.end(); ++unit) {
        unsigned const value = unitValue(*unit);
        if (value < kMappedUnits) {
            for (std::size_t k = 0; k < table.unitReplacementLength[value]; ++k)
                *write++ = table.unitReplacement[value][k];
        } else {
            *write++ = *unit;
        }
    }
}

// Two walks over the text: the first measures the result, the second writes it into a place
// of exactly that size, so a text costs at most one allocation however many escapes it holds.
template <class Char, std::size_t Rows>
std::size_t replacedSize(std::basic_string_view<Char> text, CompiledTable<Char, Rows> const& table) {
    if (table.unitByUnit) return replacedSizeUnitByUnit(text, table);
    Char const* const source = text.data();
    std::size_t const size = text.size();
    std::size_t resultSize = size;
    for (std::size_t at = nextCandidate(source, 0, size, table); at < size;
         at = nextCandidate(source, at, size, table)) {
        std::size_t const row = rowAt(source, at, size, table);
        if (row == Rows) {
            ++at;
            continue;
        }
        resultSize += table.rows[row].replacementLength - table.rows[row].searchLength;
        at += table.rows[row].searchLength;
    }
    return resultSize;
}

template <class Char, std::size_t Rows>
void writeReplaced(Char* out, std::size_t spare, std::basic_string_view<Char> text,
                   CompiledTable<Char, Rows> const& table) {
    if (table.unitByUnit) {
        writeReplacedUnitByUnit(out, spare, text, table);
        return;
    }
    Char const* const source = text.data();
    std::size_t const size = text.size();
    Char* write = out;
    std::size_t copied = 0;
    for (std::size_t at = nextCandidate(source, 0, size, table); at < size;
         at = nextCandidate(source, at, size, table)) {
        std::size_t const row = rowAt(source, at, size, table);
        if (row == Rows) {
            ++at;
            continue;
        }
        CompiledRow<Char> const& match = table.rows[row];
        std::char_traits<Char>::copy(write, source + copied, at - copied);
        write += at - copied;
        for (std::size_t k = 0; k < match.replacementLength; ++k) *write++ = match.replacement[k];
        at += match.searchLength;
        copied = at;
    }
    std::char_traits<Char>::copy(write, source + copied, size - copied);
}

}  // namespace onepass

// `text` with the table applied to it, as if its rows had been run in order: measured when
// made, written where its user wants it.
//
// The narrow rule goes through UTF-16; well-formed UTF-8 comes back from that unchanged, so it
// is worked on as bytes, and only other text takes the conversions (and its U+FFFD marks).
template <auto const& Table, class Char>
class OnePassReplacement {
    static_assert(appliesInOnePass(Table), "this table's rows cannot be merged into one pass");

public:
    explicit OnePassReplacement(std::basic_string_view<Char> text) : text_(text) {
        if constexpr (std::is_same_v<Char, char>) {
            if (!isWellFormedUtf8(text)) {
                std::wstring const wide = toWideString(std::string(text));
                OnePassReplacement<Table, wchar_t> const replaced(wide);
                std::wstring replacedWide(replaced.size(), L'\0');
                replaced.writeTo(&replacedWide[0], 0);
                converted_ = toString(replacedWide);
                isConverted_ = true;
                size_ = converted_.size();
                return;
            }
        }
        size_ = onepass::replacedSize(text, onepass::kCompiled<Table, Char>);
    }

    std::size_t size() const noexcept { return size_; }
    // The units after the result that writeTo() can make use of.
    std::size_t usefulSpare() const noexcept {
        return !isConverted_ && onepass::kCompiled<Table, Char>.unitByUnit ? onepass::kMaxUnitReplacement : 0;
    }

    // Writes size() units, and may write over the `spare` units after them, which the caller
    // fills or cuts off afterwards.
    void writeTo(Char* out, std::size_t spare) const {
        if (isConverted_)
            std::char_traits<Char>::copy(out, converted_.data(), size_);
        else
            onepass::writeReplaced(out, spare, text_, onepass::kCompiled<Table, Char>);
    }

private:
    std::basic_string_view<Char> text_;
    std::size_t size_ = 0;
    std::basic_string<Char> converted_;
    bool isConverted_ = false;
};

template <auto const& Table, class Char>
void replaceInOnePass(std::basic_string_view<Char> text, TextResult<Char>& result) {
    OnePassReplacement<Table, Char> const replaced(text);
    if (Char* out = result.room(replaced.size(), replaced.usefulSpare()))
        replaced.writeTo(out, result.spare());
}

template <auto const& Table, class String>
String replacedInOnePass(String const& text) {
    using Char = typename String::value_type;
    OnePassReplacement<Table, Char> const replaced{std::basic_string_view<Char>(text)};
    String out;
    out.resize(replaced.size() + replaced.usefulSpare());
    replaced.writeTo(&out[0], replaced.usefulSpare());
    out.resize(replaced.size());
    return out;
}

}  // namespace internal
}  // namespace orvaniutils
