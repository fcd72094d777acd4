// The hidden window that receives meeting invitations from the client's meetings application,
// which finds it by its class name and sends it WM_COPYDATA messages. The messages become calls
// on the client's IMeetingObserver; with no observer registered, a message brings the client's
// main window to the front instead (a window of this process: another program's window of the
// same class and title is never raised). The sender's window, named in the message, is never
// waited on. Everything runs on the UI thread that calls Initialize and pumps the window's
// messages.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "orvaniutils/export.h"

// Implemented by the client. The library calls only onMeetingInvite and onMeetingText; the
// operations before them belong to the client's meetings integration.
class IMeetingObserver {
public:
    virtual void onMeetingStarted(std::wstring const& /*meeting*/) {}
    virtual void onMeetingEnded(std::wstring const& /*meeting*/) {}
    virtual void onMeetingJoined(std::wstring const& /*meeting*/) {}
    virtual void onMeetingLeft(std::wstring const& /*meeting*/) {}
    // An invitation: wide is false for a UTF-8 invitation (converted), true for a UTF-16 one.
    virtual void onMeetingInvite(std::wstring const& invitation, bool wide) = 0;
    virtual void onMeetingText(std::wstring const& text) = 0;
    // Declared last so that the operations keep their places.
    virtual ~IMeetingObserver() = default;
};

class ORVANIUTILS_API CHideWnd {
public:
    // The process-wide instance, made on the first call.
    static CHideWnd& GetInstance();

    // Counts a user of the window; the first creates the hidden window (a failed creation is
    // not tried again by later calls).
    void Initialize();
    // Ends one use; the last destroys the window. An unmatched call changes nothing: the count
    // never goes below zero.
    void DestroyWindow();

    void RegisterObserver(IMeetingObserver* observer);
    void UnregisterObserver();

    ~CHideWnd();
    CHideWnd(CHideWnd const&) = delete;
    CHideWnd& operator=(CHideWnd const&) = delete;

private:
    struct Frame;
    CHideWnd();

    // Answers a copy-data message; handled tells whether the default handling still follows.
    LRESULT OnCopyData(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    IMeetingObserver* observer_ = nullptr;
    std::unique_ptr<Frame> frame_;
};
