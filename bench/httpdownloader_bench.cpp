// Transfers from the loopback test server through the transfer-thread wrapper, and the
// start-up switch into FIPS mode.
//
//   httpdownloader_bench [rounds, default 5]
//
// Prints, best of the rounds, HTTP and TLS from the same server side by side (each round
// runs both, so a busy machine slows both alike) with TLS as a share of HTTP:
//   - MiB/s of 10 MiB and 40 MiB downloads to text, and of 10 MiB to a file over HTTP;
//   - the time from DownloadToString to the completion of a 5-byte download: the request
//     round trip through the transfer thread, and for TLS the set-up each transfer pays
//     (handshake, trust store), which the larger downloads carry too;
//   - the time FipsUtils::StartCurlAndSSL takes into FIPS mode the first time (the provider's
//     self-test) and afterwards, then the TLS rows again in FIPS mode.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HttpDownloader.h"
#include "orvaniutils/fipsutils.h"
#include "orvaniutils/httpdownloader.h"
#include "support/loopbackhttpserver.h"
#include "support/testsupport.h"
#include "support/waiting.h"

namespace {

using testsupport::LoopbackHttpServer;

double secondsSince(LARGE_INTEGER const& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER now() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value;
}

// Seconds one download took, or a negative number when it failed.
double timeDownload(std::string const& url, std::string const& file) {
    orvaniutils::HttpDownloaderNoMsgQueue downloader;
    testsupport::Event done;
    orvaniutils::HttpDownloadResult result = ::HttpDownloader::HttpDownloadResultEnum::TransferFailed;
    LARGE_INTEGER start = now();
    if (file.empty()) {
        downloader.DownloadToString(
            url, {},
            [&](std::string, orvaniutils::HttpDownloadResult outcome) {
                result = outcome;
                done.set();
            },
            30, false);
    } else {
        downloader.DownloadToFile(
            url, file, {},
            [&](orvaniutils::HttpDownloadResult outcome) {
                result = outcome;
                done.set();
            },
            30, false);
    }
    if (!done.wait(120000)) return -1;
    double seconds = secondsSince(start);
    return result == ::HttpDownloader::HttpDownloadResultEnum::Success ? seconds : -1;
}

struct Pair {
    double http = -1;
    double tls = -1;
};

// Best seconds of each over the rounds, HTTP and TLS alternating; negative when one failed.
Pair bestPair(int rounds, LoopbackHttpServer const& http, LoopbackHttpServer const& https,
              std::string const& path, std::string const& file) {
    Pair fastest{1e9, 1e9};
    for (int i = 0; i < rounds; ++i) {
        double plain = timeDownload(http.url(path), file);
        double secure = timeDownload(https.url(path), file);
        if (plain < 0 || secure < 0) return Pair{};
        fastest.http = std::min(fastest.http, plain);
        fastest.tls = std::min(fastest.tls, secure);
    }
    return fastest;
}

void reportThroughput(const char* label, int rounds, LoopbackHttpServer const& http,
                      LoopbackHttpServer const& https, int mebibytes, std::string const& file) {
    Pair seconds = bestPair(rounds, http, https, "/bytes/" + std::to_string(mebibytes << 20), file);
    if (seconds.http < 0)
        std::printf("  %-30s failed\n", label);
    else
        std::printf("  %-30s %8.1f %8.1f MiB/s %8.2f\n", label, mebibytes / seconds.http,
                    mebibytes / seconds.tls, seconds.http / seconds.tls);
}

void reportRoundTrip(int rounds, LoopbackHttpServer const& http, LoopbackHttpServer const& https) {
    Pair seconds = bestPair(rounds, http, https, "/bytes/5", "");
    if (seconds.http < 0)
        std::printf("  %-30s failed\n", "5 bytes, request to completion");
    else
        std::printf("  %-30s %8.2f %8.2f ms\n", "5 bytes, request to completion", seconds.http * 1000,
                    seconds.tls * 1000);
}

void reportTransfers(int rounds, LoopbackHttpServer const& http, LoopbackHttpServer const& https,
                     std::string const& file) {
    std::printf("  %-30s %8s %8s %14s\n", "", "HTTP", "TLS", "TLS/HTTP");
    reportThroughput("10 MiB to text", rounds, http, https, 10, "");
    reportThroughput("40 MiB to text", rounds, http, https, 40, "");
    reportThroughput("10 MiB to file", rounds, http, https, 10, file);
    reportRoundTrip(rounds * 4, http, https);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string tenMiB = "/bytes/" + std::to_string(10 << 20);
    testsupport::TempDir folder;
    std::string file = folder.pathUtf8() + "\\bench.bin";

    std::printf("HTTP transfers on 127.0.0.1, best of %d\n", rounds);
    LoopbackHttpServer http;
    LoopbackHttpServer https(LoopbackHttpServer::Scheme::Https);
    if (!http.started() || !https.started()) {
        std::printf("  the test server did not start\n");
        return 1;
    }
    ::HttpDownloader::HttpDownloader::SetTrustedCertificatesFile(https.certificatePath());
    reportTransfers(rounds, http, https, file);

    std::printf("FIPS start-up\n");
    testsupport::writeFile(folder.file(L"bootstrap.properties"), "FIPS_MODE=true\n");
    testsupport::ScopedEnv bootstrap(L"ORVANI_BOOTSTRAP_FILE", folder.file(L"bootstrap.properties").c_str());
    for (const char* label : {"StartCurlAndSSL, first", "StartCurlAndSSL, again"}) {
        LARGE_INTEGER start = now();
        bool started = orvaniutils::FipsUtils::StartCurlAndSSL();
        double seconds = secondsSince(start);
        std::printf("  %-30s %8.2f ms%s\n", label, seconds * 1000, started ? "" : " (failed)");
        orvaniutils::FipsUtils::Cleanup();
    }
    std::printf("Transfers in FIPS mode (%s)\n", orvaniutils::FipsUtils::IsFipsMode() ? "on" : "NOT ON");
    reportTransfers(rounds, http, https, file);
    return 0;
}
