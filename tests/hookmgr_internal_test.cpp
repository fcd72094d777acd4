// The hook manager through the library's objects, with the call that makes entry stubs
// executable replaced: the system refusing it, which it never does otherwise. The records go to
// the main log of the test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "hookmgr_internal.h"
#include "orvaniutils/hookmgr.h"
#include "support/mainlog.h"
#include "support/scopedseam.h"
#include "support/uithread.h"

namespace {

namespace internal = orvaniutils::internal;
using testsupport::MainLog;

constexpr UINT kProbe = WM_APP + 23;

class ProbeCounter : public IHookProcedure {
public:
    LRESULT on_call_wnd_proc(MSG const* message) override {
        if (message->message == kProbe) ++probes;
        return 0;
    }
    LRESULT on_keyboard(WPARAM, LPARAM) override { return 0; }
    LRESULT on_mouse(MSG const*) override { return 0; }
    std::atomic<int> probes{0};
};

BOOL WINAPI refuseProtection(LPVOID, SIZE_T, DWORD, PDWORD) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The records of the hook manager's category since the offset, whose message holds the text.
int hookRecordsWith(size_t since, std::string const& text) {
    int found = 0;
    for (auto const& record : MainLog::instance().recordsSince(since))
        if (record.category == "hook-manager" && record.level == "ERROR" &&
            record.message.find(text) != std::string::npos)
            ++found;
    return found;
}

TEST(HookManagerStubs, AStubThatCannotBeMadeExecutableInstallsNoHookAndIsLogged) {
    ASSERT_TRUE(MainLog::instance().started());
    testsupport::UiThread ui;
    ProbeCounter observer;
    const size_t logStart = MainLog::instance().size();
    {
        testsupport::ScopedSeam refusing(internal::protectMemory, &refuseProtection);
        CHookMgr manager;
        manager.install_hook(hook_call_wnd_proc, &observer, ui.id());
        refusing.end();
        SendMessageW(ui.window(), kProbe, 0, 0);
        EXPECT_EQ(observer.probes.load(), 0);
    }
    EXPECT_EQ(hookRecordsWith(logStart, "could not be made executable, error 5"), 1);
    // Once the system agrees, the same request installs the hook.
    CHookMgr manager;
    manager.install_hook(hook_call_wnd_proc, &observer, ui.id());
    SendMessageW(ui.window(), kProbe, 0, 0);
    EXPECT_EQ(observer.probes.load(), 1);
}

TEST(HookManagerStubs, RefusedThreadsAreLogged) {
    ASSERT_TRUE(MainLog::instance().started());
    ProbeCounter observer;
    const size_t logStart = MainLog::instance().size();
    CHookMgr manager;
    for (unsigned long thread : {0ul, 0xFFFFFFF0ul}) manager.install_hook(hook_keyboard, &observer, thread);
    EXPECT_EQ(hookRecordsWith(logStart, "not a thread of this process"), 2);
}

}  // namespace
