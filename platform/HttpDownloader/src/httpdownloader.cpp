/*
 * Queues each transfer as a closure on a Worker, whose thread takes the closures one at a time. A
 * closure calls downloadFile, downloadText or postForm and hands the result to the caller's
 * completion. These helpers configure a Transfer, point libcurl's write callback at a sink or at
 * discard, run it, and let a failure noted by the sink replace the transfer's own result.
 * Cancelling and stopping set values that Run::stopRequested reads, then wake the published multi
 * handle so that a waiting transfer looks at them. The public object and the thread each hold a
 * reference to the Worker, so stop() must be called before the object lets go of it.
 */
#include "HttpDownloader.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <new>
#include <thread>
#include <utility>

#include "transfer.h"
#include "win/lock.h"
#include "win/scopedhandle.h"
#include "win/systemtext.h"
#include "win/utf.h"

namespace HttpDownloader {

using detail::Transfer;

// The transfer thread of one transfer object and the transfers waiting for it. Shared by the
// object and the thread, so that a thread left running by a destructor called on it (from
// inside a callback) still has its state. The thread starts with the first transfer.
class HttpDownloader::Worker : public std::enable_shared_from_this<HttpDownloader::Worker> {
public:
    class Run;
    using Job = std::function<void(Run&)>;

    // What a transfer sees of its worker while it runs.
    class Run {
    public:
        // The sequence is the number submit gave this job; cancellation is decided by comparing
        // against it.
        Run(Worker& worker, std::uint64_t sequence) : worker_(worker), sequence_(sequence) {}

        // Reads only atomics, so it takes no lock and can be polled during a transfer. If jobs 1
        // to 3 exist when cancelAll runs, cancelledThrough_ becomes 3: jobs 1, 2 and 3 see true,
        // while job 4, submitted later, sees 3 >= 4 as false and runs.
        bool stopRequested() const {
            return worker_.stopping_.load() || worker_.cancelledThrough_.load() >= sequence_;
        }

        // Calls a caller's callback unless it is empty or the object is being destroyed. The
        // destructor waits for the thread, so a callback that has begun ends before it returns.
        template <class Callback, class... Args>
        void deliver(Callback const& callback, Args&&... args) const {
            if (!callback || worker_.stopping_.load()) return;
            try {
                callback(std::forward<Args>(args)...);
            } catch (...) {
                // Not this thread's to handle: the caller's thread is elsewhere.
            }
        }

        // The hooks keep a pointer to this Run and a reference to progress, not copies, so both
        // must outlive the Transfer that receives them. They do here: the Run is a local of main,
        // and progress belongs to the job being run.
        Transfer::Hooks hooks(std::function<void(double, double)> const& progress) const {
            Worker& worker = worker_;
            return Transfer::Hooks{
                [this] { return stopRequested(); }, [&worker](CURLM* multi) { worker.publishMulti(multi); },
                [this, &progress](double done, double total) { deliver(progress, done, total); }};
        }

    private:
        Worker& worker_;
        std::uint64_t sequence_;
    };

    void submit(Job job) {
        {
            // Numbering and queueing happen under one lock, so queue order equals sequence order
            // and cancelAll sees a job either wholly submitted or not at all.
            auto lock = mutex_.lockExclusive();
            if (stopping_) return;
            jobs_.emplace_back(++lastSequence_, std::move(job));
            // The thread's closure owns a shared_ptr to the worker, so the state outlives the
            // transfer object if stop() detaches the thread. shared_from_this requires that the
            // worker was created through a shared_ptr, as every creation here does with
            // make_shared.
            if (!thread_.joinable()) thread_ = std::thread([self = shared_from_this()] { self->main(); });
        }
        wake_.wakeOne();
    }

    void cancelAll() {
        auto lock = mutex_.lockExclusive();
        // Covers the running job and all waiting ones without touching the queue: the waiting jobs
        // are still taken in turn, find stopRequested true and complete with Cancelled. Before the
        // first submit both numbers are 0, and job 1 is unaffected.
        cancelledThrough_ = lastSequence_;
        // libcurl allows this call from another thread. Holding the lock keeps publishMulti from
        // replacing the handle during the wakeup, so once publishMulti has returned, no wakeup is
        // using the previous handle.
        if (currentMulti_ != nullptr) curl_multi_wakeup(currentMulti_);
    }

