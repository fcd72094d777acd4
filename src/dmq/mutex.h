// A re-entrant lock over a Windows critical section, and its scope guard: the framework's
// names over the critical section owner of src/shared/win. Compiled into the library for its own
// use; not exported.
#pragma once

namespace orvaniutils {
namespace win {
class CriticalSection;
}  // namespace win
}  // namespace orvaniutils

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
    orvaniutils::win::CriticalSection* section;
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
