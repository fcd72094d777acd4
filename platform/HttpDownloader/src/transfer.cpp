#include "transfer.h"

#include <mutex>
#include <utility>

namespace HttpDownloader {
namespace detail {

namespace {

std::mutex trustedCertificatesMutex;
std::string trustedCertificates;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How long the transfer thread sleeps in libcurl without news before it looks for a stop
// request again; a wake-up ends the sleep earlier.
constexpr int kPollMs = 500;
constexpr long kMaxRedirects = 10;

HttpDownloadResult resultOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpDownloadResultEnum::Success;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpDownloadResultEnum::InvalidRequest;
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
    std::lock_guard<std::mutex> lock(trustedCertificatesMutex);
    return trustedCertificates;
}

Transfer::Transfer(Direction direction, Hooks hooks)
    : easy_(curl_easy_init()), direction_(direction), hooks_(std::move(hooks)) {}

bool Transfer::configure(std::string const& url, long timeoutSeconds, bool followRedirects) {
    CURL* easy = easy_.get();
    if (easy == nullptr || url.find('\0') != std::string::npos) return false;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // Only web addresses: a file:// or other scheme would turn a download into a local read.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    // The transfer thread is not the process's; libcurl must not touch signal handling.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK;
    std::string trusted = trustedCertificatesFile();
    if (!trusted.empty()) ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str()) == CURLE_OK;
    if (timeoutSeconds > 0) {
        ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) == CURLE_OK;
        // "No byte for that long": a stalled server ends the transfer, a slow one does not.
        ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK;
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

HttpDownloadResult Transfer::run() {
    if (!easy_) return HttpDownloadResultEnum::TransferFailed;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy_.get()) != CURLM_OK)
        return HttpDownloadResultEnum::TransferFailed;
    hooks_.publishMulti(multi.get());

    CURLcode code = CURLE_OK;
    bool finished = false;
    bool stopped = false;
    while (!finished) {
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
            stopped = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }

    hooks_.publishMulti(nullptr);
    curl_multi_remove_handle(multi.get(), easy_.get());
    return outcome(code, stopped);
}

HttpDownloadResult Transfer::outcome(CURLcode code, bool stopped) {
    if (stopped) return HttpDownloadResultEnum::Cancelled;
    if (code != CURLE_OK) return resultOfCurlCode(code);
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return HttpDownloadResultEnum::HttpError;
    curl_off_t moved = 0;
    curl_easy_getinfo(easy_.get(),
                      direction_ == Direction::Download ? CURLINFO_SIZE_DOWNLOAD_T : CURLINFO_SIZE_UPLOAD_T,
                      &moved);
    report(static_cast<double>(moved), static_cast<double>(moved));
    return HttpDownloadResultEnum::Success;
}

}  // namespace detail

void HttpDownloader::SetTrustedCertificatesFile(std::string const& pemPath) {
    std::lock_guard<std::mutex> lock(detail::trustedCertificatesMutex);
    detail::trustedCertificates = pemPath;
}

}  // namespace HttpDownloader
