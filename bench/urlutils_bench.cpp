// Throughput of URL escaping and unescaping, on a short URL and on a megabyte, beside a
// reference that escapes the way the obvious in-place loop does (erase and insert at every
// occurrence, so it copies the rest of the text each time).
#include <chrono>
#include <cstdio>
#include <string>

#include "orvaniutils/textutils.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kEscapedCharacters[] = " <>{}|\\^~[]`'";

std::string inPlaceEscapeReference(std::string text) {
    static const char* const kEscapes[] = {"%20", "%3C", "%3E", "%7B", "%7D", "%7C", "%5C",
                                           "%5E", "%7E", "%5B", "%5D", "%60", "%27"};
    for (std::size_t row = 0; row < sizeof kEscapes / sizeof kEscapes[0]; ++row) {
        for (std::size_t at = text.find(kEscapedCharacters[row]); at != std::string::npos;
             at = text.find(kEscapedCharacters[row], at + 3)) {
            text.erase(at, 1);
            text.insert(at, kEscapes[row]);
        }
    }
    return text;
}

// Seconds per call, the calls repeated until at least a quarter of a second has passed.
template <class Function>
double secondsPerCall(Function&& function) {
    std::size_t calls = 0;
    std::size_t sink = 0;
    auto const start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        sink += function().size();
        ++calls;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < 0.25);
    if (sink == 0) std::printf("(empty results)\n");
    return elapsed.count() / static_cast<double>(calls);
}

void report(const char* name, std::size_t inputBytes, double seconds) {
    std::printf("%-46s %10.3f us/call %10.1f MiB/s\n", name, seconds * 1e6,
                static_cast<double>(inputBytes) / seconds / (1024.0 * 1024.0));
}

// About a tenth of the characters need escaping, as in a long query with blanks and braces.
std::string megabyteUrl() {
    std::string url = "http://example.com/search?q=";
    while (url.size() < (1u << 20)) url += "word{1} and [two]|";
    return url;
}

}  // namespace

int main() {
    std::string const shortUrl = "http://example.com/meeting room/{id}?name=O'Neil&x=[1]";
    std::string const bigUrl = megabyteUrl();
    std::string const shortEscaped = orvaniutils::encodeURL(shortUrl);
    std::string const bigEscaped = orvaniutils::encodeURL(bigUrl);

    std::printf("encodeURL / decodeURL throughput (input bytes per second)\n");
    report("encodeURL, short URL", shortUrl.size(),
           secondsPerCall([&] { return orvaniutils::encodeURL(shortUrl); }));
    report("decodeURL, short URL", shortEscaped.size(),
           secondsPerCall([&] { return orvaniutils::decodeURL(shortEscaped); }));
    double const encodeBig = secondsPerCall([&] { return orvaniutils::encodeURL(bigUrl); });
    report("encodeURL, 1 MiB", bigUrl.size(), encodeBig);
    report("decodeURL, 1 MiB", bigEscaped.size(),
           secondsPerCall([&] { return orvaniutils::decodeURL(bigEscaped); }));

    report("in-place reference escape, short URL", shortUrl.size(),
           secondsPerCall([&] { return inPlaceEscapeReference(shortUrl); }));
    // A sixteenth of the megabyte keeps the quadratic reference to seconds.
    std::string const sixteenth = bigUrl.substr(0, bigUrl.size() / 16);
    double const referenceSixteenth = secondsPerCall([&] { return inPlaceEscapeReference(sixteenth); });
    report("in-place reference escape, 64 KiB", sixteenth.size(), referenceSixteenth);
    double const encodeSixteenth = secondsPerCall([&] { return orvaniutils::encodeURL(sixteenth); });
    report("encodeURL, 64 KiB", sixteenth.size(), encodeSixteenth);
    std::printf("encodeURL is %.1f times as fast as the in-place reference on 64 KiB\n",
                referenceSixteenth / encodeSixteenth);
    std::printf("encodeURL time, 1 MiB against 64 KiB: %.1f (16 when linear)\n", encodeBig / encodeSixteenth);
    return 0;
}
