// The lock owners of src/shared/win on real threads: what each lock lets in together, that a guard
// releases on every way out and exactly once, a critical section's re-entries, and waiting on
// a condition.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "support/waiting.h"
#include "win/lock.h"

namespace {

using namespace orvaniutils::win;

// Runs on another thread, where neither a lock held here nor a critical section entered
// here counts as the caller's own.
template <class Action>
auto elsewhere(Action action) {
    decltype(action()) result{};
    std::thread([&] { result = action(); }).join();
    return result;
}

bool exclusiveFreeElsewhere(SrwLock& lock) {
    return elsewhere([&] { return static_cast<bool>(lock.tryLockExclusive()); });
}

bool enterableElsewhere(CriticalSection& section) {
    return elsewhere([&] { return static_cast<bool>(section.tryLock()); });
}

// Threads that each go in and out many times and report any moment at which someone else
// was inside too. The wait inside makes an overlap likely as soon as the lock lets one in.
template <class Enter>
int overlapsAmongThreads(Enter enter) {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                auto held = enter();
                if (inside.fetch_add(1) != 0) ++overlaps;
                SwitchToThread();
                inside.fetch_sub(1);
            }
        });
    for (auto& thread : threads) thread.join();
    return overlaps.load();
}

TEST(SrwLock, LetsOneWriterInAtATime) {
    SrwLock lock;
    EXPECT_EQ(0, overlapsAmongThreads([&] { return lock.lockExclusive(); }));
}

TEST(CriticalSection, LetsOneThreadInAtATime) {
    CriticalSection section;
    EXPECT_EQ(0, overlapsAmongThreads([&] { return section.lock(); }));
}

TEST(SrwLock, ReadersHoldItTogetherAndKeepTheWriterOut) {
    SrwLock lock;
    std::atomic<int> readers{0};
    testsupport::Event readersDone;
    auto read = [&] {
        auto held = lock.lockShared();
        ++readers;
        // Each reader stays until both are in: with one let in at a time, this would time out.
        bool together = testsupport::waitUntil([&] { return readers.load() == 2; });
        readersDone.wait();
        return together;
    };
    bool first = false, second = false;
    std::thread one([&] { first = read(); });
    std::thread two([&] { second = read(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return readers.load() == 2; }));
    EXPECT_FALSE(exclusiveFreeElsewhere(lock));
    EXPECT_TRUE(elsewhere([&] { return static_cast<bool>(lock.tryLockShared()); }));
    readersDone.set();
    one.join();
    two.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(exclusiveFreeElsewhere(lock));
}

TEST(SrwLock, AWriterKeepsReadersOutAndTheTryingOnesGetAnEmptyGuard) {
    SrwLock lock;
    auto held = lock.lockExclusive();
    EXPECT_TRUE(held);
    EXPECT_FALSE(elsewhere([&] { return static_cast<bool>(lock.tryLockShared()); }));
    EXPECT_FALSE(exclusiveFreeElsewhere(lock));
    held.reset();
    EXPECT_TRUE(exclusiveFreeElsewhere(lock));
}

TEST(LockGuards, ReleaseWhenAnExceptionLeavesTheScope) {
    SrwLock lock;
    CriticalSection section;
    auto throwHolding = [](auto lockIt) {
        try {
            auto held = lockIt();
            throw std::runtime_error("while held");
        } catch (std::runtime_error const&) {
        }
    };
    throwHolding([&] { return lock.lockExclusive(); });
    EXPECT_TRUE(exclusiveFreeElsewhere(lock));
    throwHolding([&] { return lock.lockShared(); });
    EXPECT_TRUE(exclusiveFreeElsewhere(lock));
    throwHolding([&] { return section.lock(); });
    EXPECT_TRUE(enterableElsewhere(section));
}

