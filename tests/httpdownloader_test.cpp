// The HTTP wrappers and the transfer library under them, against a real HTTP server on
// 127.0.0.1 (tests/helpers/http_test_server.cpp).
#include "orvaniutils/httpdownloader.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvaniutils/windowsmessagequeuehelper.h"
#include "support/httppattern.h"
#include "support/loopbackhttpserver.h"
#include "support/testsupport.h"
#include "support/uithread.h"
#include "support/waiting.h"
#include "win/lock.h"
#include "win/scopedhandle.h"
#include "win/socket.h"

namespace {

using orvaniutils::HttpDownloader;
using orvaniutils::HttpDownloaderMsgQueue;
using orvaniutils::HttpDownloaderNoMsgQueue;
using orvaniutils::HttpDownloadResult;
using testsupport::Event;
using testsupport::LoopbackHttpServer;
namespace Result = ::HttpDownloader::HttpDownloadResultEnum;

// Enough for transfers that the tests expect to end by themselves. The time-out tests pass 1 to 3
// seconds instead, and transfers that a test ends by cancel, destruction or assignment are started
// with 0.
constexpr long kTimeoutSeconds = 20;
// 10 << 20 is 10,485,760 bytes. At that size a transfer arrives in many pieces, where the 5-byte
// downloads beside it may come in one.
constexpr size_t kTenMiB = size_t(10) << 20;

// What one transfer reported, and on which threads. Callbacks may come from any thread.
class Outcome {
public:
    // The returned function keeps a plain pointer to this object, so the Outcome has to outlive
    // any call made through it. One lock covers both vectors, which keeps entry i of reports_ and
    // of progressThreads_ about the same call.
    std::function<void(double, double)> progress() {
        return [this](double done, double total) {
            auto lock = mutex_.lockExclusive();
            reports_.emplace_back(done, total);
            progressThreads_.push_back(GetCurrentThreadId());
        };
    }
    // File downloads and posts report no text, so this passes an empty string on to complete().
    // After such a transfer text() says nothing about the data; the tests read the file or ask the
    // server.
    std::function<void(HttpDownloadResult)> completion() {
        return [this](HttpDownloadResult result) { complete(result, std::string()); };
    }
    // The text comes in by value and is moved on into text_, so a 10 MiB body is not copied again
    // on its way here.
    std::function<void(std::string, HttpDownloadResult)> textCompletion() {
        return [this](std::string text, HttpDownloadResult result) { complete(result, std::move(text)); };
    }

    // False means the completion did not come within the time. Tests wrap it in ASSERT_TRUE,
    // because result() and text() still hold their initial values then.
    bool wait(DWORD ms = testsupport::kPatienceMs) { return done_.wait(ms); }
    bool completed() const { return done_.isSet(); }
    int completions() const { return completions_.load(); }
    // result(), text() and completionThread() read without the lock. That holds because complete()
    // fills these fields before it sets done_, so they may be read only after wait() has returned
    // true.
    HttpDownloadResult result() const { return result_; }
    std::string const& text() const { return text_; }
    DWORD completionThread() const { return completionThread_; }
    // Hands out a copy made under the lock, so a test can look at the last report while the
    // transfer is still adding more, as the cancel test does.
    std::vector<std::pair<double, double>> reports() {
        auto lock = mutex_.lockExclusive();
        return reports_;
    }
    std::vector<DWORD> progressThreads() {
        auto lock = mutex_.lockExclusive();
        return progressThreads_;
    }
    size_t reportCount() {
        auto lock = mutex_.lockExclusive();
        return reports_.size();
    }

private:
    // The order matters. The fields are filled first, then the lock is released, then the count
    // goes up and the event is set last. A test woken by the event may read the fields at once and
    // then destroy this object, so the mutex must not still be held at that moment.
    void complete(HttpDownloadResult result, std::string text) {
        {
            auto lock = mutex_.lockExclusive();
            result_ = result;
            text_ = std::move(text);
            completionThread_ = GetCurrentThreadId();
            completedAfterReports_ = reports_.size();
        }
        ++completions_;
        done_.set();
    }

    orvaniutils::win::SrwLock mutex_;
    std::vector<std::pair<double, double>> reports_;
    std::vector<DWORD> progressThreads_;
    // Starts as a failure, so a completion that did not come cannot be taken for a success.
    HttpDownloadResult result_ = Result::TransferFailed;
    std::string text_;
    DWORD completionThread_ = 0;
    size_t completedAfterReports_ = 0;
    std::atomic<int> completions_{0};
    Event done_;
};

// Progress only grows, and a finished transfer's last report is done == total == size.
void expectProgressGrowsTo(std::vector<std::pair<double, double>> const& reports, double size) {
    // A fatal assertion leaves only this helper, not the test that called it. It is needed here
    // because back() on an empty vector below would be undefined.
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first) << "report " << i;
    for (auto const& report : reports) {
        EXPECT_LE(report.first, size);
        // A total of 0 is allowed while the size is not yet known; any other total must be the
        // real one. For size 5, the reports (0, 0), (2, 5), (5, 5) pass, while (2, 0), (5, 0) fail
        // at the last check, since the final report must name the total.
        if (report.second != 0) {
            EXPECT_EQ(size, report.second);
        }
    }
    EXPECT_EQ(size, reports.back().first);
    EXPECT_EQ(size, reports.back().second);
}

// A port on 127.0.0.1 that nothing listens on: bound once, then released.
unsigned closedLoopbackPort() {
    // Declared first so that Winsock is started before the port is looked for, and released after
    // the result has been computed.
    const orvaniutils::win::WinsockScope winsock;
    return orvaniutils::win::freeLoopbackPort(SOCK_STREAM);
}

// Googletest makes a new fixture object for each test, so `folder` is fresh every time, while the
// static server serves the whole suite. What the server remembers, such as the last posted body,
// therefore carries over between tests and has to be read after the post in question has completed
// and before the next one starts.
class Transfers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new LoopbackHttpServer(); }
    // The pointer is cleared because UiThreadTransfers runs the same set-up and tear-down for its
    // own suite, so a server is created and deleted more than once in the process.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server->started()); }

    static std::string url(std::string const& path) { return server->url(path); }

    // Downloads the server's path over a file that holds "earlier content".
    struct FileOutcome {
        HttpDownloadResult result = Result::TransferFailed;
        std::string content;  // what the file holds afterwards
        bool partialFileLeft = false;
    };
    // Writes the earlier content anew on each call, so a test can go through many answers in one
    // folder without one case affecting the next. The file is looked at only after the completion
    // has been reported.
    FileOutcome downloadOverEarlierFile(std::string const& serverPath, bool followRedirects) {
        std::wstring path = folder.file(L"kept.bin");
        testsupport::writeFile(path, "earlier content");
        HttpDownloaderNoMsgQueue downloader;
        Outcome outcome;
        downloader.DownloadToFile(url(serverPath), testsupport::utf8(path), {}, outcome.completion(),
                                  kTimeoutSeconds, followRedirects);
        FileOutcome file;
        // If the completion does not come, the defaults go back: TransferFailed with empty
        // content. A test that expects TransferFailed still fails then, because it also expects
        // "earlier content".
        if (!outcome.wait()) return file;
        file.result = outcome.result();
        file.content = testsupport::readFile(path);
        file.partialFileLeft = testsupport::fileExists(path + L".part");
        return file;
    }

    static LoopbackHttpServer* server;
    testsupport::TempDir folder;
};
LoopbackHttpServer* Transfers::server = nullptr;

