// dmq::Thread's seams: pause points inside it, so that a test can force the interleavings of a
// starting thread with its own end, join and deletion.
#pragma once

#include "seam.h"

namespace dmq {
namespace internal {

// Called, when set, by start() on the starting thread after the new thread exists and before
// its handle is stored, while the thread record is still locked. Unset at first.
extern orvaniutils::internal::Seam<void (*)()> afterThreadCreated;

}  // namespace internal
}  // namespace dmq
