// Security start-up and transfers: OpenSSL and libcurl started in the demanded mode, then a
// file downloaded from a server the demo runs itself on 127.0.0.1, its callbacks arriving on
// this, the UI thread.
#include <windows.h>
#include <winsock2.h>

#include <string>
#include <thread>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "win/socket.h"

namespace {

// Starts the security libraries and downloads a generated page over loopback HTTP from a small
// server in the same process. The server answers one connection on its own thread, while the
// calling thread pumps messages so that the downloader's callbacks can arrive there. The callbacks
// write to local variables of the section, which are printed once the final callback has set the
// done flag. The libraries are started before the transfer and cleaned up after the downloader is
// gone.
const std::string kPage = [] {
    std::string page;
    for (int line = 1; page.size() < 256 * 1024; ++line)
        page += "line " + std::to_string(line) + " from the demo's own server on 127.0.0.1\n";
    return page;
}();

// Answers one request on an ephemeral loopback port with kPage; the port, or 0.
class OneShotServer {
public:
    OneShotServer() : listener_(orvaniutils::win::openTcpSocket()) {
        port_ = orvaniutils::win::listenOnLoopback(listener_.get(), 1);
        // Started last, when the listener and the port are ready, because the thread uses the
        // members at once. Without a port there is no thread, and the destructor then has nothing
        // to join.
        if (port_ != 0) thread_ = std::thread([this] { answerOnce(); });
    }
    // The listener is closed before the join: if no client ever connected, joining first would
    // wait forever on the accept.
    ~OneShotServer() {
        listener_.reset();  // ends a pending accept
        if (thread_.joinable()) thread_.join();
    }
    unsigned port() const { return port_; }

private:
    // Runs on the server's thread. It reads up to the blank line that ends the request headers and
    // sends the same page whatever was asked for.
    void answerOnce() {
        orvaniutils::win::UniqueSocket client(accept(listener_.get(), nullptr, nullptr));
        if (!client) return;
        std::string request;
        char buffer[4096];
        int n = 0;
        // The blank line may be split between two reads, so the search covers the whole text
        // gathered so far, not just the last piece.
        while (request.find("\r\n\r\n") == std::string::npos &&
               (n = recv(client.get(), buffer, sizeof buffer, 0)) > 0)
            request.append(buffer, static_cast<size_t>(n));
        std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kPage.size()) +
            "\r\nConnection: close\r\n\r\n" + kPage;
        // send may take less than it is offered, so the loop goes on from where it stopped. A
        // failed recv leaves n negative and nothing is sent; a failed send makes n negative and
        // ends the loop in the same way.
        for (size_t sent = 0; sent < response.size() && n >= 0; sent += static_cast<size_t>(n))
            n = send(client.get(), response.data() + sent, static_cast<int>(response.size() - sent), 0);
        // Tells the client that no more data follows, in line with the Connection: close header.
        shutdown(client.get(), SD_SEND);
    }

    const orvaniutils::win::WinsockScope winsock_;  // before the socket, which it outlives
    orvaniutils::win::UniqueSocket listener_;
    unsigned port_ = 0;
    std::thread thread_;
};

void tourSecurity() {
    using orvaniutils::FipsUtils;
    demo::heading("Security start-up and HTTP transfers");
    demo::show("FIPS mode demanded", demo::yesNo(FipsUtils::FipsEnabled()));
    demo::show("Common Criteria mode demanded", demo::yesNo(FipsUtils::CCEnabled()));
    bool started = FipsUtils::StartCurlAndSSL();
    demo::show("OpenSSL and libcurl started", demo::yesNo(started));
    if (!started) return;
    demo::show("FIPS mode in force", demo::yesNo(FipsUtils::IsFipsMode()));
    demo::show("Common Criteria mode in force", demo::yesNo(FipsUtils::IsCCMode()));

    // Lives until the function returns, so it outlasts the downloader declared in the inner block.
    OneShotServer server;
    if (server.port() == 0) {
        demo::show("local server", "could not listen on 127.0.0.1");
    } else {
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/page.txt";
        std::wstring folder = orvaniutils::SystemUtils::getEnvVar(L"TEMP") + L"\\orvani-demo";
        std::string file = orvaniutils::toString(folder) + "\\page.txt";
        demo::show("downloading", url);
        // The callbacks capture these variables by reference, so the block must not be left before
        // the last callback has run.
        double received = 0, total = 0;
        int reports = 0;
        bool done = false, onUiThread = true;
        // Starts as a failure, so a success can be reported only if the final callback delivered
        // it.
        orvaniutils::HttpDownloadResult result = ::HttpDownloader::HttpDownloadResultEnum::TransferFailed;
        const DWORD uiThread = GetCurrentThreadId();
        orvaniutils::HttpDownloaderMsgQueue downloader;
        downloader.DownloadToFile(
            url, file,
            [&](double now, double expected) {
                received = now;
                total = expected;
                ++reports;
                // Once false it stays false, so a single callback on another thread is enough to
                // show in the output.
                onUiThread = onUiThread && GetCurrentThreadId() == uiThread;
            },
            [&](orvaniutils::HttpDownloadResult outcome) {
                result = outcome;
                done = true;
                onUiThread = onUiThread && GetCurrentThreadId() == uiThread;
            },
            10, false);
        demo::pumpUntil([&] { return done; });
        demo::show("result (0 is success)", std::to_string(static_cast<int>(result)));
        // The total to expect is the Content-Length the server sent, 262,193 bytes.
        demo::show("progress reports", std::to_string(reports) + ", last " +
                                           std::to_string(static_cast<long long>(received)) + " of " +
                                           std::to_string(static_cast<long long>(total)) + " bytes");
        demo::show("callbacks on the UI thread", demo::yesNo(onUiThread));
        demo::show("saved to", file);
    }
    // The downloader went out of scope with the block above, so it is destroyed before the
    // libraries are shut down.
    FipsUtils::Cleanup();
}

const demo::TourRegistration registration({{90, tourSecurity}});

}  // namespace