TEST(CriticalSection, ItsOwnerEntersAgainAndOthersWaitForTheLastLeave) {
    CriticalSection section;
    auto outer = section.lock();
    // On the owning thread neither entry waits.
    auto inner = section.lock();
    auto tried = section.tryLock();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(enterableElsewhere(section));
    tried.reset();
    inner.reset();
    EXPECT_FALSE(enterableElsewhere(section));
    outer.reset();
    EXPECT_TRUE(enterableElsewhere(section));
}

// A critical section counts its entries, so a guard that left twice would let another thread
// in while one entry is still held.
TEST(CriticalSection, AMovedGuardLeavesOnceAndOnlyFromWhereItWasMovedTo) {
    CriticalSection section;
    auto kept = section.lock();
    {
        auto first = section.lock();
        CriticalSectionGuard moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_TRUE(moved);
    }
    EXPECT_FALSE(enterableElsewhere(section));
    {
        auto assignedTo = section.lock();
        auto source = section.lock();
        // The assignment leaves the entry assignedTo held, then takes over source's.
        assignedTo = std::move(source);
    }
    EXPECT_FALSE(enterableElsewhere(section));
    kept.reset();
    EXPECT_TRUE(enterableElsewhere(section));
}

TEST(SrwLock, AGuardAssignedToReleasesItsOwnLockAndTakesOverTheOther) {
    SrwLock first, second;
    auto held = first.lockExclusive();
    held = second.lockExclusive();
    EXPECT_TRUE(exclusiveFreeElsewhere(first));
    EXPECT_FALSE(exclusiveFreeElsewhere(second));
    SrwExclusiveGuard movedTo(std::move(held));
    EXPECT_FALSE(held);
    movedTo.reset();
    EXPECT_TRUE(exclusiveFreeElsewhere(second));
}

// Critical sections the tree does not own (one in an exported class's layout) are entered
// through the same guard.
TEST(CriticalSection, OneOwnedElsewhereIsLeftByItsGuard) {
    CRITICAL_SECTION raw;
    InitializeCriticalSection(&raw);
    auto tryElsewhere = [&] {
        return elsewhere([&] {
            if (!TryEnterCriticalSection(&raw)) return false;
            LeaveCriticalSection(&raw);
            return true;
        });
    };
    {
        auto entered = enterCriticalSection(raw);
        EXPECT_FALSE(tryElsewhere());
    }
    EXPECT_TRUE(tryElsewhere());
    DeleteCriticalSection(&raw);
}

TEST(ConditionVariable, AWaiterWakesOnceTheConditionIsMadeTrueUnderTheLock) {
    SrwLock lock;
    ConditionVariable changed;
    bool ready = false;
    std::atomic<bool> waiting{false};
    bool sawReady = false;
    std::thread waiter([&] {
        auto held = lock.lockExclusive();
        waiting = true;
        changed.wait(held, [&] { return ready; });
        sawReady = ready;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return waiting.load(); }));
    {
        auto held = lock.lockExclusive();
        ready = true;
    }
    changed.wakeAll();
    waiter.join();
    EXPECT_TRUE(sawReady);
    // The waiter held the lock again when it left the wait, and let it go with its guard.
    EXPECT_TRUE(exclusiveFreeElsewhere(lock));
}

TEST(ConditionVariable, ATimedWaitTellsTheConditionItEndedWith) {
    SrwLock lock;
    ConditionVariable changed;
    int wakes = 0;
    auto held = lock.lockExclusive();
    // Never made true: the wait ends with the time, still holding the lock.
    EXPECT_FALSE(changed.waitFor(held, 20, [] { return false; }));
    EXPECT_FALSE(exclusiveFreeElsewhere(lock));
    // Made true by another thread while this one waits with the lock let go.
    std::thread waker([&] {
        auto other = lock.lockExclusive();
        ++wakes;
        changed.wakeOne();
    });
    EXPECT_TRUE(changed.waitFor(held, testsupport::kPatienceMs, [&] { return wakes == 1; }));
    held.reset();
    waker.join();
}

}  // namespace
