#include "dmq/mutex.h"

#include "win/lock.h"

namespace dmq {

Mutex::Mutex() : section(new orvaniutils::win::CriticalSection) {}

Mutex::~Mutex() { delete section; }

// Entering and leaving are separate calls here, so the guard of the critical section is let
// go once entered and taken up again to leave.
int Mutex::lock() {
    static_cast<void>(section->lock().release());
    return 0;
}

int Mutex::unlock() {
    orvaniutils::win::CriticalSectionGuard entered(section->get());
    return 0;
}

ScopedLock::ScopedLock(Mutex& m) : mutex(&m) { mutex->lock(); }

ScopedLock::~ScopedLock() { mutex->unlock(); }

}  // namespace dmq
