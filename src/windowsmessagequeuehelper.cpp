#include "orvaniutils/windowsmessagequeuehelper.h"

#include <process.h>
#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "logging.h"
#include "win/lock.h"
#include "win/messagewindow.h"
#include "win/modulepath.h"
#include "win/scopedhandle.h"
#include "windowsmessagequeuehelper_internal.h"

ORVANI_LOG_CATEGORY("windows-message-queue-helper");

namespace orvaniutils {

namespace internal {
Seam<PostFunction> postMessage{&PostMessageW};
Seam<SendFunction> sendMessage{&SendMessageW};
}  // namespace internal

namespace {

constexpr wchar_t kWindowName[] = L"DispatcherHelperWindow";

// The dispatcher window's messages.
constexpr UINT kDrainMessage = 0x465;    // wParam: 0 from the pump, kDrainFromWorker otherwise
constexpr UINT kExecuteMessage = 0x466;  // lParam: the number of an outstanding item
constexpr UINT kRearmMessage = 0x467;    // wParam: the nesting depth of the drain that posted it, plus one
constexpr WPARAM kDrainFromWorker = 0xFFFFFFFF;

constexpr LONG kMaxPendingWakeUps = 10;  // surplus signals merge: every drain that leaves work signals again
constexpr DWORD kPumpIdleMs = 5000;
constexpr DWORD kPumpGatherMs = 5;
constexpr DWORD kPostRetryMs = 25;
constexpr unsigned kTopLevelBatch = 32;
constexpr unsigned kNestedBatch = 1;
constexpr DWORD kNoThread = 0xFFFFFFFF;

using Item = std::unique_ptr<IFunctionWrapper>;

std::atomic<MessageQueueOperationMode> operationMode{DirectPost};
std::atomic<DWORD> uiThreadId{kNoThread};
// Published last by initialize, so whoever sees a window also sees the mode and the UI thread.
std::atomic<HWND> dispatcherWindow{nullptr};
win::CriticalSection initializeLock;

// Calling an empty function would throw out of the window procedure and end the process.
bool isRefusedAsEmpty(std::function<void()> const& function) {
    if (function) return false;
    ORVANI_LOG(DMQ_LOG_WARNING, "An empty function was dispatched, ignoring it");
    return true;
}

Item wrap(std::function<void()> function) {
    if (isRefusedAsEmpty(function)) return nullptr;
    return Item(new FunctionWrapper<std::function<void()>>(std::move(function)));
}

// The items handed to the window one message each, under the number that the message carries.
// Any program of the desktop can post or send the work message with any value, so the window
// runs only what it finds here, and each item once: a number is forgotten when it is taken.
// Numbers are drawn at random: numbers that counted up could be guessed, and a program that
// posted them ahead of the real messages would run the items in an order of its choosing.
class OutstandingItems {
public:
    OutstandingItems() : items_(new std::unordered_map<std::uint32_t, IFunctionWrapper*>) {}
    ~OutstandingItems();
    OutstandingItems(OutstandingItems const&) = delete;
    OutstandingItems& operator=(OutstandingItems const&) = delete;

    // The item's number, never 0 and never one that is outstanding; 0, with the item dropped
    // and an error record, when the system gives no random numbers.
    LPARAM add(Item item) {
        auto guard = lock_.lock();
        std::uint32_t number;
        do {
            if (!nextRandom(number)) {
                ORVANI_LOG(DMQ_LOG_ERROR, "No random number for a work item; the request is dropped");
                return 0;
            }
        } while (number == 0 || items_->count(number) != 0);
        items_->emplace(number, item.release());
        return static_cast<LPARAM>(number);
    }

    // The item under the number, which is then no longer outstanding; null for any other value.
    Item take(LPARAM number) {
        auto guard = lock_.lock();
        auto found = items_->find(static_cast<std::uint32_t>(number));
        if (found == items_->end()) return nullptr;
        Item item(found->second);
        items_->erase(found);
        return item;
    }

private:
    // Taken from the system a batch at a time, which keeps a flood of requests cheap.
    bool nextRandom(std::uint32_t& number) {
        if (unusedRandoms_ == 0) {
            if (!RtlGenRandom(randoms_, sizeof randoms_)) return false;
            unusedRandoms_ = kRandomBatch;
        }
        number = randoms_[--unusedRandoms_];
        return true;
    }

