// Seeded random inputs for the library's parsers and validators. Each target has a corpus
// of valid inputs (identifiers, URLs, addresses, command lines, copy-data blocks, datagrams);
// the driver mutates them (bit flips, truncation, splicing, long repeats, inserted special
// characters and UTF-16 units) and feeds each target the same number of inputs from a fixed
// seed, so that a run is repeatable. It prints per target how many inputs it tried, and how
// many crashed or hung (the goal is zero). The input that crashed or hung is written to
// "<target>.failing" in the working folder before the process ends, for replay:
//
//   random_inputs [--inputs N] [--seed S] [--only TARGET]
//   random_inputs --replay TARGET FILE
//
// A crash ends the run (the library's state is no longer trusted); a hang is an input on
// which a target spent longer than the time bound.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "automationprotocol.h"
#include "commandlinehandoff.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using namespace orvaniutils;

// Walks a table of targets and, for each, builds a corpus, draws mutated byte strings from a
// generator and hands them to the target's function, whose results are discarded: returning
// normally is the whole test. The input, target name and a progress counter are kept in one global
// before and after each call, because the crash filter and the watching thread have no other way
// to learn what was running. Either of them ends the process, while a caught exception is counted
// and the run goes on. The global must therefore be filled before the call and its target cleared
// after the last one.
constexpr unsigned kDefaultSeed = 20261223;
constexpr long kDefaultInputs = 100000;
constexpr int kHangBoundSeconds = 10;

// The target's input as bytes; wide targets read it as UTF-16 units (pairs of bytes), so
// that mutations reach every unit value, lone surrogates included.
std::wstring asUnits(std::string const& bytes) {
    // An odd last byte is dropped, so 7 bytes give 3 units. The mutator keeps wide inputs at even
    // lengths, but a replayed file can have any length.
    std::wstring units(bytes.size() / 2, L'\0');
    // Copies the units in memory order, the inverse of unitsOf, so a corpus text converted there
    // comes back unchanged here.
    std::memcpy(&units[0], bytes.data(), units.size() * sizeof(wchar_t));
    return units;
}

