// The HTTP server of the transfer tests: tests/helpers/http_test_server.exe run as a child
// process on an ephemeral port of 127.0.0.1, with a temporary folder of its own. It ends
// with this object (its standard input closes).
//
//     testsupport::LoopbackHttpServer server;
//     ASSERT_TRUE(server.started());
//     downloader.DownloadToString(server.url("/bytes/5"), ...);
#pragma once

#include <windows.h>

#include <string>

#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace testsupport {

class LoopbackHttpServer {
public:
    enum class Scheme {
        Http,
        Https,
        HttpsChaCha20Only  // TLS 1.3 with ChaCha20-Poly1305 only, which FIPS mode refuses
    };

    explicit LoopbackHttpServer(Scheme scheme = Scheme::Http);
    ~LoopbackHttpServer();
    LoopbackHttpServer(LoopbackHttpServer const&) = delete;
    LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

    bool started() const { return port_ != 0; }
    unsigned port() const { return port_; }
    // "http://127.0.0.1:<port><path>" (https with the TLS schemes).
    std::string url(std::string const& path) const;
    // The PEM file of the server's self-signed certificate (the TLS schemes).
    std::string certificatePath() const { return utf8(folder_.file(L"server.pem")); }
    // What the server received with the last POST.
    std::string postedBody() const { return readFile(folder_.file(L"post.body")); }
    std::string postedContentType() const { return readFile(folder_.file(L"post.type")); }

private:
    TempDir folder_;
    Scheme scheme_;
    orvaniutils::win::UniqueHandle process_;
    orvaniutils::win::UniqueHandle input_;
    unsigned port_ = 0;
};

}  // namespace testsupport
