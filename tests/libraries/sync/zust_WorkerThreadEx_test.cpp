/*
 * Tests a worker thread with a fixed number of request slots. Callers post a slot index with
 * setEvent, either without waiting or synchronously with a time-out and an optional result, and
 * the worker runs onEvent for that slot. A recording subclass logs each hook and the thread it ran
 * on. Tests check the order start, init, events, stop, deinit, and that init, events and deinit
 * run on the worker while start and stop do not. Other cases cover idle time-outs, stop during a
 * handler, handler exceptions, out-of-range slots, and the two-slot WorkerThread that maps its
 * slots to onNewEvent and onTimer.
 */
#include "zust_WorkerThreadEx.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zust_sync_test_util.h"
#include "zutl_Exception.h"

using zusttest::Stopwatch;
using zusttest::eventually;
using zusttest::SLOW_LIMIT_MS;

namespace {

const zutl::ElapsedTime FIFTEEN_SECONDS(static_cast<int64_t>(15000));
// Passed as the idle period by tests that do not want idle time-outs; only the 100 ms case checks
// onTimeOut.
const zutl::ElapsedTime NO_IDLE(static_cast<int64_t>(-1));

// Records which handler ran on which thread, in order.
class RecordingWorker : public zust::WorkerThreadEx<2> {
public:
    // mHold starts signalled, so onEvent(1) passes straight through unless a test resets it first.
    explicit RecordingWorker(const zutl::ElapsedTime& idle)
        : zust::WorkerThreadEx<2>(idle), mHold(true, true), mTimeOuts(0), mThrowOnEvent(false)
    {
    }
    ~RecordingWorker() override { stop(FIFTEEN_SECONDS); }

    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mCalls;
    }
    bool onWorkerThread(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // True only if the hook was recorded and its latest call ran on a thread other than the
        // one that built the worker.
        return mThreadOf.count(name) && !pthread_equal(mThreadOf[name], mCallerThread);
    }

    zust::Event mHold;  // onEvent(1) waits for it
    std::atomic<int> mTimeOuts;
    std::atomic<bool> mThrowOnEvent;
    // Taken at construction, so the creating thread is the one whose hook calls count as
    // caller-side.
    pthread_t mCallerThread = pthread_self();

protected:
    void onInitialize() override { note("init"); }
    void onDeinitialize() override { note("deinit"); }
    int onEvent(unsigned char index) override
    {
        note("event" + std::to_string(index));
        if (mThrowOnEvent) {
            throw std::runtime_error("handler failed");
        }
        if (index == 1) {
            // Blocks slot 1's handler, so a test can keep the worker busy while it posts more
            // requests or stops it.
            mHold.wait(zust::WAIT_INFINITE);
        }
        // The result 40 + index tells a synchronous caller which handler answered, e.g. 40 for
        // slot 0.
        return 40 + index;
    }
    void onTimeOut() override { ++mTimeOuts; }
    void onStart() override { note("start"); }
    void onStop(const zutl::ElapsedTime&) override { note("stop"); }

private:
    void note(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mCalls.push_back(name);
        // A repeated name overwrites the entry, so the map keeps the thread of the latest call.
        mThreadOf[name] = pthread_self();
    }

    std::mutex mLock;
    std::vector<std::string> mCalls;
    std::map<std::string, pthread_t> mThreadOf;
};

class CountingWorker : public zust::WorkerThread {
public:
    // Idle time-outs are off; the counters tally the two slot hooks.
    CountingWorker() : zust::WorkerThread(NO_IDLE), mNew(0), mTimer(0) {}
    ~CountingWorker() override { stop(FIFTEEN_SECONDS); }
    std::atomic<int> mNew;
    std::atomic<int> mTimer;

protected:
    void onNewEvent() override { ++mNew; }
    void onTimer() override { ++mTimer; }
};

}  // namespace