    // Ends the thread: the running transfer is aborted, waiting ones are dropped, and no
    // callback runs once this returns (unless called on the thread itself, from a callback;
    // the thread then ends on its own after that callback).
    void stop() {
        // Declared outside the locked block so that the dropped jobs are destroyed after the lock
        // is released. They own the caller's callbacks, whose destructors may run the caller's
        // code.
        std::deque<std::pair<std::uint64_t, Job>> dropped;
        {
            auto lock = mutex_.lockExclusive();
            // Set under the lock although it is atomic: otherwise the thread could test the wait
            // condition, miss the change and then sleep through the wakeup.
            stopping_ = true;
            dropped.swap(jobs_);
            if (currentMulti_ != nullptr) curl_multi_wakeup(currentMulti_);
        }
        wake_.wakeOne();
        // Only the owning object's thread starts or stops the transfer thread, so thread_ is
        // read here without the lock.
        if (!thread_.joinable()) return;
        // A thread cannot join itself, so a stop from inside a callback detaches it. Either way
        // thread_ is no longer joinable afterwards, which its destructor requires.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

private:
    void publishMulti(CURLM* multi) {
        auto lock = mutex_.lockExclusive();
        currentMulti_ = multi;
    }

    void main() {
        for (;;) {
            // Local to the loop body, so a finished job and the callbacks it owns are destroyed
            // before the thread waits for the next one.
            std::pair<std::uint64_t, Job> job;
            {
                auto lock = mutex_.lockExclusive();
                wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
                // Tested before the queue is read, so stopping wins over any job still waiting.
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // From here the lock is not held, so submit, cancelAll and stop can proceed from other
            // threads while the job runs.
            Run run(*this, job.first);
            job.second(run);
        }
    }

    // Guards jobs_, lastSequence_ and currentMulti_. The two atomics are written under it too, but
    // read without it by a running job.
    orvaniutils::win::SrwLock mutex_;
    orvaniutils::win::ConditionVariable wake_;
    std::deque<std::pair<std::uint64_t, Job>> jobs_;
    // Incremented before use, so the first job is number 1 and the initial 0 in cancelledThrough_
    // cancels nothing.
    std::uint64_t lastSequence_ = 0;
    // The multi handle last passed to publishMulti, null until then; not owned.
    CURLM* currentMulti_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> cancelledThrough_{0};
    std::thread thread_;
};

namespace {

using Run = HttpDownloader::Worker::Run;

// Where a download's bytes go. A sink that refuses data ends the transfer with its failure.
struct FileSink {
    orvaniutils::win::UniqueHandle file;
    bool failed = false;

    // Writes the whole block or refuses it. Returning 0 for a block that is not empty tells
    // libcurl to abort the transfer; an empty block skips the loop and returns 0, which is its
    // full size and so no error.
    static size_t write(char* data, size_t size, size_t count, void* self) {
        FileSink& sink = *static_cast<FileSink*>(self);
        size_t bytes = size * count;
        const char* next = data;
        for (size_t left = bytes; left > 0;) {
            // WriteFile takes a 32-bit length, so large blocks go out in pieces of at most 1 GiB:
            // 2.5 GiB would take pieces of 1, 1 and 0.5 GiB. A short write simply continues from
            // where it ended.
            DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
            DWORD written = 0;
            // A write that succeeds with 0 bytes counts as a failure, since the loop would
            // otherwise never advance.
            if (!WriteFile(sink.file.get(), next, chunk, &written, nullptr) || written == 0) {
                sink.failed = true;
                return 0;
            }
            next += written;
            left -= written;
        }
        return bytes;
    }
};

// Collects a body in memory; text never grows beyond kMaxTextBytes.
struct TextSink {
    std::string text;
    bool tooLarge = false;

    static size_t write(char* data, size_t size, size_t count, void* self) {
        TextSink& sink = *static_cast<TextSink*>(self);
        size_t bytes = size * count;
        // Compares with the room left rather than adding the sizes, which cannot wrap because text
        // is never longer than the limit. With 67108000 of 67108864 bytes held, a block of 864
        // still fits and one of 865 is refused.
        if (bytes > HttpDownloader::kMaxTextBytes - sink.text.size()) {
            sink.tooLarge = true;
            return 0;
        }
        try {
            sink.text.append(data, bytes);
        } catch (std::bad_alloc const&) {
            // Unwinding through libcurl's C frames would end the process; a refused write
            // fails the transfer instead.
            return 0;
        }
        return bytes;
    }
};

// Claims every block as consumed. Without a write callback libcurl would print the response body
// to standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl keeps the address of the sink, so the sink must stay in place until the transfer has
// run.
template <class Sink>
bool setSink(CURL* easy, Sink& sink) {
    return curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Sink::write) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
}

// Writes beside the destination and renames at the end, so readers of the destination never see a
// half-written file.
HttpDownloadResult downloadFile(Run const& run, std::string const& url, std::string const& filePath,
                                std::function<void(double, double)> const& progress, long timeoutSeconds,
                                bool followRedirects) {
    if (filePath.empty() || !orvaniutils::win::reachesWin32Whole(filePath))
        return HttpDownloadResultEnum::FileError;
    Transfer transfer(Transfer::Direction::Download, run.hooks(progress));
    // Done before the partial file is opened, so a refused address neither creates nor truncates
    // anything on disk.
    if (!transfer.configure(url, timeoutSeconds, followRedirects))
        return HttpDownloadResultEnum::InvalidRequest;
    transfer.requireContent();

    std::wstring destination = orvaniutils::win::utf8ToUtf16(filePath);
    std::wstring partial = destination + L".part";
    FileSink sink;
    // Share mode 0 keeps others from opening the partial file during the transfer; a second
    // download to the same path fails here with FileError. CREATE_ALWAYS discards what an earlier
    // attempt left behind.
    sink.file.reset(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!sink.file || !setSink(transfer.handle(), sink)) return HttpDownloadResultEnum::FileError;

    HttpDownloadResult result = transfer.run();
    // libcurl only knows that its write callback refused data; the flag turns that into the
    // specific cause. A cancellation keeps precedence.
    if (sink.failed && result != HttpDownloadResultEnum::Cancelled)
        result = HttpDownloadResultEnum::FileError;
    // The handle must be closed first: opened without sharing, it would make both the rename and
    // the deletion below fail.
    sink.file.reset();
    if (result == HttpDownloadResultEnum::Success &&
        !MoveFileExW(partial.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING))
        result = HttpDownloadResultEnum::FileError;
    // Also reached when the rename failed, since result was changed to FileError just above.
    if (result != HttpDownloadResultEnum::Success) DeleteFileW(partial.c_str());
    return result;
}

// Fills text only on Success and HttpError; for any other result the caller's string stays as it
// was, even if part of a body had arrived.
HttpDownloadResult downloadText(Run const& run, std::string const& url,
                                std::function<void(double, double)> const& progress, long timeoutSeconds,
                                bool followRedirects, std::string& text) {
    Transfer transfer(Transfer::Direction::Download, run.hooks(progress));
    if (!transfer.configure(url, timeoutSeconds, followRedirects))
        return HttpDownloadResultEnum::InvalidRequest;
    TextSink sink;
    if (!setSink(transfer.handle(), sink)) return HttpDownloadResultEnum::TransferFailed;
    HttpDownloadResult result = transfer.run();
    if (sink.tooLarge && result != HttpDownloadResultEnum::Cancelled)
        result = HttpDownloadResultEnum::TooLarge;
    if (result == HttpDownloadResultEnum::Success || result == HttpDownloadResultEnum::HttpError)
        text.swap(sink.text);
    return result;
}

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
// Text allocated by libcurl has to be released by libcurl, not by delete or free.
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// Appends the percent-encoded text to out, or returns false with out unchanged if the text is too
// long or escaping fails. For an empty text libcurl treats length 0 as a request to measure the
// string itself, which still yields an empty result because data() ends in a NUL.
bool escapeInto(CURL* easy, std::string const& text, std::string& out) {
    // curl_easy_escape takes the length as an int, so a longer text would not survive the cast.
    if (text.size() > 0x7FFFFFFFu) return false;
    std::unique_ptr<char, CurlTextDeleter> escaped(
        curl_easy_escape(easy, text.data(), static_cast<int>(text.size())));
    if (!escaped) return false;
    // Appending as a C string loses nothing: a NUL in the input has become %00.
    out += escaped.get();
    return true;
}

HttpDownloadResult postForm(Run const& run, std::string const& url, std::vector<std::string> const& names,
                            std::vector<std::string> const& values,
                            std::function<void(double, double)> const& progress, bool multipart) {
    if (names.size() != values.size()) return HttpDownloadResultEnum::InvalidRequest;
    Transfer transfer(Transfer::Direction::Upload, run.hooks(progress));
    if (!transfer.configure(url, HttpDownloader::kPostTimeoutSeconds, false))
        return HttpDownloadResultEnum::InvalidRequest;
    CURL* easy = transfer.handle();
    if (curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard) != CURLE_OK)
        return HttpDownloadResultEnum::TransferFailed;

    // Both the mime structure and the body must live until run() returns, because libcurl is given
    // pointers to them and does not copy them.
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    std::string body;
    if (multipart) {
        mime.reset(curl_mime_init(easy));
        if (!mime) return HttpDownloadResultEnum::TransferFailed;
        for (size_t i = 0; i < names.size(); ++i) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            // curl_mime_name reads a C string, so a name with a NUL would be sent cut short; it is
            // refused instead. Values are passed with their length and may hold any bytes.
            if (part == nullptr || names[i].find('\0') != std::string::npos ||
                curl_mime_name(part, names[i].c_str()) != CURLE_OK ||
                curl_mime_data(part, values[i].data(), values[i].size()) != CURLE_OK)
                return HttpDownloadResultEnum::InvalidRequest;
        }
        if (curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get()) != CURLE_OK)
            return HttpDownloadResultEnum::TransferFailed;
    } else {
        // Names "a b" and "x" with values "c&d" and "" give "a%20b=c%26d&x=". Escaping keeps a
        // field's own '&' and '=' apart from the separators.
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) body += '&';
            if (!escapeInto(easy, names[i], body)) return HttpDownloadResultEnum::InvalidRequest;
            body += '=';
            if (!escapeInto(easy, values[i], body)) return HttpDownloadResultEnum::InvalidRequest;
        }
        // The explicit size spares libcurl from measuring the body. With no fields the size is 0
        // and data() is still not null, so an empty body is posted.
        if (curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) !=
                CURLE_OK ||
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()) != CURLE_OK)
            return HttpDownloadResultEnum::TransferFailed;
    }
    return transfer.run();
}

}  // namespace

