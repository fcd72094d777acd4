// The old settings store's reading of a file's text once decoded to UTF-8 (the file and its
// byte-order mark stay out of the target: the decoding drops the mark, so a mark left in the
// text is a character like any other), against the format's rules read anew: lines end at a
// line feed; a line longer than the limit in UTF-8 bytes (its carriage return not counted) is
// skipped; blank lines and "#" comments after blanks are no settings; the key is the trimmed text before the
// first ":", with what XML cannot carry made U+FFFD; the value is the trimmed rest after the
// skipped fields; a later line wins.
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
    // Now and then a line at the limit or just past it.
    if (longLine && !content.empty()) {
        size_t const length = LegacyLocalFileStoreConverter::kLongestLine - 1 + content.size() % 3;
        content.insert(content.size() / 2, "\nlong:" + std::string(length - 5, 'v') + "\r\n");
    }
    ConfigMap settings{{"earlier", "kept"}};
    legacystoredetail::parseLines(content, skipped, "fuzz.properties", settings);
    ConfigMap expected = referenceSettings(content, skipped);
    expected.insert({"earlier", "kept"});
    FUZZ_CHECK(settings == expected);
    return 0;
}
