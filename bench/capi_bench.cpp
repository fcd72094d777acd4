// What the C interface costs over the C++ function on short texts (escapeJid in both widths,
// isValidEmail, encodeURL): the C++ function with the caller's std::string, the C function
// with a pointer, a length and a buffer on the caller's stack (as a C client calls it), and the
// header-only C++ layer, which turns its result back into a std::string. The goal is at most 10 % for
// the C function; each figure is the best of several rounds, taken in turns so that a slow
// moment of the machine hits every form alike. A last column shows the C++ function called
// from a character pointer, as a caller without a std::string at hand calls it (the string is
// built for the call). Exits non-zero when a form gives another result than the C++ function.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "orvaniutils/c/textutils.h"
#include "orvaniutils/textutils.h"

std::string layerEscapeJid(std::string const& jid);
std::wstring layerEscapeJid(std::wstring const& jid);
bool layerIsValidEmail(std::string const& address);
std::string layerEncodeURL(std::string const& url);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr double kGoal = 1.10;

// Seconds per call over at least 50 ms of calls.
double secondsPerCall(std::function<void()> const& call) {
    long calls = 0;
    Clock::time_point const start = Clock::now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 200; ++i) call();
        calls += 200;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.05);
    return elapsed / static_cast<double>(calls);
}

volatile std::size_t sink;  // keeps the optimiser from dropping the calls

struct Forms {
    std::function<void()> cxx;
    std::function<void()> c;
    std::function<void()> layer;
    std::function<void()> cxxFromPointer;
};

bool report(char const* name, Forms const& forms) {
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        best[0] = std::min(best[0], secondsPerCall(forms.cxx));
        best[1] = std::min(best[1], secondsPerCall(forms.c));
        best[2] = std::min(best[2], secondsPerCall(forms.layer));
        best[3] = std::min(best[3], secondsPerCall(forms.cxxFromPointer));
    }
    double const cRatio = best[1] / best[0];
    std::printf(
        "%-36s C++ %6.3f us  C %6.3f us (%+5.1f %%)  layer %6.3f us (%+6.1f %%)  C++ from char* %6.3f us  "
        "%s\n",
        name, best[0] * 1e6, best[1] * 1e6, (cRatio - 1) * 100, best[2] * 1e6, (best[2] / best[0] - 1) * 100,
        best[3] * 1e6, cRatio <= kGoal ? "within the goal" : "OVER THE GOAL");
    return cRatio <= kGoal;
}

template <class Char>
using TextFunction = OuStatus*(OU_CALL*)(Char const*, std::size_t, Char*, std::size_t, std::size_t*);

// The C function's result, for the agreement check.
template <class Char>
std::basic_string<Char> throughC(TextFunction<Char> function, std::basic_string<Char> const& text) {
    Char buffer[256];
    std::size_t length = 0;
    OuStatus* status = function(text.data(), text.size(), buffer, sizeof buffer, &length);
    if (status) {
        ou_Status_Release(status);
        return std::basic_string<Char>(1, Char('?'));
    }
    return std::basic_string<Char>(buffer, length);
}

template <class Char>
using StringFunction = std::basic_string<Char> (*)(std::basic_string<Char> const&);

template <class Char>
Forms textForms(std::basic_string<Char> const& text, StringFunction<Char> cxx, TextFunction<Char> c,
                StringFunction<Char> layer) {
    return {[&text, cxx] { sink = cxx(text).size(); },
            [&text, c] {
                Char buffer[256];
                std::size_t length = 0;
                ou_Status_Release(c(text.data(), text.size(), buffer, sizeof buffer, &length));
                sink = length;
            },
            [&text, layer] { sink = layer(text).size(); }, [&text, cxx] { sink = cxx(text.c_str()).size(); }};
}

std::string cxxEscapeJid(std::string const& jid) { return orvaniutils::escapeJid(jid); }
std::wstring cxxEscapeWideJid(std::wstring const& jid) { return orvaniutils::escapeJid(jid); }
std::wstring layerEscapeWideJid(std::wstring const& jid) { return layerEscapeJid(jid); }
std::string cxxEncodeURL(std::string const& url) { return orvaniutils::encodeURL(url); }

// A running client's heap holds blocks in use among freed ones. On the nearly empty heap of a
// fresh process, what a call costs to allocate and free its result depends on where earlier
// calls left their blocks (the same C++ escapeJid measured 0.18 or 0.24 us, with nothing of
// its own changed), so the forms are measured on a heap in a client's state.
std::vector<std::string> fragmentedHeap() {
    std::vector<std::string> blocks;
    for (int i = 0; i < 4000; ++i) blocks.emplace_back(16 + i % 96, 'x');
    for (std::size_t i = 0; i < blocks.size(); i += 2) std::string().swap(blocks[i]);
    return blocks;
}

}  // namespace

int main() {
    std::vector<std::string> const heldBlocks = fragmentedHeap();
    std::string const jid = "john doe's@example.com";
    std::string const plainJid = "alice@example.com";
    std::string const email = "first.last+tag@mail.example.com";
    std::string const url = "http://host/a path/{x}";
    std::wstring const wideJid = L"john doe's@example.com";

    bool agree = throughC(ou_escapeJid_u8, jid) == orvaniutils::escapeJid(jid) &&
                 layerEscapeJid(jid) == orvaniutils::escapeJid(jid) &&
                 throughC(ou_escapeJid_w, wideJid) == orvaniutils::escapeJid(wideJid) &&
                 layerEscapeJid(wideJid) == orvaniutils::escapeJid(wideJid) &&
                 throughC(ou_encodeURL_u8, url) == orvaniutils::encodeURL(url) &&
                 layerEncodeURL(url) == orvaniutils::encodeURL(url) &&
                 layerIsValidEmail(email) == orvaniutils::isValidEmail(email);
    if (!agree) std::printf("a form of the interface gives another result than the C++ function\n");

    bool within = report("escapeJid, 22 bytes with escapes",
                         textForms(jid, cxxEscapeJid, ou_escapeJid_u8, layerEscapeJid));
    within &= report("escapeJid, 17 bytes without escapes",
                     textForms(plainJid, cxxEscapeJid, ou_escapeJid_u8, layerEscapeJid));
    within &= report("escapeJid wide, 22 units, escapes",
                     textForms(wideJid, cxxEscapeWideJid, ou_escapeJid_w, layerEscapeWideJid));
    within &= report("encodeURL, 22 bytes", textForms(url, cxxEncodeURL, ou_encodeURL_u8, layerEncodeURL));
    within &= report(
        "isValidEmail, 31 bytes",
        {[&] { sink = orvaniutils::isValidEmail(email); },
         [&] {
             int answer = 0;
             ou_Status_Release(ou_isValidEmail_u8(email.data(), email.size(), &answer));
             sink = static_cast<std::size_t>(answer);
         },
         [&] { sink = layerIsValidEmail(email); }, [&] { sink = orvaniutils::isValidEmail(email.c_str()); }});
    std::printf("%s\n", within ? "every C form within 10 % of the C++ function"
                               : "some C form costs more than 10 % over the C++ function");
    return agree ? 0 : 1;
}