TEST(WorkerThreadEx, SynchronousRequestAnswersAfterTheHandlerWithItsValue)
{
    RecordingWorker worker(NO_IDLE);
    ASSERT_TRUE(worker.start());
    int result = 0;
    EXPECT_TRUE(worker.setEvent(0, 1500, &result));
    // The synchronous request returns true only after onEvent(0) has run, with its 40 stored in
    // result; a null result pointer is also accepted.
    EXPECT_EQ(40, result);
    EXPECT_TRUE(worker.setEvent(0, 1500, nullptr));
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));

    std::vector<std::string> calls = worker.calls();
    std::vector<std::string> expected = {"start", "init", "event0", "event0", "stop", "deinit"};
    EXPECT_EQ(expected, calls);
    EXPECT_FALSE(worker.onWorkerThread("start"));
    EXPECT_FALSE(worker.onWorkerThread("stop"));
    EXPECT_TRUE(worker.onWorkerThread("init"));
    EXPECT_TRUE(worker.onWorkerThread("event0"));
    EXPECT_TRUE(worker.onWorkerThread("deinit"));
}

// A synchronous request made while the handler of an earlier request of the
// same slot runs is answered only by a handler that starts after it: the
// earlier one may have looked at its work before the caller queued any
// (a logger flushing before exit lost its last lines so).
TEST(WorkerThreadEx, SynchronousRequestIsNotAnsweredByAHandlerThatStartedBeforeIt)
{
    RecordingWorker worker(NO_IDLE);
    ASSERT_TRUE(worker.start());
    auto handled = [&worker] {
        const std::vector<std::string> calls = worker.calls();
        // Counts how many times onEvent(1) has begun, since note runs on entry to the handler.
        return std::count(calls.begin(), calls.end(), "event1");
    };
    // Reset, so the first handler blocks inside onEvent(1) while the second request is posted.
    worker.mHold.reset();
    ASSERT_TRUE(worker.setEvent(1));
    ASSERT_TRUE(eventually([&] { return handled() == 1; }));

    std::atomic<bool> calling(false);
    std::atomic<long> handledWhenAnswered(-1);
    std::thread caller([&] {
        calling = true;
        if (worker.setEvent(1, 15000, nullptr))
            handledWhenAnswered = static_cast<long>(handled());
    });
    ASSERT_TRUE(eventually([&] { return calling.load(); }));
    // Time for the caller to get its request in; were it late, its request
    // would get a handler of its own anyway and the case would pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker.mHold.signal();
    caller.join();
    // 2 means a second handler began before the caller was answered; the handler that was already
    // running did not answer it.
    EXPECT_EQ(2, handledWhenAnswered.load());
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
}

TEST(WorkerThreadEx, SynchronousRequestOnAStoppedWorkerAnswersFalseAtOnce)
{
    RecordingWorker worker(NO_IDLE);
    int result = 7;
    Stopwatch watch;
    // With no worker running, the request fails without using its 1500 ms and leaves result
    // unchanged.
    EXPECT_FALSE(worker.setEvent(0, 1500, &result));
    EXPECT_LT(watch.elapsedMs(), SLOW_LIMIT_MS);
    EXPECT_EQ(7, result);
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(worker.stop(FIFTEEN_SECONDS));
    EXPECT_FALSE(worker.setEvent(1, 1500, &result));
    EXPECT_EQ(7, result);
}

TEST(WorkerThreadEx, StartOnARunningWorkerAnswersFalse)
{
    RecordingWorker worker(NO_IDLE);
    ASSERT_TRUE(worker.start());
    EXPECT_FALSE(worker.start());
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
    EXPECT_TRUE(worker.start());
}

TEST(WorkerThreadEx, IndexAboveOneThrowsTheLocatedMessage)
{
    RecordingWorker worker(NO_IDLE);
    try {
        // Only slots 0 and 1 exist; each setEvent overload throws with its own located message.
        worker.setEvent(2);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ(
            "../../../../../libraries/src/misc/../sync/zust_WorkerThreadEx (268): "
            "zust::WorkerThreadEx::setEvent - not a valid event.",
            e.what());
    }
    try {
        worker.setEvent(2, 100, nullptr);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ(
            "../../../../../libraries/src/streams/../misc/../sync/zust_WorkerThreadEx (282): "
            "zust::WorkerThreadEx::setEvent - not a valid event.",
            e.what());
    }
}

