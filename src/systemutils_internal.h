// Pieces of SystemUtils that the tests reach directly: the version table, the cache behind the
// device queries, and the seam of the routing tables' source.
#pragma once

// Winsock 2 before the routing-table types, which need its address structures.
#include <winsock2.h>
// clang-format off
#include <ws2ipdef.h>
#include <iphlpapi.h>
// clang-format on
#include <windows.h>

#include <string>

#include "orvaniutils/systemutils.h"
#include "seam.h"
#include "win/lock.h"

namespace orvaniutils {
namespace internal {

// The Windows version the client sees for a platform identifier and version numbers.
WIN_OSVERSION osVersionFor(DWORD platformId, DWORD major, DWORD minor);

// One line of a command's output, worked out once per process. A run that fails caches
// "unknown", which is never retried; a run that printed no line break caches nothing, so the
// next call runs the command again. Concurrent first calls run the command once. The program,
// when given, is the full path of the one to run (see SystemUtils::executeDeviceCMD).
class CommandOutputCache {
public:
    std::string get(std::string const& command, const wchar_t* program = nullptr);

private:
    win::SrwLock lock_;
    std::string value_;
};

// Where the routing tables come from: GetIpForwardTable2 and FreeMibTable of the system, or
// a test's replacement.
struct ForwardTableSource {
    DWORD(WINAPI* fetch)(ADDRESS_FAMILY family, PMIB_IPFORWARD_TABLE2* table);
    VOID(WINAPI* release)(PVOID memory);
};

// The source of the routing tables; null, which stands for the system's. A replacement must
// outlive its use.
extern Seam<ForwardTableSource const*> forwardTableSource;

}  // namespace internal
}  // namespace orvaniutils
