// The client's UI control library, as far as OrvaniUtils uses it: the toolkit's string class
// and the length and width-conversion functions for plain character arrays.
#pragma once

#include <string>

#ifdef YRDDLL_BUILD
#define YRDDLL_API __declspec(dllexport)
#else
#define YRDDLL_API __declspec(dllimport)
#endif

namespace AT {

// The toolkit's string. Its only member is a standard string, so a value returned by one
// module and released by another goes through the one C++ run-time library all modules share.
template <typename CharT>
class CStringT {
public:
    CStringT() = default;
    // A null pointer gives the empty string, as in the toolkit.
    CStringT(const CharT* text) : text_(text ? text : emptyText()) {}
    // The first `length` units of `text`, NULs included; nothing for a null text or a length of 0 or less.
    CStringT(const CharT* text, int length)
        : text_(text && length > 0 ? std::basic_string<CharT>(text, static_cast<size_t>(length))
                                   : std::basic_string<CharT>()) {}

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    const CharT* GetString() const { return text_.c_str(); }
    operator const CharT*() const { return text_.c_str(); }

    // The first `count` units, or the whole string when it is shorter; empty for 0 or less.
    CStringT Left(int count) const {
        if (count <= 0) return CStringT();
        return CStringT(text_.data(), count < GetLength() ? count : GetLength());
    }

    friend bool operator==(CStringT const& a, CStringT const& b) { return a.text_ == b.text_; }
    friend bool operator!=(CStringT const& a, CStringT const& b) { return a.text_ != b.text_; }
    friend bool operator==(CStringT const& a, const CharT* b) { return b && a.text_ == b; }
    friend bool operator!=(CStringT const& a, const CharT* b) { return !(a == b); }

private:
    static const CharT* emptyText() {
        static const CharT empty[1] = {};
        return empty;
    }

    std::basic_string<CharT> text_;
};

}  // namespace AT

// Narrow encodings of at_str_convert.
enum AtStrEncoding {
    AT_STR_UTF8 = 0,  // UTF-8; invalid UTF-16 (a lone surrogate) and invalid UTF-8 become U+FFFD
};

// A destination size that sets no bound: the caller has made room for the whole result.
const unsigned long AT_STR_UNBOUNDED = 0xFFFFFFFFul;

// The number of units before the first NUL, looking at no more than maxCount units; 0 for a
// null text.
YRDDLL_API unsigned long at_str_len(const wchar_t* text, unsigned long maxCount);
YRDDLL_API unsigned long at_str_len(const char* text, unsigned long maxCount);

// Converts `sourceLength` units of `source` (NULs are converted like any other unit) to the
// other width in the narrow encoding `selector`, writing at most `destinationSize` units and no
// terminating NUL. Returns the number of units written: 0 for an empty source, -1 when the
// selector is unknown, a pointer is null while there is something to convert, or the result
// does not fit.
// A UTF-16 unit needs at most 3 UTF-8 bytes (a surrogate pair 4 bytes for its 2 units); a
// UTF-8 byte gives at most one UTF-16 unit.
YRDDLL_API long at_str_convert(char* destination, unsigned long destinationSize, const wchar_t* source,
                               unsigned long sourceLength, int selector);
YRDDLL_API long at_str_convert(wchar_t* destination, unsigned long destinationSize, const char* source,
                               unsigned long sourceLength, int selector);
