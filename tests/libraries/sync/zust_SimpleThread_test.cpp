/*
 * Tests a restartable thread wrapper and its timer subclass. A test subclass runs a process()
 * routine chosen by mode: it polls the stop request, returns at once, ignores stop until released,
 * throws, or stops itself. Each test starts the thread and uses eventually() to wait until the
 * routine reaches some state. It then calls stop() with a time-out and checks the boolean answer,
 * isRunning() and isStopRequested(). Some cases capture stdout or stderr to compare the exact
 * lines printed for exceptions and failed stops, and two cases call start() and stop() from
 * several threads at once to expose races and deadlocks.
 */
#include "zust_SimpleThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "zust_TimerThread.h"
#include "zust_sync_test_util.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

namespace {

// Stop budget for every stop that is expected to succeed, generous enough for a slow machine. The
// 100 ms cases below compare ElapsedTime values against elapsedMs(), so the count is in
// milliseconds.
const zutl::ElapsedTime FIFTEEN_SECONDS(static_cast<int64_t>(15000));

// A routine that polls the stop request, or ignores it until released.
class TestThread : public zust::SimpleThread {
public:
    // Chooses what each run of process() does; tests read mRuns and mSelfStop afterwards to see
    // how far a run got.
    enum Mode { POLL_STOP, RETURN_AT_ONCE, IGNORE_STOP, THROW_STD, THROW_OTHER, STOP_ITSELF };

    explicit TestThread(Mode mode) : mMode(mode), mRuns(0), mRelease(false), mSelfStop(-1), mEnded(nullptr) {}
    // Stops the thread before the members go away, because process() still reads mMode, mRelease
    // and mEnded on the worker thread.
    ~TestThread() override { stop(FIFTEEN_SECONDS); }

    void process() override
    {
        // Counted before the switch, so a test can wait until a run has really begun, for example
        // mRuns reaching 2 after a restart.
        ++mRuns;
        switch (mMode) {
        case POLL_STOP:
            // Waits 1 ms at a time on the base class's stop request, so a stop() ends this run
            // within about a millisecond.
            while (!mStopRequest.wait(1)) {
            }
            break;
        case RETURN_AT_ONCE:
            break;
        case IGNORE_STOP:
            // Deaf to stop(): only the test setting mRelease ends this loop, which lets a stop
            // time out while the thread keeps running.
            while (!mRelease.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            break;
        case THROW_STD:
            throw std::runtime_error("broken routine");
        case THROW_OTHER:
            // A non-std type reaches the catch-all branch, which prints the unknown-exception line
            // instead of a message.
            throw 42;
        case STOP_ITSELF:
            // stop() is called from the thread's own routine. The test expects 0 (false), returned
            // without waiting for its own end.
            mSelfStop = stop(FIFTEEN_SECONDS) ? 1 : 0;
            break;
        }
        // Set only when a test supplies the flag. It proves that the run reached its normal end,
        // not an early exit.
        if (mEnded) {
            *mEnded = true;
        }
    }

    Mode mMode;
    std::atomic<int> mRuns;
    std::atomic<bool> mRelease;
    std::atomic<int> mSelfStop;
    std::atomic<bool>* mEnded;
};

// Destroys itself on its own thread: nothing can wait for that thread to end.
class SelfDestroyingThread : public zust::SimpleThread {
public:
    explicit SelfDestroyingThread(const zust::Event& done) : mDone(done) {}
    ~SelfDestroyingThread() override { stop(FIFTEEN_SECONDS); }

    void process() override
    {
        // Copied to a local before delete this, because mDone dies with the object and the signal
        // must still reach the waiting test.
        zust::Event done = mDone;
        // Destruction runs stop() on this very thread, which cannot wait for its own end, so the
        // base destructor reports that it could not stop the thread.
        delete this;
        done.signal();
    }

private:
    zust::Event mDone;
};

}  // namespace

TEST(SimpleThread, StartOnRunningThreadAnswersFalseAndStopEndsIt)
{
    TestThread thread(TestThread::POLL_STOP);
    EXPECT_FALSE(thread.isRunning());
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.isRunning());
    // A second start while the thread runs must be refused rather than spawn another thread.
    EXPECT_FALSE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.mRuns.load() == 1; }));
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(thread.isRunning());
    // The stop request stays set after stop() returns; only the next start clears it.
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_EQ(1, thread.mRuns.load());
    // Stopped: it starts again, and the stop request is cleared.
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.isStopRequested());
    ASSERT_TRUE(eventually([&] { return thread.mRuns.load() == 2; }));
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
}

