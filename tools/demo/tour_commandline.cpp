// The command line: options, secure strings and the hand-off between instances. The demo
// starts a second instance of itself with "--second-instance" and a command line that
// carries "--userpass"; that instance hands its command line over here and ends, and this
// one prints what its observers heard. The password never leaves the second instance.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/modulepath.h"
#include "win/scopedhandle.h"

namespace {

using demo::heading;
using demo::show;
using orvaniutils::CommandLineHelper;
using orvaniutils::SecureStringUtils;
using orvaniutils::win::UniqueHandle;

constexpr wchar_t kSecondInstanceSwitch[] = L" --second-instance ";

// What the demo hands over when it runs as the second instance: the text after the switch.
bool secondInstanceText(std::wstring& text) {
    std::wstring commandLine = GetCommandLineW();
    size_t at = commandLine.find(kSecondInstanceSwitch);
    if (at == std::wstring::npos) return false;
    text = commandLine.substr(at + std::wstring(kSecondInstanceSwitch).size());
    orvaniutils::secureEraseString(commandLine);
    return true;
}

// Runs first: as the second instance the demo does nothing but hand its command line over.
void actAsSecondInstance() {
    std::wstring text;
    if (!secondInstanceText(text)) return;
    dmq::SecureString commandLine(orvaniutils::toString(text));
    orvaniutils::secureEraseString(text);
    CommandLineHelper::submitCommandLine(commandLine, true);
    std::printf("process %lu: command line handed over, its password kept here\n", GetCurrentProcessId());
    std::fflush(stdout);
    std::exit(0);
}

class PrintingObserver : public orvaniutils::CommandLineObserver {
public:
    PrintingObserver(const char* key, int& heard) : key_(key), heard_(heard) {}
    void commandLineCallback(dmq::SecureString value, dmq::SecureString userPass) override {
        std::string plain = SecureStringUtils::getUnsecureString(value);
        std::printf("  observer of %-12s heard \"%s\", user-password text %s\n", key_, plain.c_str(),
                    userPass.isEmpty() ? "empty" : "present (not shown)");
        orvaniutils::secureEraseString(plain);
        ++heard_;
    }

private:
    const char* key_;
    int& heard_;
};

void tourCommandLine() {
    heading("Command line and instances");
    wchar_t options[] = L"client.exe /uri:tel:+1-555-0100 /lang \"en US\" /uri:ignored";
    CWinCommandLineParser parser(options);
    parser.init();
    for (auto const& option : parser.getOptions())
        show(("option " + orvaniutils::toString(option.first)).c_str(), orvaniutils::toString(option.second));

    dmq::SecureString secret("alice s3cret");
    std::vector<dmq::SecureString> parts;
    orvaniutils::split(secret, parts, L" ");
    show("split of a secure user name and password", std::to_string(parts.size()) + " secure strings");

    // This instance, the first, listens; its own command line carries nothing to hand over.
    int heard = 0;
    auto whole = std::make_shared<PrintingObserver>("commandLine", heard);
    auto uri = std::make_shared<PrintingObserver>("-uri", heard);
    CommandLineHelper::listenForCommandLine(whole);
    CommandLineHelper::listenForCommandLineParameter(uri, L"-uri");

    std::wstring second = L"\"" + orvaniutils::win::modulePath(nullptr) + L"\"" + kSecondInstanceSwitch +
                          L"-uri tel:+1 555 0100 --userpass demo-password";
    std::printf("  starting a second instance with -uri tel:+1 555 0100 --userpass <password>\n");
    std::fflush(stdout);
    // The second instance writes into a pipe of ours, shown once it has ended, so that its
    // lines never land in the middle of this instance's.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        show("second instance", "could not be started");
        return;
    }
    UniqueHandle itsOutput(readEnd), itsEnd(writeEnd);
    SetHandleInformation(itsOutput.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = itsEnd.get();
    startup.hStdError = itsEnd.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, &second[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        show("second instance", "could not be started");
        return;
    }
    UniqueHandle process(started.hProcess), thread(started.hThread);
    itsEnd.reset();
    ULONGLONG deadline = GetTickCount64() + 30000;
    demo::pumpUntil([&] { return heard >= 2 || GetTickCount64() > deadline; });
    WaitForSingleObject(process.get(), 30000);
    std::string said;
    char buffer[512];
    DWORD read = 0;
    DWORD available = 0;
    while (PeekNamedPipe(itsOutput.get(), nullptr, 0, nullptr, &available, nullptr) && available &&
           ReadFile(itsOutput.get(), buffer, sizeof buffer, &read, nullptr) && read)
        said.append(buffer, read);
    demo::showLines("the second instance said", said);
}

const demo::TourRegistration registration({
    {demo::kLastOrderBeforeBanner, actAsSecondInstance},
    {82, tourCommandLine},
});

}  // namespace
