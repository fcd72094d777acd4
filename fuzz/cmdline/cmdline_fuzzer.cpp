// Command lines: the credential cut against a reference reading of the Windows argument rules
// (CommandLineToArgvW's, program name included): whether anything goes, the first value, and
// that nothing to cut is left; the slash-option parser and the parameter extraction against
// their rules, and the hand-off block's round trip.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>
#include <vector>

#include "commandlinehandoff.h"
#include "fuzzsupport.h"
#include "orvaniutils/commandlinehelper.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

// The arguments CommandLineToArgvW gives for everything after the program name: blanks and tabs
// separate outside quotes; backslashes count only before a quote (2n give n and a quote that
// opens or closes, 2n + 1 give n and a literal quote); in a run of quotes every third one is a
// literal quote.
std::vector<std::wstring> referenceArguments(std::wstring const& line) {
    std::vector<std::wstring> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i == line.size()) return arguments;
        std::wstring argument;
        int quoteCount = 0;
        size_t pendingBackslashes = 0;
        for (; i < line.size(); ++i) {
            wchar_t const c = line[i];
            if ((c == L' ' || c == L'\t') && quoteCount == 0) break;
            if (c == L'\\') {
                argument += c;
                ++pendingBackslashes;
                continue;
            }
            if (c != L'"') {
                argument += c;
                pendingBackslashes = 0;
                continue;
            }
            if (pendingBackslashes % 2 == 0) {
                argument.erase(argument.size() - pendingBackslashes / 2);
                ++quoteCount;
            } else {
                argument.erase(argument.size() - pendingBackslashes / 2 - 1);
                argument += L'"';
            }
            pendingBackslashes = 0;
            while (i + 1 < line.size() && line[i + 1] == L'"') {
                ++i;
                if (++quoteCount == 3) {
                    argument += L'"';
                    quoteCount = 0;
                }
            }
            if (quoteCount == 2) quoteCount = 0;
        }
        arguments.push_back(argument);
    }
}

bool isMarker(std::wstring const& argument) {
    static const std::wstring kMarker = L"--userpass";
    if (argument.size() < kMarker.size()) return false;
    for (size_t i = 0; i < kMarker.size(); ++i) {
        wchar_t c = argument[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        if (c != kMarker[i]) return false;
    }
    return true;
}

// A whole command line as CommandLineToArgvW reads it: first the program name, which starts at
// the beginning (empty when a blank comes first), ends at the second quote when it begins with
// one and at the first blank otherwise, and holds every other quote and backslash as written;
// then the arguments after it.
std::vector<std::wstring> referenceCommandLine(std::wstring const& line) {
    size_t nameEnd = 0;
    std::wstring name;
    if (!line.empty() && line[0] == L'"') {
        size_t const closing = line.find(L'"', 1);
        nameEnd = closing == std::wstring::npos ? line.size() : closing + 1;
        name = line.substr(1, (closing == std::wstring::npos ? line.size() : closing) - 1);
    } else {
        while (nameEnd < line.size() && line[nameEnd] != L' ' && line[nameEnd] != L'\t') ++nameEnd;
        name = line.substr(0, nameEnd);
    }
    std::vector<std::wstring> arguments = referenceArguments(line.substr(nameEnd));
    arguments.insert(arguments.begin(), name);
    return arguments;
}

// Whether one reading of the text has an option to cut, and the first value one gives.
bool referenceOptionCut(std::vector<std::wstring> const& arguments, std::wstring& firstValue,
                        bool& valueTaken) {
    bool cutAny = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::wstring const& argument = arguments[i];
        if (!isMarker(argument)) continue;
        if (argument.size() == 10 && i + 1 == arguments.size())
            break;  // a bare marker that ends the text stays
        cutAny = true;
        std::wstring value;
        if (argument.size() > 10)
            value = argument.substr(argument[10] == L'=' ? 11 : 10);
        else if (isMarker(arguments[i + 1]))
            continue;  // a marker right before another option has no value
        else
            value = arguments[++i];
        if (!valueTaken) {
            firstValue = value;
            valueTaken = true;
        }
    }
    return cutAny;
}

// The marker anywhere in the raw text (ASCII case ignored) with a word after it, past blanks.
bool referenceOccurrence(std::wstring const& line) {
    for (size_t at = 0; at + 10 <= line.size(); ++at) {
        if (!isMarker(line.substr(at, 10))) continue;
        if (line.find_first_not_of(L" \t", at + 10) != std::wstring::npos) return true;
    }
    return false;
}

// Whether the text holds anything to cut: an option by either reading, or an occurrence.
bool referenceHasCut(std::wstring const& line, std::wstring& firstValue, bool& valueTaken) {
    bool const withoutName = referenceOptionCut(referenceArguments(line), firstValue, valueTaken);
    bool const withName = referenceOptionCut(referenceCommandLine(line), firstValue, valueTaken);
    return withoutName || withName || referenceOccurrence(line);
}

bool isSubsequence(std::wstring const& part, std::wstring const& whole) {
    size_t at = 0;
    for (wchar_t c : whole)
        if (at < part.size() && part[at] == c) ++at;
    return at == part.size();
}

