// Command lines: the hand-off of a second instance's command line to the running instance,
// and a parser of slash-introduced options.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "orvaniutils/dmq/securestring.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

// Implemented by the client's components that want command lines. The library holds
// observers only weakly and calls them on the UI thread, through the dispatcher.
class ORVANIUTILS_API CommandLineObserver {
public:
    virtual void commandLineCallback(dmq::SecureString value, dmq::SecureString userPass) = 0;
    virtual ~CommandLineObserver();
};

// Every instance submits its own command line at start. If a command-line window of this
// executable exists (the running instance's, or this process's own), the command line goes
// there, without the credential option "--userpass" and its value, which never leave the
// process; otherwise it is cached until this process registers an observer and so creates its
// window. A received command line has the option cut again before any observer hears it, and
// what was cut is dropped: another program cannot hand this process a password.
//
// Everything here belongs to the UI thread: no lock guards it. Nothing is ever logged of a
// command line, a parameter value or a password.
class ORVANIUTILS_API CommandLineHelper {
public:
    CommandLineHelper() = delete;

    // How long a send waits for another instance's window before it gives up on it: the
    // command line is then dropped, with a warning, and this call returns.
    static constexpr unsigned kSendTimeoutMs = 20000;

    // With notifyAgain every observer of the receiving instance hears the command line,
    // otherwise only those that have not heard one yet. An empty command line is ignored
    // unless the force flag is set. A window of the class and title that belongs to another
    // executable is passed over (with one warning per such program): it never receives a
    // command line, and however many of them there are, every window is looked at.
    static void submitCommandLine(dmq::SecureString& commandLine, bool notifyAgain);

    // The callback receives (whole command line, user-password text).
    static void listenForCommandLine(std::weak_ptr<CommandLineObserver> observer);
    // The callback receives (the parameter's value, empty); under "--userpass" it receives
    // (empty, user-password text).
    static void listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                              std::wstring const& name);

    static void forceEnableCommandLineCallback();
    static void forceDisableCommandLineCallback();
    // True while no command line is cached.
    static bool commandLineEmpty();

    // The value of name when the command line begins with it, and the byte offset of the
    // name; (empty, -1) otherwise. "-uri" followed by a tel, sip, zenlotel or clicktocall
    // address takes the whole rest, spaces included.
    static std::pair<dmq::SecureString, int> extractParameter(dmq::SecureString const& commandLine,
                                                              std::wstring const& name);
    // Cuts every "--userpass" option with its value out of the text, by the Windows argument
    // rules (quotes, backslashes) that getValueFromCmdline follows, the marker found ignoring
    // case: "--userpass value", "--userpass=value", "--userpassvalue", each a whole argument.
    // The spaces around stay. The first value becomes this process's user-password text; every
    // cut value is wiped. A marker with nothing after it is left as it is.
    static void extractAndEraseUserNamePasswordFromCommandLine(std::wstring& commandLine);
    // The argument after name (compared ignoring case) by the Windows argument rules; empty
    // when there is none or it begins with "-".
    static std::wstring getValueFromCmdline(std::wstring const& commandLine, std::wstring const& name);
};

}  // namespace orvaniutils

// Splits a command line of options such as /name:value or /name value into a map. Names keep
// their slash and case; the first occurrence of a name wins; a value ends at the next slash.
// Parsing takes time linear in the length of the text.
class ORVANIUTILS_API CWinCommandLineParser {
public:
    // Keeps a copy of the text; without one, init() takes the process's command line.
    CWinCommandLineParser(wchar_t* commandLine = nullptr);
    CWinCommandLineParser(CWinCommandLineParser const&) = default;
    CWinCommandLineParser& operator=(CWinCommandLineParser const&) = default;
    ~CWinCommandLineParser() = default;

    // Parses the stored text (the process's command line if it is empty); false when there
    // was nothing to parse. Parsing consumes the text: only the unmatched rest stays.
    bool init();
    std::map<std::wstring, std::wstring> getOptions();

protected:
    bool parseCmdline();
    bool parseOption(std::wstring option);

private:
    std::wstring commandLine_;
    std::map<std::wstring, std::wstring> options_;
};
