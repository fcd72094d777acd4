// One instance of a client for the hand-off tests: the same executable plays the first and the
// second instance, as the client's own executable does. Everything after " -- " on its command
// line is the command line it submits (the program path and the mode are not part of it, as
// WinMain's command line leaves the program path out).
//
//   commandline_instance first <folder> <count> -- <text>
//       logs to <folder>\first.log, submits <text>, listens under "commandLine", "-uri" and
//       "--userpass", writes <folder>\ready.txt, then records every callback as a line
//       "key|value|user-password" in <folder>\heard.txt. Exits 0 after <count> callbacks,
//       3 when they did not come within 30 s.
//   commandline_instance second <folder> <notify-again 0|1> -- <text>
//       logs to <folder>\second.log and submits <text>. Exits 0 when it was sent to a window,
//       10 when it was cached because no window of this executable exists.
//   commandline_instance raw <folder>
//       makes a window of the hand-off's class and title itself and writes the first
//       copy-data message it receives to <folder>\raw.bin (dwData, cbData, then the bytes).
//       Exits 0 once written, 3 after 30 s without one.
//   commandline_instance hung <folder>
//       listens (so the library makes its window), writes ready.txt and then handles no
//       message for 60 s, as a hung first instance.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dmqlogger.h"
#include "orvaniutils/commandlinehelper.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#include "win/messagewindow.h"

namespace {

using orvaniutils::CommandLineHelper;
using orvaniutils::SecureStringUtils;

constexpr wchar_t kWindowName[] = L"OrvaniUtilsCommandLineHelperWindow";
constexpr ULONGLONG kPatienceMs = 30000;

std::wstring folder;

void appendToFile(std::wstring const& name, std::string const& bytes) {
    FILE* file = _wfopen((folder + L"\\" + name).c_str(), L"ab");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void startLog(const char* name) {
    DMQLogger_initialize((orvaniutils::toString(folder) + "\\" + name).c_str());
    // Debug records too: none of them may carry a secret either.
    DMQLogger_setDebugEnabled("command-line-helper", 1);
}

// The part of the process's command line after " -- ".
dmq::SecureString submittedText() {
    std::wstring commandLine = GetCommandLineW();
    size_t separator = commandLine.find(L" -- ");
    std::wstring text = separator == std::wstring::npos ? std::wstring() : commandLine.substr(separator + 4);
    dmq::SecureString secure(orvaniutils::toString(text));
    orvaniutils::secureEraseString(text);
    orvaniutils::secureEraseString(commandLine);
    return secure;
}

template <class Done>
bool pumpUntil(Done done) {
    ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    while (!done()) {
        if (GetTickCount64() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return true;
}

class Recorder : public orvaniutils::CommandLineObserver {
public:
    Recorder(std::string key, int& heard) : key_(std::move(key)), heard_(heard) {}
    void commandLineCallback(dmq::SecureString value, dmq::SecureString userPass) override {
        appendToFile(L"heard.txt", key_ + "|" + SecureStringUtils::getUnsecureString(value) + "|" +
                                       SecureStringUtils::getUnsecureString(userPass) + "\n");
        ++heard_;
    }

private:
    std::string key_;
    int& heard_;
};

int runFirst(int expected) {
    startLog("first.log");
    orvaniutils::WindowsMessageQueueHelper::initialize(orvaniutils::DirectPost);
    dmq::SecureString own = submittedText();
    CommandLineHelper::submitCommandLine(own, true);
    int heard = 0;
    auto whole = std::make_shared<Recorder>("commandLine", heard);
    auto uri = std::make_shared<Recorder>("-uri", heard);
    auto userPass = std::make_shared<Recorder>("--userpass", heard);
    CommandLineHelper::listenForCommandLine(whole);
    CommandLineHelper::listenForCommandLineParameter(uri, L"-uri");
    CommandLineHelper::listenForCommandLineParameter(userPass, L"--userpass");
    appendToFile(L"ready.txt", "ready");
    bool done = pumpUntil([&] { return heard >= expected; });
    DMQLogger_flush();
    return done ? 0 : 3;
}

int runSecond(bool notifyAgain) {
    startLog("second.log");
    dmq::SecureString own = submittedText();
    CommandLineHelper::submitCommandLine(own, notifyAgain);
    DMQLogger_flush();
    return CommandLineHelper::commandLineEmpty() ? 0 : 10;
}

int runRaw() {
    bool received = false;
    orvaniutils::win::MessageWindow window;
    bool made =
        window.create({kWindowName}, kWindowName, [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_COPYDATA) return false;
            auto const* copyData = reinterpret_cast<COPYDATASTRUCT const*>(lParam);
            std::string record(8, '\0');
            auto dwData = static_cast<unsigned long>(copyData->dwData);
            unsigned long cbData = copyData->cbData;
            for (int i = 0; i < 4; ++i) {
                record[static_cast<size_t>(i)] = static_cast<char>((dwData >> (8 * i)) & 0xFF);
                record[static_cast<size_t>(4 + i)] = static_cast<char>((cbData >> (8 * i)) & 0xFF);
            }
            record.append(static_cast<const char*>(copyData->lpData), cbData);
            appendToFile(L"raw.bin", record);
            received = true;
            result = 0;
            return true;
        });
    if (!made) return 4;
    appendToFile(L"ready.txt", "ready");
    return pumpUntil([&] { return received; }) ? 0 : 3;
}

int runHung() {
    startLog("hung.log");
    int heard = 0;
    auto whole = std::make_shared<Recorder>("commandLine", heard);
    CommandLineHelper::listenForCommandLine(whole);
    appendToFile(L"ready.txt", "ready");
    Sleep(60000);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    std::wstring mode = argv[1];
    folder = argv[2];
    if (mode == L"first" && argc >= 4) return runFirst(_wtoi(argv[3]));
    if (mode == L"second" && argc >= 4) return runSecond(argv[3][0] == L'1');
    if (mode == L"raw") return runRaw();
    if (mode == L"hung") return runHung();
    return 2;
}