TEST(WorkerThreadEx, IdleWorkerTimesOutAboutEveryIdlePeriod)
{
    RecordingWorker worker(zutl::ElapsedTime(static_cast<int64_t>(100)));
    Stopwatch watch;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(eventually([&] { return worker.mTimeOuts.load() >= 3; }, 10000));
    // Three idle periods, each measured on the 1 ms tick.
    EXPECT_GE(watch.elapsedMs(), 297);
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
    int after = worker.mTimeOuts.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // After stop no more time-outs occur, checked over 150 ms, which is longer than one idle
    // period.
    EXPECT_EQ(after, worker.mTimeOuts.load());
}

TEST(WorkerThreadEx, StopRequestTogetherWithARequestEndsWithoutTheHandler)
{
    RecordingWorker worker(NO_IDLE);
    worker.mHold.reset();
    ASSERT_TRUE(worker.start());
    // The worker is busy in onEvent(1) while request 0 and the stop arrive.
    ASSERT_TRUE(worker.setEvent(1));
    // Three calls means start, init and event1 are recorded, so the handler sits inside its hold.
    ASSERT_TRUE(eventually([&] { return worker.calls().size() >= 3; }));
    ASSERT_TRUE(worker.setEvent(0));
    bool stopped = false;
    std::thread stopper([&] { stopped = worker.stop(FIFTEEN_SECONDS); });
    // Waits for the stop request before releasing the handler, so the worker finds request 0 and
    // the stop pending together.
    ASSERT_TRUE(eventually([&] { return worker.isStopRequested(); }));
    worker.mHold.signal();
    stopper.join();
    EXPECT_TRUE(stopped);
    std::vector<std::string> calls = worker.calls();
    std::vector<std::string> expected = {"start", "init", "event1", "stop", "deinit"};
    // event0 is absent because the pending stop wins over the queued request.
    EXPECT_EQ(expected, calls);
}

TEST(WorkerThreadEx, StopWhileAHandlerRunsWaitsForIt)
{
    RecordingWorker worker(NO_IDLE);
    worker.mHold.reset();
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(worker.setEvent(1));
    ASSERT_TRUE(eventually([&] { return worker.calls().size() >= 3; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker.mHold.signal();
    });
    Stopwatch watch;
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
    // stop took at least about the 50 ms until the handler was released, showing that it waited
    // for the handler.
    EXPECT_GE(watch.elapsedMs(), 40);
    releaser.join();
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerThreadEx, ExceptionFromAHandlerEndsTheLoopWithoutDeinitialize)
{
    RecordingWorker worker(NO_IDLE);
    worker.mThrowOnEvent = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(worker.start());
    // The handler throws, so the synchronous request does not report success.
    EXPECT_FALSE(worker.setEvent(0, 5000, nullptr));
    bool ended = eventually([&] { return !worker.isRunning(); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended);
    EXPECT_EQ("Caught exception in zust::BasicThread: handler failed\n", out);
    std::vector<std::string> calls = worker.calls();
    std::vector<std::string> expected = {"start", "init", "event0"};
    // deinit is missing because the exception ends the loop before deinitialize, and the base
    // thread prints the message.
    EXPECT_EQ(expected, calls);
}

TEST(WorkerThreadEx, RequestsFromSeveralThreadsAreAllHandled)
{
    CountingWorker worker;
    ASSERT_TRUE(worker.start());
    auto body = [&] {
        for (int i = 0; i < 50; ++i) {
            int result = 0;
            EXPECT_TRUE(worker.setEvent(0, 15000, &result));
            // Slot 0 answers 1 although onNewEvent returns nothing, so the value comes from the
            // base class.
            EXPECT_EQ(1, result);
        }
    };
    std::thread a(body);
    std::thread b(body);
    std::thread c(body);
    a.join();
    b.join();
    c.join();
    // Only at least 50 is required, so requests from different threads may be answered by a shared
    // handler run.
    EXPECT_GE(worker.mNew.load(), 50);
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
}

TEST(WorkerThread, RequestZeroIsNewEventAndRequestOneIsTimer)
{
    CountingWorker worker;
    ASSERT_TRUE(worker.start());
    int result = 0;
    EXPECT_TRUE(worker.setEvent(0, 5000, &result));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(worker.setEvent(1, 5000, &result));
    EXPECT_EQ(1, result);
    // Exactly one call of each hook, one for each slot.
    EXPECT_EQ(1, worker.mNew.load());
    EXPECT_EQ(1, worker.mTimer.load());
    EXPECT_TRUE(worker.stop(FIFTEEN_SECONDS));
}