// --- The transfer-thread wrapper -------------------------------------------------------------

TEST_F(Transfers, DownloadsToTextOfAFewBytesAndOfTenMiBWithProgressGrowingToTheTotal) {
    for (size_t size : {size_t(5), kTenMiB}) {
        SCOPED_TRACE(size);
        HttpDownloaderNoMsgQueue downloader;
        Outcome outcome;
        downloader.DownloadToString(url("/bytes/" + std::to_string(size)), outcome.progress(),
                                    outcome.textCompletion(), kTimeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(Result::Success, outcome.result());
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings on a mismatch,
        // up to 10 MiB each. The message gives the length received instead, which tells a short
        // text from a wrong one.
        EXPECT_TRUE(outcome.text() == httptest::patternBytes(0, size)) << "text of " << outcome.text().size();
        expectProgressGrowsTo(outcome.reports(), static_cast<double>(size));
    }
}

TEST_F(Transfers, DownloadsToFileAndLeavesNoPartialFile) {
    for (size_t size : {size_t(5), kTenMiB}) {
        SCOPED_TRACE(size);
        // The size is part of the name, so the second round writes a new file and does not replace
        // the first one's.
        std::wstring path = folder.file(L"download-" + std::to_wstring(size) + L".bin");
        HttpDownloaderNoMsgQueue downloader;
        Outcome outcome;
        downloader.DownloadToFile(url("/bytes/" + std::to_string(size)), testsupport::utf8(path),
                                  outcome.progress(), outcome.completion(), kTimeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(Result::Success, outcome.result());
        // Read straight after the wait, so the wrapper must have put the finished file in place,
        // and removed the name ending in .part, before it calls the completion.
        EXPECT_TRUE(testsupport::readFile(path) == httptest::patternBytes(0, size));
        EXPECT_FALSE(testsupport::fileExists(path + L".part"));
        expectProgressGrowsTo(outcome.reports(), static_cast<double>(size));
    }
}

TEST_F(Transfers, CallbacksRunOnTheTransferThreadInOrder) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    downloader.DownloadToString(url("/bytes/300000"), outcome.progress(), outcome.textCompletion(),
                                kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    // The completion must come from another thread than the one that started the transfer, and the
    // progress reports from that same other thread. That is what lets a caller of this wrapper
    // expect its callbacks one after another.
    EXPECT_NE(GetCurrentThreadId(), outcome.completionThread());
    for (DWORD thread : outcome.progressThreads()) EXPECT_EQ(outcome.completionThread(), thread);
    EXPECT_EQ(1, outcome.completions());
}

TEST_F(Transfers, FileDownloadNamedInUtf8ReachesTheWideName) {
    // The escapes keep the name independent of the encoding of the source. The wrapper gets it as
    // UTF-8, while the check below opens it by its wide name: had the wrapper taken the bytes for
    // text in another code page, the file would lie under a different name and the read would not
    // match.
    std::wstring path = folder.file(L"gr\u00FC\u00DFe-\u65E5\u672C.bin");
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    downloader.DownloadToFile(url("/bytes/64"), testsupport::utf8(path), {}, outcome.completion(),
                              kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::Success, outcome.result());
    EXPECT_EQ(httptest::patternBytes(0, 64), testsupport::readFile(path));
}

TEST_F(Transfers, HttpErrorGivesTheErrorPageAsTextAndKeepsAnExistingFile) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome text;
    downloader.DownloadToString(url("/status/404"), text.progress(), text.textCompletion(), kTimeoutSeconds,
                                false);
    ASSERT_TRUE(text.wait());
    // A text download passes the body on together with HttpError, so the caller can show the
    // server's page. A file download of an error answer, checked below, discards the body to spare
    // the caller's file.
    EXPECT_EQ(Result::HttpError, text.result());
    EXPECT_EQ("status 404", text.text());

    FileOutcome file = downloadOverEarlierFile("/missing", false);
    EXPECT_EQ(Result::HttpError, file.result);
    EXPECT_EQ("earlier content", file.content);
    EXPECT_FALSE(file.partialFileLeft);
}

TEST_F(Transfers, RedirectsAreFollowedOnlyWhenAsked) {
    HttpDownloaderNoMsgQueue downloader;
    // Both transfers are queued on one object and differ in the last argument alone, so the
    // redirect setting has to belong to the single transfer and not to the object.
    Outcome followed, notFollowed;
    downloader.DownloadToString(url("/redirect/7"), {}, followed.textCompletion(), kTimeoutSeconds, true);
    downloader.DownloadToString(url("/redirect/7"), {}, notFollowed.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(followed.wait());
    ASSERT_TRUE(notFollowed.wait());
    EXPECT_EQ(Result::Success, followed.result());
    EXPECT_EQ(httptest::patternBytes(0, 7), followed.text());
    // A redirect that is not followed counts as a success for text, with the empty body the server
    // sent along. The file download of the same path reports HttpError, because it has no content
    // to put in place.
    EXPECT_EQ(Result::Success, notFollowed.result());
    EXPECT_EQ("", notFollowed.text());
}

// What a file download makes of the server's answer: the file is replaced only by content,
// a 2xx answer other than 204 and 205; any other answer keeps the file as it was.
TEST_F(Transfers, FileIsReplacedOnlyByASuccessfulAnswerWithContent) {
    // Each row is run by downloadOverEarlierFile() against a file with known content. /status/N
    // answers with the text "status N" where a body is allowed, so the last column shows whether
    // the body or the earlier content won. /redirect/7 appears twice: followed, it ends in 7
    // pattern bytes; not followed, it is an answer without content and the file stays.
    struct Case {
        const char* path;
        bool followRedirects;
        HttpDownloadResult expected;
        std::string content;  // what the file holds afterwards
    } const cases[] = {
        {"/status/200", false, Result::Success, "status 200"},
        {"/status/201", false, Result::Success, "status 201"},
        {"/status/203", false, Result::Success, "status 203"},
        {"/status/206", false, Result::Success, "status 206"},
        {"/redirect/7", true, Result::Success, httptest::patternBytes(0, 7)},
        {"/status/204", false, Result::HttpError, "earlier content"},
        {"/status/205", false, Result::HttpError, "earlier content"},
        {"/redirect/7", false, Result::HttpError, "earlier content"},
        {"/status/301", false, Result::HttpError, "earlier content"},
        {"/status/302", true, Result::HttpError, "earlier content"},  // no Location to follow
        {"/status/303", false, Result::HttpError, "earlier content"},
        {"/status/304", false, Result::HttpError, "earlier content"},
        {"/status/307", false, Result::HttpError, "earlier content"},
        {"/status/308", false, Result::HttpError, "earlier content"},
        {"/status/404", false, Result::HttpError, "earlier content"},
        {"/status/500", false, Result::HttpError, "earlier content"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.followRedirects ? " followed" : ""));
        FileOutcome file = downloadOverEarlierFile(c.path, c.followRedirects);
        EXPECT_EQ(c.expected, file.result);
        EXPECT_EQ(c.content, file.content);
        EXPECT_FALSE(file.partialFileLeft);
    }
}

TEST_F(Transfers, TextDownloadsOfAnswersWithoutContentSucceedEmptyOrWithTheirPage) {
    // These answers give HttpError when downloaded to a file, as the table in the test above
    // shows. For text they are a success with whatever body came, because no earlier content is at
    // stake.
    struct Case {
        const char* path;
        const char* text;
    } const cases[] = {
        {"/status/204", ""}, {"/status/205", ""}, {"/status/302", "status 302"}, {"/redirect/7", ""}};
    HttpDownloaderNoMsgQueue downloader;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        // A new Outcome for each case, since its event and its result stay set once a transfer has
        // completed. The downloader can be used again.
        Outcome outcome;
        downloader.DownloadToString(url(c.path), {}, outcome.textCompletion(), kTimeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(Result::Success, outcome.result());
        EXPECT_EQ(c.text, outcome.text());
    }
}

// The caller's address was fine; the server's answer was not HTTP: a failed transfer, not an
// invalid request.
TEST_F(Transfers, AnswersThatAreNoHttpFailTheTransferAndKeepTheFile) {
    // Only the last case follows redirects, because there the first answer is readable and the
    // failure lies in where it leads. Each path is fetched as text and to a file, as the two kinds
    // of download treat an answer differently and must still agree on the result here.
    struct Case {
        const char* path;
        bool followRedirects;
    } const cases[] = {
        {"/raw/garbage", false},
        {"/raw/bad-status-line", false},
        {"/raw/unknown-version", false},
        {"/raw/redirect-to-ftp", true},
    };
    HttpDownloaderNoMsgQueue downloader;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome text;
        downloader.DownloadToString(url(c.path), {}, text.textCompletion(), kTimeoutSeconds,
                                    c.followRedirects);
        ASSERT_TRUE(text.wait());
        EXPECT_EQ(Result::TransferFailed, text.result());
        EXPECT_EQ("", text.text());

        FileOutcome file = downloadOverEarlierFile(c.path, c.followRedirects);
        EXPECT_EQ(Result::TransferFailed, file.result);
        EXPECT_EQ("earlier content", file.content);
        EXPECT_FALSE(file.partialFileLeft);
    }
}

