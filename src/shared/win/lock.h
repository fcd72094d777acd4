// Owners for the two kinds of lock the tree takes, each held through a guard that releases it
// on every way out of the scope, an exception's included.
//
//     win::SrwLock lock;                        // constexpr: ready before any code runs
//     {
//         auto held = lock.lockExclusive();     // or lockShared() for readers
//         ...
//     }
//
//     win::CriticalSection section;
//     auto entered = section.lock();            // the owning thread may enter again
//
// An SRW lock is the default: small, nothing to clean up, and fit for static storage. It is
// not re-entrant, so a thread that holds it and asks again waits forever. A critical section
// counts the re-entries of the thread that owns it; it is the lock for code that may call
// back into itself while holding it.
//
// A guard is move-only: the guard moved to releases the lock, the one moved from releases
// nothing. Header-only, like the rest of src/shared/win.
#pragma once

#include <windows.h>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

// A held lock, owned like a handle: the release that matches how it was taken.
using SrwExclusiveGuard = UniqueAny<SRWLOCK*, &::ReleaseSRWLockExclusive>;
using SrwSharedGuard = UniqueAny<SRWLOCK*, &::ReleaseSRWLockShared>;
using CriticalSectionGuard = UniqueAny<CRITICAL_SECTION*, &::LeaveCriticalSection>;

class SrwLock {
public:
    constexpr SrwLock() noexcept = default;
    SrwLock(SrwLock const&) = delete;
    SrwLock& operator=(SrwLock const&) = delete;

    [[nodiscard]] SrwExclusiveGuard lockExclusive() noexcept {
        AcquireSRWLockExclusive(&lock_);
        return SrwExclusiveGuard(&lock_);
    }

    // Any number of threads may hold the lock shared at once, while none holds it exclusive.
    [[nodiscard]] SrwSharedGuard lockShared() noexcept {
        AcquireSRWLockShared(&lock_);
        return SrwSharedGuard(&lock_);
    }

    // Empty guards when the lock cannot be had at once.
    [[nodiscard]] SrwExclusiveGuard tryLockExclusive() noexcept {
        return SrwExclusiveGuard(TryAcquireSRWLockExclusive(&lock_) ? &lock_ : nullptr);
    }
    [[nodiscard]] SrwSharedGuard tryLockShared() noexcept {
        return SrwSharedGuard(TryAcquireSRWLockShared(&lock_) ? &lock_ : nullptr);
    }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// Enters a critical section that something else owns (one in the layout of an exported class,
// say); the guard leaves it.
[[nodiscard]] inline CriticalSectionGuard enterCriticalSection(CRITICAL_SECTION& section) noexcept {
    EnterCriticalSection(&section);
    return CriticalSectionGuard(&section);
}

class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(CriticalSection const&) = delete;
    CriticalSection& operator=(CriticalSection const&) = delete;

    // Each entry needs its own leave, so a re-entry takes a guard of its own.
    [[nodiscard]] CriticalSectionGuard lock() noexcept { return enterCriticalSection(section_); }
    // An empty guard when another thread owns the critical section.
    [[nodiscard]] CriticalSectionGuard tryLock() noexcept {
        return CriticalSectionGuard(TryEnterCriticalSection(&section_) ? &section_ : nullptr);
    }

    // For a guard taken up again: a lock whose entering and leaving are separate calls lets
    // its guard go on entering (release()) and leaves with CriticalSectionGuard(get()).
    CRITICAL_SECTION* get() noexcept { return &section_; }

private:
    CRITICAL_SECTION section_;
};

// Threads waiting, with an SrwLock held exclusive, for a condition that another thread makes
// true under that lock and then wakes them. A wait may end without a wake, so each wait takes
// its condition and checks it, always with the lock held. The guard passed must hold its lock.
class ConditionVariable {
public:
    constexpr ConditionVariable() noexcept = default;
    ConditionVariable(ConditionVariable const&) = delete;
    ConditionVariable& operator=(ConditionVariable const&) = delete;

    template <class Condition>
    void wait(SrwExclusiveGuard& held, Condition condition) {
        while (!condition()) sleep(held, INFINITE);
    }

    // As wait, for at most the time given; what the condition says last.
    template <class Condition>
    bool waitFor(SrwExclusiveGuard& held, DWORD milliseconds, Condition condition) {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (!condition()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            sleep(held, static_cast<DWORD>(deadline - now));
        }
        return true;
    }

    void wakeOne() noexcept { WakeConditionVariable(&variable_); }
    void wakeAll() noexcept { WakeAllConditionVariable(&variable_); }

private:
    void sleep(SrwExclusiveGuard& held, DWORD milliseconds) noexcept {
        SleepConditionVariableSRW(&variable_, held.get(), milliseconds, 0);
    }

    CONDITION_VARIABLE variable_ = CONDITION_VARIABLE_INIT;
};

}  // namespace win
}  // namespace orvaniutils
