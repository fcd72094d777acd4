// A re-entrant lock over a Windows critical section, and its scope guard. Compiled into the
// library for its own use; not exported.
#pragma once

struct _RTL_CRITICAL_SECTION;

namespace dmq {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

    // Both return 0. The owner may lock again; each lock needs its unlock.
    int lock();
    int unlock();

private:
    _RTL_CRITICAL_SECTION* section;
};

class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex);
    ~ScopedLock();
    ScopedLock(ScopedLock const&) = delete;
    ScopedLock& operator=(ScopedLock const&) = delete;

private:
    Mutex* mutex;
};

}  // namespace dmq
