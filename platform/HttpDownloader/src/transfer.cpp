#include "transfer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "truststore.h"
#include "win/lock.h"

namespace HttpDownloader {
namespace detail {

namespace {

orvaniutils::win::SrwLock trustedCertificatesMutex;
std::string trustedCertificates;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How long the transfer thread sleeps in libcurl without news before it looks for a stop
// request again; a wake-up ends the sleep earlier.
constexpr long kPollMs = 500;
constexpr long kMaxRedirects = 10;
// Limits above this are taken as this (24 days), so that milliseconds fit a long.
constexpr long kLongestLimitSeconds = 0x7FFFFFFF / 1000;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// The caller's own address is checked here, before libcurl sees it: libcurl's "unsupported
// protocol" and "malformed address" also come from the server's side (an answer that is no
// HTTP, a redirect to another scheme), which are failed transfers, not invalid requests.
bool isWebAddress(std::string const& url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    char* scheme = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlTextDeleter> owned(scheme);
    return std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
}

// What a file download may replace its file with: content. 204 and 205 say there is none.
bool bringsContent(long status) { return status >= 200 && status < 300 && status != 204 && status != 205; }

HttpDownloadResult resultOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpDownloadResultEnum::Success;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpDownloadResultEnum::ConnectionFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpDownloadResultEnum::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_ENGINE_INITFAILED:
            return HttpDownloadResultEnum::TlsError;
        case CURLE_WRITE_ERROR:
            return HttpDownloadResultEnum::FileError;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpDownloadResultEnum::Cancelled;
        default:
            return HttpDownloadResultEnum::TransferFailed;
    }
}

}  // namespace

std::string trustedCertificatesFile() {
    auto lock = trustedCertificatesMutex.lockExclusive();
    return trustedCertificates;
}

Transfer::Transfer(Direction direction, Hooks hooks)
    : easy_(curl_easy_init()), direction_(direction), hooks_(std::move(hooks)) {}

bool Transfer::configure(std::string const& url, long timeoutSeconds, bool followRedirects) {
    CURL* easy = easy_.get();
    if (easy == nullptr || url.find('\0') != std::string::npos || !isWebAddress(url)) return false;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // Only web addresses: a file:// or other scheme would turn a download into a local read.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    // The transfer thread is not the process's; libcurl must not touch signal handling.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // The Windows roots and the trusted certificates file reach the connection through the
    // shared trust store, not through libcurl, which would decode them again for each one.
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &prepareTlsContext) == CURLE_OK;
    if (timeoutSeconds > 0) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) == CURLE_OK;
        // "No byte for that long" is watched by run() itself: libcurl's low-speed limit averages
        // over a window of seconds and ends a stalled transfer about five seconds late.
        noDataLimitMs_ =
            timeoutSeconds > kLongestLimitSeconds ? kLongestLimitSeconds * 1000 : timeoutSeconds * 1000;
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    return ok;
}

int Transfer::onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                         curl_off_t uploaded) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    if (transfer.hooks_.stopRequested()) return 1;
    if (transfer.direction_ == Direction::Download)
        transfer.report(static_cast<double>(downloaded), static_cast<double>(downloadTotal));
    else
        transfer.report(static_cast<double>(uploaded), static_cast<double>(uploadTotal));
    return 0;
}

void Transfer::report(double done, double total) {
    if (done == lastDone_ && total == lastTotal_) return;
    lastDone_ = done;
    lastTotal_ = total;
    if (hooks_.progress) hooks_.progress(done, total);
}

// Everything that moved so far, either way: requests sent, headers and body received, body
// sent. The sum means nothing by itself; that it changed means a byte moved.
curl_off_t Transfer::bytesMoved() const {
    long requests = 0, headers = 0;
    curl_off_t received = 0, sent = 0;
    CURL* easy = easy_.get();
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requests);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    return static_cast<curl_off_t>(requests) + static_cast<curl_off_t>(headers) + received + sent;
}

HttpDownloadResult Transfer::run() {
    if (!easy_) return HttpDownloadResultEnum::TransferFailed;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy_.get()) != CURLM_OK)
        return HttpDownloadResultEnum::TransferFailed;
    hooks_.publishMulti(multi.get());

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastMove = Clock::now();
    curl_off_t moved = 0;
    CURLcode code = CURLE_OK;
    Ending ending = Ending::Finished;
    for (bool finished = false; !finished;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                finished = true;
            }
        }
        if (finished) break;
        if (hooks_.stopRequested()) {
            ending = Ending::Stopped;
            break;
        }
        long waitMs = kPollMs;
        if (noDataLimitMs_ > 0) {
            Clock::time_point now = Clock::now();
            curl_off_t movedNow = bytesMoved();
            if (movedNow != moved) {
                moved = movedNow;
                lastMove = now;
            }
            long silentMs = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove).count());
            if (silentMs >= noDataLimitMs_) {
                ending = Ending::Stalled;
                break;
            }
            waitMs = std::min(waitMs, noDataLimitMs_ - silentMs);
        }
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(waitMs), nullptr);
    }

    hooks_.publishMulti(nullptr);
    curl_multi_remove_handle(multi.get(), easy_.get());
    return outcome(code, ending);
}

HttpDownloadResult Transfer::outcome(CURLcode code, Ending ending) {
    if (ending == Ending::Stopped) return HttpDownloadResultEnum::Cancelled;
    if (ending == Ending::Stalled) return HttpDownloadResultEnum::TimedOut;
    if (code != CURLE_OK) return resultOfCurlCode(code);
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 || (requireContent_ && !bringsContent(status)))
        return HttpDownloadResultEnum::HttpError;
    curl_off_t moved = 0;
    curl_easy_getinfo(easy_.get(),
                      direction_ == Direction::Download ? CURLINFO_SIZE_DOWNLOAD_T : CURLINFO_SIZE_UPLOAD_T,
                      &moved);
    report(static_cast<double>(moved), static_cast<double>(moved));
    return HttpDownloadResultEnum::Success;
}

}  // namespace detail

void HttpDownloader::SetTrustedCertificatesFile(std::string const& pemPath) {
    auto lock = detail::trustedCertificatesMutex.lockExclusive();
    detail::trustedCertificates = pemPath;
}

}  // namespace HttpDownloader
