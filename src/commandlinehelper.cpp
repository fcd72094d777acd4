#include "orvaniutils/commandlinehelper.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "commandlinehandoff.h"
#include "dmq/wiping.h"
#include "logging.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
#include "securewidetext.h"
#include "win/messagewindow.h"
#include "win/modulepath.h"
#include "win/pathlimits.h"
#include "win/scopedhandle.h"
#include "win/utf.h"

ORVANI_LOG_CATEGORY("command-line-helper");

namespace orvaniutils {

CommandLineObserver::~CommandLineObserver() = default;

namespace {

constexpr wchar_t kWindowName[] = L"OrvaniUtilsCommandLineHelperWindow";
// Not an option name but the key that asks for the whole line. It shares the table with the option
// names, so an observer listening for a parameter called "commandLine" is served as a whole-line
// observer.
constexpr wchar_t kWholeCommandLineKey[] = L"commandLine";
constexpr std::wstring_view kUserPassMarker = L"--userpass";

// A session's window manager holds at most 65,536 windows, so no desktop has more candidates:
// the search ends even while another program reorders its windows under it, or destroys them
// and makes the search start again.
constexpr std::size_t kMostWindowsOfASession = 65536;

using ObserverList = std::vector<std::weak_ptr<CommandLineObserver>>;
using ObserverTable = std::map<std::wstring, ObserverList>;

// An observer is listed at most once per key across both tables: listenUnder adds it to waiting,
// and deliver moves it to notified. Only a delivery with notifyAgain brings it back to waiting.
// The tables hold weak pointers, so registering does not keep an observer alive.
struct HandOffState {
    ObserverTable waiting;
    ObserverTable notified;
    dmq::SecureString cachedCommandLine;
    dmq::SecureString userPassword;
    bool forced = false;
    win::MessageWindow window;
};

// Never destroyed: the window and its procedure must outlive every static of the process,
// since another instance may send to it while the process ends.
HandOffState& state() {
    static HandOffState* const handOff = new HandOffState;
    return *handOff;
}

// ---- Finding the receiving window ----

std::wstring imagePath(HANDLE process) {
    std::vector<wchar_t> buffer(win::kLongestPath + 1);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return std::wstring();
    return std::wstring(buffer.data(), size);
}

// Only an instance of the same executable may receive this process's command line: any
// program can create windows with the class and title, as many as it likes. Each process is
// asked once per search, however many windows it has.
class ReceiverCheck {
public:
    bool runsThisExecutable(HWND window) {
        DWORD processId = 0;
        if (!GetWindowThreadProcessId(window, &processId) || processId == 0) return false;
        // This process's own window counts as a receiver. That is how a line cached earlier gets
        // delivered once listenUnder has created the window.
        if (processId == GetCurrentProcessId()) return true;
        auto known = answers_.find(processId);
        if (known != answers_.end()) return known->second;
        bool same = sameImage(processId);
        if (!same)
            ORVANI_LOG(DMQ_LOG_WARNING, "Passing over a command line helper window of another program");
        // The answer is kept only as long as this object, which is one search. Windows reuses
        // process ids, so an answer kept longer could be applied to a different program.
        answers_.emplace(processId, same);
        return same;
    }

private:
    // A process that cannot be opened, or whose path cannot be read, counts as another program.
    // The paths are compared ordinally and without regard to case, so they must be spelled alike
    // apart from case.
    bool sameImage(DWORD processId) {
        win::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (!process) return false;
        std::wstring theirs = imagePath(process.get());
        if (ownImage_.empty()) ownImage_ = imagePath(GetCurrentProcess());
        return !theirs.empty() && !ownImage_.empty() &&
               CompareStringOrdinal(theirs.c_str(), static_cast<int>(theirs.size()), ownImage_.c_str(),
                                    static_cast<int>(ownImage_.size()), TRUE) == CSTR_EQUAL;
    }

