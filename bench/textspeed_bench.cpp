// Short-text and 1 MiB figures of the escaping functions, each beside the form the library
// used before (every table row a replaceAll that builds a new string, narrow text converted
// to UTF-16 and back) and the naive form (erase and insert at each occurrence), as ratios.
// Every figure is the best of several batches taken in turn with the other forms', which keeps
// a busy machine's noise out of the ratios.
// Exits non-zero when a form gives a different result.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "escapetables.h"
#include "orvaniutils/textutils.h"
#include "replacements.h"

namespace {

using namespace orvaniutils;
using internal::Replacement;
using Clock = std::chrono::steady_clock;

// ---- The earlier forms ----

// replaceAll as it was: count, then build the result in a new string and swap it in.
void previousReplaceAll(std::wstring& text, std::wstring const& search, std::wstring const& replacement) {
    // An empty search string matches at every position, and the loop below would then stay at the
    // same place for ever, so such a call leaves the text as it is.
    if (search.empty()) return;
    size_t occurrences = 0;
    for (size_t found = text.find(search); found != std::wstring::npos;
         found = text.find(search, found + search.size()))
        ++occurrences;
    if (occurrences == 0) return;
    std::wstring result;
    // The growth is added before the removed characters are subtracted, so the unsigned sum can't
    // pass below zero when the replacement is the shorter one. With 31 characters and two "<>"
    // turned into "[tag]" it is 31 + 10 - 4 = 37, the exact final length, so the appends don't
    // reallocate.
    result.reserve(text.size() + occurrences * replacement.size() - occurrences * search.size());
    size_t copied = 0;
    // `copied` is the end of the last match in the source text. Searching goes on from there in
    // `text`, not in `result`, so inserted text isn't scanned again.
    for (size_t found = text.find(search); found != std::wstring::npos; found = text.find(search, copied)) {
        result.append(text, copied, found - copied).append(replacement);
        copied = found + search.size();
    }
    result.append(text, copied, std::wstring::npos);
    // The caller's string takes over the new buffer and the old one is freed with `result`, so
    // capacity the caller had built up is lost at each replacing call.
    text.swap(result);
}

// Each erase and each insert of a different length moves the rest of the text, so the cost grows
// with the number of matches times the length.
void naiveReplaceAll(std::wstring& text, std::wstring const& search, std::wstring const& replacement) {
    if (search.empty()) return;
    // Resuming after the inserted text keeps a replacement that contains the search string, such
    // as "&" to "&amp;", from being found again without end.
    for (size_t found = text.find(search); found != std::wstring::npos;
         found = text.find(search, found + replacement.size())) {
        text.erase(found, search.size());
        text.insert(found, replacement);
    }
}

// Applies the rows in table order, each to the result of the rows before it. Order therefore
// matters: a row whose search text occurs in an earlier row's replacement would change that
// replacement too. The text comes by value, so the caller's string stays untouched.
template <auto Replace, std::size_t Rows>
std::wstring rowByRow(std::wstring text, Replacement const (&table)[Rows]) {
    for (Replacement const& row : table) Replace(text, row.search, row.replacement);
    return text;
}

// Narrow text is converted once before the first row and once after the last, and the wide
// overload does the work between. Both conversions count in the time of the forms that use it.
template <auto Replace, std::size_t Rows>
std::string rowByRow(std::string const& text, Replacement const (&table)[Rows]) {
    return toString(rowByRow<Replace>(toWideString(text), table));
}

template <auto Replace, class String>
String escapedJidRowByRow(String const& jid) {
    // Text that isValidJid refuses comes back unchanged. The lines below count on an '@' being
    // present, since substr(npos) would throw.
    if (!isValidJid(jid)) return jid;
    size_t const at = jid.rfind(typename String::value_type('@'));
    return rowByRow<Replace>(jid.substr(0, at), internal::kNodeEscapes) + jid.substr(at);
}

std::string previousMaskString(std::string const& text) {
    static constexpr char kMask[] = "********";
    if (text.empty()) return std::string();
    if (text.size() <= 3) return text + kMask;
    // Keeps three characters at each end, so "correct horse battery staple" becomes
    // "cor********ple". The result has 14 characters however long the text is.
    return text.substr(0, 3) + kMask + text.substr(text.size() - 3);
}

// ---- Timing ----

volatile size_t sink;

// Calls that take about 5 ms.
template <class Call>
size_t callsPerBatch(Call&& call) {
    // Doubles the count until one batch lasts longer than 5 ms. A call of 1 us fails at 4096 calls
    // (4.1 ms) and settles at 8192 (8.2 ms); a call slower than 5 ms gives 1. Storing each size in
    // the volatile `sink` keeps the compiler from dropping the work.
    for (size_t calls = 1;; calls *= 2) {
        Clock::time_point const start = Clock::now();
        for (size_t i = 0; i < calls; ++i) sink = call().size();
        if (std::chrono::duration<double>(Clock::now() - start).count() > 0.005) return calls;
    }
}

template <class Call>
double batchSecondsPerCall(Call&& call, size_t calls) {
    // The clock is read twice per batch, not per call, so its own cost and resolution hardly show
    // in calls far below a microsecond.
    Clock::time_point const start = Clock::now();
    for (size_t i = 0; i < calls; ++i) sink = call().size();
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(calls);
}

// The huge starting values lose to the first real measurement in std::min.
struct Figures {
    double library = 1e300, previous = 1e300, naive = 1e300;
};

// Seconds per call of the three forms: batches of the three in turn, the best batch of each,
// so that a load that comes and goes on a busy machine falls on all three alike.
template <class Library, class Previous, class Naive>
Figures secondsPerCall(Library&& library, Previous&& previous, Naive&& naive, double naiveScale = 1.0) {
    // Each form gets its own count, so a fast and a slow form have batches of similar length and
    // are exposed to disturbances alike.
    size_t const libraryCalls = callsPerBatch(library);
    size_t const previousCalls = callsPerBatch(previous);
    size_t const naiveCalls = callsPerBatch(naive);
    Figures best;
    for (int round = 0; round < 15; ++round) {
        best.library = std::min(best.library, batchSecondsPerCall(library, libraryCalls));
        best.previous = std::min(best.previous, batchSecondsPerCall(previous, previousCalls));
        // `naiveScale` brings a figure taken on a shorter input up to the full input's size; the
        // other two forms must run on the full input.
        best.naive = std::min(best.naive, naiveScale * batchSecondsPerCall(naive, naiveCalls));
    }
    return best;
}

// Cleared by print at the first differing row and read by main for the exit code.
bool allSame = true;

// The throughput counts input bytes, not output bytes. A ratio above 1 means the library's form is
// the faster one.
void print(char const* name, size_t bytes, Figures const& figures, bool same) {
    double const library = figures.library, previous = figures.previous, naive = figures.naive;
    double const mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("%-40s %9.3f us %8.1f MiB/s | before %9.3f us (x%6.1f) | naive %10.3f us (x%7.1f)%s\n", name,
                library * 1e6, mib / library, previous * 1e6, previous / library, naive * 1e6,
                naive / library, same ? "" : "   RESULTS DIFFER");
    allSame &= same;
}

template <class Input, class Library, class Previous, class Naive>
void compare(char const* name, Input const& input, Library library, Previous previous, Naive naive) {
    // The results are compared once, outside the timed batches, so the check doesn't add to the
    // figures.
    bool const same = library(input) == previous(input) && library(input) == naive(input);
    // Counting bytes, not characters, lets narrow and wide rows share the MiB/s column.
    size_t const bytes = input.size() * sizeof(typename Input::value_type);
    print(name, bytes,
          secondsPerCall([&] { return library(input); }, [&] { return previous(input); },
                         [&] { return naive(input); }),
          same);
}

// Whole pieces are appended, so the text may pass 1 MiB by less than one piece.
std::string mebibyteOf(std::string const& piece) {
    std::string text;
    while (text.size() < (size_t(1) << 20)) text += piece;
    return text;
}

}  // namespace

