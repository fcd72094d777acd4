// The first sections of the tour: logging, text, identifiers, URLs and time, hashing, threads
// and the UI thread, system.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"

namespace {

using demo::heading;
using demo::pumpUntil;
using demo::show;
using demo::yesNo;

// Exercises library calls on fixed inputs and prints their results as labelled lines for a reader
// to compare. The section functions take no arguments and leave their results on the console; the
// registration at the end, built during static initialisation, hands them to the tour with order
// numbers 10 to 70. Most sections are straight sequences of calls, but the thread section depends
// on order: the dispatcher is set up first, then other threads post work to it while this thread
// pumps until a shared counter reaches the expected value.
void tourLogging() {
    std::string const& logPath = demo::mainLogPath();
    heading("Logging");
    orvaniutils::Logger logger("demo.client");
    DMQLog(logger, DMQ_LOG_INFO, __FILE__, __LINE__, "main", std::string("The demo client started"));
    // This passes a wide string where the call before passes a narrow one. U+00E9 is one UTF-16
    // unit and becomes the two bytes C3 A9 in UTF-8.
    DMQLog(logger, DMQ_LOG_WARNING, __FILE__, __LINE__, "main",
           std::wstring(L"Wide text is written as UTF-8: \u00E9"));
    // Flushed before the path is printed, so that a reader who opens the log finds both lines.
    DMQLogger_flush();
    show("category", logger.GetCategory());
    show("main log", logPath);
}

void tourText() {
    heading("Text");
    // The literal is cut before the final e because a hex escape takes in as many hex digits as
    // follow: \x9Fe would be read as one oversized character. The seven bytes decode to five
    // UTF-16 units, since C3 BC and C3 9F are one letter each.
    std::wstring wide =
        orvaniutils::toWideString(std::string("Gr\xC3\xBC\xC3\x9F"
                                              "e"));
    show("UTF-8 -> UTF-16 length", std::to_string(wide.size()));
    // The byte FF cannot occur in valid UTF-8, so the round trip shows what the conversion puts in
    // its place.
    show("invalid UTF-8 0xFF ->", orvaniutils::toString(orvaniutils::toWideString(std::string("\xFF"))));
    // The brackets make leftover blanks at either end visible.
    show("trim(\"  padded \\t\")", "[" + orvaniutils::trim(std::string("  padded \t")) + "]");
    std::string text = "one two two three";
    // Works in place on text, which is why the input is a variable and not a literal.
    orvaniutils::replaceAll(text, "two", "2");
    show("replaceAll two -> 2", text);
    std::vector<std::string> tokens;
    // The input has leading, doubled and trailing separators around two names. The line below
    // reads tokens[0] and tokens[1] without a check, so an input put here must yield at least two
    // tokens.
    orvaniutils::split(",,alice,,bob,", tokens, ",");
    show("split \",,alice,,bob,\"",
         std::to_string(tokens.size()) + " tokens: " + tokens[0] + ", " + tokens[1]);
    // Seven digits are enough to tell the formats apart: a default stream, with six significant
    // digits, would write 1.23457e+06.
    show("toWideString(1234567.0)", orvaniutils::toString(orvaniutils::toWideString(1234567.0)));
    show("toUnsignedShort(L\"0x1F\")", std::to_string(orvaniutils::toUnsignedShort(L"0x1F")));
    show("toBool(\"TRUE\", false)", orvaniutils::toString(orvaniutils::toBool(std::string("TRUE"), false)));
}

void tourIdentifiers() {
    heading("Identifiers");
    // The name holds a space and an apostrophe, which JID escaping writes as \20 and \27.
    std::string escaped = orvaniutils::escapeJid(std::string("john doe's@example.com"));
    show("escapeJid(\"john doe's@example.com\")", escaped);
    show("unescapeJid of that", orvaniutils::unescapeJid(escaped));
    // With two @ signs the result shows which of them ends the node: x or x@y.
    show("getJidNode(\"x@y@z.w\")", orvaniutils::getJidNode("x@y@z.w"));
    show("isValidEmail(\"user@example.com\")", yesNo(orvaniutils::isValidEmail("user@example.com")));
    show("isValidEmail(\"a@b\")", yesNo(orvaniutils::isValidEmail("a@b")));
    // 1 << 20 is 1,048,576, so with "@x.org" the argument has 1,048,582 characters. Its shape is
    // that of an ordinary address; the length is what is being tried.
    show("isValidEmail of a 1 MiB text",
         yesNo(orvaniutils::isValidEmail(std::string(1 << 20, 'a') + "@x.org")));
    show("isValidPhoneNumber(\"+1 (555) 123-4567\")",
         yesNo(orvaniutils::isValidPhoneNumber("+1 (555) 123-4567")));
    show("isValidSipUri(\"sip:alice@example.com\")",
         yesNo(orvaniutils::isValidSipUri("sip:alice@example.com")));
    show("isValidSipUriWithDTMF(\"u@h.q,,1234#\")",
         yesNo(orvaniutils::isValidSipUriWithDTMF("u@h.q,,1234#")));
    show("maskString(\"secret-token\")", orvaniutils::maskString("secret-token"));
    show("escapeXMLCharacters(\"a<b>&c\")", orvaniutils::escapeXMLCharacters(std::string("a<b>&c")));
}

void tourUrlsAndTime() {
    heading("URLs and time");
    // A space and braces may not stand unescaped in a URL, so this input has three characters to
    // encode. The result is kept to be decoded again below.
    std::string encoded = orvaniutils::encodeURL("http://host/meeting room/{id}");
    show("encodeURL(\"http://host/meeting room/{id}\")", encoded);
    show("decodeURL of that", orvaniutils::decodeURL(encoded));
    show("encodeFileUriAsPath(\"file:///C:/My%20Documents/a.txt\")",
         orvaniutils::encodeFileUriAsPath("file:///C:/My%20Documents/a.txt"));
    std::string host;
    orvaniutils::getHostnameFromUrl("https://user@host:8443/x", host);
    show("getHostnameFromUrl(\"https://user@host:8443/x\")", host);
    show("decimalToRGBString(0x0000FF)", orvaniutils::decimalToRGBString(0x0000FF));
    demo::note("a Windows colour value holds red in its low byte: 0x0000FF is red");
    show("errorCodeAsString(2)", orvaniutils::toString(orvaniutils::errorCodeAsString(2)));
    std::wstring canonical;
    // By the usual dot-segment rules /a/./b/../c%20d comes down to /a/c%20d: the single dot
    // vanishes and the double dot takes b with it.
    orvaniutils::URLUtils::CanonizeUrl(L"http://example.com/a/./b/../c%20d", &canonical);
    show("CanonizeUrl(\"http://example.com/a/./b/../c%20d\")", orvaniutils::toString(canonical));
    show("TimeUtils::UTCNowInIso8601()", orvaniutils::toString(orvaniutils::TimeUtils::UTCNowInIso8601()));
    // Read once and used twice, so that the midnight below belongs to the same day as the time
    // printed, even if the day changes between the two lines.
    long long now = orvaniutils::TimeUtils::UTCNowInMicroseconds();
    show("microseconds since 1970, UTC", std::to_string(now));
    show("midnight of today, UTC", std::to_string(orvaniutils::TimeUtils::getMidnightOnSameDay(now)));
}

void tourHashing() {
    heading("Hashing");
    // The SHA-256 of the three single bytes abc begins with ba7816bf. The UTF-16 bytes of the same
    // text hash differently, so the output shows which form was hashed.
    show("Sha256String(L\"abc\")", orvaniutils::toString(Sha256String(L"abc").GetString()));
    show("Sha256_GetFirst32(L\"abc\")", orvaniutils::toString(Sha256_GetFirst32(L"abc").GetString()));
}

// Prints the id of the thread it runs on, to be compared with the UI thread's id printed at the
// start of the thread section.
class PrintCommand : public orvaniutils::Command {
public:
    void perform() override { std::printf("  a command performed on thread %lu\n", GetCurrentThreadId()); }
    std::string describe() override { return "PrintCommand"; }
};

void tourThreads() {
    heading("Threads and the UI thread");
    using orvaniutils::WindowsMessageQueueHelper;
    // Must come before the worker starts, because the worker dispatches at once.
    WindowsMessageQueueHelper::initialize(orvaniutils::QueuedDispatch);
    std::printf("  UI thread %lu, dispatcher ready: %s\n", GetCurrentThreadId(),
                yesNo(WindowsMessageQueueHelper::isInitialized()));

    // Counts finished items. The lambdas hold it by reference, so this function must not return
    // while one of them is still to run.
    std::atomic<int> ran{0};
    std::thread worker([&ran] {
        std::printf("  worker thread %lu hands three items over\n", GetCurrentThreadId());
        for (int i = 1; i <= 3; ++i) {
            // i is captured by value: the item may run after the loop has moved on or ended.
            WindowsMessageQueueHelper::dispatchForExecution([i, &ran] {
                std::printf("  item %d runs on thread %lu (UI thread: %s)\n", i, GetCurrentThreadId(),
                            yesNo(WindowsMessageQueueHelper::checkThreadAffinity()));
                ++ran;
            });
        }
        WindowsMessageQueueHelper::dispatchForExecutionUrgent([&ran] {
            std::printf("  an urgent item, posted straight to the window\n");
            ++ran;
        });
    });
    // Three queued items and one urgent item make four.
    pumpUntil([&ran] { return ran == 4; });
    // A std::thread that is still joinable when destroyed ends the process, so the join cannot be
    // left out.
    worker.join();

    // The launcher's thread is joined and deleted on this thread once the function returns.
    orvaniutils::ThreadHelper::executeOnNewThread(
        [&ran] {
            std::printf("  a launched thread %lu finished its work\n", GetCurrentThreadId());
            // The fifth count is dispatched like the others, so reaching 5 below shows that this
            // item ran too, not merely that the thread was launched.
            WindowsMessageQueueHelper::dispatchForExecution([&ran] { ++ran; });
        },
        true);
    pumpUntil([&ran] { return ran == 5; });
    orvaniutils::Executor::execute(new PrintCommand);
}

void tourSystem() {
    heading("System");
    show("getEnvVar(L\"OS\")", orvaniutils::toString(orvaniutils::SystemUtils::getEnvVar(L"OS")));
    // 300 characters is more than MAX_PATH, which is 260.
    SetEnvironmentVariableW(L"ORVANI_DEMO_PATH", std::wstring(300, L'x').c_str());
    try {
        // The return value is dropped because the exception is the expected outcome; without one
        // this step prints nothing.
        orvaniutils::SystemUtils::getPathFromEnvVar(L"ORVANI_DEMO_PATH");
    } catch (std::exception const& e) {
        // substr with a start of 0 accepts a message shorter than 20 characters, so the cut cannot
        // throw out of range.
        show("a 300-character path variable", std::string(e.what()).substr(0, 20) + "... (refused)");
    }
}

// The steps of ten leave room between sections; other files of the tour use numbers such as 72 and
// 75.
const demo::TourRegistration registration({
    {10, tourLogging},
    {20, tourText},
    {30, tourIdentifiers},
    {40, tourUrlsAndTime},
    {50, tourHashing},
    {60, tourThreads},
    {70, tourSystem},
});

}  // namespace