    std::wstring ownImage_;
    std::map<DWORD, bool> answers_;
};

HWND findReceivingWindow() {
    ReceiverCheck check;
    // Ours are message-only; a top-level one of the class is looked at as well.
    for (HWND parent : {HWND_MESSAGE, GetDesktopWindow()}) {
        HWND candidate = FindWindowExW(parent, nullptr, kWindowName, kWindowName);
        for (std::size_t seen = 0; candidate && seen < kMostWindowsOfASession; ++seen) {
            if (check.runsThisExecutable(candidate)) return candidate;
            HWND next = FindWindowExW(parent, candidate, kWindowName, kWindowName);
            // A window destroyed meanwhile has no successor: the search goes on from the top,
            // where every process already asked about is passed over at once.
            if (!next && !IsWindow(candidate))
                next = FindWindowExW(parent, nullptr, kWindowName, kWindowName);
            candidate = next;
        }
    }
    return nullptr;
}

// Blocks until the receiver has handled the message, the time-out passes or the receiver is found
// hung. The block must stay alive until then, as the message carries only a pointer to it. Success
// is judged by the return value of the call, not by what the receiver answered.
void send(HWND window, dmq::WipedBuffer const& block) {
    COPYDATASTRUCT copyData{};
    copyData.dwData = handoff::kCopyDataCode;
    copyData.cbData = static_cast<DWORD>(block.size());
    copyData.lpData = const_cast<unsigned char*>(block.data());
    ORVANI_LOG(DMQ_LOG_INFO, "Submitting command line.");
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData), SMTO_ABORTIFHUNG,
                             CommandLineHelper::kSendTimeoutMs, &answer))
        ORVANI_LOG(DMQ_LOG_WARNING, "The command line helper window did not answer (error "
                                        << GetLastError() << "); the command line was not delivered");
}

// ---- Delivering to observers ----

bool sameObserver(std::weak_ptr<CommandLineObserver> const& a, std::weak_ptr<CommandLineObserver> const& b) {
    // Two weak pointers are the same observer if neither orders before the other by owner. This
    // needs no lock and still works once the observer is gone, when comparing locked pointers
    // would make all expired ones look equal.
    return !a.owner_before(b) && !b.owner_before(a);
}

bool listed(ObserverTable const& table, std::wstring const& key,
            std::weak_ptr<CommandLineObserver> const& observer) {
    auto entry = table.find(key);
    if (entry == table.end()) return false;
    for (auto const& listedObserver : entry->second)
        if (sameObserver(listedObserver, observer)) return true;
    return false;
}

// The callable owns a strong reference and its own copies of both texts, so they remain valid
// however late it runs. An observer that no longer exists is skipped.
void notify(std::weak_ptr<CommandLineObserver> const& observer, dmq::SecureString const& value,
            dmq::SecureString const& userPass) {
    std::shared_ptr<CommandLineObserver> strong = observer.lock();
    if (!strong) return;
    WindowsMessageQueueHelper::dispatchForExecution(
        [strong, value, userPass] { strong->commandLineCallback(value, userPass); });
}

// With notifyAgain the observers served earlier are put back in the waiting table and hear this
// line as well; without it only those still waiting do.
void deliver(dmq::SecureString const& commandLine, bool notifyAgain) {
    HandOffState& handOff = state();
    if (notifyAgain) {
        for (auto& entry : handOff.notified) {
            ObserverList& waiting = handOff.waiting[entry.first];
            waiting.insert(waiting.end(), entry.second.begin(), entry.second.end());
        }
        handOff.notified.clear();
    }
    // Taken out first, so that nothing a notification sets off can change the table walked.
    ObserverTable waiting;
    waiting.swap(handOff.waiting);
    for (auto const& entry : waiting) {
        std::wstring const& key = entry.first;
        for (auto const& observer : entry.second) {
            // The password never comes out of the line itself, from which the option has been cut.
            // Observers of the marker get it as the second argument with an empty value, and only
            // if one is stored.
            if (key == kUserPassMarker && !handOff.userPassword.isEmpty())
                notify(observer, dmq::SecureString(), handOff.userPassword);
            if (key == kWholeCommandLineKey) {
                // Whole-line observers are called even if the line is empty, which happens when
                // submission is forced.
                notify(observer, commandLine, handOff.userPassword);
            } else {
                // A parameter is found only at the start of the line: for "-n abc" the key "-n"
                // yields "abc", while "-x -n abc" yields nothing for it and makes no call.
                dmq::SecureString value = CommandLineHelper::extractParameter(commandLine, key).first;
                if (!value.isEmpty()) notify(observer, value, dmq::SecureString());
            }
        }
    }
    for (auto& entry : waiting) {
        // Appended, not assigned, because the key may already hold observers from an earlier
        // delivery.
        ObserverList& notified = handOff.notified[entry.first];
        notified.insert(notified.end(), entry.second.begin(), entry.second.end());
    }
}

