// The client's HTTP transfer library: downloads to a file or to text and form posts over
// libcurl, each run on a thread of the transfer object, reporting progress and completion
// through the caller's callbacks on that thread.
//
// Every transfer object owns one transfer thread, started with its first transfer.
// Transfers started on one object run one after another in the order they were started.
// CancelCurrentTransfer may be called from any thread; the other members are called by one
// thread at a time (the callbacks may run on the transfer thread meanwhile).
// Addresses must be http:// or https:// (redirects too); TLS peers are verified against the
// Windows certificate store and the certificates of SetTrustedCertificatesFile.
// The trusted certificates are one store shared by every TLS connection of the process:
// the Windows roots that may vouch for servers (valid, allowed to sign certificates, meant
// for server authentication) are decoded once, and again when Windows reports a change of
// its root store (Wine never does: there they are read once per process) or the FIPS mode
// changed; the trusted certificates file is read at every connection and decoded again when
// its bytes changed. OpenSSL reads ahead on every connection.
//
// Callbacks:
//   progress(done, total): bytes received (for uploads: sent) so far and the total expected
//   (0 while unknown). Reported whenever either number changes; a successful transfer ends
//   with a report whose done equals its total.
//   completion(result): exactly once per transfer, after the last progress report, unless
//   the transfer object is destroyed first.
// An empty callback is simply not called. An exception that escapes a callback is caught
// on the transfer thread and dropped. Once the destructor (or an assignment) of a transfer
// object has returned, none of its callbacks runs any more: transfers still running are
// aborted, those waiting are dropped, neither reports. The destructor waits for a callback
// that is running, so a callback must not wait for the thread that destroys its object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef HTTPDOWNLOADER_BUILD
#define HTTPDOWNLOADER_API __declspec(dllexport)
#else
#define HTTPDOWNLOADER_API __declspec(dllimport)
#endif

namespace HttpDownloader {

namespace HttpDownloadResultEnum {
enum HttpDownloadResult {
    // The server answered with a status below 400 and all data moved; for DownloadToFile,
    // with a 2xx status other than 204 and 205.
    Success = 0,
    Cancelled = 1,  // CancelCurrentTransfer
    // The caller's own request: not an http(s) address, or form lists of different lengths.
    InvalidRequest = 2,
    ConnectionFailed = 3,  // host not resolved, connection refused or unreachable
    // No connection within the time limit, or no byte moving for that long, counted from
    // the last byte received or sent.
    TimedOut = 4,
    // The server answered with a status of 400 or more; for DownloadToFile also with an
    // answer that brings no content: 204, 205 or any 3xx not followed (a redirect when
    // redirects are not followed, one without a Location, 304).
    HttpError = 5,
    TlsError = 6,   // TLS handshake or peer verification failed
    FileError = 7,  // the destination file could not be written or put in place
    TooLarge = 8,   // a text download above kMaxTextBytes
    // Any other failure of the transfer, among them an answer that is no HTTP (no or a bad
    // status line, an unknown version) and a redirect to an address outside http(s).
    TransferFailed = 9
};
}  // namespace HttpDownloadResultEnum

using HttpDownloadResult = HttpDownloadResultEnum::HttpDownloadResult;

class HTTPDOWNLOADER_API HttpDownloader {
public:
    // The longest text DownloadToString collects.
    static constexpr std::size_t kMaxTextBytes = std::size_t(64) << 20;
    // The time limits of UploadDataPost, which takes none.
    static constexpr long kPostTimeoutSeconds = 60;

    HttpDownloader();
    ~HttpDownloader();
    // A copy is a transfer object of its own, idle: transfers are not duplicated.
    HttpDownloader(HttpDownloader const& other);
    HttpDownloader& operator=(HttpDownloader const& other);
    // A move hands over the transfer thread with its transfers and their callbacks.
    HttpDownloader(HttpDownloader&& other) noexcept;
    HttpDownloader& operator=(HttpDownloader&& other) noexcept;

    // Downloads the address into the file (UTF-8 path). The data goes to "<path>.part" first
    // and replaces the file only when the transfer succeeded with content (Success: a 2xx
    // answer other than 204 and 205); otherwise the file is left as it was. timeoutSeconds:
    // the longest wait for the connection and the longest time without any byte moving,
    // counted from the last one (0 or less: no limit); it ends a stalled transfer within a
    // second. followRedirects: follow up to 10 redirects.
    void DownloadToFile(std::string url, std::string filePath, std::function<void(double, double)> progress,
                        std::function<void(HttpDownloadResult)> completion, long timeoutSeconds,
                        bool followRedirects);

    // The same into text: the completion receives the body on Success and on HttpError (the
    // server's error page), empty text otherwise. Any answer below 400 is a Success here,
    // 204 and an unfollowed redirect too (with their body, usually empty).
    void DownloadToString(std::string url, std::function<void(double, double)> progress,
                          std::function<void(std::string&, HttpDownloadResult)> completion,
                          long timeoutSeconds, bool followRedirects);

    // Posts a form: names[i] = values[i] for each field, in order. multipart: true sends
    // multipart/form-data, false application/x-www-form-urlencoded. The vectors are read
    // before the call returns. The response body is discarded.
    void UploadDataPost(std::string url, std::vector<std::string>& names, std::vector<std::string>& values,
                        std::function<void(double, double)> progress,
                        std::function<void(HttpDownloadResult)> completion, bool multipart);

    // Cancels the transfer in progress and every transfer of this object started before
    // this call and still waiting: each completes with Cancelled.
    void CancelCurrentTransfer();

    // The largest trusted certificates file read, far beyond any bundle of certificate
    // authorities; a larger file counts as one that cannot be read.
    static constexpr std::size_t kMaxTrustedCertificatesBytes = std::size_t(4) << 20;

    // A PEM file of certificates trusted for TLS beside the Windows store, for every transfer
    // started afterwards (a deployment's private certificate authority); empty: none. A file
    // that cannot be read (missing, unreadable, above kMaxTrustedCertificatesBytes) or holds
    // no certificate adds no trust: its servers fail with TlsError. The certificates a
    // connection trusts are those of the very bytes it read, also while the file is replaced.
    static void SetTrustedCertificatesFile(std::string const& pemPath);

    class Worker;

private:
    Worker& worker();

    std::shared_ptr<Worker> worker_;
};

}  // namespace HttpDownloader