// The time-out for "no data moving" runs from the last byte received, not from an average:
// the server's pauses stand in for a clock, so nothing here measures time itself.
TEST_F(Transfers, NoDataTimeOutRunsFromTheLastByteReceived) {
    // The time-out differs from row to row, so that each pause falls clearly on one side of it. In
    // the last row 11 bytes have 10 gaps of 0.3 s between them: 3 s in all, above the time-out of
    // 2 s, though no single gap comes near it.
    struct Case {
        const char* path;
        long timeoutSeconds;
        HttpDownloadResult expected;
    } const cases[] = {
        // 1024 bytes, then 2.5 s of silence: a time-out of 1 s ends it, at most 1.5 s late.
        {"/pause/2500/4096", 1, Result::TimedOut},
        // 1 s of silence is well within 3 s.
        {"/pause/1000/4096", 3, Result::Success},
        // A byte every 0.3 s for 3 s: data keeps moving, longer than the time-out in all.
        {"/trickle/300/11", 2, Result::Success},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        HttpDownloaderNoMsgQueue downloader;
        Outcome outcome;
        downloader.DownloadToString(url(c.path), outcome.progress(), outcome.textCompletion(),
                                    c.timeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(c.expected, outcome.result());
        // The 1024 bytes did arrive, as the last report shows, yet the text is handed over empty:
        // a caller gets no partial text from a transfer that timed out. The last report also
        // proves that the silence began after data and not before it.
        if (c.expected == Result::TimedOut) {
            EXPECT_TRUE(outcome.text().empty()) << outcome.text().size() << " bytes";
            ASSERT_FALSE(outcome.reports().empty());
            EXPECT_EQ(1024, outcome.reports().back().first);
        }
    }
}

TEST_F(Transfers, UnreachablePortFailsToConnect) {
    unsigned port = closedLoopbackPort();
    // A port of 0 would mean that none was found. The address below would then test something
    // other than a refused connection.
    ASSERT_NE(0u, port);
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    // The address is put together by hand, since url() would name the port on which the test
    // server listens.
    downloader.DownloadToString("http://127.0.0.1:" + std::to_string(port) + "/bytes/5", outcome.progress(),
                                outcome.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::ConnectionFailed, outcome.result());
    EXPECT_EQ("", outcome.text());
}

TEST_F(Transfers, StalledServerTimesOut) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    // Here a server is listening, so the failure must be told apart from the closed port above:
    // TimedOut, not ConnectionFailed. One second keeps the test short.
    downloader.DownloadToString(url("/stall"), outcome.progress(), outcome.textCompletion(), 1, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::TimedOut, outcome.result());
}

TEST_F(Transfers, CancelEndsAStalledAndARunningTransfer) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome stalled;
    // The cancel follows at once, so it may reach the transfer before the transfer thread has
    // begun it or while it waits for the server. In both cases the completion must come, with
    // Cancelled.
    downloader.DownloadToString(url("/stall"), stalled.progress(), stalled.textCompletion(), 0, false);
    downloader.CancelCurrentTransfer();
    ASSERT_TRUE(stalled.wait());
    EXPECT_EQ(Result::Cancelled, stalled.result());

    std::wstring path = folder.file(L"dripped.bin");
    Outcome running;
    downloader.DownloadToFile(url("/drip/100000"), testsupport::utf8(path), running.progress(),
                              running.completion(), 0, false);
    // Waits for received bytes, so that the cancel hits a download in full flow with data to
    // discard. The two calls lock separately, but reports are only ever added, so the vector
    // cannot be empty again in between.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return running.reportCount() > 0 && running.reports().back().first > 0; }));
    // Shows that the transfer was still running, so the Cancelled below is the work of the cancel
    // and not of a transfer that had ended anyway.
    EXPECT_FALSE(running.completed());
    downloader.CancelCurrentTransfer();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(Result::Cancelled, running.result());
    // The file did not exist before, and a cancelled download must not create it, neither under
    // its own name nor under the partial one.
    EXPECT_FALSE(testsupport::fileExists(path));
    EXPECT_FALSE(testsupport::fileExists(path + L".part"));

    // A cancel reaches only what was started before it.
    Outcome later;
    downloader.DownloadToString(url("/bytes/3"), {}, later.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(later.wait());
    EXPECT_EQ(Result::Success, later.result());
}

TEST_F(Transfers, TransfersOfOneObjectRunInTheOrderStarted) {
    orvaniutils::win::SrwLock mutex;
    std::vector<int> order;
    Event both;
    // Declared last, so that it goes first and waits for its transfer thread, which may still be
    // unlocking the mutex after the event woke this thread.
    HttpDownloaderNoMsgQueue downloader;
    // The larger transfer goes first. Were the two run side by side, the one byte could overtake
    // the 200,000 and the order would come out as 1, 0.
    for (int i = 0; i < 2; ++i) {
        // `i` is captured by copy because the loop has moved on by the time the callback runs; the
        // mutex, the vector and the event are shared by reference.
        downloader.DownloadToString(
            url(i == 0 ? "/bytes/200000" : "/bytes/1"), {},
            [&, i](std::string, HttpDownloadResult) {
                auto lock = mutex.lockExclusive();
                order.push_back(i);
                if (order.size() == 2) both.set();
            },
            kTimeoutSeconds, false);
    }
    ASSERT_TRUE(both.wait());
    EXPECT_EQ((std::vector<int>{0, 1}), order);
}

