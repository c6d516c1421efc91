/*
 * Tests a value guarded by a reader/writer mutex and handed out through smart pointers. A write
 * pointer gives one thread exclusive access and a read pointer gives shared access; the hold ends
 * when the last copy of a pointer is nulled or destroyed. Helpers probe the vault from a new
 * thread, because a thread that already holds the vault is treated differently from other threads.
 * The cases cover nesting within one thread, time-outs that leave no lock behind, a waiting writer
 * holding off new readers, and downgrading a write pointer to a read pointer. They also cover
 * copy/assign/exchange, null dereference exceptions and the messages printed when a locked vault
 * is destroyed.
 */
#include "zust_VaultSafePtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

namespace {

typedef zust::Vault<int> IntVault;
typedef zust::VaultSafePointer<int> WritePtr;
typedef zust::ConstVaultSafePointer<int> ReadPtr;

// Answers, from another thread, whether a request of that kind succeeds now
// (the pointer is released before the thread ends).
bool otherCanRead(const IntVault& vault, unsigned int ms = 0)
{
    bool ok = false;
    // The pointer is a temporary, released as soon as isNull() has been read and before join, so
    // the probe leaves the vault's lock state as it found it.
    std::thread other([&] { ok = !vault.getReadPtr(ms).isNull(); });
    other.join();
    return ok;
}

bool otherCanWrite(IntVault& vault, unsigned int ms = 0)
{
    bool ok = false;
    std::thread other([&] { ok = !vault.getWritePtr(ms).isNull(); });
    other.join();
    return ok;
}

bool otherSeesLocked(const IntVault& vault)
{
    bool locked = false;
    // Asked from a thread that holds nothing, to check that a hold is visible to threads other
    // than its owner.
    std::thread other([&] { locked = vault.isLocked(); });
    other.join();
    return locked;
}

// Pointers that must outlive a vault destroyed while they live: they are
// never released (releasing would touch the destroyed vault) and stay
// reachable, so the leak checker does not count them.
std::vector<ReadPtr*>& keptPointers()
{
    // Allocated once and never deleted, so it remains valid even while static objects are
    // destroyed at exit.
    static std::vector<ReadPtr*>* kept = new std::vector<ReadPtr*>;
    return *kept;
}

void holdReader(bool& started, zust::Event& release, IntVault& vault, unsigned int holdMs)
{
    // A poll of isLocked() may hold the mutex for a moment: allow time.
    ReadPtr reader = vault.getReadPtr(10000);
    started = !reader.isNull();
    // Keeps the shared hold until release is signalled or holdMs passes; the pointer is released
    // when the function returns.
    release.wait(holdMs);
}

}  // namespace

TEST(Vault, SecondWritePointerInOneThreadNestsAndTheLastReleaseUnlocksFully)
{
    IntVault vault(5);
    WritePtr first = vault.getWritePtr(0);
    ASSERT_FALSE(first.isNull());
    // A second exclusive request from the same thread nests instead of deadlocking against the
    // first.
    WritePtr second = vault.getWritePtr(0);
    ASSERT_FALSE(second.isNull());
    // The copy adds a third hold. As the probes below show, other threads get in only after all
    // three are nulled.
    WritePtr copy(second);
    *copy = 7;
    EXPECT_EQ(7, *first);
    EXPECT_FALSE(otherCanRead(vault));
    first.setNULL();
    EXPECT_FALSE(otherCanRead(vault));
    second.setNULL();
    EXPECT_FALSE(otherCanRead(vault));
    copy.setNULL();
    EXPECT_TRUE(otherCanRead(vault));
    EXPECT_TRUE(otherCanWrite(vault));
    EXPECT_FALSE(vault.isLocked());
}