// Takes only WM_COPYDATA with this program's own code and returns false for everything else. The
// data belongs to the sender and is valid only during the call, so receiveBlock copies the text
// out before returning.
bool onWindowMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_COPYDATA || !lParam) return false;
    auto const* copyData = reinterpret_cast<COPYDATASTRUCT const*>(lParam);
    if (copyData->dwData != handoff::kCopyDataCode) return false;
    handoff::receiveBlock(copyData->lpData, copyData->cbData);
    result = 0;
    return true;
}

// Does nothing when the window exists, so each registration can call it. After a failure the next
// registration tries again.
bool ensureWindow() {
    HandOffState& handOff = state();
    if (handOff.window.hwnd()) return true;
    if (!handOff.window.create({kWindowName}, kWindowName, onWindowMessage)) {
        ORVANI_LOG(DMQ_LOG_DEBUG, "Error creating command line helper window");
        return false;
    }
    // The window's procedure lives in this module; it must stay loaded as long as the window.
    win::pinThisModule();
    ORVANI_LOG(DMQ_LOG_INFO, "Command line helper window created");
    return true;
}

// The observer is registered before the window exists, so a line that arrives as soon as the
// window is there already finds it. If the window cannot be created the registration stays, but
// the cached line is not submitted.
void listenUnder(std::weak_ptr<CommandLineObserver> observer, std::wstring const& key) {
    HandOffState& handOff = state();
    if (!listed(handOff.waiting, key, observer) && !listed(handOff.notified, key, observer))
        handOff.waiting[key].push_back(std::move(observer));
    if (!ensureWindow()) return;
    if (!handOff.cachedCommandLine.isEmpty() || handOff.forced) {
        ORVANI_LOG(DMQ_LOG_INFO, "Calling submit on cached command line: ");
        // A copy, since submitCommandLine may assign its argument to cachedCommandLine, and
        // passing that member itself would make it both source and target.
        dmq::SecureString cached = handOff.cachedCommandLine;
        // Passing false keeps observers that were already served from hearing the cached line a
        // second time whenever someone else registers.
        CommandLineHelper::submitCommandLine(cached, false);
    }
}

// Bytes of narrow text that count as white space: the ASCII ones of isWhiteSpace. Bytes from
// 0x80 up belong to UTF-8 sequences and never separate anything.
bool isNarrowWhiteSpace(char c) {
    // Plain char may be signed, so a byte such as 0xC3 would be negative and pass the comparison
    // with 0x80 without this cast.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && isWhiteSpace(byte);
}

// Addresses after "-uri" that may hold spaces (a telephone number written with blanks).
constexpr std::array<std::string_view, 4> kSpacedUriSchemes = {"tel", "sip", "zenlotel", "clicktocall"};

bool isSpacedUri(std::string_view token, std::string_view rest) {
    std::string lowerToken = toLowercase(std::string(token));
    bool uri = lowerToken == "-uri";
    if (!uri) return false;
    std::string head = toLowercase(std::string(rest.substr(0, 16)));
    dmq::WipeOnExit wipeHead(head);
    bool spaced = false;
    for (auto scheme : kSpacedUriSchemes)
        spaced = spaced || std::string_view(head).substr(0, scheme.size()) == scheme;
    return spaced;
}

}  // namespace

// ---- The Windows argument rules ----

