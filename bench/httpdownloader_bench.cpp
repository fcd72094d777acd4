// Transfers from the loopback test server through the transfer-thread wrapper, and the
// start-up switch into FIPS mode.
//
//   httpdownloader_bench [rounds, default 5]
//
// Prints, best of the rounds:
//   - MiB/s of a 10 MiB download to text and to a file, over HTTP and over TLS;
//   - the time from DownloadToString to the completion of a 5-byte download (request
//     round trip through the transfer thread);
//   - the time FipsUtils::StartCurlAndSSL takes into FIPS mode the first time (the provider's
//     self-test) and afterwards.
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

double best(int rounds, std::string const& url, std::string const& file) {
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i) {
        double seconds = timeDownload(url, file);
        if (seconds < 0) return -1;
        fastest = std::min(fastest, seconds);
    }
    return fastest;
}

void reportThroughput(const char* label, int rounds, std::string const& url, std::string const& file) {
    double seconds = best(rounds, url, file);
    if (seconds < 0)
        std::printf("  %-34s failed\n", label);
    else
        std::printf("  %-34s %8.1f MiB/s\n", label, 10.0 / seconds);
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
    reportThroughput("10 MiB to text, HTTP", rounds, http.url(tenMiB), "");
    reportThroughput("10 MiB to file, HTTP", rounds, http.url(tenMiB), file);
    reportThroughput("10 MiB to text, TLS", rounds, https.url(tenMiB), "");
    double roundTrip = best(rounds * 4, http.url("/bytes/5"), "");
    std::printf("  %-34s %8.2f ms\n", "5 bytes, request to completion", roundTrip * 1000);

    std::printf("FIPS start-up\n");
    testsupport::writeFile(folder.file(L"bootstrap.properties"), "FIPS_MODE=true\n");
    testsupport::ScopedEnv bootstrap(L"ORVANI_BOOTSTRAP_FILE", folder.file(L"bootstrap.properties").c_str());
    for (const char* label : {"StartCurlAndSSL, first", "StartCurlAndSSL, again"}) {
        LARGE_INTEGER start = now();
        bool started = orvaniutils::FipsUtils::StartCurlAndSSL();
        double seconds = secondsSince(start);
        std::printf("  %-34s %8.2f ms%s\n", label, seconds * 1000, started ? "" : " (failed)");
        orvaniutils::FipsUtils::Cleanup();
    }
    reportThroughput("10 MiB to text, TLS, FIPS mode", rounds, https.url(tenMiB), "");
    return 0;
}
