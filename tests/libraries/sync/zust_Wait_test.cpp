/*
 * Tests the sleep and wait-list functions. Wait(ms) sleeps, while Wait(list, ms, position) polls a
 * list of wait objects and reports the first one signalled. WaitMultiple reports every signalled
 * object in a bitset. The cases check which signals a poll consumes, the timing when nothing is
 * signalled, the skipping of null entries, that polling a mutex takes it, and the refusal of a
 * list longer than the bitset.
 */
#include "zust_Wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "zust_Event.h"
#include "zust_Mutex.h"
#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::SLOW_LIMIT_MS;

namespace {

// Three automatic-reset events and the wait list over them.
struct ThreeEvents {
    // All three start unsignalled. The list holds raw pointers into this struct, so it must not
    // outlive it.
    ThreeEvents() : e0(false, false), e1(false, false), e2(false, false), list{&e0, &e1, &e2} {}
    zust::Event e0;
    zust::Event e1;
    zust::Event e2;
    std::vector<zust::WaitObject*> list;
};

}  // namespace

TEST(Wait, SleepsAtLeastTheGivenTime)
{
    Stopwatch watch;
    zust::Wait(20);
    EXPECT_GE(watch.elapsedMs(), 20);
    EXPECT_LT(watch.elapsedMs(), 20 + SLOW_LIMIT_MS);
}

TEST(Wait, ReportsTheFirstSignalledAndLeavesLaterOnesUnpolled)
{
    ThreeEvents events;
    events.e1.signal();
    events.e2.signal();
    unsigned int position = 99;
    EXPECT_TRUE(zust::Wait(events.list, 0, position));
    EXPECT_EQ(1u, position);
    // Polling stopped at e1 and consumed its signal; e2 was never polled, so it is still
    // signalled.
    EXPECT_FALSE(events.e1.wait(0));
    EXPECT_TRUE(events.e2.wait(0));
}

TEST(Wait, NothingSignalledAnswersFalseAfterTheTimeOut)
{
    struct Case {
        bool empty;
        unsigned int timeout;
    };
    const Case cases[] = {{false, 0}, {false, 30}, {true, 0}, {true, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.empty ? "empty list" : "three events") << ", " << c.timeout);
        ThreeEvents events;
        // An empty list takes the same time-out path with nothing to poll.
        std::vector<zust::WaitObject*> list = c.empty ? std::vector<zust::WaitObject*>() : events.list;
        unsigned int position = 99;
        Stopwatch watch;
        EXPECT_FALSE(zust::Wait(list, c.timeout, position));
        // At least one round and its 1 ms sleep, even for 0 (the tick
        // counter has 1 ms steps, hence the one spare millisecond).
        EXPECT_GE(watch.elapsedMs(), c.timeout > 0 ? c.timeout - 1 : 1);
        EXPECT_LT(watch.elapsedMs(), c.timeout + SLOW_LIMIT_MS);
        // position is left untouched on failure, so the 99 sentinel survives.
        EXPECT_EQ(99u, position);
    }
}

TEST(Wait, NullEntriesAreSkippedAndAMutexIsTakenByThePoll)
{
    zust::Mutex mutex;
    std::vector<zust::WaitObject*> list{nullptr, &mutex};
    unsigned int position = 99;
    // Polling the mutex locks it for this thread, so the other thread's zero-budget lock fails
    // until it is unlocked below.
    ASSERT_TRUE(zust::Wait(list, 0, position));
    EXPECT_EQ(1u, position);
    bool otherLocked = true;
    std::thread other([&] { otherLocked = mutex.lock(0); });
    other.join();
    EXPECT_FALSE(otherLocked);
    EXPECT_TRUE(mutex.unlock());
}

TEST(Wait, ReturnsWhenAnotherThreadSignalsDuringTheWait)
{
    ThreeEvents events;
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events.e2.signal();
    });
    unsigned int position = 99;
    // The infinite wait returns once e2 is signalled about 20 ms later, reporting index 2.
    EXPECT_TRUE(zust::Wait(events.list, zust::WAIT_INFINITE, position));
    EXPECT_EQ(2u, position);
    signaller.join();
}

TEST(WaitMultiple, ReportsEverySignalledObjectAndConsumesTheirSignals)
{
    struct Case {
        bool signalled[3];
    };
    const Case cases[] = {
        {{true, false, true}},  {{false, true, false}}, {{true, true, true}},
        {{false, false, true}}, {{true, true, false}},
    };
    for (const Case& c : cases) {
        ThreeEvents events;
        zust::Event* all[] = {&events.e0, &events.e1, &events.e2};
        for (int i = 0; i < 3; ++i) {
            if (c.signalled[i]) {
                all[i]->signal();
            }
        }
        std::bitset<3> flags;
        ASSERT_TRUE(zust::WaitMultiple(events.list, 0, flags));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.signalled[i], flags[i]) << "position " << i;
            // Every signalled event was consumed, so none answers a zero wait afterwards.
            EXPECT_FALSE(all[i]->wait(0)) << "position " << i;
        }
    }
}

TEST(WaitMultiple, NothingSignalledAnswersFalseWithAllFlagsClear)
{
    ThreeEvents events;
    std::bitset<3> flags("111");
    Stopwatch watch;
    EXPECT_FALSE(zust::WaitMultiple(events.list, 10, flags));
    EXPECT_GE(watch.elapsedMs(), 9);
    // On failure every flag is cleared, although all three started set.
    EXPECT_TRUE(flags.none());
}

TEST(WaitMultiple, MoreObjectsThanFlagsAnswersFalse)
{
    ThreeEvents events;
    zust::Event fourth(true, true);
    events.e0.signal();
    std::vector<zust::WaitObject*> list = events.list;
    list.push_back(&fourth);
    std::bitset<3> flags("111");
    // Four objects but only three flags: refused before any polling, so e0's signal survives.
    EXPECT_FALSE(zust::WaitMultiple(list, 0, flags));
    EXPECT_TRUE(flags.none());
    // Nothing was polled.
    EXPECT_TRUE(events.e0.wait(0));
}