TEST(Vault, CopyInAFunctionArgumentKeepsTheLockAfterTheSourceIsNulled)
{
    IntVault vault(1);
    WritePtr source = vault.getWritePtr(100);
    ASSERT_FALSE(source.isNull());
    // Taken by value, so the parameter is a copy that holds the lock for the whole body, even
    // after source is nulled.
    auto useCopy = [&](WritePtr copy) {
        source.setNULL();
        EXPECT_FALSE(otherCanRead(vault));
        *copy += 1;
    };
    useCopy(source);
    EXPECT_TRUE(otherCanRead(vault));
    int value = 0;
    EXPECT_TRUE(vault.copy(value, 0));
    // Started at 1 and the copy added 1, so 2 proves that the write through the copy landed.
    EXPECT_EQ(2, value);
}

TEST(Vault, WriterGivesUpAfterItsBudgetWhileAnotherThreadReadsAndLeavesTheVaultUnlocked)
{
    IntVault vault(0);
    zust::Event release(true, false);
    bool started = false;
    // The reader thread keeps its shared hold for up to 10 s; the main thread waits for isLocked()
    // before it starts timing.
    std::thread reader(holdReader, std::ref(started), std::ref(release), std::ref(vault), 10000u);
    ASSERT_TRUE(eventually([&] { return vault.isLocked(); }));
    Stopwatch watch;
    WritePtr writer = vault.getWritePtr(500);
    long long elapsed = watch.elapsedMs();
    EXPECT_TRUE(writer.isNull());
    // 499 rather than 500 allows for the 1 ms step of the tick counter.
    EXPECT_GE(elapsed, 499);
    EXPECT_LT(elapsed, 500 + SLOW_LIMIT_MS);
    // The failed request gave its mutex level back: readers still get in.
    EXPECT_TRUE(otherCanRead(vault));
    release.signal();
    reader.join();
    EXPECT_TRUE(started);
    // After the reader leaves, nothing of the failed write request remains.
    EXPECT_FALSE(vault.isLocked());
    EXPECT_TRUE(otherCanWrite(vault));
}

TEST(Vault, ReaderWaitsWhileAnotherThreadWrites)
{
    IntVault vault(0);
    WritePtr writer = vault.getWritePtr(0);
    ASSERT_FALSE(writer.isNull());
    Stopwatch poll;
    // A zero budget must fail quickly instead of waiting for the writer to finish.
    EXPECT_FALSE(otherCanRead(vault, 0));
    EXPECT_LT(poll.elapsedMs(), SLOW_LIMIT_MS);

    std::atomic<bool> got(false);
    std::atomic<int> seen(0);
    std::thread reader([&] {
        ReadPtr r = vault.getReadPtr(10000);
        got = !r.isNull();
        if (got) {
            seen = *r;
        }
    });
    // Gives the reader thread time to block. 30 ms proves nothing, but it catches a read that is
    // granted too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got.load());
    *writer = 42;
    // Releasing the last write hold lets the blocked reader in, and it sees 42.
    writer.setNULL();
    reader.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(42, seen.load());
}

TEST(Vault, OwnReadPointerMakesTheSameThreadsWriteRequestTimeOut)
{
    IntVault vault(3);
    ReadPtr reader = vault.getReadPtr(0);
    ASSERT_FALSE(reader.isNull());
    Stopwatch watch;
    // A shared hold in this same thread is not upgraded: the write request waits its full 200 ms
    // and fails, and the read pointer stays valid.
    WritePtr writer = vault.getWritePtr(200);
    EXPECT_TRUE(writer.isNull());
    EXPECT_GE(watch.elapsedMs(), 199);
    EXPECT_LT(watch.elapsedMs(), 200 + SLOW_LIMIT_MS);
    EXPECT_EQ(3, *reader);
    EXPECT_TRUE(otherCanRead(vault));
}