TEST_F(Transfers, PostSendsTheFieldsUrlEncodedOrAsMultipart) {
    std::vector<std::string> names{"name", "note", "empty"};
    // The values hold what the encodings must handle: two UTF-8 bytes for one letter, spaces, the
    // separators & and =, a plus sign, and an empty value that still has to be sent.
    std::vector<std::string> values{"Zo\xC3\xAB & co", "a=b+c/d?", ""};
    HttpDownloaderNoMsgQueue downloader;

    Outcome encoded;
    downloader.UploadDataPost(url("/form"), names, values, encoded.progress(), encoded.completion(), false);
    ASSERT_TRUE(encoded.wait());
    EXPECT_EQ(Result::Success, encoded.result());
    EXPECT_EQ("application/x-www-form-urlencoded", server->postedContentType());
    // Each byte outside the plain set becomes a % and two hex digits, so the letter written as C3
    // AB turns into %C3%AB. A space becomes %20 and not a plus sign, a real plus sign becomes %2B,
    // and the empty field stays as "empty=".
    EXPECT_EQ("name=Zo%C3%AB%20%26%20co&note=a%3Db%2Bc%2Fd%3F&empty=", server->postedBody());
    std::string body = server->postedBody();
    // Progress of a post counts the encoded body that is sent, not the raw values. The body above
    // is 53 bytes long, so the last report must be (53, 53).
    expectProgressGrowsTo(encoded.reports(), static_cast<double>(body.size()));

    // Started only after the checks of the first post, because the server's record of the posted
    // type and body is read again below for this one.
    Outcome multipart;
    downloader.UploadDataPost(url("/form"), names, values, {}, multipart.completion(), true);
    ASSERT_TRUE(multipart.wait());
    EXPECT_EQ(Result::Success, multipart.result());
    std::string type = server->postedContentType();
    ASSERT_EQ(0u, type.find("multipart/form-data; boundary="));
    // The boundary is chosen by the sender, so it is taken from the header. In the body a
    // delimiter is the boundary with two dashes in front, and the closing one has two more behind
    // it. With boundary X the parts begin with --X and the body ends with --X-- and a line break.
    std::string boundary = "--" + type.substr(type.find('=') + 1);
    std::string expected;
    // In a multipart body the values stand as they are, without percent encoding. The empty one
    // gives a part whose header is followed directly by the line break before the next delimiter.
    for (size_t i = 0; i < names.size(); ++i)
        expected += boundary + "\r\nContent-Disposition: form-data; name=\"" + names[i] + "\"\r\n\r\n" +
                    values[i] + "\r\n";
    expected += boundary + "--\r\n";
    EXPECT_EQ(expected, server->postedBody());
}

TEST_F(Transfers, PostWithListsOfDifferentLengthsIsRefusedUnsent) {
    std::vector<std::string> names{"a", "b"};
    std::vector<std::string> values{"1"};
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    downloader.UploadDataPost(url("/form"), names, values, outcome.progress(), outcome.completion(), false);
    // The refusal arrives through the completion like any other result, so a caller needs no
    // second way to learn of it. That there are no progress reports shows that no sending began.
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::InvalidRequest, outcome.result());
    EXPECT_TRUE(outcome.reports().empty());
}

TEST_F(Transfers, PostToAnErrorStatusReportsIt) {
    std::vector<std::string> names{"a"};
    std::vector<std::string> values{"1"};
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    // A post's completion carries the result alone, so the caller learns that the server refused
    // the fields but does not get its page.
    downloader.UploadDataPost(url("/status/500"), names, values, {}, outcome.completion(), false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::HttpError, outcome.result());
}

TEST_F(Transfers, AddressesOutsideHttpAreRefusedWithoutTouchingTheirTarget) {
    // A file that exists and can be read, so a library that accepted file: addresses would succeed
    // and return "local file". The empty text checked below is what shows that it was not read.
    std::wstring secret = folder.file(L"local.txt");
    testsupport::writeFile(secret, "local file");
    // The address is a std::string because one of them contains a zero byte. The length 19 counts
    // 17 characters up to the last slash, the zero byte and the x. Without it the string would end
    // at the slash and be a proper address.
    struct Case {
        std::string url;
        HttpDownloadResult expected;
    } const cases[] = {
        {"file:///" + testsupport::utf8(secret), Result::InvalidRequest},
        {"ftp://127.0.0.1:1/x", Result::InvalidRequest},
        {"not a url", Result::InvalidRequest},
        {std::string("http://127.0.0.1/\0x", 19), Result::InvalidRequest},
    };
    HttpDownloaderNoMsgQueue downloader;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome outcome;
        downloader.DownloadToString(c.url, {}, outcome.textCompletion(), kTimeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(c.expected, outcome.result());
        EXPECT_EQ("", outcome.text());
    }
}

// A file download and a post check the address too: before a partial file exists, so the
// file the caller named stays as it was.
TEST_F(Transfers, FileDownloadsAndPostsOutsideHttpAreRefusedBeforeTouchingTheFile) {
    std::wstring path = folder.file(L"kept.bin");
    // Written once before the loop: each refused address must leave it untouched, so the same
    // content is expected in all three rounds.
    testsupport::writeFile(path, "earlier content");
    std::vector<std::string> names{"a"};
    std::vector<std::string> values{"1"};
    HttpDownloaderNoMsgQueue downloader;
    for (std::string const& address : {std::string("file:///") + testsupport::utf8(path),
                                       std::string("ftp://127.0.0.1:1/x"), std::string("not a url")}) {
        SCOPED_TRACE(address);
        Outcome download;
        downloader.DownloadToFile(address, testsupport::utf8(path), download.progress(),
                                  download.completion(), kTimeoutSeconds, false);
        ASSERT_TRUE(download.wait());
        EXPECT_EQ(Result::InvalidRequest, download.result());
        EXPECT_EQ("earlier content", testsupport::readFile(path));
        EXPECT_FALSE(testsupport::fileExists(path + L".part"));

        Outcome post;
        downloader.UploadDataPost(address, names, values, post.progress(), post.completion(), true);
        // The post goes through the same address check. It has no file to spare, so the absence of
        // progress reports is the sign that it was refused early.
        ASSERT_TRUE(post.wait());
        EXPECT_EQ(Result::InvalidRequest, post.result());
        EXPECT_TRUE(post.reports().empty());
    }
}

// The data arrives, but a folder of that name cannot be replaced by the file.
TEST_F(Transfers, ADownloadThatCannotBePutInPlaceFailsAndLeavesNoPartialFile) {
    std::wstring path = folder.file(L"a folder");
    // The folder takes the very name the download wants. The transfer itself succeeds, so the
    // failure can come only at the last step, when the finished data is to be moved to that name,
    // and the partial file has to be removed after it.
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    downloader.DownloadToFile(url("/bytes/1000"), testsupport::utf8(path), {}, outcome.completion(),
                              kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::FileError, outcome.result());
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Both tests are needed. INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among
    // them, so a folder that was gone would pass the second test alone.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    EXPECT_FALSE(testsupport::fileExists(path + L".part"));
}