TEST(SimpleThread, StopOnAThreadThatNeverRanAnswersTrueAtOnce)
{
    TestThread thread(TestThread::POLL_STOP);
    Stopwatch watch;
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
    // With no thread to join, stop must not wait at all. SLOW_LIMIT_MS bounds what counts as
    // immediate.
    EXPECT_LT(watch.elapsedMs(), SLOW_LIMIT_MS);
}

TEST(SimpleThread, ThreadThatEndedOnItsOwnCanBeStartedAgain)
{
    TestThread thread(TestThread::RETURN_AT_ONCE);
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(thread.start());
        // RETURN_AT_ONCE ends each run without any stop(), and start() must accept the thread
        // again every round, with mRuns equal to the round: 1, 2, 3.
        ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
        EXPECT_EQ(run, thread.mRuns.load());
    }
}

TEST(SimpleThread, ExceptionsFromTheRoutineArePrintedAndTheThreadCountsAsStopped)
{
    struct Case {
        TestThread::Mode mode;
        const char* line;
    };
    const Case cases[] = {
        {TestThread::THROW_STD, "Caught exception in zust::BasicThread: broken routine\n"},
        {TestThread::THROW_OTHER, "Caught unknown exception in zust::BasicThread.\n"},
    };
    for (const Case& c : cases) {
        TestThread thread(c.mode);
        // Output is captured from start() until the thread is seen ended, so the captured line
        // comes from the worker's exception handler.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(thread.start());
        bool ended = eventually([&] { return !thread.isRunning(); });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended);
        EXPECT_EQ(c.line, out);
        // A thread that ended by exception counts as stopped, so stop answers true.
        EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
    }
}

TEST(SimpleThread, RoutineIgnoringTheStopRequestMakesStopAnswerFalseAfterItsTimeOut)
{
    TestThread thread(TestThread::IGNORE_STOP);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.mRuns.load() == 1; }));
    testing::internal::CaptureStderr();
    Stopwatch watch;
    // 100 ms budget: elapsed must be at least 100 and under 100 + SLOW_LIMIT_MS, and stderr must
    // report that the thread did not stop.
    EXPECT_FALSE(thread.stop(zutl::ElapsedTime(static_cast<int64_t>(100))));
    long long elapsed = watch.elapsedMs();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 100 + SLOW_LIMIT_MS);
    EXPECT_NE(std::string::npos, err.find("did not stop")) << err;
    // Not cancelled: it still runs, and ends normally once released.
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.start());
    // Releasing lets process() return, after which an ordinary stop succeeds.
    thread.mRelease = true;
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(thread.isRunning());
}

TEST(SimpleThread, StopFromTheThreadItselfDoesNotWaitForItself)
{
    TestThread thread(TestThread::STOP_ITSELF);
    Stopwatch watch;
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    // Had stop() waited for its own thread, the run would last FIFTEEN_SECONDS and fail this
    // limit.
    EXPECT_LT(watch.elapsedMs(), SLOW_LIMIT_MS);
    EXPECT_EQ(0, thread.mSelfStop.load());
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
}