TEST(Vault, ReadPointerTakenByTheWriterBlocksItsFurtherWritesButKeepsItsHold)
{
    IntVault vault(0);
    WritePtr writer = vault.getWritePtr(0);
    ASSERT_FALSE(writer.isNull());
    ReadPtr reader = vault.getReadPtr(0);
    ASSERT_FALSE(reader.isNull());
    // While its own read pointer lives, the writing thread cannot take a further write hold, so
    // both requests time out after 50 ms; its existing write pointer still works.
    EXPECT_TRUE(vault.getWritePtr(50).isNull());
    EXPECT_FALSE(vault.assign(9, 50));
    *writer = 8;
    EXPECT_EQ(8, *reader);
    EXPECT_FALSE(otherCanRead(vault));
    reader.setNULL();
    writer.setNULL();
    // With both holds released, nothing remains locked.
    EXPECT_FALSE(vault.isLocked());
}

TEST(Vault, IsLockedReflectsLivePointersAndOtherWriters)
{
    IntVault vault(0);
    EXPECT_FALSE(vault.isLocked());
    {
        ReadPtr reader = vault.getReadPtr(0);
        EXPECT_TRUE(vault.isLocked());
        EXPECT_TRUE(otherSeesLocked(vault));
    }
    EXPECT_FALSE(vault.isLocked());
    {
        WritePtr writer = vault.getWritePtr(0);
        EXPECT_TRUE(vault.isLocked());
        EXPECT_TRUE(otherSeesLocked(vault));
    }
    EXPECT_FALSE(vault.isLocked());
    EXPECT_FALSE(otherSeesLocked(vault));
}

