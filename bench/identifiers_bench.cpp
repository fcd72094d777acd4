// escapeJid and the two pattern checks on short addresses and on 1 MiB texts. On short texts
// isValidEmail and isValidSipUriWithDTMF are set against std::regex running their patterns,
// both built on every call (as a pattern check written with std::regex does) and built once.
// On 1 MiB texts std::regex is not run at all: it recurses per character and would overflow
// the stack. Exits non-zero when a scan and its pattern disagree on a short text.
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include "orvaniutils/textutils.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets the size of the long texts below; a multiple of 8, which the node built in benchEscapeJid
// relies on to end exactly here.
constexpr size_t kMiB = size_t(1) << 20;

// Repeats the call until at least 200 ms have passed; the figure is seconds per call.
double secondsPerCall(std::function<void()> const& call) {
    long calls = 0;
    Clock::time_point const start = Clock::now();
    double elapsed = 0;
    // The clock is read once per 100 calls, so its cost hardly shows in a short call. At least one
    // batch runs however slow the call is: one taking 10 ms keeps this loop busy for a full
    // second.
    do {
        for (int i = 0; i < 100; ++i) call();
        calls += 100;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.2);
    return elapsed / static_cast<double>(calls);
}

// MB here means 10^6 bytes while the long texts are counted in 2^20, so 1 MiB handled in 1 ms
// prints as about 1048.6 MB/s.
void reportThroughput(char const* name, size_t bytes, double seconds) {
    std::printf("%-52s %10.3f us/call %10.1f MB/s\n", name, seconds * 1e6,
                static_cast<double>(bytes) / seconds / 1e6);
}

// Both times are seconds per call. The ratio is reference over library, so above 1 the library is
// faster: 0.5 us against 50 us prints 100.0x.
void reportRatio(char const* name, double library, double reference) {
    std::printf("%-52s %10.3f us/call   std::regex %10.3f us/call   ratio %8.1fx\n", name, library * 1e6,
                reference * 1e6, reference / library);
}

volatile bool sink;  // keeps the optimiser from dropping the checks

std::string const kEmailLocal = R"([a-zA-Z_0-9\+\.\%\-\+]{1,256})";
// At least one dot is required, and each label must start with a letter or digit. The first label
// may have 65 characters, later ones 26.
std::string const kEmailDomain = R"([a-zA-Z0-9][a-zA-Z0-9\-]{0,64}(\.[a-zA-Z0-9][a-zA-Z0-9\-]{0,25})+)";
// At most 47 characters may stand before the '@'. The host needs two or more characters, cannot
// start with '-' and cannot hold two dots in a row; commas, digits, '#' and '*' may follow it.
std::string const kDialSuffix =
    R"(^[-\w!$%&*_+~=\\?',.\/]{0,47}@(?!-)([\w]|\.(?!\.)|-(?=[\w.])){2,}[,\d#*]*?$)";

bool emailByRegex(std::string const& address, std::regex const& local, std::regex const& domain) {
    size_t const at = address.find('@');
    // The npos test has to come before the substr calls, since npos + 1 wraps to 0 and the whole
    // address would be taken as the domain. Splitting at the first '@' leaves a second one in the
    // domain, whose pattern rejects it.
    if (at == std::string::npos || at == 0) return false;
    return std::regex_match(address.substr(0, at), local) && std::regex_match(address.substr(at + 1), domain);
}

