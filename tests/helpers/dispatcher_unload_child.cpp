// Plays a client that loads OrvaniUtils.dll at run time, starts its dispatcher on the main
// thread and then unloads the library or exits with work outstanding.
//
//     dispatcher_unload_child <scenario>
//
// Scenarios and their exit codes on success:
//   UnloadQueued, UnloadDirect  FreeLibrary after requests ran and more are pending; the
//                               library stays loaded for its window and runs them: 0
//   UnloadUnstarted             requests before initialize, then FreeLibrary unloads: 0
//   ExitWithQueuedItems         exit with 968 items queued, the pump just woken: 20
//   ExitInsideAnItem            ExitProcess from an item in the middle of a drain: 21
//   ExitWhileWorkersWait        exit with items queued while eight workers wait in blocking
//                               requests that the main thread no longer answers: 23
// Other codes name the step that failed; a hang or a crash shows as such. Each scenario prints
// the final-step line just before it ends with its code.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/testsupport.h"

namespace {

using orvaniutils::MessageQueueOperationMode;

enum Failure {
    kBadArguments = 2,
    kLoadFailed = 3,
    kEntryMissing = 4,
    kFirstItemsDidNotRun = 10,
    kFreeLibraryFailed = 11,
    kUnloadedUnderItsWindow = 12,
    kPendingItemsDidNotRun = 13,
    kStillLoaded = 14,
    kRanBeforeInitialize = 15,
    kExitItemDidNotRun = 22,
};

// The library's entry points, looked up by their exported names as a plug-in loader would.
// Static: workers still use it while the process exits.
struct Library {
    HMODULE module = nullptr;
    void (*initialize)(MessageQueueOperationMode) = nullptr;
    void (*dispatch)(std::function<void()>) = nullptr;
    void (*blockUntilExecuted)(std::function<void()>) = nullptr;

    template <class Function>
    bool lookUp(Function& function, const char* name) {
        // Through void (*)(), which every function pointer type may be cast to and from.
        function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
        return function != nullptr;
    }
    bool load() {
        module = LoadLibraryW(L"OrvaniUtils.dll");
        return module &&
               lookUp(initialize,
                      "_ZN11orvaniutils25WindowsMessageQueueHelper10initializeENS_"
                      "25MessageQueueOperationModeE") &&
               lookUp(
                   dispatch,
                   "_ZN11orvaniutils25WindowsMessageQueueHelper20dispatchForExecutionESt8functionIFvvEE") &&
               lookUp(blockUntilExecuted,
                      "_ZN11orvaniutils25WindowsMessageQueueHelper39dispatchForExecution_"
                      "blockUntilExecutedESt8functionIFvvEE");
    }
};

std::atomic<int> ran{0};

int reachedFinalStep(int exitCode) {
    std::printf("%s\n", testsupport::kFinalStepLine);
    std::fflush(stdout);
    return exitCode;
}

void dispatchFromWorker(Library const& library, int count, std::function<void()> const& item) {
    std::thread([&] {
        for (int i = 0; i < count; ++i) library.dispatch(item);
    }).join();
}

// Handles the main thread's messages until the condition holds or the time is up.
bool pumpUntil(std::function<bool()> const& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

int unloadStarted(Library& library, MessageQueueOperationMode mode) {
    library.initialize(mode);
    auto count = [] { ++ran; };
    dispatchFromWorker(library, 50, count);
    if (!pumpUntil([] { return ran == 50; }, 10000)) return kFirstItemsDidNotRun;
    // Posted or queued, with their messages waiting in this thread's queue.
    dispatchFromWorker(library, 50, count);
    // By hand, deliberately, here and below: the unloading and its result are what is checked.
    if (!FreeLibrary(library.module)) return kFreeLibraryFailed;
    if (!GetModuleHandleW(L"OrvaniUtils.dll")) return kUnloadedUnderItsWindow;
    if (!pumpUntil([] { return ran == 100; }, 10000)) return kPendingItemsDidNotRun;
    return reachedFinalStep(0);  // and the process exits with the pump running, in queued mode
}

int unloadUnstarted(Library& library) {
    library.dispatch([] { ++ran; });
    if (!FreeLibrary(library.module)) return kFreeLibraryFailed;
    if (GetModuleHandleW(L"OrvaniUtils.dll")) return kStillLoaded;
    return ran == 0 ? reachedFinalStep(0) : kRanBeforeInitialize;
}

int exitWithQueuedItems(Library& library) {
    library.initialize(orvaniutils::QueuedDispatch);
    dispatchFromWorker(library, 1000, [] { ++ran; });
    // One drain runs the first 32 and wakes the pump for the next.
    pumpUntil([] { return ran > 0; }, 10000);
    return reachedFinalStep(20);
}

int exitInsideAnItem(Library& library) {
    library.initialize(orvaniutils::QueuedDispatch);
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            library.dispatch([] {
                if (++ran == 10) ExitProcess(static_cast<UINT>(reachedFinalStep(21)));
            });
    }).join();
    pumpUntil([] { return false; }, 10000);
    return kExitItemDidNotRun;
}

// The workers are stopped inside the dispatcher, not inside an allocation: Wine's exit ends
// them wherever they stand, and one ended inside the C runtime's heap leaves its lock held for
// the frees that every MinGW module's unloading makes, which then wait for ever (a program
// without this library hangs the same way). Windows ends such a process instead.
int exitWhileWorkersWait(Library& library) {
    library.initialize(orvaniutils::QueuedDispatch);
    static std::atomic<int> waiting{0};
    for (int i = 0; i < 8; ++i)
        std::thread([&library] {
            for (int j = 0; j < 100; ++j) library.dispatch([] { ++ran; });
            ++waiting;
            library.blockUntilExecuted([] { ++ran; });
        }).detach();
    if (!pumpUntil([] { return waiting == 8 && ran > 0; }, 10000)) return kFirstItemsDidNotRun;
    Sleep(100);  // without handling messages: the workers' requests stay unanswered
    return reachedFinalStep(23);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return kBadArguments;
    static Library library;
    if (!library.load()) return library.module ? kEntryMissing : kLoadFailed;
    const char* scenario = argv[1];
    if (!std::strcmp(scenario, "UnloadQueued")) return unloadStarted(library, orvaniutils::QueuedDispatch);
    if (!std::strcmp(scenario, "UnloadDirect")) return unloadStarted(library, orvaniutils::DirectPost);
    if (!std::strcmp(scenario, "UnloadUnstarted")) return unloadUnstarted(library);
    if (!std::strcmp(scenario, "ExitWithQueuedItems")) return exitWithQueuedItems(library);
    if (!std::strcmp(scenario, "ExitInsideAnItem")) return exitInsideAnItem(library);
    if (!std::strcmp(scenario, "ExitWhileWorkersWait")) return exitWhileWorkersWait(library);
    return kBadArguments;
}
