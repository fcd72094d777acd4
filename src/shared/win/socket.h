// The owner of a Windows Sockets socket (kept apart so that only the code that uses sockets
// includes Winsock).
#pragma once

#include <winsock2.h>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

struct InvalidSocketIsEmpty {
    static constexpr SOCKET empty() noexcept { return INVALID_SOCKET; }
    static bool isEmpty(SOCKET value) noexcept { return value == INVALID_SOCKET; }
};

using UniqueSocket = UniqueAny<SOCKET, &::closesocket, InvalidSocketIsEmpty>;

}  // namespace win
}  // namespace orvaniutils
