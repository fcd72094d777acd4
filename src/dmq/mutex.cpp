/*
 * Keeps the critical section on the heap, so the header needs only a forward declaration; a
 * ScopedLock stores a bare pointer, so its mutex must outlive it.
 */
#include "dmq/mutex.h"

#include <windows.h>

namespace dmq {

Mutex::Mutex() : section(new CRITICAL_SECTION) { InitializeCriticalSection(section); }

Mutex::~Mutex() {
    DeleteCriticalSection(section);
    delete section;
}

int Mutex::lock() {
    EnterCriticalSection(section);
    return 0;
}

int Mutex::unlock() {
    LeaveCriticalSection(section);
    return 0;
}

ScopedLock::ScopedLock(Mutex& m) : mutex(&m) { mutex->lock(); }

ScopedLock::~ScopedLock() { mutex->unlock(); }

}  // namespace dmq
