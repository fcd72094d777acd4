// Windows Sockets for the library, the tools and the tests: the socket library's start-up, the
// owner of a socket, and the few steps every IPv4 user of the loopback writes (kept apart so
// that only the code that uses sockets includes Winsock).
//
// Inside the library the socket functions are imports on first use (src/firstuseimports.cpp):
// these inline helpers call them as any caller does, so a library built into OrvaniUtils.dll
// loads ws2_32.dll only when a socket is first wanted, and a missing ws2_32.dll fails the
// start-up with WSASYSNOTREADY. Helpers that the library does not call (those that read a bound
// port) add no import to it.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

struct InvalidSocketIsEmpty {
    static constexpr SOCKET empty() noexcept { return INVALID_SOCKET; }
    static bool isEmpty(SOCKET value) noexcept { return value == INVALID_SOCKET; }
};

using UniqueSocket = UniqueAny<SOCKET, &::closesocket, InvalidSocketIsEmpty>;

// Windows Sockets 2.2, started for as long as the object lives. The system counts start-ups, so
// scopes nest freely; each one that started ends its own start-up, and one that did not start
// ends nothing. It can be moved, not assigned: the scope moved into ends the start-up.
class WinsockScope {
public:
    WinsockScope() noexcept {
        WSADATA data;
        error_ = ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockScope() {
        if (started()) ::WSACleanup();
    }
    WinsockScope(WinsockScope&& other) noexcept : error_(std::exchange(other.error_, kHandedOver)) {}
    WinsockScope(WinsockScope const&) = delete;
    WinsockScope& operator=(WinsockScope const&) = delete;
    WinsockScope& operator=(WinsockScope&&) = delete;

    bool started() const noexcept { return error_ == 0; }
    // WSAStartup's own result: 0, or why the socket library did not start (WSANOTINITIALISED
    // in a scope whose start-up was moved to another).
    int error() const noexcept { return error_; }

private:
    static constexpr int kHandedOver = WSANOTINITIALISED;
    int error_;
};

// An IPv4 address (in network order) and port as the socket functions take them.
inline sockaddr_in ipv4Address(std::uint32_t networkOrderAddress, unsigned short port) noexcept {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrderAddress;
    address.sin_port = htons(port);
    return address;
}

// 127.0.0.1 at the port; port 0 binds to a port the system chooses.
inline sockaddr_in loopbackAddress(unsigned short port) noexcept {
    return ipv4Address(htonl(INADDR_LOOPBACK), port);
}

inline UniqueSocket openUdpSocket() noexcept {
    return UniqueSocket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}
inline UniqueSocket openTcpSocket() noexcept {
    return UniqueSocket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

// bind's own result: 0, or SOCKET_ERROR.
inline int bindTo(SOCKET socket, sockaddr_in const& address) noexcept {
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A receive that waits longer fails with WSAETIMEDOUT; 0 waits for ever.
inline bool setReceiveTimeout(SOCKET socket, DWORD milliseconds) noexcept {
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                        sizeof milliseconds) == 0;
}

// One datagram of the text's bytes, without a terminator; sendto's own result.
inline int sendTextTo(SOCKET socket, std::string_view text, sockaddr_in const& to) noexcept {
    return ::sendto(socket, text.data(), static_cast<int>(text.size()), 0,
                    reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// One datagram into the buffer, its sender into from; recvfrom's own result (the bytes
// received, or SOCKET_ERROR).
inline int receiveFrom(SOCKET socket, char* buffer, int size, sockaddr_in& from) noexcept {
    int length = sizeof from;
    return ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
}

// The port the socket is bound to, 0 when it is bound to none.
inline unsigned short boundPort(SOCKET socket) noexcept {
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
    return ntohs(bound.sin_port);
}

// Binds the socket to 127.0.0.1 at a port the system chooses: that port, 0 when it failed.
inline unsigned short bindToLoopback(SOCKET socket) noexcept {
    return bindTo(socket, loopbackAddress(0)) == 0 ? boundPort(socket) : 0;
}

// Binds the stream socket to 127.0.0.1 at a port the system chooses and listens there: that
// port, 0 when either step failed.
inline unsigned short listenOnLoopback(SOCKET socket, int backlog = SOMAXCONN) noexcept {
    const unsigned short port = bindToLoopback(socket);
    return port != 0 && ::listen(socket, backlog) == 0 ? port : 0;
}

// A port of 127.0.0.1 that nothing was bound to a moment ago (SOCK_DGRAM or SOCK_STREAM): one
// the system chose for a socket bound there and closed again; 0 when none could be had.
inline unsigned short freeLoopbackPort(int type) noexcept {
    UniqueSocket probe(::socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP));
    return probe ? bindToLoopback(probe.get()) : 0;
}

}  // namespace win
}  // namespace orvaniutils
