// The host fuzzing build's portable UTF-8/UTF-16 converter (fuzz/host/portableutf.h) against
// the code-page functions it stands in for, on the same inputs: what the library relies on
// (a length query, then a conversion into exactly that room; a buffer one short; -1 for a
// NUL-terminated text), every kind of ill-formed UTF-8 and of lone surrogate, and random texts.
// Identical results mean the fuzz targets see the text the DLL sees under Wine.
#include "portableutf.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using orvaniutils::portable::utf16UnitsToUtf8;
using orvaniutils::portable::utf8ToUtf16Units;

// The results of one conversion: the length query, the conversion into exactly that room,
// whether the text fits one unit less (it must not), and the length of the text as a
// NUL-terminated string. Into too small a room Windows documents 0; Wine 8 answers with the
// units written when all were valid. The library takes any answer but the full length as a
// failure, so only that is compared.
template <class Output>
struct Results {
    int length = 0;
    std::vector<Output> converted;
    bool fitsIntoLess = false;
    int terminated = 0;
    bool operator==(Results const& other) const {
        return length == other.length && converted == other.converted && fitsIntoLess == other.fitsIntoLess &&
               terminated == other.terminated;
    }
};

template <class Output>
std::ostream& operator<<(std::ostream& out, Results<Output> const& results) {
    out << "length " << results.length << ", units";
    for (Output unit : results.converted)
        out << ' ' << std::hex << (static_cast<unsigned>(unit) & 0xFFFF) << std::dec;
    return out << (results.fitsIntoLess ? ", fits one less" : "") << ", terminated " << results.terminated;
}

template <class Output, class Input, class Convert>
Results<Output> resultsOf(std::basic_string<Input> const& text, Convert convert) {
    Results<Output> results;
    int const size = static_cast<int>(text.size());
    results.length = convert(text.data(), size, nullptr, 0);
    if (results.length > 0) {
        results.converted.assign(static_cast<size_t>(results.length), Output(0x5A));
        results.converted.resize(
            static_cast<size_t>(convert(text.data(), size, results.converted.data(), results.length)));
        std::vector<Output> less(static_cast<size_t>(results.length), Output(0x5A));
        results.fitsIntoLess = results.length > 1 &&
                               convert(text.data(), size, less.data(), results.length - 1) == results.length;
    }
    results.terminated = convert(text.c_str(), -1, nullptr, 0);
    return results;
}

Results<wchar_t> systemUtf16(std::string const& text) {
    return resultsOf<wchar_t>(text, [](const char* in, int size, wchar_t* out, int capacity) {
        return MultiByteToWideChar(CP_UTF8, 0, in, size, out, capacity);
    });
}

Results<wchar_t> portableUtf16(std::string const& text) { return resultsOf<wchar_t>(text, utf8ToUtf16Units); }

Results<char> systemUtf8(std::wstring const& text) {
    return resultsOf<char>(text, [](const wchar_t* in, int size, char* out, int capacity) {
        return WideCharToMultiByte(CP_UTF8, 0, in, size, out, capacity, nullptr, nullptr);
    });
}

Results<char> portableUtf8(std::wstring const& text) { return resultsOf<char>(text, utf16UnitsToUtf8); }

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