    static constexpr std::size_t kRandomBatch = 64;
    win::CriticalSection lock_;
    std::uint32_t randoms_[kRandomBatch] = {};
    std::size_t unusedRandoms_ = 0;
    std::unique_ptr<std::unordered_map<std::uint32_t, IFunctionWrapper*>> items_;
};

OutstandingItems outstandingItems;

void runOutstandingItem(LPARAM number) {
    Item item = outstandingItems.take(number);
    if (!item) {
        ORVANI_LOG(DMQ_LOG_DEBUG, "Ignoring a work message without an outstanding item: " << number);
        return;
    }
    item->execute();
}

}  // namespace

class WindowsMessageQueueHelper::MessageQueue {
public:
    MessageQueue()
        : wakeUp_(CreateSemaphoreW(nullptr, 0, kMaxPendingWakeUps, nullptr)),
          items_(new std::deque<IFunctionWrapper*>) {}
    ~MessageQueue();
    MessageQueue(MessageQueue const&) = delete;
    MessageQueue& operator=(MessageQueue const&) = delete;

    bool startPump(HWND window);
    void enqueue(HWND window, Item item);
    void drain(HWND window);
    void rearm(WPARAM depth);

    // The path of urgent requests, and of all requests in direct mode.
    static void postForExecution(HWND window, Item item);

private:
    static unsigned __stdcall pumpProcedure(void* queue);
    void pump();
    void wakePump() { ReleaseSemaphore(wakeUp_.get(), 1, nullptr); }
    bool isExhausted();
    bool runNext();
    void discard(IFunctionWrapper* item);

    unsigned executing_ = 0;  // written on the UI thread only, always under the lock
    win::UniqueHandle wakeUp_;
    win::CriticalSection lock_;
    win::UniqueHandle pumpThread_;
    std::atomic<bool> running_{true};
    std::unique_ptr<std::deque<IFunctionWrapper*>> items_;  // pending and running items, oldest first
    HWND window_ = nullptr;
};

namespace {

WindowsMessageQueueHelper::MessageQueue messageQueue;

// The dispatcher window's own messages; every other message goes to the default procedure.
bool handleDispatcherMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case kExecuteMessage:
            runOutstandingItem(lParam);
            break;
        case kDrainMessage:
            messageQueue.drain(dispatcherWindow.load());
            break;
        case kRearmMessage:
            messageQueue.rearm(wParam);
            break;
        default:
            return false;
    }
    result = 0;
    return true;
}

// The window class and the window point into this library, and messages posted to the window
// stay in the UI thread's queue, so the library must outlast the window, which lives as long
// as the UI thread. FreeLibrary could not stop the pump thread either: under the loader lock
// that it holds, a thread cannot end. So once the dispatcher exists, the library stays loaded
// until the process ends.
bool keepLibraryLoaded() {
    if (win::pinThisModule()) return true;
    DWORD error = GetLastError();
    ORVANI_LOG(DMQ_LOG_ERROR,
               "The library could not be kept loaded for the dispatcher window, error: " << error);
    return false;
}

// The window is handed over to its thread: it ends with the UI thread, and is never destroyed
// by the library.
HWND createDispatcherWindow() {
    win::MessageWindow window;
    if (!window.create({kWindowName}, kWindowName, &handleDispatcherMessage)) return nullptr;
    return window.release();
}

}  // namespace

// As the queue's item list (see below): at process exit the items are left to the system.
OutstandingItems::~OutstandingItems() {
    if (dispatcherWindow.load()) static_cast<void>(items_.release());
}

// Once initialize has succeeded the library cannot be unloaded, so this runs either when a
// library whose dispatcher never started is unloaded (no pump, no items) or at process exit,
// under the loader lock, after the system has ended every other thread wherever it stood.
// The pump is not waited for: it no longer runs. The item list is left to the system: a
// worker may have been ended inside an append, and the items' functions belong to a client
// whose own statics are gone by now, so neither running nor deleting them is safe.
WindowsMessageQueueHelper::MessageQueue::~MessageQueue() {
    running_ = false;
    if (pumpThread_) wakePump();
    if (dispatcherWindow.load()) static_cast<void>(items_.release());
}