void checkCut(std::wstring const& line) {
    std::vector<std::wstring> const arguments = referenceArguments(line);
    std::vector<handoff::ArgumentSpan> const spans = handoff::splitArguments(line);
    FUZZ_CHECK(spans.size() == arguments.size());
    for (size_t i = 0; i < spans.size(); ++i)
        FUZZ_CHECK(handoff::argumentText(line, spans[i]) == arguments[i]);

    std::wstring expectedValue;
    bool valueTaken = false;
    bool const expectCut = referenceHasCut(line, expectedValue, valueTaken);
    std::wstring cut = line;
    dmq::SecureString value;
    FUZZ_CHECK(handoff::cutUserPassOptions(cut, &value) == expectCut);
    // What is not cut stays exactly as it was written, and nothing is added.
    if (!expectCut) FUZZ_CHECK(cut == line);
    FUZZ_CHECK(cut.size() <= line.size() && isSubsequence(cut, line));
    FUZZ_CHECK(SecureStringUtils::getUnsecureString(value) ==
               toString(expectedValue).substr(0, toString(expectedValue).find('\0')));
    // The cut is repeated until nothing more goes: no reading finds anything in what is left.
    std::wstring ignoredValue;
    bool ignoredTaken = false;
    FUZZ_CHECK(!referenceHasCut(cut, ignoredValue, ignoredTaken));
}

bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

void checkSlashOptions(std::wstring const& whole) {
    // The parser takes its text as a C string.
    std::wstring const line = whole.substr(0, whole.find(L'\0'));
    bool ascii = true;
    for (wchar_t c : line) ascii = ascii && c > 0 && c < 0x80;
    std::wstring copy = line;
    CWinCommandLineParser parser(copy.empty() ? nullptr : &copy[0]);
    if (line.empty()) return;
    FUZZ_CHECK(parser.init());
    if (!ascii) return;  // blanks beyond ASCII are the locale's to decide
    std::map<std::wstring, std::wstring> expected;
    size_t slash = line.find(L'/');
    while (slash != std::wstring::npos) {
        if (slash + 1 == line.size() || line[slash + 1] == L'/') {
            slash = line.find(L'/', slash + 1);
            continue;
        }
        size_t const next = line.find(L'/', slash + 1);
        std::wstring option =
            line.substr(slash, next == std::wstring::npos ? std::wstring::npos : next - slash);
        while (!option.empty() && isBlank(option.back())) option.pop_back();
        size_t const separator = option.find_first_of(L" :");
        std::wstring name = option.substr(0, separator), value;
        if (separator != std::wstring::npos) {
            size_t const start = option.find_first_not_of(L" :", separator);
            if (start != std::wstring::npos) value = option.substr(start);
            if (!value.empty() && value.front() == L'"' && value.back() == L'"')
                value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::wstring();
        }
        expected.emplace(name, value);
        slash = next;
    }
    FUZZ_CHECK(parser.getOptions() == expected);
}

void checkParameter(std::string const& line, std::string const& name) {
    auto const [value, offset] =
        CommandLineHelper::extractParameter(dmq::SecureString(line), toWideString(name));
    std::string const plain = line.substr(0, line.find('\0'));  // a secure string holds text up to its NUL
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t begin = 0, end = plain.size();
    while (begin < end && blank(plain[begin])) ++begin;
    while (end > begin && blank(plain[end - 1])) --end;
    size_t tokenEnd = begin;
    while (tokenEnd < end && !blank(plain[tokenEnd])) ++tokenEnd;
    if (plain.substr(begin, tokenEnd - begin) != toString(toWideString(name))) {
        FUZZ_CHECK(offset == -1 && SecureStringUtils::getUnsecureString(value).empty());
        return;
    }
    FUZZ_CHECK(offset == static_cast<int>(begin));
    size_t restBegin = tokenEnd;
    while (restBegin < end && blank(plain[restBegin])) ++restBegin;
    std::string rest = plain.substr(restBegin, end - restBegin);
    std::string lowerToken = toLowercase(plain.substr(begin, tokenEnd - begin));
    std::string lowerRest = toLowercase(rest.substr(0, 16));
    bool spaced = lowerToken == "-uri";
    spaced = spaced && (lowerRest.rfind("tel", 0) == 0 || lowerRest.rfind("sip", 0) == 0 ||
                        lowerRest.rfind("zenlotel", 0) == 0 || lowerRest.rfind("clicktocall", 0) == 0);
    if (!spaced) rest = rest.substr(0, std::find_if(rest.begin(), rest.end(), blank) - rest.begin());
    FUZZ_CHECK(SecureStringUtils::getUnsecureString(value) == rest);
}

void checkBlock(std::wstring const& line, bool notifyAgain) {
    std::wstring const withoutNul = line.substr(0, line.find(L'\0'));
    dmq::WipedBuffer const block = handoff::buildBlock(withoutNul, notifyAgain);
    bool readAgain = !notifyAgain;
    std::wstring read = L"stale";
    FUZZ_CHECK(handoff::readBlock(block.data(), block.size(), readAgain, read));
    FUZZ_CHECK(read == withoutNul && readAgain == notifyAgain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    bool const flag = input.ConsumeBool();
    std::string const name = input.ConsumeRandomLengthString(12);
    std::string const rest = input.ConsumeRemainingBytesAsString();
    std::wstring const units = fuzz::unitsOf(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    // The bytes as units too, so that quotes, backslashes and blanks come often.
    std::wstring const bytewise(rest.begin(), rest.end());
    checkCut(units);
    checkCut(std::wstring(rest.begin(), rest.end()));
    checkSlashOptions(units);
    checkSlashOptions(bytewise);
    checkParameter(rest, name);
    checkBlock(units, flag);
    // A received block of any bytes is read only within them.
    bool notifyAgain = false;
    std::wstring commandLine;
    handoff::readBlock(rest.data(), rest.size(), notifyAgain, commandLine);
    return 0;
}