TEST(SimpleThread, StopAndStartFromSeveralThreadsAtOnce)
{
    TestThread thread(TestThread::POLL_STOP);
    std::atomic<bool> go(false);
    auto body = [&] {
        // Spins until all three threads exist, so their start and stop calls overlap as much as
        // possible.
        while (!go.load()) {
        }
        for (int i = 0; i < 30; ++i) {
            // Answers are ignored, because with concurrent callers either call may get false; only
            // hangs, crashes and the final state are checked.
            thread.start();
            thread.stop(FIFTEEN_SECONDS);
        }
    };
    std::thread a(body);
    std::thread b(body);
    std::thread c(body);
    go = true;
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(thread.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(thread.isRunning());
}

TEST(SimpleThread, StopNeverWaitsForAThreadThatAnotherCallerStartedMeanwhile)
{
    // One caller only starts, another only stops. A stop that finds the
    // thread ended must not then wait for a thread started in between: that
    // one is never asked to stop, so both callers would hang. (A stop whose
    // thread is restarted under it may still miss the end and answer false
    // after its time-out, hence the short one.)
    struct Shared {
        TestThread thread{TestThread::POLL_STOP};
        std::atomic<bool> go{false};
        std::atomic<int> finished{0};
    };
    // Left behind on a deadlock, with the callers that still use it.
    Shared* shared = new Shared;
    constexpr int rounds = 1000;  // a constant: the threads read it uncaptured
    testing::internal::CaptureStderr();
    std::thread starter([shared] {
        while (!shared->go.load()) {
        }
        for (int i = 0; i < rounds; ++i) {
            shared->thread.start();
        }
        ++shared->finished;
    });
    std::thread stopper([shared] {
        while (!shared->go.load()) {
        }
        for (int i = 0; i < rounds; ++i) {
            // The 100 ms budget lets a stop that misses the end of a restarted thread fail fast
            // instead of stalling the loop.
            shared->thread.stop(zutl::ElapsedTime(static_cast<int64_t>(100)));
        }
        ++shared->finished;
    });
    shared->go = true;
    // Allows 30 s for both loops; a deadlock shows up as finished never reaching 2.
    const bool finished = eventually([shared] { return shared->finished.load() == 2; }, 30000);
    testing::internal::GetCapturedStderr();
    if (!finished) {
        // Detached rather than joined, since joining a deadlocked thread would hang the whole run.
        // shared is not deleted on this path because those threads may still use it.
        starter.detach();
        stopper.detach();
        FAIL() << "start and stop on two threads deadlocked";
    }
    starter.join();
    stopper.join();
    EXPECT_TRUE(shared->thread.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(shared->thread.isRunning());
    delete shared;
}

TEST(SimpleThread, DestroyingARunningThreadStopsItFirst)
{
    std::atomic<bool> ended(false);
    {
        TestThread thread(TestThread::POLL_STOP);
        thread.mEnded = &ended;
        ASSERT_TRUE(thread.start());
        ASSERT_TRUE(eventually([&] { return thread.mRuns.load() == 1; }));
    }
    // The destructor's stop() raised the stop request and waited, so the routine ran to its end
    // and set the flag before the scope closed.
    EXPECT_TRUE(ended.load());
}

TEST(SimpleThread, DestructorThatCannotStopTheThreadReportsAndGoesOn)
{
    zust::Event done(true, false);
    SelfDestroyingThread* thread = new SelfDestroyingThread(done);
    testing::internal::CaptureStderr();
    Stopwatch watch;
    ASSERT_TRUE(thread->start());
    // The thread deletes itself and only then signals. The wait finishing within 10 s shows the
    // destructor returned instead of blocking on its own thread.
    bool finished = done.wait(10000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    EXPECT_LT(watch.elapsedMs(), 10000);
    EXPECT_EQ(
        "../../../../../libraries/src/misc/../sync/zust_SimpleThread (246): "
        "zutl::BasicThread::~BasicThread() - Could not stop the thread.\n",
        err);
}

TEST(TimerThread, SignalsItsEventOncePerPeriodUntilStopped)
{
    // 20 ms period: the event should fire at no less than 20 ms and again at no less than 40 ms
    // after start.
    zust::TimerThread timer(20);
    Stopwatch watch;
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.getEvent().wait(10000));
    EXPECT_GE(watch.elapsedMs(), 20);
    EXPECT_TRUE(timer.getEvent().wait(10000));
    EXPECT_GE(watch.elapsedMs(), 40);
    EXPECT_TRUE(timer.stop(FIFTEEN_SECONDS));
    // Clears any signal raised just before the stop, so the 60 ms wait that follows checks only
    // that no further period fires.
    timer.getEvent().wait(0);
    EXPECT_FALSE(timer.getEvent().wait(60));
}

TEST(TimerThread, StopOfATimerThatNeverRanAnswersTrue)
{
    zust::TimerThread timer(0);
    // A zero period and a zero stop budget: a timer that never started has nothing to wait for, so
    // stop answers true even with no time.
    EXPECT_TRUE(timer.stop(zutl::ElapsedTime(static_cast<int64_t>(0))));
}