// Gives the text's memory as bytes without a terminator. Each unit takes two bytes on Windows, low
// byte first, and Mutator::insert builds its units in the same order.
std::string unitsOf(std::wstring const& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// One row of the table. Both members after the flag are plain function pointers, so the lambdas in
// kTargets must not capture anything.
struct Target {
    const char* name;
    // Must agree with feed: a target that calls asUnits needs true, or the mutations would cut and
    // insert at odd offsets and shift all units after them.
    bool wide;  // the corpus and the mutations are UTF-16 units
    // Must return at least one entry, because Mutator::pick indexes the corpus without checking
    // for an empty one.
    std::vector<std::string> (*corpus)();
    void (*feed)(std::string const& input);
};

// Each text ends at its first NUL, since it arrives as a C string. NULs inside an input come from
// the mutations.
std::vector<std::string> narrowCorpus(std::initializer_list<const char*> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

std::vector<std::string> wideCorpus(std::initializer_list<const wchar_t*> texts) {
    std::vector<std::string> corpus;
    for (const wchar_t* text : texts) corpus.push_back(unitsOf(text));
    return corpus;
}

std::vector<std::string> identifiers() {
    // The literal ending in \xa9 is split before "cole.fr" because a hex escape takes every hex
    // digit that follows, and the c would become part of it.
    return narrowCorpus({"alice@example.com", "john\\20doe@example.com/resource", "a.b-c_d@sub.example.org",
                         "+1 (555) 010-9999", "5550109999", "sip:alice@example.com",
                         "sip:+15550109999@example.com;user=phone", "sip:bob@10.0.0.1:5060;transport=tls",
                         "sip:conf@example.com,,1234#", "tel:+15550109999", "d'artagnan@example.com",
                         "\xc3\xa9l\xc3\xa8ve@\xc3\xa9"
                         "cole.fr",
                         "user\\40host@domain"});
}

std::vector<std::string> wideIdentifiers() {
    return wideCorpus({L"alice@example.com", L"john doe's@example.com", L"a\\20b@example.com/r",
                       L"\x00E9l\x00E8ve@example.fr", L"x@y", L"\xD83D\xDE00@example.com"});
}

std::vector<std::string> urls() {
    return narrowCorpus({"http://host/a b{c}", "https://user:pw@example.com:8443/path/to?q=1&r=%41#frag",
                         "file:///C:/Users/a%20b/file.txt", "file://server/share/dir/x.doc",
                         "ftp://example.com/", "www.example.com/index.html", "https://[::1]:80/",
                         "http://127.0.0.1/%E2%82%AC", "mailto:a@b.c", "HTTP://EXAMPLE.COM/%7e",
                         "https://example.com/a/../b/./c"});
}

std::vector<std::string> wideUrls() {
    // L"\x00FC" is closed before "ber" for the same reason as in identifiers(): b and e are hex
    // digits and would be read into the escape.
    return wideCorpus({L"http://host/a b", L"https://example.com:8443/p?q=1#f", L"file:///C:/x%20y.txt",
                       L"www.example.com",
                       L"https://\x00FC"
                       L"ber.example/\x20AC",
                       L"http://127.0.0.1:1/"});
}

std::vector<std::string> addresses() {
    return narrowCorpus({"127.0.0.1", "10.1.2.3", "255.255.255.255", "0.0.0.0",
                         "192.168.0.10;192.168.0.2;10.0.0.1", "127.0.0.1;127.0.0.2", " 1.2.3.4 ", "1.2.3",
                         "01.002.3.4"});
}

std::vector<std::string> commandLines() {
    // Besides ordinary lines, the entries cover backslashes before quotes, an option followed
    // directly by another option, and an option at the end with no value.
    return wideCorpus({L"\"C:\\Program Files\\Orvani\\orvani.exe\" -uri sip:alice@example.com",
                       L"orvani.exe --userpass alice:secret -minimized", L"/name:value /other value /flag",
                       L"-restart true -triggerpid 1234", L"orvani.exe -uri tel:+1 555 0100 -name \"a b\"",
                       L"a\\\\\"b c\" \"d\\\\\" e", L"-name -other", L"--userpass"});
}

std::vector<std::string> copyDataBlocks() {
    std::vector<std::string> corpus;
    for (const wchar_t* commandLine : {L"orvani.exe -uri sip:a@b", L"", L"-minimized --userpass x:y"}) {
        // The seeds come from the library's own block builder, so they follow its layout if that
        // changes, and the mutations start from blocks of the real format.
        dmq::WipedBuffer block = handoff::buildBlock(commandLine, true);
        corpus.emplace_back(reinterpret_cast<const char*>(block.data()), block.size());
    }
    return corpus;
}

std::vector<std::string> datagrams() {
    return narrowCorpus({"[SIGNIN]", "[SIGNIN] 1234", "[MENU] 35768", "[WINDOW] Main window title",
                         "GETSTATUS", "[CLIENTS] 127.0.0.1;127.0.0.2", "[", "]", "[MENU]"});
}

// ----- The targets: what each feeds to which function.
Target const kTargets[] = {
    {"isValidJid", false, identifiers, [](std::string const& in) { isValidJid(in); }},
    {"isValidJid(wide)", true, wideIdentifiers, [](std::string const& in) { isValidJid(asUnits(in)); }},
    {"escapeJid/unescapeJid", false, identifiers,
     [](std::string const& in) {
         unescapeJid(escapeJid(in));
         // Unescapes the raw input as well, so that unescapeJid also meets sequences that did not
         // come out of escapeJid.
         unescapeJid(in);
     }},
    {"escapeJid/unescapeJid(wide)", true, wideIdentifiers,
     [](std::string const& in) {
         unescapeJid(escapeJid(asUnits(in)));
         unescapeJid(asUnits(in));
     }},
    {"getJidNode", false, identifiers, [](std::string const& in) { getJidNode(in); }},
    {"isValidEmail", false, identifiers, [](std::string const& in) { isValidEmail(in); }},
    {"isValidPhoneNumber", false, identifiers, [](std::string const& in) { isValidPhoneNumber(in); }},
    {"isValidSipUri", false, identifiers, [](std::string const& in) { isValidSipUri(in); }},
    {"isValidSipUriWithDTMF", false, identifiers, [](std::string const& in) { isValidSipUriWithDTMF(in); }},
    {"encodeURL/decodeURL", false, urls,
     [](std::string const& in) {
         decodeURL(encodeURL(in));
         // As with the JIDs, the decoder gets the raw input too, for instance a truncated percent
         // sequence that a mutation left behind.
         decodeURL(in);
     }},
    {"encodeFileUriAsPath", false, urls, [](std::string const& in) { encodeFileUriAsPath(in); }},
    {"isWebUrl", false, urls, [](std::string const& in) { isWebUrl(in); }},
    {"getHostnameFromUrl", false, urls,
     [](std::string const& in) {
         std::string host;
         getHostnameFromUrl(in, host);
     }},
    {"getHostnameFromUrl(wide)", true, wideUrls,
     [](std::string const& in) {
         std::wstring host;
         getHostnameFromUrl(asUnits(in), host);
     }},
    {"URLUtils::ValidURL", true, wideUrls, [](std::string const& in) { URLUtils::ValidURL(asUnits(in)); }},
    {"URLUtils::CanonizeUrl", true, wideUrls,
     [](std::string const& in) {
         std::wstring canonical;
         URLUtils::CanonizeUrl(asUnits(in), &canonical);
     }},
    {"automation::parseAddress", false, addresses,
     [](std::string const& in) {
         bool ok = false;
         automation::parseAddress(in, ok);
     }},
    {"automation::sortedAddressList", false, addresses,
     [](std::string const& in) {
         std::vector<std::string> sorted = automation::sortedAddressList(in);
         // The same input serves as the address looked up and as the source of the list, so
         // malformed text reaches both arguments.
         automation::clientIndexOf(in, sorted);
         automation::isAllowedPeer(0x0100000A, in, in);
     }},
    {"CWinCommandLineParser", true, commandLines,
     [](std::string const& in) {
         std::wstring text = asUnits(in);
         // Makes the terminator part of the string, so that &text[0] points to a real element of a
         // writable buffer even when the input is empty.
         text.push_back(L'\0');
         // The parser is given a pointer into text, so text is declared first and outlives it.
         CWinCommandLineParser parser(&text[0]);
         parser.init();
         parser.getOptions();
     }},
    {"CommandLineHelper::getValueFromCmdline", true, commandLines,
     [](std::string const& in) {
         CommandLineHelper::getValueFromCmdline(asUnits(in), L"-uri");
         CommandLineHelper::getValueFromCmdline(asUnits(in), L"-name");
     }},
    {"CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine", true, commandLines,
     [](std::string const& in) {
         // A local copy, because the call takes the string itself and the next line then erases
         // whatever it left there.
         std::wstring text = asUnits(in);
         CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(text);
         secureEraseString(text);
     }},
    {"CommandLineHelper::extractParameter", true, commandLines,
     [](std::string const& in) {
         // The units pass through toString first, so lone surrogates also exercise the conversion
         // to narrow text before the parameter is searched.
         CommandLineHelper::extractParameter(dmq::SecureString(toString(asUnits(in))), L"-uri");
     }},
    {"copy-data block (hand-off)", false, copyDataBlocks,
     [](std::string const& in) {
         bool notifyAgain = false;
         std::wstring commandLine;
         // The block at the exact size the sender gives, in a buffer of its own so that a
         // read past its end meets the heap's guard, not the rest of the string.
         std::vector<char> block(in.begin(), in.end());
         // An empty input is passed as a null pointer with size 0, whatever data() of an empty
         // vector would return.
         handoff::readBlock(block.empty() ? nullptr : block.data(), block.size(), notifyAgain, commandLine);
     }},
    {"datagram (automation)", false, datagrams,
     [](std::string const& in) {
         // The bytes are held without a terminator at their exact size, so datagramText has to
         // rely on the length it is given.
         std::vector<char> buffer(in.begin(), in.end());
         std::string text = automation::datagramText(buffer.data(), static_cast<int>(buffer.size()));
         // Parses the same text with both values of the flag, so one input covers both modes.
         automation::parseCommand(text, false);
         automation::parseCommand(text, true);
     }},
};

// ----- Mutations.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    // Copies one corpus entry and applies 1 to 4 random steps to it, each working on the result of
    // the one before. With wide set, every step keeps the length even and cuts only between units,
    // so the damage lies in the unit values and not in their alignment.
    std::string mutate(std::vector<std::string> const& corpus, bool wide) {
        std::string input = pick(corpus);
        const size_t unit = wide ? 2 : 1;
        const size_t steps = 1 + below(4);
        for (size_t step = 0; step < steps; ++step) {
            switch (below(7)) {
                case 0:  // flip a bit
                    // Works on single bytes in wide input too: the length stays the same, and
                    // either half of a unit may change.
                    if (!input.empty()) input[below(input.size())] ^= static_cast<char>(1 << below(8));
                    break;
                case 1:  // truncate
                    // Dividing and multiplying by unit rounds down to a whole unit: in wide input
                    // a draw of 7 keeps 6 bytes. The + 1 lets the draw be the full length, which
                    // changes nothing.
                    input.resize(below(input.size() + 1) / unit * unit);
                    break;
                case 2: {  // splice with another corpus entry
                    std::string other = pick(corpus);
                    size_t cut = below(input.size() + 1) / unit * unit;
                    size_t from = below(other.size() + 1) / unit * unit;
                    input = input.substr(0, cut) + other.substr(from);
                    break;
                }
                case 3: {  // a long repeat of a piece
                    if (input.empty()) break;
                    size_t start = below(input.size()) / unit * unit;
                    // The piece is 1 to 8 units, shortened where the input ends sooner.
                    size_t length = std::min<size_t>(input.size() - start, (1 + below(8)) * unit);
                    std::string piece = input.substr(start, length);
                    // Half of the draws repeat at most 16 times, the others up to 4096, so one
                    // step adds at most 32768 units. Short repeats stay frequent while long ones
                    // probe buffer sizes and slow loops.
                    size_t times = 1 + below(below(2) ? 16 : 4096);
                    std::string repeated;
                    for (size_t i = 0; i < times; ++i) repeated += piece;
                    // The copies go in front of the piece, which stays: "MENU" taken from "[MENU]"
                    // and repeated 3 times leaves it there 4 times.
                    input.insert(start, repeated);
                    break;
                }
                case 4: {  // insert a character the rules treat specially
                    static const char kSpecial[] = "@/\\%:;#?&<>\"' \t\r\n\0[],.=+-";
                    // The - 1 leaves out only the literal's own terminator. The \0 written inside
                    // the list counts as a character, so NULs are inserted as well.
                    insert(input, unit, static_cast<unsigned char>(kSpecial[below(sizeof kSpecial - 1)]));
                    break;
                }
                case 5:  // insert any unit: in wide input, surrogates and non-characters too
                    insert(input, unit, wide ? below(0x10000) : below(0x100));
                    break;
                default:  // a UTF-8 sequence, valid or not, or a surrogate pair half
                    if (wide) {
                        // Draws from 0xD800 to 0xDFFF, the whole surrogate range. Nothing pairs
                        // the unit with a partner, so it usually stands alone.
                        insert(input, unit, 0xD800 + below(0x800));
                    } else {
                        static const char* const kSequences[] = {
                            "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xed\xa0\x80",
                            "\xc0\x80", "\xff",         "\xe2\x82"};
                        // The 7 must match the number of entries in kSequences. The position is
                        // any byte, so the insertion may also split a multi-byte character already
                        // there.
                        input.insert(below(input.size() + 1), kSequences[below(7)]);
                    }
                    break;
            }
        }
        return input;
    }

private:
    // Gives a value from 0 to bound - 1. A bound of 0 gives 0, since bound - 1 would wrap around
    // to the largest size_t.
    size_t below(size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
    }
    std::string const& pick(std::vector<std::string> const& corpus) { return corpus[below(corpus.size())]; }
    void insert(std::string& input, size_t unit, size_t value) {
        // Chooses a unit boundary, the end included: 6 bytes of wide input hold 3 units and allow
        // offsets 0, 2, 4 and 6.
        size_t at = below(input.size() / unit + 1) * unit;
        // Low byte first, as Windows keeps UTF-16 in memory: 0xD83D becomes 3D D8. With a unit of
        // 1 only the low byte is inserted.
        char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        input.insert(at, bytes, unit);
    }

    // All random choices draw from this one generator in sequence, so adding or reordering a draw
    // changes every later input for the same seed.
    std::mt19937 random_;
};

// ----- Crash and hang reporting: the input in flight is written out before the process ends.
struct InFlight {
    // Null means that no target is running. The watching thread then counts no time.
    const char* target = nullptr;
    std::string input;
    // Counts finished calls, whether they returned or threw. The watching thread reads it as the
    // sign of progress, hence the atomic.
    std::atomic<unsigned long long> fed{0};
};

InFlight inFlight;

void writeFailing(const char* what) {
    std::string fileName;
    // Replaces everything but letters and digits, because target names hold characters such as ':'
    // and '/' that a file name cannot: "isValidJid(wide)" gives "isValidJid_wide_.failing".
    for (const char* c = inFlight.target; c && *c; ++c)
        fileName += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    fileName += ".failing";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. That
    // matters because TerminateProcess runs no destructors. An earlier file of the same name is
    // replaced.
    std::ofstream(fileName, std::ios::binary)
        .write(inFlight.input.data(), static_cast<std::streamsize>(inFlight.input.size()));
    std::printf("%s: an input %s; written to %s (replay: random_inputs --replay \"%s\" %s)\n",
                inFlight.target, what, fileName.c_str(), inFlight.target, fileName.c_str());
    // TerminateProcess does not flush stdio buffers, so without this the message could be lost
    // when the output goes to a file or pipe.
    std::fflush(stdout);
}

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    writeFailing("crashed");
    // Ends the process at once, without running exit handlers or destructors on damaged state. The
    // exception code becomes the exit code, for example 0xC0000005 for an access violation.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void watchForHangs() {
    // The thread is detached and uses only the global inFlight, so it needs no stopping and ends
    // with the process.
    std::thread([] {
        unsigned long long last = inFlight.fed;
        int still = 0;
        for (;;) {
            Sleep(1000);
            unsigned long long now = inFlight.fed;
            // Any progress resets the count, so only 10 unchanged looks in a row report a hang. As
            // the looks are a second apart, a stuck call is reported roughly 10 to 11 seconds
            // after it began.
            if (now != last || inFlight.target == nullptr) {
                last = now;
                still = 0;
            } else if (++still >= kHangBoundSeconds) {
                writeFailing("hung");
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }).detach();
}

// Needs the exact name from the table, including a suffix such as "(wide)". The pointer refers to
// the static table and stays valid; an unknown name gives null.
Target const* findTarget(std::string const& name) {
    for (Target const& target : kTargets)
        if (name == target.name) return &target;
    return nullptr;
}

int replay(std::string const& name, const char* file) {
    Target const* target = findTarget(name);
    std::ifstream stream(file, std::ios::binary);
    if (!target || !stream) {
        std::fprintf(stderr, "unknown target or unreadable file\n");
        return 2;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string input((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Set before the call, so that reportCrash can name the target and write the input again if
    // the replay crashes.
    inFlight.target = target->name;
    inFlight.input = input;
    target->feed(input);
    std::printf("%s: the input of %zu bytes returned\n", target->name, input.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Suppresses the system's error dialogs, which would otherwise hold an unattended run until
    // someone closed them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    // Returns before watchForHangs is called, so a replayed hang is not cut off and can be studied
    // in a debugger.
    if (argc == 4 && std::strcmp(argv[1], "--replay") == 0) return replay(argv[2], argv[3]);

    long inputs = kDefaultInputs;
    unsigned seed = kDefaultSeed;
    std::string only;
    // Reads options in pairs of name and value. A last argument without a partner is not looked
    // at, and a pair with an unknown name is skipped.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--inputs") == 0)
            inputs = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    // Prints the seed first, so that the output of a run that ends early still shows how to repeat
    // it.
    std::printf("seed %u, %ld inputs per target\n", seed, inputs);
    std::printf("%-66s %9s %8s %6s %8s\n", "target", "inputs", "crashed", "hung", "seconds");
    std::fflush(stdout);
    watchForHangs();

    unsigned long long threw = 0;
    for (Target const& target : kTargets) {
        if (!only.empty() && only != target.name) continue;
        // Each target has a generator of its own, so adding a target changes no other's inputs.
        Mutator mutator(seed ^ static_cast<unsigned>(std::hash<std::string>()(target.name)));
        const std::vector<std::string> corpus = target.corpus();
        // Started after the corpus is built. The time covers the mutations as well as the calls.
        const auto start = std::chrono::steady_clock::now();
        long tried = 0;
        for (; tried < inputs; ++tried) {
            std::string input = mutator.mutate(corpus, target.wide);
            // Stored before the call, since after a crash or during a hang the filter and the
            // thread can read only this copy.
            inFlight.input = input;
            inFlight.target = target.name;
            try {
                target.feed(input);
            } catch (std::exception const& error) {
                // The parsers report failures by results; an exception is a fault as well.
                ++threw;
                writeFailing((std::string("threw ") + error.what()).c_str());
            }
            // Reached after a caught exception too, so that a throwing input counts as progress.
            ++inFlight.fed;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The zeros are constants: a crash or a hang ends the process, so this line is reached
        // only when the target had neither.
        std::printf("%-66s %9ld %8d %6d %8.1f\n", target.name, tried, 0, 0, seconds);
        std::fflush(stdout);
    }
    // Stops the hang count, as no further call will advance fed.
    inFlight.target = nullptr;
    std::printf("%llu inputs threw; 0 crashed, 0 hung\n", threw);
    return threw == 0 ? 0 : 1;
}