TEST(Vault, AssignAndExchangeReplaceTheValueOrLeaveEverythingOnTimeOut)
{
    zust::Vault<std::string> vault("start");
    EXPECT_TRUE(vault.assign("one", 0));
    std::string old;
    // The overload with an out parameter stores the new value and returns the previous one; the
    // overload taking only mine swaps in place.
    EXPECT_TRUE(vault.exchange(std::string("two"), old, 0));
    EXPECT_EQ("one", old);
    std::string mine = "three";
    EXPECT_TRUE(vault.exchange(mine, 0));
    EXPECT_EQ("two", mine);

    // Another thread writes: every replacement times out and changes nothing.
    zust::Event release(true, false);
    std::atomic<bool> holding(false);
    std::thread writer([&] {
        zust::VaultSafePointer<std::string> p = vault.getWritePtr(10000);
        holding = !p.isNull();
        release.wait(10000);
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    mine = "four";
    old = "untouched";
    // Each call gets 20 ms and must fail; the checks below confirm that mine and old are
    // unchanged.
    EXPECT_FALSE(vault.exchange(mine, 20));
    EXPECT_FALSE(vault.exchange(std::string("five"), old, 20));
    EXPECT_FALSE(vault.assign("six", 20));
    // Even copy, which only reads, times out while another thread writes.
    EXPECT_FALSE(vault.copy(old, 20));
    EXPECT_EQ("four", mine);
    EXPECT_EQ("untouched", old);
    release.signal();
    writer.join();
    std::string value;
    EXPECT_TRUE(vault.copy(value, 0));
    // The value is still the last successful exchange, from before the writer took the vault.
    EXPECT_EQ("three", value);
}

TEST(Vault, CopySucceedsWhileReadPointersLive)
{
    IntVault vault(11);
    ReadPtr a = vault.getReadPtr(0);
    ReadPtr b(a);
    int value = 0;
    // copy needs only shared access, so two live read pointers in this same thread do not block
    // it.
    EXPECT_TRUE(vault.copy(value, 0));
    EXPECT_EQ(11, value);
}

TEST(Vault, DowngradeKeepsReadAccessLetsReadersInAndKeepsWritersOut)
{
    IntVault vault(0);
    WritePtr writer = vault.getWritePtr(0);
    ASSERT_FALSE(writer.isNull());
    *writer = 5;
    ReadPtr reader;
    // Assigning a write pointer to a read pointer downgrades it: once the writer is nulled, the
    // read hold remains and the value stays readable.
    reader = writer;
    writer.setNULL();
    EXPECT_EQ(5, *reader);
    EXPECT_TRUE(otherCanRead(vault, 0));
    Stopwatch watch;
    // The read hold still keeps writers out, so another thread's write request waits 200 ms and
    // fails.
    EXPECT_FALSE(otherCanWrite(vault, 200));
    EXPECT_GE(watch.elapsedMs(), 199);
    reader.setNULL();
    EXPECT_TRUE(otherCanWrite(vault, 0));
}

TEST(Vault, WaitingWriterHoldsOffNewReadersAndGetsInWhenTheLastReaderLeaves)
{
    IntVault vault(0);
    zust::Event release(true, false);
    bool started = false;
    std::thread reader(holdReader, std::ref(started), std::ref(release), std::ref(vault), 10000u);
    ASSERT_TRUE(eventually([&] { return vault.isLocked(); }));
    std::atomic<bool> writing(false);
    std::thread writer([&] {
        // Waits without limit; it can get in only after the held reader lets go.
        WritePtr w = vault.getWritePtr(zust::WAIT_INFINITE);
        writing = !w.isNull();
        if (writing) {
            *w = 1;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(writing.load());
    // The writer keeps the mutex while it waits: a new reader cannot register.
    EXPECT_FALSE(otherCanRead(vault, 0));
    release.signal();
    reader.join();
    writer.join();
    EXPECT_TRUE(writing.load());
    int value = 0;
    EXPECT_TRUE(vault.copy(value, 0));
    // 1 shows that the writer ran after the reader left and its write is kept.
    EXPECT_EQ(1, value);
}

TEST(Vault, ValueAndMutexCanBeUsedDirectlyUnderTheExclusiveLock)
{
    IntVault vault(2);
    // Bypasses the pointers by taking the lock and calling getValue directly; the caller must
    // unlock it.
    ASSERT_TRUE(vault.getMutex().lockExclusive(100));
    vault.getValue() = 3;
    EXPECT_FALSE(otherCanRead(vault, 0));
    EXPECT_TRUE(vault.getMutex().unlock());
    const IntVault& constVault = vault;
    EXPECT_EQ(3, constVault.getValue());
    EXPECT_TRUE(otherCanRead(vault, 0));
}

TEST(Vault, DereferencingANullPointerThrowsTheLocatedMessage)
{
    struct Case {
        const char* expected;
        void (*dereference)();
    };
    // Each default-constructed pointer is null. Dereferencing it must throw a zutl::Exception
    // whose text matches exactly.
    const Case cases[] = {
        {"../../../../../libraries/src/sync/zust_VaultSafePtr (301): ConstVaultSafePtr::operator*() - Trying to "
         "dereference a NULL.",
         [] {
             ReadPtr p;
             (void)*p;
         }},
        {"../../../../../libraries/src/sync/zust_VaultSafePtr (315): ConstVaultSafePtr::operator->() - Trying to "
         "dereference a NULL.",
         [] {
             ReadPtr p;
             (void)p.operator->();
         }},
        {"../../../../../libraries/src/sync/zust_VaultSafePtr (454): VaultSafePtr::operator*() - Trying to "
         "dereference a NULL.",
         [] {
             WritePtr p;
             (void)*p;
         }},
        {"../../../../../libraries/src/sync/zust_VaultSafePtr (466): VaultSafePtr::operator->() - Trying to "
         "dereference a NULL.",
         [] {
             WritePtr p;
             (void)p.operator->();
         }},
    };
    for (const Case& c : cases) {
        try {
            c.dereference();
            // Reached only if the dereference returned normally.
            ADD_FAILURE() << "no exception for " << c.expected;
        } catch (const zutl::Exception& e) {
            EXPECT_STREQ(c.expected, e.what());
        }
    }
}

TEST(Vault, DestroyedWithAWritePointerAliveReportsAndGoesOn)
{
    IntVault* vault = new IntVault(0);
    // The write pointer is on the heap and kept, so it is never released after the vault is gone.
    WritePtr* writer = new WritePtr(vault->getWritePtr(0));
    ASSERT_FALSE(writer->isNull());
    keptPointers().push_back(writer);
    testing::internal::CaptureStderr();
    delete vault;
    std::string err = testing::internal::GetCapturedStderr();
    // The count in parentheses matches the one live write pointer.
    EXPECT_NE(std::string::npos, err.find("~Vault<int> - Not all locks released (1) before deleting vault.\n")) << err;
}

TEST(Vault, DestroyedWithTwoReadPointersAliveReportsTheReaderCount)
{
    IntVault* vault = new IntVault(0);
    keptPointers().push_back(new ReadPtr(vault->getReadPtr(0)));
    // A second reader copied from the first makes two holds; the derived destructor must stay
    // silent while the const base reports 2.
    keptPointers().push_back(new ReadPtr(*keptPointers().back()));
    testing::internal::CaptureStderr();
    delete vault;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, err.find("~Vault<")) << err;
    EXPECT_NE(std::string::npos, err.find("~ConstVault<int> - Not all locks released (2) before deleting vault.\n"))
        << err;
}

TEST(Vault, DestroyedWhileAnotherThreadHoldsItsMutexReportsAndGoesOn)
{
    zust::Vault<std::string>* vault = new zust::Vault<std::string>("x");
    // The lock is taken on another thread, which then ends without unlocking, so the vault is
    // deleted while its mutex is still held.
    std::thread holder([&] { ASSERT_TRUE(vault->getMutex().lockExclusive(0)); });
    holder.join();
    testing::internal::CaptureStderr();
    delete vault;
    std::string err = testing::internal::GetCapturedStderr();
    // Both destructor levels report, and the message names the string value type.
    EXPECT_NE(std::string::npos, err.find("~Vault<")) << err;
    EXPECT_NE(std::string::npos, err.find("~ConstVault<")) << err;
    EXPECT_NE(std::string::npos, err.find("string")) << err;
}

TEST(Vault, IdleVaultIsDestroyedSilently)
{
    IntVault* vault = new IntVault(0);
    {
        WritePtr w = vault->getWritePtr(0);
        // A read pointer derived from the write pointer; both leave scope, so no holds remain.
        ReadPtr r = w;
    }
    testing::internal::CaptureStderr();
    delete vault;
    // A vault with no outstanding holds prints nothing when it is destroyed.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(Vault, ThreeThreadsReadAndWriteAConsistentValue)
{
    // Both halves are incremented under one write pointer. A reader that sees unequal halves would
    // mean a write was visible half done.
    zust::Vault<std::pair<int, int>> vault(std::make_pair(0, 0));
    std::atomic<bool> torn(false);
    auto writer = [&] {
        for (int i = 0; i < 300; ++i) {
            zust::VaultSafePointer<std::pair<int, int>> w = vault.getWritePtr(15000);
            ASSERT_FALSE(w.isNull());
            ++w->first;
            ++w->second;
        }
    };
    auto reader = [&] {
        for (int i = 0; i < 300; ++i) {
            zust::ConstVaultSafePointer<std::pair<int, int>> r = vault.getReadPtr(15000);
            ASSERT_FALSE(r.isNull());
            if (r->first != r->second) {
                torn = true;
            }
        }
    };
    std::thread a(writer);
    std::thread b(writer);
    std::thread c(reader);
    a.join();
    b.join();
    c.join();
    EXPECT_FALSE(torn.load());
    std::pair<int, int> value;
    EXPECT_TRUE(vault.copy(value, 0));
    // Two writers with 300 increments each give 600 on each half, so no increment was lost.
    EXPECT_EQ(600, value.first);
    EXPECT_EQ(600, value.second);
}
