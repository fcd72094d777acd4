// The old settings store's reading, from bytes (the file itself stays out of the target),
// against the format's rules read anew. The decoding by the byte-order mark: a UTF-8 mark is
// dropped, UTF-16 in either byte order becomes UTF-8, and a UTF-32 mark, UTF-16 of an odd
// length or with a lone surrogate, or a NUL among the first two bytes without a mark refuse
// the file. The lines of the text: they end at a line feed; a line longer than the limit in
// UTF-8 bytes (its carriage return not counted) is skipped; a mark left in the text is a
// character like any other; blank lines and "#" comments after blanks are no settings; the
// key is the trimmed text before the first ":", with what XML cannot carry made U+FFFD; the
// value is the trimmed rest after the skipped fields; a later line wins.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "legacylocalfilestoreconverter_internal.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;
using ConfigMap = LegacyLocalFileStoreConverter::ConfigMap;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(std::string const& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string xmlCarried(std::string const& text) {
    std::wstring units = toWideString(text);
    for (wchar_t& unit : units)
        if ((unit < 0x20 && unit != L'\t' && unit != L'\n' && unit != L'\r') || unit == 0xFFFE ||
            unit == 0xFFFF)
            unit = 0xFFFD;
    return toString(units);
}

void appendUtf8(std::string& text, unsigned point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | point >> 6);
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | point >> 12);
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | point >> 18);
        text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool referenceDecoded(std::string const& content, std::string& text) {
    auto marked = [&content](const char* mark, size_t length) {
        return content.compare(0, length, mark, length) == 0;
    };
    if (marked("\xFF\xFE\0\0", 4)) return false;
    bool const little = marked("\xFF\xFE", 2);
    if (!little && !marked("\xFE\xFF", 2)) {
        if (marked("\xEF\xBB\xBF", 3)) {
            text = content.substr(3);
            return true;
        }
        text = content;
        return content.find('\0') >= 2;
    }
    if (content.size() % 2 != 0) return false;
    std::vector<unsigned> units;
    for (size_t i = 2; i < content.size(); i += 2) {
        unsigned const first = static_cast<unsigned char>(content[i]),
                       second = static_cast<unsigned char>(content[i + 1]);
        units.push_back(little ? second << 8 | first : first << 8 | second);
    }
    text.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        unsigned const unit = units[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit < 0xD800 || unit > 0xDBFF) {
            appendUtf8(text, unit);
            continue;
        }
        if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
        appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    }
    return true;
}

ConfigMap referenceSettings(std::string const& content, size_t skipped) {
    ConfigMap settings;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        size_t const counted = line.size() - (!line.empty() && line.back() == '\r' ? 1 : 0);
        if (counted > LegacyLocalFileStoreConverter::kLongestLine) continue;
        size_t const first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            size_t const colon = line.find(':', from);
            fields.push_back(
                line.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
        std::string value;
        for (size_t i = skipped + 1; i < fields.size(); ++i)
            value += (i > skipped + 1 ? ":" : "") + fields[i];
        settings[xmlCarried(trimmed(fields[0]))] = trimmed(value);
    }
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    size_t const skipped = input.ConsumeBool() ? 1 : 0;
    bool const longLine = input.ConsumeBool();
    std::string content = input.ConsumeRemainingBytesAsString();
    std::string expectedText;
    bool const expectedDecoded = referenceDecoded(content, expectedText);
    FUZZ_CHECK(internal::decodeLegacyText(content) == expectedDecoded);
    if (!expectedDecoded) return 0;
    FUZZ_CHECK(content == expectedText);
    // Now and then a line at the limit or just past it.
    if (longLine && !content.empty()) {
        size_t const length = LegacyLocalFileStoreConverter::kLongestLine - 1 + content.size() % 3;
        content.insert(content.size() / 2, "\nlong:" + std::string(length - 5, 'v') + "\r\n");
    }
    ConfigMap settings{{"earlier", "kept"}};
    internal::parseLines(content, skipped, "fuzz.properties", settings);
    ConfigMap expected = referenceSettings(content, skipped);
    expected.insert({"earlier", "kept"});
    FUZZ_CHECK(settings == expected);
    return 0;
}