bool WindowsMessageQueueHelper::MessageQueue::startPump(HWND window) {
    window_ = window;
    pumpThread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, pumpProcedure, this, 0, nullptr)));
    return pumpThread_.isValid();
}

unsigned __stdcall WindowsMessageQueueHelper::MessageQueue::pumpProcedure(void* queue) {
    static_cast<MessageQueue*>(queue)->pump();
    return 0;
}

// A drain message follows every signal after a few milliseconds, so that requests arriving
// together share a drain, and one comes every few seconds even without a signal.
void WindowsMessageQueueHelper::MessageQueue::pump() {
    while (running_) {
        WaitForSingleObject(wakeUp_.get(), kPumpIdleMs);
        Sleep(kPumpGatherMs);
        // Refused only once the window has ended with the UI thread: nothing can drain again.
        if (!PostMessageGuaranteed(window_, kDrainMessage, 0, 0)) return;
    }
}

void WindowsMessageQueueHelper::MessageQueue::enqueue(HWND window, Item item) {
    bool queueWasIdle;
    {
        auto guard = lock_.lock();
        items_->push_back(item.get());
        queueWasIdle = items_->size() - executing_ == 1;
    }
    IFunctionWrapper* queued = item.release();
    // Otherwise a drain is under way or on its way and reaches this item.
    if (!queueWasIdle) return;
    if (checkThreadAffinity()) {
        wakePump();
        return;
    }
    // Posted outside the lock: while a full message queue makes the post wait, the UI thread
    // must still be able to take the lock in the drain that empties its queue. A drain that
    // arrives after the item has run elsewhere finds nothing to do.
    if (!PostMessageGuaranteed(window, kDrainMessage, kDrainFromWorker, 0)) discard(queued);
}

// The UI thread has gone with its window, so no drain will reach the item.
void WindowsMessageQueueHelper::MessageQueue::discard(IFunctionWrapper* item) {
    {
        auto guard = lock_.lock();
        auto found =
            std::find(items_->begin() + static_cast<std::ptrdiff_t>(executing_), items_->end(), item);
        if (found == items_->end()) return;
        items_->erase(found);
    }
    delete item;
}

void WindowsMessageQueueHelper::MessageQueue::drain(HWND window) {
    const unsigned depth = executing_;
    PostMessageGuaranteed(window, kRearmMessage, depth + 1, 0);
    const unsigned batchSize = depth == 0 ? kTopLevelBatch : kNestedBatch;
    bool exhausted = isExhausted();
    for (unsigned ran = 0; !exhausted && ran < batchSize; ++ran) exhausted = runNext();
    // The rest waits for another drain, so that the window's other messages are handled between.
    if (!exhausted) wakePump();
}

// The drain that posted this message is still running one of its items, which has opened a
// nested message loop: let the pump send a drain into that loop.
void WindowsMessageQueueHelper::MessageQueue::rearm(WPARAM depth) {
    if (executing_ == depth) wakePump();
}

bool WindowsMessageQueueHelper::MessageQueue::isExhausted() {
    auto guard = lock_.lock();
    return executing_ >= items_->size();
}

// Runs the next item, outside the lock so that it may dispatch further requests, and reports
// whether the queue is exhausted afterwards.
bool WindowsMessageQueueHelper::MessageQueue::runNext() {
    IFunctionWrapper* item;
    {
        auto guard = lock_.lock();
        if (items_->size() <= executing_) return true;
        item = (*items_)[executing_];
        ++executing_;
    }
    item->execute();
    delete item;
    auto guard = lock_.lock();
    --executing_;
    // Nested drains have removed the items they ran, so this one is back at its position.
    items_->erase(items_->begin() + static_cast<std::ptrdiff_t>(executing_));
    return executing_ >= items_->size();
}

// Recorded before the post: the UI thread may take the message before the post returns.
void WindowsMessageQueueHelper::MessageQueue::postForExecution(HWND window, Item item) {
    LPARAM number = outstandingItems.add(std::move(item));
    if (number == 0) return;
    if (!PostMessageGuaranteed(window, kExecuteMessage, 0, number)) outstandingItems.take(number);
}

