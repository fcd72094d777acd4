// Fitting a 2,000-character text into a control, against the plain way that measures every
// beginning (and every growing line) separately: the same results, far fewer measurements.
// Exits non-zero when the two differ.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "orvaniutils/controltext.h"
#include "support/controltext_reference.h"
#include "win/measuringcontext.h"

namespace {

using Clock = std::chrono::steady_clock;
using Fit = std::function<std::wstring(std::wstring, HDC, HFONT, RECT, long)>;

// Returns the shortest of the runs, since other work on the machine can only lengthen a run. The
// huge starting value gives way to the first measured time, so repeats must be at least 1.
double bestMilliseconds(int repeats, std::function<void()> const& run) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        Clock::time_point start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Fit takes the text by value, so each run works on a fresh copy and both sides pay for that copy.
// The strings compared at the end are those of each side's last run.
bool compare(const char* name, std::wstring const& text, HDC dc, HFONT font, RECT rect, Fit const& library,
             Fit const& plain) {
    std::wstring ours, theirs;
    const double fast = bestMilliseconds(5, [&] { ours = library(text, dc, font, rect, 0); });
    const double slow = bestMilliseconds(2, [&] { theirs = plain(text, dc, font, rect, 0); });
    std::printf("%-34s library %9.3f ms   one measurement per beginning %9.3f ms   ratio %6.1fx %s\n", name,
                fast, slow, slow / fast, ours == theirs ? "" : "RESULTS DIFFER");
    return ours == theirs;
}

}  // namespace

int main() {
    // dc and font are borrowed from this object, which therefore has to outlive every compare
    // below.
    orvaniutils::win::MeasuringContext context;
    HDC dc = context.dc.get();
    HFONT font = context.font.get();
    std::wstring words;
    while (words.size() < 2000) words += L"lorem ipsum dolor sit amet consectetur ";
    // The phrase has 39 characters, so the loop stops at 52 copies, 2,028 characters, and the cut
    // leaves exactly 2,000.
    words.resize(2000);
    // Without a single space there is no word boundary to break at, so lines have to break between
    // characters.
    const std::wstring oneWord(2000, L'w');
    const RECT narrow{0, 0, 300, 0};
    const RECT wide{0, 0, 14000, 0};
    bool same = true;
    // &= does not short-circuit: after a mismatch the remaining comparisons still run and print
    // their rows.
    same &= compare("ellipsis, cut near the start", words, dc, font, narrow,
                    orvaniutils::getYRDControlTextWithElipsis, reference::withEllipsis);
    same &= compare("ellipsis, cut near the end", words, dc, font, wide,
                    orvaniutils::getYRDControlTextWithElipsis, reference::withEllipsis);
    same &= compare("lines, word wrapping", words, dc, font, narrow,
                    orvaniutils::getYRDControlTextInMultilines, reference::inMultilines);
    same &= compare("lines, character wrapping", oneWord, dc, font, narrow,
                    orvaniutils::getYRDControlTextInMultilines, reference::inMultilines);
    return same ? 0 : 1;
}