TEST_F(Transfers, HostileAddressAndPathGiveADefinedFailure) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome longUrl;
    // The path holds 1 MiB of the digit 9. Client or server may be the one to refuse it, so the
    // check asks only for a completion that is not a success.
    downloader.DownloadToString(url("/bytes/" + std::string(testsupport::kMiB, '9')), {},
                                longUrl.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(longUrl.wait());
    EXPECT_NE(Result::Success, longUrl.result());

    // Three targets that cannot be opened as named: no name, a folder that does not exist, and a
    // name with a zero byte in the middle. The length 3 keeps that byte; cut off at it, the name
    // would be a plain "a" and the download could succeed.
    struct Case {
        std::string path;
    } const cases[] = {
        {""}, {testsupport::utf8(folder.file(L"no-such-folder\\x.bin"))}, {std::string("a\0b", 3)}};
    for (Case const& c : cases) {
        Outcome outcome;
        downloader.DownloadToFile(url("/bytes/5"), c.path, {}, outcome.completion(), kTimeoutSeconds, false);
        ASSERT_TRUE(outcome.wait());
        EXPECT_EQ(Result::FileError, outcome.result());
    }
}

TEST_F(Transfers, TextAboveTheLimitIsRefusedAsTooLarge) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    // One byte above the limit is the smallest text that must be refused, and it is given up
    // whole, not cut to the limit. The leading :: is needed because the using-declaration at the
    // top makes the short name mean the orvaniutils class here.
    size_t size = ::HttpDownloader::HttpDownloader::kMaxTextBytes + 1;
    downloader.DownloadToString(url("/bytes/" + std::to_string(size)), {}, outcome.textCompletion(),
                                kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::TooLarge, outcome.result());
    EXPECT_EQ("", outcome.text());
}

TEST_F(Transfers, ACallbackThatThrowsDoesNotEndTheTransferThread) {
    HttpDownloaderNoMsgQueue downloader;
    Outcome outcome;
    // The exception is thrown on the transfer thread, where nobody above the library could catch
    // it and it would end the process. The transfer must also go on after it: the completion still
    // comes, with Success.
    downloader.DownloadToString(
        url("/bytes/100000"), [](double, double) { throw std::runtime_error("caller's bug"); },
        outcome.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::Success, outcome.result());
}

// The guard chosen for the transfer-thread wrapper: an empty callback is not called.
TEST_F(Transfers, EmptyCallbacksOfTheTransferThreadWrapperAreDropped) {
    HttpDownloaderNoMsgQueue downloader;
    std::wstring path = folder.file(L"silent.bin");
    downloader.DownloadToFile(url("/bytes/1000"), testsupport::utf8(path), {}, {}, kTimeoutSeconds, false);
    // The silent download cannot tell when it has finished. Transfers of one object run in the
    // order started, so the completion of this second one proves that the first has ended and its
    // file can be read.
    Outcome last;
    downloader.DownloadToString(url("/bytes/1"), {}, last.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(last.wait());
    EXPECT_EQ(httptest::patternBytes(0, 1000), testsupport::readFile(path));
}

TEST_F(Transfers, NoCallbackAfterTheWrapperWasDestroyed) {
    for (const char* path : {"/stall", "/drip/100000"}) {
        SCOPED_TRACE(path);
        // Made outside the inner block so that it outlives the wrapper. A late callback would then
        // be recorded and counted below, not run into a destroyed object.
        auto outcome = std::make_shared<Outcome>();
        {
            HttpDownloaderNoMsgQueue downloader;
            downloader.DownloadToString(url(path), outcome->progress(), outcome->textCompletion(), 0, false);
            // The two paths stand for two states of a transfer at destruction: waiting for an
            // answer, and receiving data. For the second the test waits until a report has come;
            // the short sleep after it gives the stalled one time to start.
            if (std::string(path) != "/stall") {
                ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->reportCount() > 0; }));
            }
            Sleep(50);
        }
        // Counted after the destructor has returned, so reports made while it was still running
        // are allowed. From here on the number must not change, and there must be no completion
        // either, not even the Cancelled that CancelCurrentTransfer() gives.
        size_t reportsAtDestruction = outcome->reportCount();
        Sleep(300);
        EXPECT_FALSE(outcome->completed());
        EXPECT_EQ(reportsAtDestruction, outcome->reportCount());
    }
}

TEST_F(Transfers, CopiesAreIdleTransferObjectsAndMovesCarryTheTransfer) {
    HttpDownloaderNoMsgQueue original;
    Outcome moved;
    original.DownloadToString(url("/drip/100000"), moved.progress(), moved.textCompletion(), 0, false);
    HttpDownloaderNoMsgQueue copy(original);
    copy.CancelCurrentTransfer();  // the copy has no transfer to cancel
    // The move happens while the transfer may be running, and its callbacks go on into the same
    // Outcome. The cancel below must reach it through the new owner.
    HttpDownloaderNoMsgQueue target(std::move(original));
    ASSERT_TRUE(testsupport::waitUntil([&] { return moved.reportCount() > 0; }));
    // Still running after the copy's cancel, so that cancel did not reach the original's transfer.
    EXPECT_FALSE(moved.completed());
    target.CancelCurrentTransfer();
    ASSERT_TRUE(moved.wait());
    EXPECT_EQ(Result::Cancelled, moved.result());

    // The earlier cancel on the copy had nothing to act on and must not linger: a transfer started
    // now has to succeed.
    Outcome fromCopy;
    copy.DownloadToString(url("/bytes/2"), {}, fromCopy.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(fromCopy.wait());
    EXPECT_EQ(Result::Success, fromCopy.result());
}

// An assignment ends the target's transfers as its destructor would: the running one is
// aborted, the waiting ones are dropped, and none of them reports any more. Both objects work
// afterwards, the moved-from one with a transfer thread of its own again.
TEST_F(Transfers, AnAssignmentEndsTheTargetsTransfersSilentlyAndBothObjectsWorkAfterwards) {
    for (bool byMove : {false, true}) {
        SCOPED_TRACE(byMove ? "move" : "copy");
        // Declared before the wrapper they report to, so they are still alive when it is destroyed
        // at the end of the round.
        auto running = std::make_shared<Outcome>();
        auto waiting = std::make_shared<Outcome>();
        HttpDownloaderNoMsgQueue target;
        target.DownloadToString(url("/drip/100000"), running->progress(), running->textCompletion(), 0,
                                false);
        // Queued behind the dripping transfer, which keeps the transfer thread busy. At the
        // assignment there is thus one transfer running and one that has not begun.
        target.DownloadToString(url("/bytes/2"), {}, waiting->textCompletion(), kTimeoutSeconds, false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return running->reportCount() > 0; }));
        HttpDownloaderNoMsgQueue source;
        if (byMove)
            target = std::move(source);
        else
            target = source;
        // Taken once the assignment has returned. If the old transfers were still alive, the 300
        // ms that follow would let the drip add reports or let the short download complete.
        size_t reportsAtAssignment = running->reportCount();
        Sleep(300);
        EXPECT_FALSE(running->completed());
        EXPECT_FALSE(waiting->completed());
        EXPECT_EQ(reportsAtAssignment, running->reportCount());

        // The source is included because a move takes its transfer thread away, and its next
        // download must get a new one. After a copy it simply has to be unharmed.
        for (HttpDownloaderNoMsgQueue* used : {&target, &source}) {
            Outcome after;
            used->DownloadToString(url("/bytes/2"), {}, after.textCompletion(), kTimeoutSeconds, false);
            ASSERT_TRUE(after.wait());
            EXPECT_EQ(Result::Success, after.result());
        }
    }
}

