// A POSIX signal handler may signal an event: the programs' handler for
// SIGTERM, SIGINT and SIGUSR1 does. These tests raise signals at a high rate
// at a thread that is itself inside the event's operations.
#include "zust_Event.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::eventually;

namespace {

zust::Event* gHandlerEvent = nullptr;
std::atomic<int> gHandled(0);

void signalHandler(int)
{
    gHandlerEvent->signal();
    gHandled.fetch_add(1);
}

// Installs the handler for SIGTERM and SIGUSR1 (without SA_RESTART, so that
// an interrupted wait comes back) and restores the old ones at the end.
class HandlerScope {
public:
    explicit HandlerScope(zust::Event& event)
    {
        gHandlerEvent = &event;
        gHandled = 0;
        struct sigaction action = {};
        action.sa_handler = signalHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &mOldTerm);
        sigaction(SIGUSR1, &action, &mOldUsr1);
    }
    ~HandlerScope()
    {
        sigaction(SIGTERM, &mOldTerm, nullptr);
        sigaction(SIGUSR1, &mOldUsr1, nullptr);
    }

private:
    struct sigaction mOldTerm;
    struct sigaction mOldUsr1;
};

}  // namespace

TEST(EventSignal, PollingLoopNeverHangsAndSeesTheEventUnderSignalStorm)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs a signal's handler only at its own safe points, so
    // a thread that spins on lock-free atomics can go on without running it
    // for seconds on a loaded machine; the native and ARM legs run this storm.
    GTEST_SKIP() << "signal handlers are deferred under ThreadSanitizer";
#endif
    for (bool manualReset : {false, true}) {
        SCOPED_TRACE(manualReset ? "manual reset" : "automatic reset");
        zust::Event event(manualReset, false);
        HandlerScope scope(event);

        std::atomic<bool> ready(false);
        std::atomic<bool> stopLoop(false);
        std::atomic<long long> seen(0);
        std::atomic<long long> rounds(0);
        std::thread looper([&] {
            ready = true;
            Stopwatch limit;
            // Bounded, so that a fault fails the test instead of hanging it.
            // The clock read also lets a sanitizer runtime deliver signals.
            while (!stopLoop.load() && limit.elapsedMs() < 20000) {
                if (event.wait(0)) {
                    ++seen;
                    if (manualReset) {
                        event.reset();
                    }
                }
                ++rounds;
            }
        });
        ASSERT_TRUE(eventually([&] { return ready.load(); }));

        const int signals = 4000;
        for (int i = 0; i < signals; ++i) {
            pthread_kill(looper.native_handle(), (i % 2) ? SIGUSR1 : SIGTERM);
            if (i % 64 == 0) {
                std::this_thread::yield();
            }
        }
        // Every handler ran and the loop kept going (no deadlock in the
        // handler, none in the interrupted loop).
        EXPECT_TRUE(eventually([&] { return gHandled.load() > 0; }, 10000));
        long long before = rounds.load();
        EXPECT_TRUE(eventually([&] { return rounds.load() > before + 1000; }, 10000));
        EXPECT_TRUE(eventually([&] { return seen.load() > 0; }, 10000));

        // A signal after the storm is seen. With manual reset, a signal whose
        // handler runs between the loop's count and its reset() is absorbed
        // by that reset, so the signal is repeated every 50 ms until one is
        // seen; a loop that no longer sees events still fails.
        long long seenBefore = seen.load();
        int polls = 0;
        EXPECT_TRUE(eventually(
            [&] {
                if (polls++ % 50 == 0) {
                    pthread_kill(looper.native_handle(), SIGUSR1);
                }
                return seen.load() > seenBefore;
            },
            10000));
        stopLoop = true;
        looper.join();
    }
}

TEST(EventSignal, HandlerOnTheWaitingThreadEndsItsOwnWait)
{
    // The handler runs on the very thread that sleeps in wait().
    zust::Event event(false, false);
    HandlerScope scope(event);
    std::atomic<bool> waiting(false);
    std::atomic<int> result(-1);
    std::thread waiter([&] {
        waiting = true;
        result = event.wait(10000) ? 1 : 0;
    });
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Stopwatch watch;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    EXPECT_EQ(1, result.load());
    EXPECT_LT(watch.elapsedMs(), 9000);
}

TEST(EventSignal, SignalStormOnBlockedWaitersNeverLosesTheWakeUp)
{
    // Waiters sleep in timed waits while signals from handlers on other
    // threads set the event; every waiter gets its wake-up.
    zust::Event event(true, false);
    HandlerScope scope(event);
    std::atomic<int> woken(0);
    std::thread a([&] { woken += event.wait(10000) ? 1 : 0; });
    std::thread b([&] { woken += event.wait(10000) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 200; ++i) {
        pthread_kill((i % 2) ? a.native_handle() : b.native_handle(), (i % 2) ? SIGUSR1 : SIGTERM);
    }
    Stopwatch watch;
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
    EXPECT_LT(watch.elapsedMs(), 9000);
}
