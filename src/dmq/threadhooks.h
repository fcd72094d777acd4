// Pause points inside dmq::Thread, so that a test can force the interleavings of a starting
// thread with its own end, join and deletion. Compiled into the library, never exported.
#pragma once

#include <atomic>

namespace dmq {
namespace hooks {

// Called by start() on the starting thread after the new thread exists and before its handle
// is stored, while the thread record is still locked.
extern std::atomic<void (*)()> afterThreadCreated;

}  // namespace hooks
}  // namespace dmq
