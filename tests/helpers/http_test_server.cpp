// A small HTTP/1.1 server on 127.0.0.1 for the transfer tests, optionally over TLS with a
// certificate it makes itself at start (test material, never trusted outside the test).
//
//   http_test_server.exe <folder> [--tls | --tls-chacha20]
//
// Listens on an ephemeral loopback port and writes "PORT <n>" to standard output. With --tls
// it first writes its certificate to <folder>\server.pem; --tls-chacha20 does the same but
// offers nothing except TLS 1.3 with ChaCha20-Poly1305, an algorithm outside FIPS 140, so
// only a client that is not in FIPS mode can talk to it. Each POST body goes to
// <folder>\post.body with its content type in <folder>\post.type before the answer is sent.
// It ends when its standard input reaches end of file (the test closed it or ended).
//
// Routes (every answer closes the connection):
//   GET  /bytes/<n>        200, n bytes of a fixed pattern, with Content-Length
//   GET  /status/<code>    that status, a short text body (none for 204, 205 and 304)
//   GET  /redirect/<n>     302 to /bytes/<n>
//   GET  /stall            reads the request, never answers
//   GET  /drip/<n>         announces n bytes, sends the first 1024, then stalls
//   GET  /pause/<ms>/<n>   announces n bytes, sends the first 1024, waits ms, sends the rest
//   GET  /trickle/<ms>/<n> announces n bytes, sends them one at a time, ms apart
//   GET  /raw/<name>       a fixed answer that is no proper HTTP answer (kRawAnswers)
//   POST /form             records the body, 200 "ok"
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "support/httppattern.h"
#include "win/scopedhandle.h"
#include "win/socket.h"
#include "win/utf.h"

