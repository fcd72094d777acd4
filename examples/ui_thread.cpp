// Work handed to the UI thread. The dispatcher is a window of the UI thread: what other
// threads hand it runs only while that thread pumps its messages, as every UI thread does.
#include <windows.h>

#include <cstdio>
#include <thread>

#include <orvaniutils/windowsmessagequeuehelper.h>

using orvaniutils::WindowsMessageQueueHelper;

int main() {
    WindowsMessageQueueHelper::initialize(orvaniutils::QueuedDispatch);
    DWORD uiThread = GetCurrentThreadId();
    std::thread worker([uiThread] {
        WindowsMessageQueueHelper::dispatchForExecution([uiThread] {
            std::printf("ran on the UI thread: %s\n", GetCurrentThreadId() == uiThread ? "yes" : "no");
            PostQuitMessage(0);
        });
    });
    // The smallest message loop: it ends with the WM_QUIT that PostQuitMessage posts.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    worker.join();
}
