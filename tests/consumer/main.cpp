// Uses the library the way a client module does: through the installed headers and the
// import library, with the stand-in's header reached through the package's usage
// requirements. Prints one line per check; exits non-zero on the first wrong answer.
#include <atomic>
#include <cstdio>
#include <string>

#include "dmqlogger.h"
#include "orvaniutils/orvaniutils.h"

namespace {

int failures = 0;

// A client's own work on a thread it makes and starts itself.
class Counting : public dmq::Runnable {
public:
    void run() override { ++runs; }
    std::atomic<int> runs{0};
};

void check(bool passed, const char* what) {
    std::printf("%s %s\n", passed ? "ok" : "FAILED", what);
    if (!passed) ++failures;
}

}  // namespace

int main() {
    check(orvaniutils::toString(orvaniutils::escapeJid(L"john doe@example.com")) == "john\\20doe@example.com",
          "escapeJid through the import library");
    check(orvaniutils::isValidEmail("someone@example.com") && !orvaniutils::isValidEmail("someone"),
          "isValidEmail");
    check(std::wstring(Sha256String(L"abc").GetString()).rfind(L"BA7816BF", 0) == 0,
          "Sha256String, whose result type comes from the UI control stand-in");
    check(DMQLogger_getLogger("consumer") != nullptr, "the logging stand-in through the package");
    Counting work;
    dmq::Thread thread;
    check(thread.start(&work) == 0 && thread.join() == 0 && work.runs == 1,
          "a dmq::Thread the client makes, starts and joins");
    std::printf("%s\n", failures == 0 ? "consumer: all checks passed" : "consumer: checks failed");
    return failures == 0 ? 0 : 1;
}