int main() {
    std::string const jid = "john doe's@example.com";
    std::wstring const wideJid = toWideString(jid);
    // The generic lambdas let the same three forms serve narrow and wide input; the argument type
    // picks the overload.
    compare(
        "escapeJid, short", jid, [](auto const& t) { return escapeJid(t); },
        [](auto const& t) { return escapedJidRowByRow<previousReplaceAll>(t); },
        [](auto const& t) { return escapedJidRowByRow<naiveReplaceAll>(t); });
    compare(
        "escapeJid wide, short", wideJid, [](auto const& t) { return escapeJid(t); },
        [](auto const& t) { return escapedJidRowByRow<previousReplaceAll>(t); },
        [](auto const& t) { return escapedJidRowByRow<naiveReplaceAll>(t); });

    // The unescaping rows start from the library's own escaped output, so all three forms get
    // identical input.
    std::string const escaped = escapeJid(jid);
    std::wstring const wideEscaped = toWideString(escaped);
    compare(
        "unescapeJid, short", escaped, [](auto const& t) { return unescapeJid(t); },
        [](auto const& t) { return rowByRow<previousReplaceAll>(t, internal::kNodeUnescapes); },
        [](auto const& t) { return rowByRow<naiveReplaceAll>(t, internal::kNodeUnescapes); });
    compare(
        "unescapeJid wide, short", wideEscaped, [](auto const& t) { return unescapeJid(t); },
        [](auto const& t) { return rowByRow<previousReplaceAll>(t, internal::kNodeUnescapes); },
        [](auto const& t) { return rowByRow<naiveReplaceAll>(t, internal::kNodeUnescapes); });

    std::string const shortUrl = "http://example.com/meeting room/{id}?name=O'Neil&x=[1]";
    compare(
        "encodeURL, short", shortUrl, [](auto const& t) { return encodeURL(t); },
        [](auto const& t) { return rowByRow<previousReplaceAll>(t, internal::kUrlEscapes); },
        [](auto const& t) { return rowByRow<naiveReplaceAll>(t, internal::kUrlEscapes); });
    // About a tenth of the characters need escaping. The naive form is quadratic: it runs on a
    // sixteenth of the text and its figure is multiplied by 16 (which flatters it).
    std::string const bigUrl = "http://example.com/search?q=" + mebibyteOf("word{1} and [two]|");
    {
        // Sixteen times the text costs a quadratic loop about 256 times as long, so multiplying by
        // 16 stays well below its real time on the full text.
        std::string const sixteenth = bigUrl.substr(0, bigUrl.size() / 16);
        // The naive form is checked on the sixteenth, the one input it runs on. A cut in the
        // middle of a piece doesn't matter, as both sides get the same cut text.
        bool const same = encodeURL(bigUrl) == rowByRow<previousReplaceAll>(bigUrl, internal::kUrlEscapes) &&
                          encodeURL(sixteenth) == rowByRow<naiveReplaceAll>(sixteenth, internal::kUrlEscapes);
        print(
            "encodeURL, 1 MiB (goal >= 200 MiB/s)", bigUrl.size(),
            secondsPerCall([&] { return encodeURL(bigUrl); },
                           [&] { return rowByRow<previousReplaceAll>(bigUrl, internal::kUrlEscapes); },
                           [&] { return rowByRow<naiveReplaceAll>(sixteenth, internal::kUrlEscapes); }, 16.0),
            same);
    }

    std::string const markup = "<b>Tom & Jerry</b>";
    compare(
        "escapeXMLCharacters, short", markup, [](auto const& t) { return escapeXMLCharacters(t); },
        [](auto const& t) { return rowByRow<previousReplaceAll>(t, internal::kXmlEscapes); },
        [](auto const& t) { return rowByRow<naiveReplaceAll>(t, internal::kXmlEscapes); });
    std::string const bigMarkup = mebibyteOf("<p>a & b are &lt; c</p> plain text, plain text.");
    {
        std::string const sixteenth = bigMarkup.substr(0, bigMarkup.size() / 16);
        bool const same =
            escapeXMLCharacters(bigMarkup) ==
                rowByRow<previousReplaceAll>(bigMarkup, internal::kXmlEscapes) &&
            escapeXMLCharacters(sixteenth) == rowByRow<naiveReplaceAll>(sixteenth, internal::kXmlEscapes);
        // Calls print directly because compare would hand the same input to all three forms.
        print(
            "escapeXMLCharacters, 1 MiB", bigMarkup.size(),
            secondsPerCall([&] { return escapeXMLCharacters(bigMarkup); },
                           [&] { return rowByRow<previousReplaceAll>(bigMarkup, internal::kXmlEscapes); },
                           [&] { return rowByRow<naiveReplaceAll>(sixteenth, internal::kXmlEscapes); }, 16.0),
            same);
    }

    std::string const secret = "correct horse battery staple";
    // Masking has no separate naive form, so previousMaskString fills both columns and their
    // difference shows the measuring noise.
    compare(
        "maskString, short", secret, [](auto const& t) { return maskString(t); },
        [](auto const& t) { return previousMaskString(t); },
        [](auto const& t) { return previousMaskString(t); });
    std::string const bigSecret(size_t(1) << 20, 's');
    compare(
        "maskString, 1 MiB", bigSecret, [](auto const& t) { return maskString(t); },
        [](auto const& t) { return previousMaskString(t); },
        [](auto const& t) { return previousMaskString(t); });

    // replaceAll itself, on a fresh copy and on one string object whose buffer has grown to fit
    // (the naive loop then never allocates).
    std::wstring const shortText = L"It's Bob's <> and Ann's <> text";
    std::wstring const search = L"<>", replacement = L"[tag]";
    // Taking the text by value gives every call an unmodified input; that copy is part of the time
    // of all three forms.
    compare(
        "replaceAll, short, fresh copy", shortText,
        [&](std::wstring t) {
            replaceAll(t, search, replacement);
            return t;
        },
        [&](std::wstring t) {
            previousReplaceAll(t, search, replacement);
            return t;
        },
        [&](std::wstring t) {
            naiveReplaceAll(t, search, replacement);
            return t;
        });
    // These outlive the calls, so their buffers can be reused. Each form has its own, which keeps
    // the references returned to compare from naming the same string.
    std::wstring reused, reusedPrevious, reusedNaive;
    compare(
        "replaceAll, short, same string object", shortText,
        [&](std::wstring const& t) -> std::wstring const& {
            reused = t;
            replaceAll(reused, search, replacement);
            return reused;
        },
        [&](std::wstring const& t) -> std::wstring const& {
            reusedPrevious = t;
            // The swap inside replaces this string's buffer each time, so this form allocates on
            // every call even here.
            previousReplaceAll(reusedPrevious, search, replacement);
            return reusedPrevious;
        },
        [&](std::wstring const& t) -> std::wstring const& {
            reusedNaive = t;
            naiveReplaceAll(reusedNaive, search, replacement);
            return reusedNaive;
        });
    std::string const narrowShort = toString(shortText);
    compare(
        "replaceAll narrow, short, fresh copy", narrowShort,
        [&](std::string t) {
            replaceAll(t, "<>", "[tag]");
            return t;
        },
        [&](std::string t) {
            // The earlier forms exist for wide text alone, so their narrow figures include both
            // conversions.
            std::wstring w = toWideString(t);
            previousReplaceAll(w, search, replacement);
            return toString(w);
        },
        [&](std::string t) {
            std::wstring w = toWideString(t);
            naiveReplaceAll(w, search, replacement);
            return toString(w);
        });
    // With wchar_t of 2 bytes, 2^19 characters make 1 MiB. Without a match previousReplaceAll
    // returns after its counting pass, so the row times the copy and the scan.
    std::wstring const noOccurrence(size_t(1) << 19, L'z');
    compare(
        "replaceAll, 1 MiB, no occurrence", noOccurrence,
        [&](std::wstring t) {
            replaceAll(t, search, replacement);
            return t;
        },
        [&](std::wstring t) {
            previousReplaceAll(t, search, replacement);
            return t;
        },
        [&](std::wstring t) {
            naiveReplaceAll(t, search, replacement);
            return t;
        });

    std::printf(
        "goals: escapeJid and unescapeJid <= 0.3 us on a short address; encodeURL >= 200 MiB/s on 1 MiB\n");
    // The goals are just printed; a missed one doesn't change the exit code, which depends on
    // equal results.
    return allSame ? 0 : 1;
}