namespace {

using orvaniutils::win::UniqueSocket;

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = size_t(64) << 20;
constexpr size_t kDripBytes = 1024;
// Holds the records of one 64 KiB write with their headers and tags.
constexpr long kTlsWriteBufferBytes = 80 * 1024;

// Answers a transfer library has to take for what they are, not for a success.
struct RawAnswer {
    const char* name;
    const char* bytes;
} const kRawAnswers[] = {
    {"garbage", "this is no HTTP answer\r\n\r\nat all\r\n"},
    {"bad-status-line", "HTTP/1.1 abc\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
    {"unknown-version", "HTTP/7.5 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
    {"redirect-to-ftp",
     "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:1/x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
};

std::wstring folder;
SSL_CTX* tlsContext = nullptr;

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

class Connection {
public:
    explicit Connection(UniqueSocket socket) : socket_(std::move(socket)) {}

    // Records reach the socket through a write buffer, so the records of one write leave in
    // one send as from a server with buffered output; one send per 16 KiB record would make
    // the server, not the client, the limit of a TLS transfer under Wine.
    bool startTls() {
        ssl_.reset(SSL_new(tlsContext));
        if (!ssl_) return false;
        BIO* socketBio = BIO_new_socket(static_cast<int>(socket_.get()), BIO_NOCLOSE);
        BIO* buffered = BIO_new(BIO_f_buffer());
        if (!socketBio || !buffered || BIO_set_write_buffer_size(buffered, kTlsWriteBufferBytes) != 1) {
            BIO_free(socketBio);
            BIO_free(buffered);
            return false;
        }
        // The socket BIO ends the write chain and is the read side too: one reference each.
        BIO_up_ref(socketBio);
        SSL_set_bio(ssl_.get(), socketBio, BIO_push(buffered, socketBio));
        return SSL_accept(ssl_.get()) == 1;
    }

    int read(char* buffer, int size) {
        if (ssl_) return SSL_read(ssl_.get(), buffer, size);
        return recv(socket_.get(), buffer, size, 0);
    }

    bool write(std::string const& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            int chunk = static_cast<int>(std::min<size_t>(data.size() - sent, 64 * 1024));
            int n = ssl_ ? SSL_write(ssl_.get(), data.data() + sent, chunk)
                         : send(socket_.get(), data.data() + sent, chunk, 0);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return !ssl_ || BIO_flush(SSL_get_wbio(ssl_.get())) == 1;
    }

    // Holds the connection open without answering until the client gives up.
    void stall() {
        char buffer[256];
        while (read(buffer, sizeof buffer) > 0) {
        }
    }

    void close() {
        if (ssl_) {
            SSL_shutdown(ssl_.get());
            BIO_flush(SSL_get_wbio(ssl_.get()));
        }
        shutdown(socket_.get(), SD_SEND);
    }

private:
    UniqueSocket socket_;
    std::unique_ptr<SSL, SslDeleter> ssl_;
};

struct Request {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
};

std::string headerValue(std::string const& head, std::string const& name) {
    std::string lowered = head;
    for (char& c : lowered) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    std::string key = "\r\n" + name + ":";
    size_t at = lowered.find(key);
    if (at == std::string::npos) return std::string();
    size_t begin = head.find_first_not_of(' ', at + key.size());
    size_t end = head.find("\r\n", begin);
    return head.substr(begin, end - begin);
}

bool readRequest(Connection& connection, Request& request) {
    std::string data;
    char buffer[16 * 1024];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHeaderBytes) return false;
        int n = connection.read(buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headEnd);
    size_t space = head.find(' ');
    size_t space2 = head.find(' ', space + 1);
    if (space == std::string::npos || space2 == std::string::npos) return false;
    request.method = head.substr(0, space);
    request.path = head.substr(space + 1, space2 - space - 1);
    request.contentType = headerValue(head, "content-type");
    size_t length = std::strtoul(headerValue(head, "content-length").c_str(), nullptr, 10);
    if (length > kMaxBodyBytes) return false;
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        int n = connection.read(buffer, sizeof buffer);
        if (n <= 0) return false;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::string responseHead(int status, const char* reason, size_t length, std::string const& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" + extra + "\r\n";
}

void writeWholeFile(std::wstring const& path, std::string const& content) {
    orvaniutils::win::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

bool startsWith(std::string const& text, const char* prefix) {
    return text.compare(0, strlen(prefix), prefix) == 0;
}

size_t numberAfter(std::string const& path, const char* prefix) {
    return std::strtoul(path.c_str() + strlen(prefix), nullptr, 10);
}

// "<prefix><first>/<second>".
void twoNumbersAfter(std::string const& path, const char* prefix, size_t& first, size_t& second) {
    char* end = nullptr;
    first = std::strtoul(path.c_str() + strlen(prefix), &end, 10);
    second = *end == '/' ? std::strtoul(end + 1, nullptr, 10) : 0;
}

bool withoutBody(int status) { return status == 204 || status == 205 || status == 304; }

void sendPattern(Connection& connection, size_t offset, size_t count) {
    const size_t chunk = 64 * 1024;
    for (size_t done = 0; done < count;) {
        size_t n = std::min(chunk, count - done);
        if (!connection.write(httptest::patternBytes(offset + done, n))) return;
        done += n;
    }
}

void serve(Connection& connection) {
    Request request;
    if (!readRequest(connection, request)) return;
    std::string const& path = request.path;
    if (request.method == "POST" && path == "/form") {
        writeWholeFile(folder + L"\\post.body", request.body);
        writeWholeFile(folder + L"\\post.type", request.contentType);
        connection.write(responseHead(200, "OK", 2) + "ok");
    } else if (startsWith(path, "/bytes/")) {
        size_t count = numberAfter(path, "/bytes/");
        if (connection.write(responseHead(200, "OK", count, "Content-Type: application/octet-stream\r\n")))
            sendPattern(connection, 0, count);
    } else if (startsWith(path, "/status/")) {
        int status = static_cast<int>(numberAfter(path, "/status/"));
        std::string body = withoutBody(status) ? std::string() : "status " + std::to_string(status);
        connection.write(responseHead(status, "Test", body.size()) + body);
    } else if (startsWith(path, "/redirect/")) {
        connection.write(
            responseHead(302, "Found", 0, "Location: /bytes/" + path.substr(strlen("/redirect/")) + "\r\n"));
    } else if (path == "/stall") {
        connection.stall();
        return;
    } else if (startsWith(path, "/pause/")) {
        size_t ms = 0, count = 0;
        twoNumbersAfter(path, "/pause/", ms, count);
        size_t first = std::min(count, kDripBytes);
        if (connection.write(responseHead(200, "OK", count))) {
            sendPattern(connection, 0, first);
            Sleep(static_cast<DWORD>(ms));
            sendPattern(connection, first, count - first);
        }
    } else if (startsWith(path, "/trickle/")) {
        size_t ms = 0, count = 0;
        twoNumbersAfter(path, "/trickle/", ms, count);
        bool sending = connection.write(responseHead(200, "OK", count));
        for (size_t i = 0; sending && i < count; ++i) {
            if (i > 0) Sleep(static_cast<DWORD>(ms));
            sending = connection.write(httptest::patternBytes(i, 1));
        }
    } else if (startsWith(path, "/raw/")) {
        std::string name = path.substr(strlen("/raw/"));
        for (RawAnswer const& answer : kRawAnswers)
            if (name == answer.name) connection.write(answer.bytes);
    } else if (startsWith(path, "/drip/")) {
        size_t count = numberAfter(path, "/drip/");
        if (connection.write(responseHead(200, "OK", count)))
            sendPattern(connection, 0, std::min(count, kDripBytes));
        connection.stall();
        return;
    } else {
        connection.write(responseHead(404, "Not Found", 9) + "not found");
    }
    connection.close();
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

bool addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return false;
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A P-256 key and a self-signed certificate for 127.0.0.1, valid for a day: algorithms a
// FIPS-mode client accepts.
bool setUpTls(bool chacha20Only) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    if (!key || !certificate) return false;
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()),
                     static_cast<long>(GetTickCount() & 0x7FFFFFFF));
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    if (!addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1") ||
        !addExtension(certificate.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return false;

    tlsContext = SSL_CTX_new(TLS_server_method());
    if (tlsContext != nullptr && chacha20Only &&
        (SSL_CTX_set_min_proto_version(tlsContext, TLS1_3_VERSION) != 1 ||
         SSL_CTX_set_ciphersuites(tlsContext, "TLS_CHACHA20_POLY1305_SHA256") != 1))
        return false;
    if (tlsContext == nullptr || SSL_CTX_use_certificate(tlsContext, certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tlsContext, key.get()) != 1)
        return false;

    BIO* pem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(pem, certificate.get());
    char* data = nullptr;
    long size = BIO_get_mem_data(pem, &data);
    writeWholeFile(folder + L"\\server.pem", std::string(data, static_cast<size_t>(size)));
    BIO_free(pem);
    return true;
}

void endWhenInputCloses() {
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    // Connection threads may sit in blocking calls; nothing of theirs needs an orderly end.
    TerminateProcess(GetCurrentProcess(), 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    folder = argv[1];
    std::wstring option = argc > 2 ? argv[2] : L"";
    bool chacha20Only = option == L"--tls-chacha20";
    bool tls = chacha20Only || option == L"--tls";

    const orvaniutils::win::WinsockScope winsock;
    if (!winsock.started()) return 3;
    if (tls && !setUpTls(chacha20Only)) return 4;

    UniqueSocket listener = orvaniutils::win::openTcpSocket();
    const unsigned short port = orvaniutils::win::listenOnLoopback(listener.get());
    if (port == 0) return 5;
    std::printf("PORT %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    std::thread(endWhenInputCloses).detach();
    for (;;) {
        UniqueSocket client(accept(listener.get(), nullptr, nullptr));
        if (!client) continue;
        std::thread([socket = std::move(client), tls]() mutable {
            Connection connection(std::move(socket));
            if (!tls || connection.startTls()) serve(connection);
        }).detach();
    }
}
