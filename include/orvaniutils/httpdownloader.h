// HTTP transfers through the client's transfer library, with the caller's callbacks run on
// the UI thread (HttpDownloaderMsgQueue) or where the transfer library calls them
// (HttpDownloaderNoMsgQueue). The wrappers add no transfer logic: addresses, the long and
// bool arguments, the form lists and the result values mean what HttpDownloader.h says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HttpDownloader.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

using HttpDownloadResult = ::HttpDownloader::HttpDownloadResultEnum::HttpDownloadResult;

// One transfer object; a subclass decides on which thread the caller's callbacks run. Not to
// be deleted through a pointer to this class: the destructor is not virtual.
class ORVANIUTILS_API HttpDownloader {
public:
    HttpDownloader();
    HttpDownloader(HttpDownloader const& other);
    HttpDownloader(HttpDownloader&& other) noexcept;
    HttpDownloader& operator=(HttpDownloader const& other);
    HttpDownloader& operator=(HttpDownloader&& other) noexcept;

    void DownloadToFile(std::string url, std::string filePath, std::function<void(double, double)> progress,
                        std::function<void(HttpDownloadResult)> completion, long timeoutSeconds,
                        bool followRedirects);
    // The caller's completion receives a copy of the downloaded text.
    void DownloadToString(std::string url, std::function<void(double, double)> progress,
                          std::function<void(std::string, HttpDownloadResult)> completion,
                          long timeoutSeconds, bool followRedirects);
    // names[i] = values[i]; multipart: multipart/form-data instead of a URL-encoded form.
    void UploadDataPost(std::string url, std::vector<std::string>& names, std::vector<std::string>& values,
                        std::function<void(double, double)> progress,
                        std::function<void(HttpDownloadResult)> completion, bool multipart);
    void CancelCurrentTransfer();

protected:
    ~HttpDownloader();

    virtual std::function<void(double, double)> getRealProgressCallback(
        std::function<void(double, double)> callback) = 0;
    virtual std::function<void(HttpDownloadResult)> getRealTransferCompleteCallback(
        std::function<void(HttpDownloadResult)> callback) = 0;
    virtual std::function<void(std::string, HttpDownloadResult)> getRealDownloadStringCompleteCallback(
        std::function<void(std::string, HttpDownloadResult)> callback) = 0;

private:
    ::HttpDownloader::HttpDownloader transfer;
};

// The two wrappers keep the base's layout, three slots and no virtual destructor, and stay
// open for subclasses of the client's; deleting through a pointer to them is not supported.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Every callback runs on the UI thread, through WindowsMessageQueueHelper::runOnMainThread:
// at once when the transfer library calls from the UI thread, otherwise dispatched, in the
// order the library produced them. An empty callback is dropped. What was dispatched before
// the object was destroyed still runs afterwards; what the callbacks touch must outlive that.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): the base's layout, see above
class ORVANIUTILS_API HttpDownloaderMsgQueue : public HttpDownloader {
protected:
    std::function<void(double, double)> getRealProgressCallback(
        std::function<void(double, double)> callback) override;
    std::function<void(HttpDownloadResult)> getRealTransferCompleteCallback(
        std::function<void(HttpDownloadResult)> callback) override;
    std::function<void(std::string, HttpDownloadResult)> getRealDownloadStringCompleteCallback(
        std::function<void(std::string, HttpDownloadResult)> callback) override;
};

// Every callback runs on the transfer library's thread and must protect what it touches. An
// empty callback is guarded: its reports are dropped.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): the base's layout, see above
class ORVANIUTILS_API HttpDownloaderNoMsgQueue : public HttpDownloader {
protected:
    std::function<void(double, double)> getRealProgressCallback(
        std::function<void(double, double)> callback) override;
    std::function<void(HttpDownloadResult)> getRealTransferCompleteCallback(
        std::function<void(HttpDownloadResult)> callback) override;
    std::function<void(std::string, HttpDownloadResult)> getRealDownloadStringCompleteCallback(
        std::function<void(std::string, HttpDownloadResult)> callback) override;
};

#pragma GCC diagnostic pop

}  // namespace orvaniutils