bool WindowsMessageQueueHelper::PostMessageGuaranteed(HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam) {
    while (!internal::postMessage.get()(window, message, wParam, lParam)) {
        DWORD error = GetLastError();
        ORVANI_LOG(DMQ_LOG_ERROR, "PostMessage failed, error: " << error);
        // The UI thread would wait for itself to empty its own queue.
        if (checkThreadAffinity()) {
            ORVANI_LOG(DMQ_LOG_FATAL, "PostMessage failed on UI thread, nothing can be done, ignoring event");
            return false;
        }
        if (!IsWindow(window)) {
            ORVANI_LOG(DMQ_LOG_FATAL, "PostMessage failed, the dispatcher window is gone, ignoring event");
            return false;
        }
        Sleep(kPostRetryMs);
    }
    return true;
}

void WindowsMessageQueueHelper::initialize(MessageQueueOperationMode mode) {
    auto guard = initializeLock.lock();
    if (dispatcherWindow.load()) {
        ORVANI_LOG(DMQ_LOG_WARNING,
                   "initialize called again, the dispatcher stays as it is on thread " << uiThreadId.load());
        return;
    }
    // Recorded whether or not the window comes into being: the calling thread is the UI
    // thread, and runOnMainThread runs there at once, even when nothing can be dispatched.
    operationMode = mode;
    uiThreadId = GetCurrentThreadId();
    if (!keepLibraryLoaded()) return;
    // Not reported, as callers learn it from isInitialized.
    HWND window = createDispatcherWindow();
    if (!window) return;
    if (mode == QueuedDispatch && !messageQueue.startPump(window)) {
        DWORD error = GetLastError();
        ORVANI_LOG(DMQ_LOG_ERROR, "The pump thread could not be started, error: "
                                      << error << "; requests are posted one by one");
        operationMode = DirectPost;
    }
    dispatcherWindow = window;
}

bool WindowsMessageQueueHelper::isInitialized() {
    HWND window = dispatcherWindow.load();
    return window && IsWindow(window);
}

bool WindowsMessageQueueHelper::checkThreadAffinity() { return uiThreadId.load() == GetCurrentThreadId(); }

void WindowsMessageQueueHelper::dispatchForExecution(std::function<void()> function) {
    HWND window = dispatcherWindow.load();
    if (!window) return;
    Item item = wrap(std::move(function));
    if (!item) return;
    switch (operationMode.load()) {
        case DirectPost:
            MessageQueue::postForExecution(window, std::move(item));
            break;
        case QueuedDispatch:
            messageQueue.enqueue(window, std::move(item));
            break;
        default:  // a mode the dispatcher does not know runs no ordinary request
            break;
    }
}

void WindowsMessageQueueHelper::dispatchForExecutionTr1(std::function<void()> function) {
    dispatchForExecution(std::move(function));
}

void WindowsMessageQueueHelper::dispatchForExecutionUrgent(std::function<void()> function) {
    HWND window = dispatcherWindow.load();
    if (!window) return;
    if (Item item = wrap(std::move(function))) MessageQueue::postForExecution(window, std::move(item));
}

void WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecuted(std::function<void()> function) {
    if (!isInitialized()) return;
    Item item = wrap(std::move(function));
    if (!item) return;
    // The window procedure runs the item before the send returns. The UI thread may end, and
    // its window with it, at any point before: then the send fails, nothing took the item,
    // and it goes here.
    LPARAM number = outstandingItems.add(std::move(item));
    if (number == 0) return;
    internal::sendMessage.get()(dispatcherWindow.load(), kExecuteMessage, 0, number);
    outstandingItems.take(number);
}

void WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(std::function<void()> function) {
    dispatchForExecution_blockUntilExecuted(std::move(function));
}

void WindowsMessageQueueHelper::runOnMainThread(std::function<void()> function) {
    if (!checkThreadAffinity()) {
        dispatchForExecution(std::move(function));
        return;
    }
    if (!isRefusedAsEmpty(function)) function();
}

}  // namespace orvaniutils
