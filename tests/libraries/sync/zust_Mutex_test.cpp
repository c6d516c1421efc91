/*
 * Checks zust::Mutex as a recursive lock owned by one thread: the holder locks again at once, each
 * lock needs its own unlock, an unlock by a thread that does not hold it answers false, and a
 * timed lock gives up after its time-out. Copies and assignment give handles to one mutex, and
 * destroying a handle does not unlock it. otherThreadCanLock probes from a fresh thread, since the
 * holder's own lock would always succeed.
 */
#include "zust_Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

namespace {

// Whether another thread can lock the mutex right now (unlocking again).
bool otherThreadCanLock(const zust::Mutex& mutex, unsigned int ms = 0)
{
    bool locked = false;
    // With the default ms of 0 the probe only polls; a lock it wins is released at once, so
    // probing leaves the mutex as it found it.
    std::thread other([&] {
        locked = mutex.lock(ms);
        if (locked) {
            mutex.unlock();
        }
    });
    other.join();
    return locked;
}

}  // namespace

TEST(Mutex, HolderLocksAgainAtOnceAndOthersWaitForAsManyUnlocks)
{
    zust::Mutex mutex;
    ASSERT_TRUE(mutex.lock(0));
    EXPECT_TRUE(mutex.lock(0));
    // lock, lockExclusive and wait each count as one more level for the holder: four levels, so
    // four unlocks are needed before another thread gets in, and a fifth unlock answers false.
    EXPECT_TRUE(mutex.lockExclusive(100));
    EXPECT_TRUE(mutex.wait(zust::WAIT_INFINITE));
    for (int level = 4; level > 0; --level) {
        EXPECT_FALSE(otherThreadCanLock(mutex)) << "levels held: " << level;
        EXPECT_TRUE(mutex.unlock());
    }
    EXPECT_TRUE(otherThreadCanLock(mutex));
    EXPECT_FALSE(mutex.unlock());
}

TEST(Mutex, UnlockByAThreadThatDoesNotHoldItAnswersFalse)
{
    // Created locked, so the creating thread holds it and the other thread's unlock must fail
    // without releasing it.
    zust::Mutex mutex(true);
    bool unlocked = true;
    std::thread other([&] { unlocked = mutex.unlock(); });
    other.join();
    EXPECT_FALSE(unlocked);
    EXPECT_FALSE(otherThreadCanLock(mutex));
    EXPECT_TRUE(mutex.unlock());
}

TEST(Mutex, CreatedLockedIsHeldByTheCreatingThread)
{
    zust::Mutex mutex(true);
    EXPECT_FALSE(otherThreadCanLock(mutex));
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(otherThreadCanLock(mutex));
}

TEST(Mutex, CopyIsTheSameMutex)
{
    zust::Mutex mutex;
    zust::Mutex copy(mutex);
    ASSERT_TRUE(copy.lock(0));
    EXPECT_FALSE(otherThreadCanLock(mutex));
    zust::Mutex assigned;
    // After assignment the lock taken through copy is released through assigned, since all three
    // handles name one mutex.
    assigned = copy;
    EXPECT_TRUE(assigned.unlock());
    EXPECT_TRUE(otherThreadCanLock(mutex));
}

TEST(Mutex, TimedLockGivesUpAfterItsTimeOutAndSucceedsOnceFreed)
{
    zust::Mutex mutex(true);
    bool locked = true;
    long long elapsed = 0;
    std::thread other([&] {
        Stopwatch watch;
        locked = mutex.lock(100);
        elapsed = watch.elapsedMs();
    });
    other.join();
    EXPECT_FALSE(locked);
    // The holder never releases during this wait, so the 100 ms lock must fail after at least 100
    // ms.
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 100 + SLOW_LIMIT_MS);

    // A waiter with time left gets the mutex as soon as it is freed.
    std::atomic<bool> started(false);
    std::thread waiter([&] {
        started = true;
        locked = mutex.lock(10000);
        if (locked) {
            mutex.unlock();
        }
    });
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Released by the creating thread, which has held it since construction; the waiter still has
    // most of its 10000 ms left.
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(locked);
}

TEST(Mutex, DestroyingAHandleLeavesTheSharedMutexLocked)
{
    zust::Mutex mutex;
    {
        zust::Mutex copy(mutex);
        ASSERT_TRUE(copy.lock(0));
    }
    EXPECT_FALSE(otherThreadCanLock(mutex));
    EXPECT_TRUE(mutex.unlock());
}

TEST(Mutex, GuardsACounterAcrossThreads)
{
    zust::Mutex mutex;
    int counter = 0;
    auto body = [&] {
        for (int i = 0; i < 2000; ++i) {
            // Odd rounds wait without limit and even ones up to 15000 ms, so both kinds of lock
            // guard the counter.
            ASSERT_TRUE(mutex.lock(i % 2 ? zust::WAIT_INFINITE : 15000));
            ++counter;
            mutex.unlock();
        }
    };
    std::thread a(body);
    std::thread b(body);
    std::thread c(body);
    a.join();
    b.join();
    c.join();
    // Three threads of 2000 increments each give 6000; an increment lost to an unguarded overlap
    // would leave fewer.
    EXPECT_EQ(6000, counter);
}