namespace handoff {

namespace {

bool separatesArguments(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads the argument that starts at `at` and returns where it ends; what it says goes to `text`
// when one is given. One reading serves both, so that where an argument ends and what it says
// never disagree.
std::size_t readArgument(std::wstring_view line, std::size_t at, std::wstring* text) {
    auto emit = [text](std::size_t count, wchar_t c) {
        if (text) text->append(count, c);
    };
    // Backslashes are held back until the next character shows what they mean. Before a quote,
    // each pair gives one backslash and an odd one makes the quote literal; before anything else
    // they stand for themselves. So a\\"b c" reads as a\b c, and a\\\"b as a\"b.
    std::size_t backslashes = 0;
    int quotes = 0;  // 1 inside a quoted part
    while (at < line.size() && !(quotes == 0 && separatesArguments(line[at]))) {
        wchar_t c = line[at++];
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c != L'"') {
            emit(backslashes, L'\\');
            emit(1, c);
            backslashes = 0;
            continue;
        }
        emit(backslashes / 2, L'\\');
        if (backslashes % 2 == 1)
            emit(1, L'"');
        else
            ++quotes;
        backslashes = 0;
        // Within a run of quotes, every third one counted gives a literal quote and closes the
        // quoted part. In "a""b" the first quote opens (1), the next makes 2, and its neighbour
        // makes 3, so a quote is emitted and the count returns to 0: the text so far is a"b
        // without the last b's closing quote, which opens a new part.
        for (; at < line.size() && line[at] == L'"'; ++at) {
            if (++quotes == 3) {
                emit(1, L'"');
                quotes = 0;
            }
        }
        // Two quotes without a third open and close a part. An argument of just "" therefore has
        // an empty text but still a span of two characters.
        if (quotes == 2) quotes = 0;
    }
    emit(backslashes, L'\\');
    return at;
}

// "--userpass" at the position, compared ignoring case as getValueFromCmdline compares names
// (ASCII letters only, as the C runtime does; no other character folds to one of the marker's).
bool userPassMarkerAt(std::wstring_view text, std::size_t at) {
    if (text.size() - at < kUserPassMarker.size()) return false;
    for (std::size_t i = 0; i < kUserPassMarker.size(); ++i) {
        wchar_t c = text[at + i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kUserPassMarker[i]) return false;
    }
    return true;
}

bool beginsWithUserPassMarker(std::wstring const& argument) { return userPassMarkerAt(argument, 0); }

// Where the program name ends: a quoted name at its second quote, an unquoted one at the first
// blank; a quote inside an unquoted name and a backslash anywhere in it are plain characters.
std::size_t programNameEnd(std::wstring_view line) {
    if (line.empty()) return 0;
    if (line[0] == L'"') {
        std::size_t closing = line.find(L'"', 1);
        return closing == std::wstring_view::npos ? line.size() : closing + 1;
    }
    std::size_t at = 0;
    while (at < line.size() && !separatesArguments(line[at])) ++at;
    return at;
}

std::wstring programNameText(std::wstring_view line, ArgumentSpan name) {
    bool const quoted = name.end > name.begin && line[name.begin] == L'"';
    std::size_t begin = name.begin + (quoted ? 1 : 0);
    std::size_t end = quoted && name.end > begin && line[name.end - 1] == L'"' ? name.end - 1 : name.end;
    return std::wstring(line.substr(begin, end - begin));
}

// The text of an argument by the rules that apply at its place.
std::wstring commandLineArgumentText(std::wstring_view line, std::vector<ArgumentSpan> const& arguments,
                                     std::size_t index) {
    return index == 0 ? programNameText(line, arguments[0]) : argumentText(line, arguments[index]);
}

// The occurrence of the marker inside other text, with the word after it: from the marker over
// the blanks that follow to the next blank. Empty when only blanks follow, as nothing is there
// to cut.
ArgumentSpan occurrenceWithWord(std::wstring_view text, std::size_t marker) {
    std::size_t at = marker + kUserPassMarker.size();
    while (at < text.size() && separatesArguments(text[at])) ++at;
    if (at == text.size()) return {marker, marker};
    while (at < text.size() && !separatesArguments(text[at])) ++at;
    return {marker, at};
}

// The cuts, sorted, with those that meet or overlap made one.
std::vector<ArgumentSpan> merged(std::vector<ArgumentSpan> cuts) {
    std::sort(cuts.begin(), cuts.end(), [](ArgumentSpan a, ArgumentSpan b) { return a.begin < b.begin; });
    std::vector<ArgumentSpan> result;
    for (ArgumentSpan cut : cuts) {
        if (!result.empty() && cut.begin <= result.back().end)
            result.back().end = std::max(result.back().end, cut.end);
        else
            result.push_back(cut);
    }
    return result;
}

// The whole text except the cut spans, which are in order and apart.
std::wstring withoutSpans(std::wstring const& text, std::vector<ArgumentSpan> const& cuts) {
    std::wstring kept;
    kept.reserve(text.size());
    std::size_t at = 0;
    for (ArgumentSpan cut : cuts) {
        kept.append(text, at, cut.begin - at);
        at = cut.end;
    }
    kept.append(text, at, std::wstring::npos);
    return kept;
}

}  // namespace

// Spans are half-open and cover the raw spelling, quotes and backslashes included, so they can be
// cut from the line directly. "a  b" gives [0,1) and [3,4).
std::vector<ArgumentSpan> splitArguments(std::wstring_view commandLine) {
    std::vector<ArgumentSpan> spans;
    std::size_t at = 0;
    for (;;) {
        while (at < commandLine.size() && separatesArguments(commandLine[at])) ++at;
        if (at == commandLine.size()) return spans;
        std::size_t end = readArgument(commandLine, at, nullptr);
        spans.push_back({at, end});
        at = end;
    }
}

std::vector<ArgumentSpan> splitCommandLine(std::wstring_view commandLine) {
    std::vector<ArgumentSpan> spans = {{0, programNameEnd(commandLine)}};
    std::size_t const rest = spans[0].end;
    for (ArgumentSpan span : splitArguments(commandLine.substr(rest)))
        spans.push_back({rest + span.begin, rest + span.end});
    return spans;
}

std::wstring argumentText(std::wstring_view commandLine, ArgumentSpan span) {
    std::wstring text;
    // An argument says no more than it spells, so the text never grows into a new buffer and
    // leaves no unwiped copy behind.
    text.reserve(span.end - span.begin);
    // The view ends with the span, so reading cannot run on into the next argument, while
    // positions still count from the start of the line.
    readArgument(commandLine.substr(0, span.end), span.begin, &text);
    return text;
}

namespace {

// The option cuts of one reading of the text: each argument that begins with the marker, with
// its value. The first value goes to firstValue unless one was taken before.
void addOptionCuts(std::wstring const& commandLine, std::vector<ArgumentSpan> const& arguments,
                   bool firstIsProgramName, std::vector<ArgumentSpan>& cuts, dmq::SecureString* firstValue,
                   bool& valueTaken) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::wstring option = firstIsProgramName ? commandLineArgumentText(commandLine, arguments, i)
                                                 : argumentText(commandLine, arguments[i]);
        dmq::WipeOnExit wipeOption(option);
        if (!beginsWithUserPassMarker(option)) continue;
        ArgumentSpan cut = arguments[i];
        std::wstring value;
        dmq::WipeOnExit wipeValue(value);
        bool hasValue = true;
        if (option.size() > kUserPassMarker.size()) {
            std::size_t valueBegin =
                kUserPassMarker.size() + (option[kUserPassMarker.size()] == L'=' ? 1 : 0);
            value.assign(option, valueBegin, std::wstring::npos);
        } else if (i + 1 < arguments.size()) {
            value = argumentText(commandLine, arguments[i + 1]);
            hasValue = !beginsWithUserPassMarker(value);  // otherwise an option of its own follows
            if (hasValue) cut.end = arguments[++i].end;
        } else {
            return;  // nothing follows: there is nothing to cut
        }
        if (hasValue && firstValue && !valueTaken) {
            *firstValue = secureStringOf(value);
            valueTaken = true;
        }
        cuts.push_back(cut);
    }
}

