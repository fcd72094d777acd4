/*
 * Runs an HTTP server as a child process and talks to it over two pipes: one brings back the port
 * it prints, the other is its standard input, held open for the life of the object. The
 * constructor creates the pipes, starts the child and waits for the port. A failure on the way
 * leaves port_ at 0, which started() reports as false.
 */
#include "support/loopbackhttpserver.h"

#include <cstdlib>

#include "support/childprocess.h"
#include "support/waiting.h"

namespace testsupport {

using orvaniutils::win::UniqueHandle;

namespace {

// Reads the server's first line ("PORT <n>") within the patience time.
unsigned readPort(HANDLE output) {
    std::string text;
    // ReadFile on an empty pipe would block beyond the patience time, so the pipe is peeked first.
    // A failed peek ends the wait early, and the prefix check then decides on what has arrived.
    bool arrived = waitUntil([&] {
        DWORD available = 0;
        if (!PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr)) return true;
        if (available > 0) {
            char buffer[64];
            DWORD read = 0;
            if (ReadFile(output, buffer, sizeof buffer < available ? sizeof buffer : available, &read,
                         nullptr))
                text.append(buffer, read);
        }
        return text.find('\n') != std::string::npos;
    });
    if (!arrived || text.compare(0, 5, "PORT ") != 0) return 0;
    // strtoul stops at the line end, so "PORT 8080" followed by a newline gives 8080.
    return static_cast<unsigned>(std::strtoul(text.c_str() + 5, nullptr, 10));
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Scheme scheme) : scheme_(scheme) {
    UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
    if (!CreatePipe(inputRead.receive(), inputWrite.receive(), nullptr, 0) ||
        !CreatePipe(outputRead.receive(), outputWrite.receive(), nullptr, 0))
        return;

    std::wstring commandLine = L"http_test_server.exe \"" + folder_.path() + L"\"";
    if (scheme == Scheme::Https) commandLine += L" --tls";
    if (scheme == Scheme::HttpsChaCha20Only) commandLine += L" --tls-chacha20";
    testsupport::ChildOptions pipes;
    pipes.output = outputWrite.get();
    pipes.input = inputRead.get();
    testsupport::StartedChild server = testsupport::startChild(commandLine, pipes);
    if (!server) return;
    process_ = std::move(server.process);
    // Kept open because closing this end is the server's signal to stop.
    input_ = std::move(inputWrite);
    // Only the child keeps these ends, so a dead server shows as a broken pipe.
    inputRead.reset();
    outputWrite.reset();
    port_ = readPort(outputRead.get());
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The input closes before the wait; the other way round, the wait would run its full time with
    // the server still serving.
    input_.reset();
    if (process_ && WaitForSingleObject(process_.get(), kPatienceMs) != WAIT_OBJECT_0)
        TerminateProcess(process_.get(), 1);
}

std::string LoopbackHttpServer::url(std::string const& path) const {
    return std::string(scheme_ == Scheme::Http ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_) +
           path;
}

}  // namespace testsupport