HttpDownloader::HttpDownloader() : worker_(std::make_shared<Worker>()) {}

// worker_ is null after a move, and then there is nothing to stop.
HttpDownloader::~HttpDownloader() {
    if (worker_) worker_->stop();
}

// Takes nothing from the source; the new object gets its own worker, whose thread starts with the
// first transfer.
HttpDownloader::HttpDownloader(HttpDownloader const&) : HttpDownloader() {}

HttpDownloader& HttpDownloader::operator=(HttpDownloader const& other) {
    if (this != &other) {
        // Dropping the pointer alone would not end the old transfers, since the running thread
        // holds its own reference to the worker. Assigning an object to itself skips this and
        // leaves its transfers running.
        if (worker_) worker_->stop();
        worker_ = std::make_shared<Worker>();
    }
    return *this;
}

// Leaves the source without a worker; worker() creates a new one if the source is used again.
HttpDownloader::HttpDownloader(HttpDownloader&& other) noexcept : worker_(std::move(other.worker_)) {}

HttpDownloader& HttpDownloader::operator=(HttpDownloader&& other) noexcept {
    if (this != &other) {
        if (worker_) worker_->stop();
        worker_ = std::move(other.worker_);
    }
    return *this;
}

// A moved-from object gets a new worker when it is used again.
HttpDownloader::Worker& HttpDownloader::worker() {
    if (!worker_) worker_ = std::make_shared<Worker>();
    return *worker_;
}