TEST(PortableUtf, Utf8EdgesConvertAsTheSystemConvertsThem) {
    std::vector<std::string> const cases = {
        "",
        "plain ASCII",
        bytes({0}),
        bytes({'a', 0, 'b'}),
        // Well-formed sequences of every length, at the ends of each range.
        bytes({0xC2, 0x80}),
        bytes({0xDF, 0xBF}),
        bytes({0xE0, 0xA0, 0x80}),
        bytes({0xED, 0x9F, 0xBF}),
        bytes({0xEE, 0x80, 0x80}),
        bytes({0xEF, 0xBF, 0xBF}),
        bytes({0xEF, 0xBF, 0xBE}),
        bytes({0xEF, 0xBB, 0xBF}),
        bytes({0xF0, 0x90, 0x80, 0x80}),
        bytes({0xF4, 0x8F, 0xBF, 0xBF}),
        // Overlong forms, encoded surrogates, beyond U+10FFFF, bytes that never lead.
        bytes({0xC0, 0x80}),
        bytes({0xC1, 0xBF}),
        bytes({0xE0, 0x80, 0x80}),
        bytes({0xE0, 0x9F, 0xBF}),
        bytes({0xF0, 0x80, 0x80, 0x80}),
        bytes({0xF0, 0x8F, 0xBF, 0xBF}),
        bytes({0xED, 0xA0, 0x80}),
        bytes({0xED, 0xBF, 0xBF}),
        bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}),
        bytes({0xF4, 0x90, 0x80, 0x80}),
        bytes({0xF5, 0x80, 0x80, 0x80}),
        bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
        bytes({0xFE}),
        bytes({0xFF}),
        // Lone and surplus continuation bytes, sequences cut short at the end and in the middle.
        bytes({0x80}),
        bytes({0xBF, 'a'}),
        bytes({0xC3, 0xA9, 0xA9}),
        bytes({0xC3}),
        bytes({0xE2, 0x82}),
        bytes({0xF0, 0x9F, 0x98}),
        bytes({0xC3, 'a'}),
        bytes({0xE2, 0x82, 'a'}),
        bytes({0xF0, 0x9F, 0x98, 'a'}),
        bytes({0xE2, 0xC3, 0xA9}),
        bytes({0xF0, 0x9F, 0xF0, 0x9F, 0x98, 0x80}),
        bytes({0xE0, 0xA0, 0}),
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        std::string(3000, '\x80'),
    };
    for (std::string const& text : cases)
        EXPECT_EQ(systemUtf16(text), portableUtf16(text)) << testing::PrintToString(text);
}

TEST(PortableUtf, Utf16EdgesConvertAsTheSystemConvertsThem) {
    std::vector<std::wstring> const cases = {
        L"",
        L"plain",
        std::wstring(1, L'\0'),
        std::wstring(L"a\0b", 3),
        std::wstring(1, wchar_t(0x7F)),
        std::wstring(1, wchar_t(0x80)),
        std::wstring(1, wchar_t(0x7FF)),
        std::wstring(1, wchar_t(0x800)),
        std::wstring(1, wchar_t(0xFFFD)),
        std::wstring(1, wchar_t(0xFFFF)),
        std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
        std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)},
        std::wstring(1, wchar_t(0xD800)),
        std::wstring(1, wchar_t(0xDC00)),
        std::wstring{wchar_t(0xDC00), wchar_t(0xD800)},
        std::wstring{wchar_t(0xD800), L'a'},
        std::wstring{L'a', wchar_t(0xDFFF)},
        std::wstring{wchar_t(0xD800), wchar_t(0xD800), wchar_t(0xDC00)},
        std::wstring{wchar_t(0xD800), L'\0', wchar_t(0xDC00)},
        std::wstring(2000, wchar_t(0xDC00)),
    };
    for (std::wstring const& text : cases) {
        std::vector<int> units(text.begin(), text.end());
        EXPECT_EQ(systemUtf8(text), portableUtf8(text)) << testing::PrintToString(units);
    }
}

// Random texts weighted toward what goes wrong: bytes that lead or continue sequences, units
// that are surrogates.
TEST(PortableUtf, RandomTextsConvertAsTheSystemConvertsThem) {
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    std::uniform_int_distribution<int> surrogate(0xD800, 0xDFFF);
    int differing = 0;
    for (int round = 0; round < 20000 && differing < 5; ++round) {
        std::string narrow;
        std::wstring wide;
        for (int i = length(random); i > 0; --i) {
            int const k = kind(random);
            narrow += static_cast<char>(k < 2 ? byte(random) : k < 8 ? high(random) : 'a' + k);
            wide += static_cast<wchar_t>(k < 3 ? unit(random) : k < 8 ? surrogate(random) : L'a' + k);
        }
        if (!(portableUtf16(narrow) == systemUtf16(narrow))) {
            ++differing;
            ADD_FAILURE() << testing::PrintToString(narrow) << ": system " << systemUtf16(narrow)
                          << "; portable " << portableUtf16(narrow);
        }
        if (!(portableUtf8(wide) == systemUtf8(wide))) {
            ++differing;
            ADD_FAILURE() << testing::PrintToString(std::vector<int>(wide.begin(), wide.end())) << ": system "
                          << systemUtf8(wide) << "; portable " << portableUtf8(wide);
        }
    }
}

}  // namespace