bool benchEmail() {
    std::string const address = "first.last+tag@mail.example.com";
    std::regex const local(kEmailLocal), domain(kEmailDomain);
    // The answers are compared once, outside the timed loops. Only this short address decides the
    // return value; results for the long texts just go to sink.
    bool const same = orvaniutils::isValidEmail(address) == emailByRegex(address, local, domain);

    double const library = secondsPerCall([&] { sink = orvaniutils::isValidEmail(address); });
    // The two regex temporaries are built inside the lambda, so their construction is part of
    // every timed call.
    double const compiledEachCall = secondsPerCall(
        [&] { sink = emailByRegex(address, std::regex(kEmailLocal), std::regex(kEmailDomain)); });
    double const compiledOnce = secondsPerCall([&] { sink = emailByRegex(address, local, domain); });
    reportRatio("isValidEmail, short, pattern built per call", library, compiledEachCall);
    reportRatio("isValidEmail, short, pattern built once", library, compiledOnce);
    reportThroughput("isValidEmail, short", address.size(), library);

    // Grows by two bytes from three, so it stops at 1048575 bytes, one short of 1 MiB. One-letter
    // labels stay within the label limits, and the pattern sets no limit on their number.
    std::string big = "a@b";
    while (big.size() + 2 <= kMiB) big += ".c";
    reportThroughput("isValidEmail, 1 MiB of labels (valid)", big.size(),
                     secondsPerCall([&] { sink = orvaniutils::isValidEmail(big); }));
    // The local part is far over the 256 characters the pattern allows. The rate is still worked
    // out over the whole text, so a check that gives up early shows a very high figure.
    std::string const longLocal = std::string(kMiB, 'a') + "@b.c";
    reportThroughput("isValidEmail, 1 MiB local part (invalid)", longLocal.size(),
                     secondsPerCall([&] { sink = orvaniutils::isValidEmail(longLocal); }));
    return same;
}

bool benchDialSuffix() {
    // Exercises all three parts of the pattern: a user part, a dotted host, and the tail ",,1234#"
    // that starts at the first comma.
    std::string const uri = "conference@bridge.example.com,,1234#";
    std::regex const pattern(kDialSuffix);
    bool const same = orvaniutils::isValidSipUriWithDTMF(uri) == std::regex_match(uri, pattern);
    double const library = secondsPerCall([&] { sink = orvaniutils::isValidSipUriWithDTMF(uri); });
    double const compiledEachCall =
        secondsPerCall([&] { sink = std::regex_match(uri, std::regex(kDialSuffix)); });
    double const compiledOnce = secondsPerCall([&] { sink = std::regex_match(uri, pattern); });
    reportRatio("isValidSipUriWithDTMF, short, pattern built per call", library, compiledEachCall);
    reportRatio("isValidSipUriWithDTMF, short, pattern built once", library, compiledOnce);
    // The host repetition has no upper bound, so a single run of letters this long still fits the
    // pattern.
    std::string const big = "u@" + std::string(kMiB, 'h');
    reportThroughput("isValidSipUriWithDTMF, 1 MiB host (valid)", big.size(),
                     secondsPerCall([&] { sink = orvaniutils::isValidSipUriWithDTMF(big); }));
    return same;
}

void benchEscapeJid() {
    std::string const shortJid = "john doe's@example.com";
    std::wstring const shortWide = L"john doe's@example.com";
    // Taking empty() reduces the escaped string to a bool that sink can hold.
    reportThroughput("escapeJid narrow, short", shortJid.size(),
                     secondsPerCall([&] { sink = orvaniutils::escapeJid(shortJid).empty(); }));
    // The narrow length is passed for the wide form too, so both rates count characters of the
    // same ASCII text and can be compared directly.
    reportThroughput("escapeJid wide, short", shortJid.size(),
                     secondsPerCall([&] { sink = orvaniutils::escapeJid(shortWide).empty(); }));

    // One character in eight needs escaping.
    std::string node;
    while (node.size() < kMiB) node += "abc def'";
    std::string const bigJid = node + "@example.com";
    // Converted ahead of the timing, so the wide row does not include the conversion.
    std::wstring const bigWide = orvaniutils::toWideString(bigJid);
    reportThroughput("escapeJid narrow, 1 MiB node", bigJid.size(),
                     secondsPerCall([&] { sink = orvaniutils::escapeJid(bigJid).empty(); }));
    reportThroughput("escapeJid wide, 1 MiB node", bigJid.size(),
                     secondsPerCall([&] { sink = orvaniutils::escapeJid(bigWide).empty(); }));
}

}  // namespace

int main() {
    benchEscapeJid();
    // Both results are stored before they are tested, so a disagreement on addresses does not keep
    // the dial suffix rows from being printed.
    bool const emailSame = benchEmail();
    bool const dialSame = benchDialSuffix();
    if (!emailSame || !dialSame) {
        std::printf("A SCAN AND ITS PATTERN DISAGREE\n");
        return 1;
    }
    return 0;
}