void HttpDownloader::DownloadToFile(std::string url, std::string filePath,
                                    std::function<void(double, double)> progress,
                                    std::function<void(HttpDownloadResult)> completion, long timeoutSeconds,
                                    bool followRedirects) {
    // The job owns all its arguments, so nothing of the caller's needs to outlive this call. A job
    // cancelled while waiting skips downloadFile, and with it any file access, but still delivers
    // its completion.
    worker().submit([url = std::move(url), filePath = std::move(filePath), progress = std::move(progress),
                     completion = std::move(completion), timeoutSeconds, followRedirects](Run& run) {
        HttpDownloadResult result =
            run.stopRequested() ? HttpDownloadResultEnum::Cancelled
                                : downloadFile(run, url, filePath, progress, timeoutSeconds, followRedirects);
        run.deliver(completion, result);
    });
}

void HttpDownloader::DownloadToString(std::string url, std::function<void(double, double)> progress,
                                      std::function<void(std::string&, HttpDownloadResult)> completion,
                                      long timeoutSeconds, bool followRedirects) {
    worker().submit([url = std::move(url), progress = std::move(progress), completion = std::move(completion),
                     timeoutSeconds, followRedirects](Run& run) {
        // The completion receives a reference to this local: it may modify the text or move from
        // it, but must not keep the reference after returning.
        std::string text;
        HttpDownloadResult result =
            run.stopRequested() ? HttpDownloadResultEnum::Cancelled
                                : downloadText(run, url, progress, timeoutSeconds, followRedirects, text);
        run.deliver(completion, text, result);
    });
}

void HttpDownloader::UploadDataPost(std::string url, std::vector<std::string>& names,
                                    std::vector<std::string>& values,
                                    std::function<void(double, double)> progress,
                                    std::function<void(HttpDownloadResult)> completion, bool multipart) {
    // names and values are captured as copies, so the caller may change or destroy its vectors as
    // soon as this returns.
    worker().submit([url = std::move(url), names, values, progress = std::move(progress),
                     completion = std::move(completion), multipart](Run& run) {
        HttpDownloadResult result = run.stopRequested()
                                        ? HttpDownloadResultEnum::Cancelled
                                        : postForm(run, url, names, values, progress, multipart);
        run.deliver(completion, result);
    });
}

void HttpDownloader::CancelCurrentTransfer() {
    // Does not go through worker(): an object without a worker has no transfers, and creating one
    // just to cancel would be pointless.
    if (worker_) worker_->cancelAll();
}

}  // namespace HttpDownloader
