// One libcurl transfer, run to its end on the calling thread: the options every transfer of
// the library shares, progress reports, cancellation and the mapping of libcurl's outcome to
// the library's results. What the body is (a file, text, a form) is the caller's part.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

#include "HttpDownloader.h"

namespace HttpDownloader {
namespace detail {

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using UniqueCurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

class Transfer {
public:
    enum class Direction { Download, Upload };

    struct Hooks {
        // Polled while the transfer runs; true aborts it with Cancelled.
        std::function<bool()> stopRequested;
        // Receives the multi handle while the transfer runs (null afterwards), so that another
        // thread can wake the transfer up with curl_multi_wakeup to notice a stop at once.
        std::function<void(CURLM*)> publishMulti;
        std::function<void(double, double)> progress;
    };

    Transfer(Direction direction, Hooks hooks);

    // The handle on which the caller sets its body options.
    CURL* handle() const { return easy_.get(); }

    // False when the address cannot be a request of this library (not an http or https
    // address, an embedded NUL) or libcurl refuses an option.
    bool configure(std::string const& url, long timeoutSeconds, bool followRedirects);

    // A file download: only a 2xx answer with content (not 204 or 205) is a success; any
    // other answer below 400 (an unfollowed redirect, 204, 205, 304) gives HttpError too.
    void requireContent() { requireContent_ = true; }

    HttpDownloadResult run();

private:
    enum class Ending { Finished, Stopped, Stalled };

    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded);
    void report(double done, double total);
    curl_off_t bytesMoved() const;
    HttpDownloadResult outcome(CURLcode code, Ending ending);

    UniqueCurlEasy easy_;
    Direction direction_;
    Hooks hooks_;
    double lastDone_ = 0;
    double lastTotal_ = 0;
    // The longest time without a byte moving, in milliseconds; 0: no limit.
    long noDataLimitMs_ = 0;
    bool requireContent_ = false;
};

// The certificates trusted beside the Windows store (HttpDownloader::SetTrustedCertificatesFile).
std::string trustedCertificatesFile();

}  // namespace detail
}  // namespace HttpDownloader
