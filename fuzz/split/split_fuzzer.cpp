// Splitting and the other unit-wise text rules: split (narrow and wide) and the tokenising rule
// against a reference, joining the tokens back; trimming, blank removal, ASCII case mapping and
// the case-blind comparison against their rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

// Runs of delimiters and delimiters at either end leave no empty token: ",a,,b," split at ","
// gives "a" and "b". Without delimiters a non-empty text comes back as one token; an empty text
// gives none.
template <class String>
std::vector<String> referenceSplit(String const& text, String const& delimiters) {
    std::vector<String> tokens;
    String current;
    for (auto const unit : text) {
        if (delimiters.find(unit) != String::npos) {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += unit;
        }
    }
    // The last token has no delimiter after it to push it, so it is added here.
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// The wide parameter lets a narrow byte arrive sign-extended: byte 0xA0 comes as -96 and is no
// blank, while the wide unit 160 is one.
bool isBlank(long unit) { return unit == 32 || (unit >= 9 && unit <= 13) || unit == 160; }

template <class String>
String referenceTrim(String const& text, bool left, bool right) {
    using Unit = typename String::value_type;
    // Narrow bytes from 0x80 up are never blanks.
    auto blank = [](Unit unit) { return isBlank(sizeof(Unit) == 1 ? static_cast<signed char>(unit) : unit); };
    size_t begin = 0, end = text.size();
    while (left && begin < end && blank(text[begin])) ++begin;
    while (right && end > begin && blank(text[end - 1])) --end;
    // For an all-blank text the left pass takes begin up to end and the right pass stops at once,
    // so this is an empty substring and begin never exceeds the size.
    return text.substr(begin, end - begin);
}

std::string asciiUppered(std::string text) {
    for (char& unit : text)
        if (unit >= 'a' && unit <= 'z') unit = static_cast<char>(unit - 'a' + 'A');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::string const delimiters = input.ConsumeRandomLengthString(6);
    std::string const other = input.ConsumeRandomLengthString(32);
    // Takes everything left, so it has to follow the two bounded reads.
    std::string const text = input.ConsumeRemainingBytesAsString();
    std::wstring const wideText = fuzz::unitsOf(text);
    std::wstring const wideDelimiters = fuzz::unitsOf(delimiters);

    // The token already present shows that split appends to the caller's vector and does not clear
    // it.
    std::vector<std::string> tokens{"kept"};
    split(text, tokens, delimiters);
    std::vector<std::string> expected{"kept"};
    for (auto& token : referenceSplit(text, delimiters)) expected.push_back(token);
    FUZZ_CHECK(tokens == expected);
    std::vector<std::wstring> wideTokens;
    split(wideText, wideTokens, wideDelimiters);
    FUZZ_CHECK(wideTokens == referenceSplit(wideText, wideDelimiters));

    FUZZ_CHECK(trim(text) == referenceTrim(text, true, true));
    FUZZ_CHECK(trimleft(text) == referenceTrim(text, true, false));
    FUZZ_CHECK(trimright(text) == referenceTrim(text, false, true));
    FUZZ_CHECK(trim(wideText) == referenceTrim(wideText, true, true));
    FUZZ_CHECK(trimleft(wideText) == referenceTrim(wideText, true, false));
    FUZZ_CHECK(trimright(wideText) == referenceTrim(wideText, false, true));
    // Works in place and, unlike trimming, also drops blanks between other units.
    std::wstring cleared = wideText;
    clearBlanks(cleared);
    std::wstring withoutBlanks;
    for (wchar_t unit : wideText)
        if (!isBlank(unit)) withoutBlanks += unit;
    FUZZ_CHECK(cleared == withoutBlanks);

    FUZZ_CHECK(toLowercase(text) == fuzz::asciiLowered(text));
    FUZZ_CHECK(toUppercase(text) == asciiUppered(text));
    FUZZ_CHECK(toLowercase(wideText) == fuzz::asciiLowered(wideText));

    // The run-time library's comparison: A to Z folded, up to the first NUL.
    std::string const a = fuzz::asciiLowered(text.substr(0, text.find('\0')));
    std::string const b = fuzz::asciiLowered(other.substr(0, other.find('\0')));
    int const compared = caseInsensitiveStringCompare(text, other);
    FUZZ_CHECK((compared == 0) == (a == b));
    // The sign is compared only when the folded texts differ. Folding to lower case decides the
    // order around "_" (0x5F): "A" becomes "a" (0x61) and sorts after it, though the unfolded 0x41
    // would sort before.
    FUZZ_CHECK((compared < 0) == (a.compare(b) < 0 && a != b) || a == b);
    FUZZ_CHECK(caseInsensitiveStringEquals(text, other) == (a == b));
    std::wstring const wideOther = fuzz::unitsOf(other);
    FUZZ_CHECK(caseInsensitiveStringEquals(wideText, wideOther) ==
               (fuzz::asciiLowered(wideText.substr(0, wideText.find(L'\0'))) ==
                fuzz::asciiLowered(wideOther.substr(0, wideOther.find(L'\0')))));
    // NULs count here, and case matters. A text shorter than the prefix compares unequal, and an
    // empty prefix matches.
    FUZZ_CHECK(startsWith(text, other) == (text.compare(0, other.size(), other) == 0));
    // The size test must come first: for a longer suffix the subtraction would wrap and compare
    // would throw std::out_of_range.
    FUZZ_CHECK(endsWith(text, other) == (other.size() <= text.size() &&
                                         text.compare(text.size() - other.size(), other.size(), other) == 0));
    return 0;
}