// Inside another argument the marker is no option to Windows, but other readers find it
// anywhere: it goes with the word after it. The option cuts are sorted and apart.
void addOccurrenceCuts(std::wstring const& commandLine, std::vector<ArgumentSpan>& cuts) {
    std::size_t const optionCuts = cuts.size();
    std::size_t nextOption = 0;  // the first option cut that does not end before the position
    for (std::size_t at = 0; at < commandLine.size(); ++at) {
        while (nextOption < optionCuts && cuts[nextOption].end <= at) ++nextOption;
        if (nextOption < optionCuts && cuts[nextOption].begin <= at) continue;
        if (!userPassMarkerAt(commandLine, at)) continue;
        ArgumentSpan cut = occurrenceWithWord(commandLine, at);
        if (cut.end > cut.begin) cuts.push_back(cut);
    }
}

// One round of cuts. The text is read both without a program name, as a text of arguments
// alone is meant, and with one first, as the client's own command line is (and as
// CommandLineToArgvW reads any text), so that the option goes whichever way a reader takes the
// first argument. Where the two differ in the value, the first reading's is kept.
bool cutOnce(std::wstring& commandLine, dmq::SecureString* firstValue, bool& valueTaken) {
    std::vector<ArgumentSpan> cuts;
    addOptionCuts(commandLine, splitArguments(commandLine), false, cuts, firstValue, valueTaken);
    addOptionCuts(commandLine, splitCommandLine(commandLine), true, cuts, firstValue, valueTaken);
    cuts = merged(std::move(cuts));
    addOccurrenceCuts(commandLine, cuts);
    if (cuts.empty()) return false;
    std::wstring kept = withoutSpans(commandLine, merged(std::move(cuts)));
    dmq::WipeOnExit wipeUncut(kept);  // the text before the cut, once swapped in below
    commandLine.swap(kept);
    return true;
}

}  // namespace

