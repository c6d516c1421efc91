/*
 * Checks zust::Event: an automatic-reset event is consumed by one successful wait, a manual-reset
 * one stays signalled until reset(); wait(0) polls, wait(n) blocks up to n ms and WAIT_INFINITE
 * without limit. Copies and assignment give handles to one shared event, so signal, wait and reset
 * through any handle act on all of them, and the state outlives every handle but the last. Timings
 * use Stopwatch with SLOW_LIMIT_MS of slack, and eventually() polls for conditions that other
 * threads set.
 */
#include "zust_Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

TEST(Event, AutoResetCreatedSignalledIsConsumedByTheFirstPoll)
{
    // The second argument creates it signalled, so the first poll succeeds and consumes it and the
    // second finds it clear.
    zust::Event event(false, true);
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
}

TEST(Event, ManualResetStaysSignalledOnEveryCopyUntilReset)
{
    zust::Event event(true, false);
    zust::Event copy1(event);
    zust::Event copy2 = copy1;
    // Signalling through copy2 sets the one state that event and copy1 read too; three rounds of
    // successful waits show a manual-reset event is not consumed by waiting.
    EXPECT_TRUE(copy2.signal());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(event.wait(0));
        EXPECT_TRUE(copy1.wait(0));
        EXPECT_TRUE(copy2.wait(10));
    }
    EXPECT_TRUE(copy1.reset());
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(copy2.wait(0));
}

TEST(Event, PollOfClearEventAnswersFalseAtOnceAndTimedWaitAfterItsTimeOut)
{
    zust::Event event(false, false);
    Stopwatch poll;
    EXPECT_FALSE(event.wait(0));
    // A poll of a clear event returns without waiting, so it must finish within the slack alone.
    EXPECT_LT(poll.elapsedMs(), SLOW_LIMIT_MS);

    Stopwatch timed;
    EXPECT_FALSE(event.wait(5));
    // A timed wait on a clear event takes at least its time-out: wait(5) must measure between 5
    // and 5 + SLOW_LIMIT_MS.
    EXPECT_GE(timed.elapsedMs(), 5);
    EXPECT_LT(timed.elapsedMs(), 5 + SLOW_LIMIT_MS);

    Stopwatch longer;
    EXPECT_FALSE(event.wait(100));
    EXPECT_GE(longer.elapsedMs(), 100);
    EXPECT_LT(longer.elapsedMs(), 100 + SLOW_LIMIT_MS);
}

TEST(Event, SignalFromAnotherThreadEndsABlockedWait)
{
    struct Case {
        bool manualReset;
        unsigned int timeout;
    };
    const Case cases[] = {{false, zust::WAIT_INFINITE}, {true, zust::WAIT_INFINITE}, {false, 10000}, {true, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << ", time-out " << c.timeout);
        zust::Event event(c.manualReset, false);
        std::atomic<bool> waiting(false);
        bool result = false;
        std::thread waiter([&] {
            waiting = true;
            result = event.wait(c.timeout);
        });
        ASSERT_TRUE(eventually([&] { return waiting.load(); }));
        // The flag is set just before wait(), so this pause makes it likely the signal meets a
        // blocked wait; a signal that arrives first still leaves result true in every case.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(event.signal());
        waiter.join();
        EXPECT_TRUE(result);
        // An automatic-reset event was consumed by the waiter; a manual one stays.
        EXPECT_EQ(c.manualReset, event.wait(0));
    }
}

TEST(Event, SignalOnCopyWakesWaiterOnTheFirstHandle)
{
    zust::Event event(false, false);
    std::unique_ptr<zust::Event> copy(new zust::Event(event));
    bool result = false;
    std::thread waiter([&] { result = event.wait(zust::WAIT_INFINITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    copy->signal();
    waiter.join();
    EXPECT_TRUE(result);
}

TEST(Event, AutoResetSignalWakesOneOfTwoWaiters)
{
    zust::Event event(false, false);
    std::atomic<int> woken(0);
    std::atomic<int> started(0);
    auto body = [&] {
        ++started;
        if (event.wait(zust::WAIT_INFINITE)) {
            ++woken;
        }
    };
    std::thread a(body);
    std::thread b(body);
    ASSERT_TRUE(eventually([&] { return started.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event.signal();
    // After one waiter wakes the automatic-reset event is clear again, so a poll fails and only
    // the second signal releases the other thread, letting both joins finish.
    ASSERT_TRUE(eventually([&] { return woken.load() >= 1; }));
    // The other keeps waiting: no second wake-up without a second signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1, woken.load());
    EXPECT_FALSE(event.wait(0));
    event.signal();
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
}

TEST(Event, ManualResetSignalWakesEveryWaiter)
{
    zust::Event event(true, false);
    std::atomic<int> woken(0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // A bounded wait, so a lost wake-up shows as a count below 3 instead of a hang.
            if (event.wait(10000)) {
                ++woken;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event.signal();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(3, woken.load());
}

TEST(Event, EachAutoResetSignalIsConsumedByExactlyOneWait)
{
    // Producers and consumers hammer one event; no signal may be taken twice.
    zust::Event event(false, false);
    // Manual reset, so one signal stops both consumer loops at their next poll.
    zust::Event done(true, false);
    std::atomic<int> consumed(0);
    std::atomic<int> produced(0);
    std::vector<std::thread> consumers;
    for (int i = 0; i < 2; ++i) {
        consumers.emplace_back([&] {
            while (!done.wait(0)) {
                if (event.wait(1)) {
                    ++consumed;
                }
            }
        });
    }
    std::thread producer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Signal only a clear event, so that every signal is a fresh one.
            while (event.wait(0)) {
                ++consumed;
            }
            event.signal();
            ++produced;
        }
    });
    producer.join();
    // The last signals may still be waiting for a consumer when the producer ends, so the counts
    // are compared only once they settle.
    ASSERT_TRUE(eventually([&] { return consumed.load() == produced.load(); }));
    done.signal();
    for (std::thread& t : consumers) {
        t.join();
    }
    EXPECT_EQ(produced.load(), consumed.load());
}

TEST(Event, SharedStateLivesUntilTheLastOfFourHandlesGoes)
{
    // One event copied three times and destroyed four times: every handle
    // but the last can go without disturbing the others, and the state is
    // freed once (the address and leak checkers watch the rest).
    std::unique_ptr<zust::Event> original(new zust::Event(true, false));
    std::unique_ptr<zust::Event> a(new zust::Event(*original));
    std::unique_ptr<zust::Event> b(new zust::Event(*a));
    std::unique_ptr<zust::Event> c(new zust::Event(*b));
    original.reset();
    a->signal();
    a.reset();
    EXPECT_TRUE(b->wait(0));
    // Dropping a handle on another thread must also leave the shared state intact for the last
    // handle, c.
    std::thread other([&] { b.reset(); });
    other.join();
    EXPECT_TRUE(c->wait(0));
    c->reset();
    EXPECT_FALSE(c->wait(0));
    c.reset();
}

TEST(Event, AssignmentMakesTheTargetShareTheSourceEvent)
{
    zust::Event first(true, false);
    zust::Event second(true, true);
    // The target drops its own signalled event and reads first's clear state, then sees first's
    // later signal.
    second = first;
    EXPECT_FALSE(second.wait(0));
    first.signal();
    EXPECT_TRUE(second.wait(0));
}
