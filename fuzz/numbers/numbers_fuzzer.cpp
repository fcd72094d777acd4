// Number parsing and formatting: the strtoul/strtol readings (base 0, saturated), the decimal
// reading of parseInt, the hexadecimal reading and writing and the truth values, each against a
// reference reading of its rule with 32-bit long as in the DLL, and the formatting round trips.
#include <climits>
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

static_assert(sizeof(long) == 4, "the targets are built as the DLL is, with 4-byte long");

bool isCSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

unsigned digitValue(unsigned c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// strtoul and strtol with base 0 up to the first NUL: blanks, a sign, "0x" or "0" choosing the
// base, digits; the magnitude saturates, and the unsigned reading negates a "-" value.
struct Reading {
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
};

Reading readC(std::string const& text) {
    Reading reading;
    size_t i = 0;
    auto at = [&](size_t k) -> unsigned { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    while (at(i) != 0 && isCSpace(at(i))) ++i;
    if (at(i) == '+' || at(i) == '-') reading.negative = at(i++) == '-';
    unsigned base = 10;
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && digitValue(at(i + 2)) < 16) {
        base = 16;
        i += 2;
    } else if (at(i) == '0') {
        base = 8;
    }
    for (; at(i) != 0 && digitValue(at(i)) < base; ++i) {
        reading.magnitude = reading.magnitude * base + digitValue(at(i));
        if (reading.magnitude > 0xFFFFFFFFull) reading.overflow = true, reading.magnitude = 0xFFFFFFFFull + 1;
    }
    return reading;
}

unsigned long referenceStrtoul(std::string const& text) {
    Reading const r = readC(text);
    if (r.overflow) return ULONG_MAX;
    unsigned long const value = static_cast<unsigned long>(r.magnitude);
    return r.negative ? 0UL - value : value;
}

long referenceStrtol(std::string const& text) {
    Reading const r = readC(text);
    if (r.negative)
        return r.overflow || r.magnitude > 0x80000000ull ? LONG_MIN : -static_cast<long long>(r.magnitude);
    return r.overflow || r.magnitude > 0x7FFFFFFFull ? LONG_MAX : static_cast<long>(r.magnitude);
}

// A string stream's hexadecimal reading: blanks, a sign (a "-" negates, as strtoul does), an
// optional 0x, digits up to the first other character; 0 without digits, the largest value
// beyond 32 bits.
unsigned long referenceHex(std::string const& text) {
    size_t i = 0;
    while (i < text.size() && isCSpace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    unsigned long long value = 0;
    size_t const digits = i;
    for (; i < text.size() && digitValue(static_cast<unsigned char>(text[i])) < 16; ++i) {
        value = value * 16 + digitValue(static_cast<unsigned char>(text[i]));
        if (value > 0xFFFFFFFFull) return ULONG_MAX;
    }
    if (i == digits) return 0;
    return negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
}

// The whole text one decimal int, after leading blanks.
bool referenceParseInt(std::wstring const& text, int& value) {
    size_t i = 0;
    while (i < text.size() && isCSpace(static_cast<unsigned>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    if (i == text.size()) return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        magnitude = magnitude * 10 + (text[i] - L'0');
        if (magnitude > 1LL << 32) return false;
    }
    long long const signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT_MIN || signedValue > INT_MAX) return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool isAscii(std::wstring const& text) {
    for (wchar_t unit : text)
        if (unit < 0 || unit >= 0x80) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string const narrow = fuzz::bytesOf(data, size);
    std::wstring const wide = fuzz::unitsOf(data, size);

    FUZZ_CHECK(toSignedLong(narrow) == referenceStrtol(narrow));
    FUZZ_CHECK(toUnsignedLong(wide) == referenceStrtoul(toString(wide)));
    FUZZ_CHECK(toUnsignedShort(wide) == static_cast<unsigned short>(referenceStrtoul(toString(wide))));
    FUZZ_CHECK(hexStringToDecimal(narrow) == referenceHex(narrow));

    // Only blanks and digits of ASCII have a meaning that every C library shares.
    std::wstring bytewise(narrow.begin(), narrow.end());
    for (wchar_t& unit : bytewise) unit &= 0xFF;
    if (isAscii(bytewise)) {
        int expected = 0;
        bool const whole = referenceParseInt(bytewise, expected);
        FUZZ_CHECK(parseInt(bytewise, -7) == (whole ? expected : -7));
        FUZZ_CHECK(parseInt(bytewise, 8) == (whole ? expected : 8));
    } else {
        parseInt(bytewise, 0);
    }
    parseInt(wide, 0);

    // The run-time library's comparison, which ends at the first NUL.
    std::string const folded = fuzz::asciiLowered(narrow.substr(0, narrow.find('\0')));
    FUZZ_CHECK(toBool(narrow, true) == (folded != "false"));
    FUZZ_CHECK(toBool(narrow, false) == (folded == "true"));
    std::wstring const bytesAsUnits(narrow.begin(), narrow.end());
    FUZZ_CHECK(toBool(bytesAsUnits, false) == (folded == "true"));

    if (size >= 4) {
        unsigned long value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | data[i];
        FUZZ_CHECK(hexStringToDecimal(decimalToHexString(value)) == value);
        FUZZ_CHECK(hexStringToDecimal("0x" + decimalToHexString(value)) == value);
        long const signedValue = static_cast<long>(value);
        FUZZ_CHECK(toSignedLong(toString(signedValue)) == signedValue);
        FUZZ_CHECK(toUnsignedLong(toWideString(value)) == value);
        FUZZ_CHECK(parseInt(toWideString(static_cast<int>(value)), 0) == static_cast<int>(value));
        std::string const rgb = decimalToRGBString(value & 0xFFFFFF);
        FUZZ_CHECK(rgb.size() == 7 && rgb[0] == '#');
        FUZZ_CHECK(hexStringToDecimal(rgb.substr(1, 2)) == (value & 0xFF));
        FUZZ_CHECK(hexStringToDecimal(rgb.substr(5, 2)) == ((value >> 16) & 0xFF));
    }
    return 0;
}