bool cutUserPassOptions(std::wstring& commandLine, dmq::SecureString* firstValue) {
    bool valueTaken = false;
    if (!cutOnce(commandLine, firstValue, valueTaken)) return false;
    // A cut that held a quote changes how the rest is read, and may bring another option to
    // the start of an argument; every round shortens the text, so the rounds end.
    while (cutOnce(commandLine, nullptr, valueTaken)) {
    }
    return true;
}

// ---- The block ----

dmq::WipedBuffer buildBlock(std::wstring const& commandLine, bool notifyAgain) {
    dmq::WipedBuffer block(2 * commandLine.size() + 4);
    unsigned char* bytes = block.data();
    bytes[0] = notifyAgain ? 1 : 0;
    bytes[1] = 0;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        bytes[2 + 2 * i] = static_cast<unsigned char>(commandLine[i] & 0xFF);
        bytes[3 + 2 * i] = static_cast<unsigned char>(commandLine[i] >> 8);
    }
    bytes[block.size() - 2] = 0;
    bytes[block.size() - 1] = 0;
    return block;
}

// The counterpart of buildBlock. It rejects a block that is too short, odd in size or without a
// zero unit, and then leaves both outputs as they were. Eight bytes hold (8 - 2) / 2 = 3 units,
// terminator included. Anything after the first zero unit is ignored.
bool readBlock(void const* data, std::size_t size, bool& notifyAgain, std::wstring& commandLine) {
    if (!data || size < 4 || size % 2 != 0) return false;
    auto const* bytes = static_cast<unsigned char const*>(data);
    std::size_t units = (size - 2) / 2;
    auto unitAt = [bytes](std::size_t i) {
        // Put together from single bytes, so the sender's data need not be aligned for wchar_t.
        return static_cast<wchar_t>(bytes[2 + 2 * i] | (static_cast<unsigned>(bytes[3 + 2 * i]) << 8));
    };
    std::size_t length = 0;
    while (length < units && unitAt(length) != L'\0') ++length;
    if (length == units) return false;
    secureEraseString(commandLine);
    commandLine.resize(length);
    for (std::size_t i = 0; i < length; ++i) commandLine[i] = unitAt(i);
    notifyAgain = bytes[0] != 0;
    return true;
}

// A reference into the lasting state: it stays valid, but its content changes when a later line
// brings a new password.
dmq::SecureString const& userPasswordText() { return state().userPassword; }

void receiveBlock(void const* data, std::size_t size) {
    bool notifyAgain = false;
    std::wstring wide;
    dmq::WipeOnExit wipeWide(wide);
    if (!readBlock(data, size, notifyAgain, wide)) {
        ORVANI_LOG(DMQ_LOG_WARNING, "Ignoring a malformed command line block of " << size << " bytes");
        return;
    }
    // A sender that did not cut the credential option (an older one, or another program) must
    // not hand this process's observers a password: what it sent is dropped, not taken.
    if (cutUserPassOptions(wide, nullptr))
        ORVANI_LOG(DMQ_LOG_WARNING, "Cut a credential option out of a received command line");
    dmq::SecureString commandLine = secureStringOf(wide);
    wipeWide.wipeNow();
    ORVANI_LOG(DMQ_LOG_INFO, "Incoming command line received");
    deliver(commandLine, notifyAgain);
}

}  // namespace handoff

// ---- CommandLineHelper ----

