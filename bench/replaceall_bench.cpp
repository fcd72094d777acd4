// replaceAll against the erase-and-insert loop it replaced: the loop moves the whole tail of
// the text twice per occurrence, so its cost grows with occurrences times length. Both run on
// the same inputs and must give the same text. Exits non-zero when they differ.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "orvaniutils/textutils.h"

namespace {

using Clock = std::chrono::steady_clock;

// The rule as first written: erase, insert, search on after the inserted text.
void eraseAndInsertReplaceAll(std::wstring& text, std::wstring const& search,
                              std::wstring const& replacement) {
    if (search.empty()) return;
    size_t found = text.find(search);
    while (found != std::wstring::npos) {
        text.erase(found, search.size());
        text.insert(found, replacement);
        found = text.find(search, found + replacement.size());
    }
}

// Best of `repeats` runs, in milliseconds; each run starts from a fresh copy of the input
// (the copy is not timed).
double bestMilliseconds(int repeats, std::wstring const& input, std::wstring& output,
                        std::function<void(std::wstring&)> const& replace) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        std::wstring text = input;
        Clock::time_point start = Clock::now();
        replace(text);
        double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = std::min(best, elapsed);
        output.swap(text);
    }
    return best;
}

// Many calls on a short text; the figure is the time of one call in microseconds. With
// reuseBuffer each call works on the same string object, whose buffer has grown to fit; without
// it each call works on a fresh copy, as escaping a copy of a text does.
double microsecondsPerCall(int calls, bool reuseBuffer, std::wstring const& input, std::wstring& output,
                           std::function<void(std::wstring&)> const& replace) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        if (reuseBuffer) {
            output = input;
            replace(output);
        } else {
            std::wstring text(input);
            replace(text);
            output.swap(text);
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

std::wstring mebibyteWithOccurrences(size_t occurrences, std::wstring const& search) {
    const size_t length = 1024 * 1024;
    const std::wstring filler = L"abcdefgh";
    std::wstring text;
    text.reserve(length);
    for (size_t i = 0; i < occurrences && text.size() + filler.size() + search.size() <= length; ++i)
        text += filler + search;
    text.append(length - text.size(), L'z');
    return text;
}

bool report(const char* name, double library, double reference, const char* unit, bool same) {
    std::printf("%-44s replaceAll %10.3f %-7s erase+insert %10.3f %-7s   ratio %8.1fx   %s\n", name, library,
                unit, reference, unit, reference / library, same ? "same result" : "RESULTS DIFFER");
    return same;
}

}  // namespace

int main() {
    const std::wstring search = L"<>";
    const std::wstring replacement = L"[tag]";
    auto library = [&](std::wstring& text) { orvaniutils::replaceAll(text, search, replacement); };
    auto reference = [&](std::wstring& text) { eraseAndInsertReplaceAll(text, search, replacement); };
    bool allSame = true;

    std::wstring big = mebibyteWithOccurrences(100000, search);
    std::wstring fromLibrary, fromReference;
    double libraryMs = bestMilliseconds(5, big, fromLibrary, library);
    double referenceMs = bestMilliseconds(1, big, fromReference, reference);
    allSame &= report("1 MiB, 100000 occurrences (wide)", libraryMs, referenceMs, "ms",
                      fromLibrary == fromReference);

    // The narrow form adds the conversions to UTF-16 and back around the same work.
    std::string narrowResult = orvaniutils::toString(big);
    Clock::time_point start = Clock::now();
    orvaniutils::replaceAll(narrowResult, "<>", "[tag]");
    double narrowMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bool narrowSame = narrowResult == orvaniutils::toString(fromReference);
    std::printf("%-44s replaceAll %10.3f ms      %s\n", "1 MiB, 100000 occurrences (narrow, UTF-8)", narrowMs,
                narrowSame ? "same result" : "RESULTS DIFFER");
    allSame &= narrowSame;

    std::wstring none = mebibyteWithOccurrences(0, search);
    libraryMs = bestMilliseconds(5, none, fromLibrary, library);
    referenceMs = bestMilliseconds(5, none, fromReference, reference);
    allSame &=
        report("1 MiB, no occurrence (wide)", libraryMs, referenceMs, "ms", fromLibrary == fromReference);

    std::wstring shortText = L"It's Bob's <> and Ann's <> text";
    const int calls = 200000;
    for (bool reuseBuffer : {false, true}) {
        double libraryUs = microsecondsPerCall(calls, reuseBuffer, shortText, fromLibrary, library);
        double referenceUs = microsecondsPerCall(calls, reuseBuffer, shortText, fromReference, reference);
        allSame &= report(reuseBuffer ? "31 units, 2 occurrences, same string object"
                                      : "31 units, 2 occurrences, fresh copy",
                          libraryUs, referenceUs, "us/call", fromLibrary == fromReference);
    }

    return allSame ? 0 : 1;
}
