#include "orvaniutils/hidewnd.h"

#include <cstring>
#include <string>
#include <vector>

#include "logging.h"
#include "orvaniutils/textutils.h"
#include "win/framewindow.h"

ORVANI_LOG_CATEGORY("HideWndUtils");

namespace {

// The meetings application looks for this class.
constexpr wchar_t kClassName[] = L"RvnTriFrameWnd_Qandor_c52a7d10-6be3-4f8a-b91d-0e47a3f6c259";
constexpr DWORD kStyle = 0x06CF0000;          // overlapped window, clipping children and siblings
constexpr DWORD kExtendedStyle = 0x00040100;  // application window with an edge
constexpr wchar_t kMainWindowClass[] = L"yrd_manager1";
constexpr wchar_t kMainWindowTitle[] = L"Zenlo Orvani";
constexpr WPARAM kNoSourceWindow = 0xFFFFFFFF;
constexpr int kTitleLength = 260;
// More windows of the main window's class and title than any desktop holds by chance: a program
// that keeps making them cannot hold the search up for long.
constexpr int kMostMainWindowCandidates = 1024;

// Values a sender puts in dwData. They are shared with other programs, so existing numbers must
// keep their meaning.
enum CopyDataCode : ULONG_PTR {
    kNarrowInvite = 1,
    kReserved = 2,
    kWideInvite = 11,
    kWideText = 12,
};

// Windows restricts which threads may take the foreground, so this one joins the input queue of
// the thread that has it while the window is raised.
void bringToFront(HWND window) {
    DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    DWORD thisThread = GetCurrentThreadId();
    // The thread id is 0 when there is no foreground window, and a thread cannot be attached to
    // itself. The flag records a successful attach, so that only that is undone.
    bool attached = foregroundThread != 0 && foregroundThread != thisThread &&
                    AttachThreadInput(thisThread, foregroundThread, TRUE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    BringWindowToTop(window);
    SetFocus(window);
    // Left attached, the two threads would go on sharing input state, and a stall in one could
    // hold up the other.
    if (attached) AttachThreadInput(thisThread, foregroundThread, FALSE);
    // SW_SHOW leaves a minimised window minimised, so it needs a separate restore.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

// The client's main window: a window of the class and title that belongs to this process. Any
// program can make windows of that class and title; theirs are passed over, never raised.
HWND ownMainWindow() {
    HWND candidate = nullptr;
    for (int seen = 0; seen < kMostMainWindowCandidates; ++seen) {
        HWND next = FindWindowExW(nullptr, candidate, kMainWindowClass, kMainWindowTitle);
        if (!next) {
            // A search cannot step on from a window that is gone; it starts again.
            if (!candidate || IsWindow(candidate)) return nullptr;
            candidate = nullptr;
            continue;
        }
        DWORD owner = 0;
        if (GetWindowThreadProcessId(next, &owner) && owner == GetCurrentProcessId()) return next;
        candidate = next;
    }
    return nullptr;
}

// The sender names its window, and it may name any, such as one of a thread of this process that
// does not pump: GetWindowTextW would send that thread WM_GETTEXT and wait for it. The title
// only goes into a record, so the text Windows keeps for the window will do.
std::wstring windowTitle(HWND window) {
    wchar_t title[kTitleLength + 1] = {};
    InternalGetWindowText(window, title, kTitleLength);
    return title;
}

// The record's data as UTF-16 text up to its first NUL, never past its byte count (an odd
// last byte is not half a character).
std::wstring wideText(COPYDATASTRUCT const& data) {
    if (!data.lpData) return std::wstring();
    const auto* units = static_cast<const wchar_t*>(data.lpData);
    // For example, 7 bytes give 3 whole characters; if the second is NUL, the text is 1 character
    // long.
    const size_t count = data.cbData / sizeof(wchar_t);
    size_t length = 0;
    while (length < count && units[length] != L'\0') ++length;
    return std::wstring(units, length);
}

// The record's bytes as UTF-8 text up to its first NUL, converted to UTF-16.
std::wstring narrowText(COPYDATASTRUCT const& data) {
    if (!data.lpData) return std::wstring();
    // The extra zero byte ends the text even if the sender supplied no NUL: 5 bytes of data get a
    // 6-byte buffer.
    std::vector<char> bytes(data.cbData + 1, '\0');
    std::memcpy(bytes.data(), data.lpData, data.cbData);
    return orvaniutils::toWideString(std::string(bytes.data()));
}

}  // namespace

struct CHideWnd::Frame {
    orvaniutils::win::FrameWindow window;
    // Initialize calls not yet matched by DestroyWindow.
    int users = 0;
};

CHideWnd::CHideWnd() : frame_(new Frame) {}

CHideWnd::~CHideWnd() = default;

CHideWnd& CHideWnd::GetInstance() {
    static CHideWnd instance;
    return instance;
}

void CHideWnd::Initialize() {
    // The count rises even if creation then fails, so another attempt is made only after
    // DestroyWindow has brought it back to 0.
    if (++frame_->users != 1) return;
    orvaniutils::win::MessageWindow::ClassDetails windowClass{kClassName};
    windowClass.cursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows expects a system colour used as a class brush to be given as its index plus one.
    windowClass.background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    bool created = frame_->window.create(windowClass, L"", kStyle, kExtendedStyle,
                                         [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
                                             switch (message) {
                                                 case WM_COPYDATA: {
                                                     bool handled = false;
                                                     result = OnCopyData(message, wParam, lParam, handled);
                                                     return handled;
                                                 }
                                                 case WM_TIMECHANGE:
                                                     result = 0;
                                                     return true;
                                                 default:
                                                     return false;
                                             }
                                         });
    if (created) ShowWindow(frame_->window.hwnd(), SW_HIDE);
}

void CHideWnd::DestroyWindow() {
    // A surplus call is ignored, which keeps the count from going negative and upsetting the next
    // Initialize.
    if (frame_->users == 0) return;
    if (--frame_->users == 0) frame_->window.destroy();
}

// Holds one observer at a time, and a new one replaces the old. Only the pointer is kept, so the
// object must live until it is unregistered or replaced.
void CHideWnd::RegisterObserver(IMeetingObserver* observer) { observer_ = observer; }

void CHideWnd::UnregisterObserver() { observer_ = nullptr; }

LRESULT CHideWnd::OnCopyData(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = false;
    if (!observer_) {
        if (HWND mainWindow = ownMainWindow()) bringToFront(mainWindow);
        return 0;
    }
    ORVANI_LOG(DMQ_LOG_INFO, "Recieved Windows Message 0x:" << message << " wParam:" << wParam);
    const auto* data = reinterpret_cast<COPYDATASTRUCT const*>(lParam);
    if (!data || data->dwData == 0) return 0;
    switch (data->dwData) {
        case kNarrowInvite:
            ORVANI_LOG(DMQ_LOG_INFO, "Received the RVN_MEETING_INVITE_1_X_ANSI");
            if (wParam != kNoSourceWindow)
                ORVANI_WLOG(DMQ_LOG_INFO,
                            L"Received the RVN_MEETING_INVITE_1_X_ANSI and message source window text : "
                                << windowTitle(reinterpret_cast<HWND>(wParam)));
            observer_->onMeetingInvite(narrowText(*data), false);
            break;
        case kReserved:
            break;
        case kWideInvite:
            ORVANI_LOG(DMQ_LOG_INFO, "Received the RVN_MEETING_INVITE_2_X_UNICODE");
            if (wParam != kNoSourceWindow)
                ORVANI_WLOG(DMQ_LOG_INFO,
                            L"Received the RVN_MEETING_INVITE_2_X_UNICODE and message source window text:"
                                << windowTitle(reinterpret_cast<HWND>(wParam)));
            observer_->onMeetingInvite(wideText(*data), true);
            break;
        case kWideText:
            observer_->onMeetingText(wideText(*data));
            break;
        default:
            return 0;
    }
    handled = true;
    return 0;
}