// --- The UI-thread wrapper -------------------------------------------------------------------

// Reaches the wrapper's slots, as the transfer library would call what they return. The
// wrapper has no virtual destructor by design (see its header).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ExposedMsgQueue final : public HttpDownloaderMsgQueue {
public:
    using HttpDownloaderMsgQueue::getRealDownloadStringCompleteCallback;
    using HttpDownloaderMsgQueue::getRealProgressCallback;
    using HttpDownloaderMsgQueue::getRealTransferCompleteCallback;
};
#pragma GCC diagnostic pop

// A subclass that hands the transfer library empty callbacks.
class EmptyCallbacks final : public HttpDownloader {
protected:
    // These overrides decide which function the transfer library calls in place of the one the
    // caller gave. All three ignore their argument and return an empty function, so the library
    // gets nothing to call at all.
    std::function<void(double, double)> getRealProgressCallback(
        std::function<void(double, double)>) override {
        return {};
    }
    std::function<void(HttpDownloadResult)> getRealTransferCompleteCallback(
        std::function<void(HttpDownloadResult)>) override {
        return {};
    }
    std::function<void(std::string, HttpDownloadResult)> getRealDownloadStringCompleteCallback(
        std::function<void(std::string, HttpDownloadResult)>) override {
        return {};
    }
};

// Adds a UI thread to the server and folder of Transfers. The wrapper under test sends its
// callbacks through WindowsMessageQueueHelper, which must be initialized before a test starts, so
// SetUp checks that as well as the server.
class UiThreadTransfers : public Transfers {
protected:
    void SetUp() override {
        Transfers::SetUp();
        ASSERT_TRUE(orvaniutils::WindowsMessageQueueHelper::isInitialized());
    }
    // Hides the function of the same name in Transfers, and googletest calls this one alone for
    // the suite. So it has to call the base version itself, or the server would not exist. The
    // tear-down does the same in reverse: first the UI thread, then the server.
    static void SetUpTestSuite() {
        Transfers::SetUpTestSuite();
        ui = new testsupport::UiThread(
            [] { orvaniutils::WindowsMessageQueueHelper::initialize(orvaniutils::QueuedDispatch); });
    }
    static void TearDownTestSuite() {
        delete ui;
        ui = nullptr;
        Transfers::TearDownTestSuite();
    }
    static testsupport::UiThread* ui;
};
testsupport::UiThread* UiThreadTransfers::ui = nullptr;

TEST_F(UiThreadTransfers, EveryCallbackRunsOnTheUiThreadInTheOrderProduced) {
    HttpDownloaderMsgQueue downloader;
    Outcome outcome;
    // A body of 10 MiB brings many reports through the message queue ahead of the completion,
    // which gives a change in their order a chance to show.
    downloader.DownloadToString(url("/bytes/" + std::to_string(kTenMiB)), outcome.progress(),
                                outcome.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::Success, outcome.result());
    EXPECT_TRUE(outcome.text() == httptest::patternBytes(0, kTenMiB));
    EXPECT_EQ(ui->id(), outcome.completionThread());
    for (DWORD thread : outcome.progressThreads()) EXPECT_EQ(ui->id(), thread);
    // Order kept: every report arrived before the completion, in growing order.
    expectProgressGrowsTo(outcome.reports(), static_cast<double>(kTenMiB));
}

TEST_F(UiThreadTransfers, FileDownloadAndPostCompleteOnTheUiThread) {
    HttpDownloaderMsgQueue downloader;
    // One object, two transfers of different kinds queued one after the other. Both completions go
    // through the same dispatch, so both must name the UI thread.
    Outcome file, post;
    std::wstring path = folder.file(L"ui.bin");
    downloader.DownloadToFile(url("/bytes/4096"), testsupport::utf8(path), file.progress(), file.completion(),
                              kTimeoutSeconds, false);
    std::vector<std::string> names{"k"}, values{"v"};
    downloader.UploadDataPost(url("/form"), names, values, post.progress(), post.completion(), false);
    ASSERT_TRUE(file.wait());
    ASSERT_TRUE(post.wait());
    EXPECT_EQ(Result::Success, file.result());
    EXPECT_EQ(Result::Success, post.result());
    EXPECT_EQ(ui->id(), file.completionThread());
    EXPECT_EQ(ui->id(), post.completionThread());
    EXPECT_EQ(httptest::patternBytes(0, 4096), testsupport::readFile(path));
}

