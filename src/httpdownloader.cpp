/*
 * Starts HTTP downloads and form posts on a transfer object and decides on which thread the
 * caller's progress and completion callbacks run. Each start method first passes its callbacks
 * through the getReal... functions, then gives the wrapped ones to the transfer. The MsgQueue
 * variants wrap them so that they are posted to the main thread, the NoMsgQueue variants so that
 * they run at once on whatever thread reports the event.
 */
#include "orvaniutils/httpdownloader.h"

#include <utility>

#include "orvaniutils/windowsmessagequeuehelper.h"

namespace orvaniutils {

namespace {

// The arguments travel as copies, so the transfer library may reuse its buffers at once.
template <class... Args>
std::function<void(Args...)> onUiThread(std::function<void(Args...)> callback) {
    // The closure owns a copy of the callback and holds no pointer to the downloader, so a posted
    // call does not depend on that object. Whatever the callback itself refers to must still exist
    // when the main thread gets to it. An empty callback is dropped here, before anything is
    // posted.
    return [callback](Args... args) {
        if (!callback) return;
        WindowsMessageQueueHelper::runOnMainThread([callback, args...] { callback(args...); });
    };
}

template <class... Args>
std::function<void(Args...)> onCallingThread(std::function<void(Args...)> callback) {
    // The arguments are this call's own values, so they can be moved on. The callback runs inside
    // the reporting call, which does not return until the callback does.
    return [callback](Args... args) {
        if (callback) callback(std::move(args)...);
    };
}

}  // namespace

HttpDownloader::HttpDownloader() = default;
HttpDownloader::HttpDownloader(HttpDownloader const& other) = default;
HttpDownloader::HttpDownloader(HttpDownloader&& other) noexcept = default;
HttpDownloader& HttpDownloader::operator=(HttpDownloader const& other) = default;
HttpDownloader& HttpDownloader::operator=(HttpDownloader&& other) noexcept = default;
HttpDownloader::~HttpDownloader() = default;

void HttpDownloader::DownloadToFile(std::string url, std::string filePath,
                                    std::function<void(double, double)> progress,
                                    std::function<void(HttpDownloadResult)> completion, long timeoutSeconds,
                                    bool followRedirects) {
    auto realCompletion = getRealTransferCompleteCallback(std::move(completion));
    auto realProgress = getRealProgressCallback(std::move(progress));
    transfer.DownloadToFile(std::move(url), std::move(filePath), std::move(realProgress),
                            std::move(realCompletion), timeoutSeconds, followRedirects);
}

void HttpDownloader::DownloadToString(std::string url, std::function<void(double, double)> progress,
                                      std::function<void(std::string, HttpDownloadResult)> completion,
                                      long timeoutSeconds, bool followRedirects) {
    auto realCompletion = getRealDownloadStringCompleteCallback(std::move(completion));
    auto realProgress = getRealProgressCallback(std::move(progress));
    std::function<void(std::string&, HttpDownloadResult)> libraryCompletion;
    // Both helpers above return a non-empty function even around an empty callback and test the
    // callback inside, so this check only matters for a getReal... function that returns an empty
    // one.
    if (realCompletion) {
        libraryCompletion = [realCompletion](std::string& text, HttpDownloadResult result) {
            // The text arrives by reference but is passed by value, so the callback gets its own
            // copy and the transfer's string stays unchanged.
            realCompletion(text, result);
        };
    }
    transfer.DownloadToString(std::move(url), std::move(realProgress), std::move(libraryCompletion),
                              timeoutSeconds, followRedirects);
}

// Unlike the url, names and values are not moved: the transfer is given the caller's own vectors
// by reference.
void HttpDownloader::UploadDataPost(std::string url, std::vector<std::string>& names,
                                    std::vector<std::string>& values,
                                    std::function<void(double, double)> progress,
                                    std::function<void(HttpDownloadResult)> completion, bool multipart) {
    auto realCompletion = getRealTransferCompleteCallback(std::move(completion));
    auto realProgress = getRealProgressCallback(std::move(progress));
    transfer.UploadDataPost(std::move(url), names, values, std::move(realProgress), std::move(realCompletion),
                            multipart);
}

// Nothing here withdraws a callback already posted to the main thread, so callers should be ready
// for one that arrives after cancelling.
void HttpDownloader::CancelCurrentTransfer() { transfer.CancelCurrentTransfer(); }

std::function<void(double, double)> HttpDownloaderMsgQueue::getRealProgressCallback(
    std::function<void(double, double)> callback) {
    return onUiThread(std::move(callback));
}

std::function<void(HttpDownloadResult)> HttpDownloaderMsgQueue::getRealTransferCompleteCallback(
    std::function<void(HttpDownloadResult)> callback) {
    return onUiThread(std::move(callback));
}

std::function<void(std::string, HttpDownloadResult)>
HttpDownloaderMsgQueue::getRealDownloadStringCompleteCallback(
    std::function<void(std::string, HttpDownloadResult)> callback) {
    return onUiThread(std::move(callback));
}

std::function<void(double, double)> HttpDownloaderNoMsgQueue::getRealProgressCallback(
    std::function<void(double, double)> callback) {
    return onCallingThread(std::move(callback));
}

std::function<void(HttpDownloadResult)> HttpDownloaderNoMsgQueue::getRealTransferCompleteCallback(
    std::function<void(HttpDownloadResult)> callback) {
    return onCallingThread(std::move(callback));
}

std::function<void(std::string, HttpDownloadResult)>
HttpDownloaderNoMsgQueue::getRealDownloadStringCompleteCallback(
    std::function<void(std::string, HttpDownloadResult)> callback) {
    return onCallingThread(std::move(callback));
}

}  // namespace orvaniutils