void CommandLineHelper::submitCommandLine(dmq::SecureString& commandLine, bool notifyAgain) {
    HandOffState& handOff = state();
    if (commandLine.isEmpty() && !handOff.forced) return;
    std::wstring wide = SecureStringUtils::getUnsecureWideString(commandLine);
    dmq::WipeOnExit wipeWide(wide);
    extractAndEraseUserNamePasswordFromCommandLine(wide);
    if (HWND window = findReceivingWindow()) {
        send(window, handoff::buildBlock(wide, notifyAgain));
    } else {
        ORVANI_LOG(DMQ_LOG_INFO, "Caching command line for later submission: ");
        handOff.cachedCommandLine = commandLine;
    }
}

void CommandLineHelper::listenForCommandLine(std::weak_ptr<CommandLineObserver> observer) {
    listenUnder(std::move(observer), kWholeCommandLineKey);
}

void CommandLineHelper::listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                                      std::wstring const& name) {
    listenUnder(std::move(observer), name);
}

// While set, an empty line may be submitted, and each registration submits the cached line even if
// it is empty.
void CommandLineHelper::forceEnableCommandLineCallback() { state().forced = true; }

void CommandLineHelper::forceDisableCommandLineCallback() { state().forced = false; }

// Tells about the line cached for later submission, not about the one this process was started
// with.
bool CommandLineHelper::commandLineEmpty() { return state().cachedCommandLine.isEmpty(); }

std::pair<dmq::SecureString, int> CommandLineHelper::extractParameter(dmq::SecureString const& commandLine,
                                                                      std::wstring const& name) {
    std::pair<dmq::SecureString, int> result(dmq::SecureString(), -1);
    std::string narrowName = toString(name);
    std::string plain = SecureStringUtils::getUnsecureString(commandLine);
    dmq::WipeOnExit wipePlain(plain);
    std::string_view text(plain);
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isNarrowWhiteSpace(text[begin])) ++begin;
    while (end > begin && isNarrowWhiteSpace(text[end - 1])) --end;
    size_t tokenEnd = begin;
    while (tokenEnd < end && !isNarrowWhiteSpace(text[tokenEnd])) ++tokenEnd;
    std::string_view token = text.substr(begin, tokenEnd - begin);
    if (token == narrowName && begin <= static_cast<size_t>(INT_MAX)) {
        size_t restBegin = tokenEnd;
        while (restBegin < end && isNarrowWhiteSpace(text[restBegin])) ++restBegin;
        std::string_view rest = text.substr(restBegin, end - restBegin);
        std::string_view value = rest;
        if (!isSpacedUri(token, rest)) {
            size_t valueEnd = 0;
            while (valueEnd < rest.size() && !isNarrowWhiteSpace(rest[valueEnd])) ++valueEnd;
            value = rest.substr(0, valueEnd);
        }
        std::string valueCopy(value);
        dmq::WipeOnExit wipeValueCopy(valueCopy);
        result = {dmq::SecureString(valueCopy), static_cast<int>(begin)};
    }
    return result;
}

void CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(std::wstring& commandLine) {
    // Every occurrence goes: a second one left in would travel to the other instance and be
    // delivered there as a value.
    dmq::SecureString value;
    // A line without the option leaves a password stored earlier in place.
    if (handoff::cutUserPassOptions(commandLine, &value)) state().userPassword = value;
}

namespace {

// CommandLineToArgvW's array holds a copy of the whole command line, a credential part
// included, so it is zero-filled before it goes back to the heap.
HLOCAL wipeAndFreeArguments(LPWSTR* arguments) noexcept {
    dmq::wipeMemory(arguments, LocalSize(arguments));
    return LocalFree(arguments);
}
using WipedArguments = win::UniqueAny<LPWSTR*, &wipeAndFreeArguments>;

}  // namespace

std::wstring CommandLineHelper::getValueFromCmdline(std::wstring const& commandLine,
                                                    std::wstring const& name) {
    int count = 0;
    WipedArguments arguments(CommandLineToArgvW(commandLine.c_str(), &count));
    if (!arguments) return std::wstring();
    for (int i = 0; i < count; ++i) {
        std::wstring argument(arguments.get()[i]);
        dmq::WipeOnExit wipeArgument(argument);
        if (caseInsensitiveStringCompare(argument, name) != 0) continue;
        if (i + 1 < count && arguments.get()[i + 1][0] != L'-') return arguments.get()[i + 1];
        return std::wstring();
    }
    return std::wstring();
}

}  // namespace orvaniutils