TEST_F(UiThreadTransfers, EmptyProgressCallbackIsDroppedWithoutError) {
    HttpDownloaderMsgQueue downloader;
    Outcome outcome;
    // The wrapper still has to deliver the completion on the UI thread when there is no progress
    // function to dispatch.
    downloader.DownloadToString(url("/bytes/100000"), {}, outcome.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(Result::Success, outcome.result());
    EXPECT_EQ(ui->id(), outcome.completionThread());
}

TEST_F(UiThreadTransfers, CallbackCalledOnTheUiThreadRunsBeforeTheCallReturns) {
    ExposedMsgQueue downloader;
    bool completionRanInside = false, progressRanInside = false, ranOnUiThread = false;
    // The flags are checked inside the function that runs on the UI thread. A callback that was
    // merely queued could not run until this function had returned to the message loop, so the
    // flags would still be false at that point.
    ASSERT_TRUE(ui->run([&] {
        auto completion = downloader.getRealTransferCompleteCallback(
            [&](HttpDownloadResult result) { completionRanInside = result == Result::Success; });
        completion(Result::Success);
        auto progress = downloader.getRealProgressCallback(
            [&](double done, double total) { progressRanInside = done == 1 && total == 2; });
        progress(1, 2);
        EXPECT_TRUE(completionRanInside);
        EXPECT_TRUE(progressRanInside);
    }));

    // From another thread the same callback is dispatched: it has not run when the call returns.
    Event ran;
    auto textCompletion =
        downloader.getRealDownloadStringCompleteCallback([&](std::string text, HttpDownloadResult) {
            ranOnUiThread = GetCurrentThreadId() == ui->id() && text == "copied";
            ran.set();
        });
    {
        // The buffer is changed right after the call, while the callback may still be waiting in
        // the queue. It must see "copied" all the same, so the dispatched call has to own its text
        // and not refer to the caller's string.
        std::string buffer = "copied";
        textCompletion(buffer, Result::Success);
        buffer.assign("reused by the library");
    }
    // The flag is written before the event is set, so it can be read here once the wait has
    // succeeded.
    ASSERT_TRUE(ran.wait());
    EXPECT_TRUE(ranOnUiThread);
}

TEST_F(UiThreadTransfers, DownloadToStringWithAnEmptyRealCompletionHandsOverAnEmptyOne) {
    EmptyCallbacks downloader;
    downloader.DownloadToString(url("/bytes/10"), {}, {}, kTimeoutSeconds, false);
    // Nothing can be called; the transfer library must run it without calling an empty function.
    HttpDownloaderNoMsgQueue witness;
    // The first download gives nothing to wait for, so the test waits for one by a second object.
    // Calling an empty std::function throws std::bad_function_call, which on a transfer thread
    // would otherwise bring the process down.
    Outcome after;
    witness.DownloadToString(url("/bytes/1"), {}, after.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(after.wait());
    EXPECT_EQ(Result::Success, after.result());
}

TEST_F(UiThreadTransfers, NoCallbackAfterTheWrapperWasDestroyedOnTheUiThread) {
    auto outcome = std::make_shared<Outcome>();
    // The wrapper is made and destroyed in separate calls on the UI thread, so its owner has to
    // live outside both. Destroying it there matters: that is the thread on which its callbacks
    // would run.
    auto downloader = std::make_shared<std::unique_ptr<HttpDownloaderMsgQueue>>();
    ASSERT_TRUE(ui->run([&] {
        *downloader = std::make_unique<HttpDownloaderMsgQueue>();
        (*downloader)
            ->DownloadToString(url("/stall"), outcome->progress(), outcome->textCompletion(), 0, false);
    }));
    // Gives the transfer time to reach the server and stall there, so that the reset ends a
    // transfer already under way.
    Sleep(100);
    ASSERT_TRUE(ui->run([&] { downloader->reset(); }));
    Sleep(300);
    ASSERT_TRUE(ui->run([] {}));  // whatever was dispatched has run by now
    EXPECT_FALSE(outcome->completed());
    EXPECT_EQ(0u, outcome->reportCount());
}

}  // namespace

namespace {

// --- TLS on loopback -------------------------------------------------------------------------

// Trusts the server's own certificate for the test's duration.
class TrustedCertificates {
public:
    // The setting belongs to the process and not to one downloader, so it also applies to objects
    // made earlier. Two of these must not overlap, because the first to be destroyed would clear
    // the path for the other.
    explicit TrustedCertificates(std::string const& pemPath) {
        ::HttpDownloader::HttpDownloader::SetTrustedCertificatesFile(pemPath);
    }
    ~TrustedCertificates() { ::HttpDownloader::HttpDownloader::SetTrustedCertificatesFile(""); }
    // A copy would clear the trusted file when it was destroyed, while the original was still in
    // use.
    TrustedCertificates(TrustedCertificates const&) = delete;
    TrustedCertificates& operator=(TrustedCertificates const&) = delete;
};

TEST(TlsTransfers, DownloadsOverTlsFromAVerifiedServerOnly) {
    LoopbackHttpServer server(LoopbackHttpServer::Scheme::Https);
    ASSERT_TRUE(server.started());
    HttpDownloaderNoMsgQueue downloader;

    // Run before any certificate is trusted, so the server's own certificate must be refused. The
    // failure is TlsError, and none of the body reaches the caller.
    Outcome untrusted;
    downloader.DownloadToString(server.url("/bytes/5"), {}, untrusted.textCompletion(), kTimeoutSeconds,
                                false);
    ASSERT_TRUE(untrusted.wait());
    EXPECT_EQ(Result::TlsError, untrusted.result());
    EXPECT_EQ("", untrusted.text());

    // Set after the downloader was made and used once. The next transfer of that same object must
    // pick it up.
    TrustedCertificates trust(server.certificatePath());
    Outcome trusted;
    downloader.DownloadToString(server.url("/bytes/" + std::to_string(kTenMiB)), trusted.progress(),
                                trusted.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(trusted.wait());
    EXPECT_EQ(Result::Success, trusted.result());
    EXPECT_TRUE(trusted.text() == httptest::patternBytes(0, kTenMiB));
    expectProgressGrowsTo(trusted.reports(), static_cast<double>(kTenMiB));

    // The certificate names 127.0.0.1 only: another name for the same server is refused.
    Outcome otherName;
    std::string byName = server.url("/bytes/5");
    // Swaps the 9 characters of the address for a name and leaves port and path alone. The
    // certificate is still trusted here, so the refusal has to come from the name.
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    downloader.DownloadToString(byName, {}, otherName.textCompletion(), kTimeoutSeconds, false);
    ASSERT_TRUE(otherName.wait());
    EXPECT_NE(Result::Success, otherName.result());
}

// One TLS download of five bytes; its result.
HttpDownloadResult tlsResult(HttpDownloaderNoMsgQueue& downloader, LoopbackHttpServer const& server) {
    Outcome outcome;
    downloader.DownloadToString(server.url("/bytes/5"), {}, outcome.textCompletion(), kTimeoutSeconds, false);
    if (!outcome.wait()) return Result::TransferFailed;
    if (outcome.result() == Result::Success && outcome.text() != httptest::patternBytes(0, 5))
        return Result::TransferFailed;
    return outcome.result();
}

// Every TLS connection of the process shares one trust store: what one connection trusted
// must not carry over to a server, a file or a moment the store does not vouch for.
TEST(TlsTransfers, TheSharedTrustStoreTrustsExactlyWhatEachTransferIsGiven) {
    LoopbackHttpServer first(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer second(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer stranger(LoopbackHttpServer::Scheme::Https);
    ASSERT_TRUE(first.started() && second.started() && stranger.started());
    testsupport::TempDir folder;
    std::wstring trusted = folder.file(L"trusted.pem");
    std::string firstPem = testsupport::readFile(testsupport::utf16(first.certificatePath()));
    std::string secondPem = testsupport::readFile(testsupport::utf16(second.certificatePath()));
    // Both certificates stand one after the other in one PEM file, and the third server's is left
    // out.
    testsupport::writeFile(trusted, firstPem + secondPem);
    HttpDownloaderNoMsgQueue downloader;
    HttpDownloaderNoMsgQueue other;

    struct Step {
        const char* what;
        HttpDownloaderNoMsgQueue* downloader;
        LoopbackHttpServer const* server;
        HttpDownloadResult expected;
    };
    {
        TrustedCertificates trust(testsupport::utf8(trusted));
        // The order of the steps carries the test. The stranger comes after two servers have been
        // accepted, so trust from earlier connections must not rub off on it, and the last step
        // shows that its refusal does no harm to a trusted server. The two objects alternate,
        // because the store is shared between them.
        for (Step const& step :
             {Step{"first server", &downloader, &first, Result::Success},
              Step{"first server again", &downloader, &first, Result::Success},
              Step{"second server, another object", &other, &second, Result::Success},
              Step{"untrusted server after trusted ones", &downloader, &stranger, Result::TlsError},
              Step{"first server after the refusal", &other, &first, Result::Success}}) {
            SCOPED_TRACE(step.what);
            EXPECT_EQ(step.expected, tlsResult(*step.downloader, *step.server));
        }

        // The same file name with other bytes: the second server is no longer trusted.
        testsupport::writeFile(trusted, firstPem);
        EXPECT_EQ(Result::TlsError, tlsResult(downloader, second));
        EXPECT_EQ(Result::Success, tlsResult(downloader, first));

        // A file that cannot be read trusts nothing of its own.
        ASSERT_TRUE(DeleteFileW(trusted.c_str()));
        EXPECT_EQ(Result::TlsError, tlsResult(downloader, first));
    }
    // No trusted file any more: what it trusted before is refused.
    testsupport::writeFile(trusted, firstPem + secondPem);
    EXPECT_EQ(Result::TlsError, tlsResult(downloader, first));
    EXPECT_EQ(Result::TlsError, tlsResult(other, second));
}

// A trusted certificates "file" whose content the test changes between one opening and the
// next: a named pipe that gives each reader the text due at the moment it opens it. The next
// instance waits before the current reader is served, so no opening finds the name missing.
class ReplacedFile {
public:
    // The first openings get `firstReadings` in order, every later one `afterwards`.
    ReplacedFile(std::vector<std::string> firstReadings, std::string afterwards)
        : path_(L"\\\\.\\pipe\\orvani-trusted-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount())),
          readings_(std::move(firstReadings)),
          afterwards_(std::move(afterwards)),
          server_([this] { serve(); }) {}
    // The flag goes up before the pipe is opened. The serving thread sits in ConnectNamedPipe and
    // wakes only when a client arrives, so the opening lets it go on and see the flag. Opened
    // first, the pipe might be served as a normal reading and the thread would wait again, with
    // join() waiting on it.
    ~ReplacedFile() {
        stopping_ = true;
        // Takes the waiting instance, so that the server sees the stop.
        orvaniutils::win::UniqueHandle(
            CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        server_.join();
    }
    ReplacedFile(ReplacedFile const&) = delete;
    ReplacedFile& operator=(ReplacedFile const&) = delete;

    std::string path() const { return testsupport::utf8(path_); }
    // Counts the openings that were given a text. The one made by the destructor is not among
    // them, as serve() stops before it counts.
    int openings() const { return openings_.load(); }

private:
    // Outbound, because the server only writes and a reader opens the name with read access. More
    // than one instance must be allowed, since serve() creates the next one while the current
    // reader's is still open.
    HANDLE newInstance() const {
        return CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 1 << 16, 1 << 16, 0, nullptr);
    }
    void serve() {
        orvaniutils::win::UniqueHandle waiting(newInstance());
        while (waiting && !stopping_) {
            // A reader can connect between the creation of the pipe and this call.
            // ConnectNamedPipe then returns false with ERROR_PIPE_CONNECTED, which still means
            // that a reader is there.
            if (!ConnectNamedPipe(waiting.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
            orvaniutils::win::UniqueHandle reader(waiting.release());
            waiting.reset(newInstance());
            // Checked again after the connection, because the reader may be the destructor's own
            // opening, which is not to be served.
            if (stopping_) break;
            // The count before the increment is the index of this opening. With two first
            // readings, openings 0 and 1 get those in order, and opening 2 and later ones get
            // afterwards_.
            size_t opening = static_cast<size_t>(openings_++);
            std::string const& text = opening < readings_.size() ? readings_[opening] : afterwards_;
            DWORD written = 0;
            WriteFile(reader.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            // Blocks until the reader has taken all the bytes. Then the handle closes at the end
            // of the round and the reader comes to the end of the "file".
            FlushFileBuffers(reader.get());
        }
    }

    std::wstring path_;
    std::vector<std::string> readings_;
    std::string afterwards_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> openings_{0};
    // Declared last, because members are initialized in the order of declaration and the thread
    // starts to use the path, the texts and the two atomics at once.
    std::thread server_;
};

// The file names the first server's authority when a connection reads it, and is replaced by
// one naming the second server's while the store is built, then put back: the store holds
// what the connection read, and afterwards trusts exactly what the file names.
TEST(TlsTransfers, TheTrustStoreHoldsTheCertificatesOfTheBytesItRead) {
    LoopbackHttpServer first(LoopbackHttpServer::Scheme::Https);
    LoopbackHttpServer second(LoopbackHttpServer::Scheme::Https);
    ASSERT_TRUE(first.started() && second.started());
    std::string firstPem = testsupport::readFile(testsupport::utf16(first.certificatePath()));
    std::string secondPem = testsupport::readFile(testsupport::utf16(second.certificatePath()));
    // Declared before the guard, so it is destroyed after it: the path is cleared while the pipe
    // still exists.
    ReplacedFile file({firstPem, secondPem}, firstPem);
    TrustedCertificates trust(file.path());
    HttpDownloaderNoMsgQueue downloader;

    EXPECT_EQ(Result::Success, tlsResult(downloader, first));
    // Exactly one opening for one connection. A second look at the file while the store was being
    // built would have been given the second server's certificate, so the store could have held
    // something other than what was read first.
    EXPECT_EQ(1, file.openings());
    // The second reading, which names the second server, comes with the next connection.
    EXPECT_EQ(Result::Success, tlsResult(downloader, second));
    // From the third opening on the pipe gives the first certificate again. The second server,
    // accepted just before, must be refused from then on, and the second round shows that the
    // state stays so.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("the file names the first server again, round " + std::to_string(round));
        EXPECT_EQ(Result::Success, tlsResult(downloader, first));
        EXPECT_EQ(Result::TlsError, tlsResult(downloader, second));
    }
}

// The trusted certificates file is read whole; one far larger than any bundle of authorities
// is refused before it is read, and its servers are not trusted. The process goes on.
TEST(TlsTransfers, ATrustedCertificatesFileAboveTheLimitTrustsNothing) {
    LoopbackHttpServer server(LoopbackHttpServer::Scheme::Https);
    ASSERT_TRUE(server.started());
    std::string pem = testsupport::readFile(testsupport::utf16(server.certificatePath()));
    testsupport::TempDir folder;
    HttpDownloaderNoMsgQueue downloader;

    // The server's certificate first, then comment lines up to the size.
    auto padded = [&](size_t size) {
        std::string text = pem;
        std::string const line = "# a line of the bundle that is no certificate\n";
        while (text.size() + line.size() <= size) text += line;
        // Fills up with line breaks to the exact size. A comment line is 46 characters long, so
        // the loop leaves at most 45 to add. The size must not be below the certificate's own
        // length, or the subtraction would wrap round.
        text.append(size - text.size(), '\n');
        return text;
    };
    size_t const limit = ::HttpDownloader::HttpDownloader::kMaxTrustedCertificatesBytes;
    // The first two rows differ by one byte, which pins the limit as the last size accepted. The
    // third shows that a refusal does not stick to the path: once the file fits again, its server
    // is trusted again.
    struct Case {
        const char* what;
        size_t size;
        HttpDownloadResult expected;
    } const cases[] = {
        {"at the limit", limit, Result::Success},
        {"one byte above", limit + 1, Result::TlsError},
        {"at the limit again", limit, Result::Success},
    };
    std::wstring path = folder.file(L"bundle.pem");
    // The path is set before the file exists, which works because the cases below write it before
    // a connection reads it.
    TrustedCertificates trust(testsupport::utf8(path));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(path, padded(c.size));
        EXPECT_EQ(c.expected, tlsResult(downloader, server));
    }

    // 700 MiB, more than this process could hold; setting the end writes none of it.
    {
        // Opened without sharing, so the inner block must close the handle before the next
        // download. Otherwise the library could not open the file at all, and the TlsError would
        // say nothing about its size. CREATE_ALWAYS drops the bundle written before.
        orvaniutils::win::UniqueHandle huge(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(huge);
        LARGE_INTEGER size;
        // 700 << 20 is 734,003,200 bytes. The shift is done in LONGLONG, the type of QuadPart.
        size.QuadPart = LONGLONG(700) << 20;
        ASSERT_TRUE(SetFilePointerEx(huge.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(huge.get()));
    }
    EXPECT_EQ(Result::TlsError, tlsResult(downloader, server));
    // Replaces the huge file with the bare certificate. The success that follows shows that the
    // process and its trust store still work after the refusal.
    testsupport::writeFile(path, pem);
    EXPECT_EQ(Result::Success, tlsResult(downloader, server));
}

}  // namespace
