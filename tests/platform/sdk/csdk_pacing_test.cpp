// Real-time pacing: frames at the source's rate on the monotonic clock, the
// newest frame for a slow consumer, every frame on request, and a signal
// that cuts a wait short.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::numberedY4m;
using csdktest::setKitVar;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class PacingTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        mDir = zutest::makeTempDir();
        setKitVar("PACE", "1");
    }
    // Starts with a numbered 10 fps video (60 frames) and takes the first frame.
    csdk_vframe* startNumbered(const char* rate = "10:1")
    {
        setKitVar("SOURCE", numberedY4m(mDir, 8, 4, 60, rate));
        start();
        return csdk_get_vframe(csdk.video);
    }
    // Times n frames: the first taken, n - 1 refreshed.
    long long timeFrames(int n)
    {
        const Clock::time_point t0 = Clock::now();
        csdk_vframe* f = csdk_get_vframe(csdk.video);
        EXPECT_NE(nullptr, f);
        for (int i = 1; i < n && f; ++i)
            EXPECT_EQ(0, csdk_refresh_vframe(f));
        const long long ms = msSince(t0);
        if (f)
            csdk_free_vframe(f);
        return ms;
    }
    std::string mDir;
};

TEST_F(PacingTest, PacedFramesComeAtTheSourceRateAndUnpacedMuchFaster)
{
    setKitVar("SOURCE", numberedY4m(mDir, 8, 4, 60, "10:1"));
    start();
    const int n = 5;
    const long long paced = timeFrames(n);
    EXPECT_GE(paced, (n - 1) * 100 - 10);
    stop();

    // Unpaced, per frame at least 10 times faster; timed over more frames so
    // that one scheduling hiccup on a busy machine does not decide it.
    setKitVar("PACE", "0");
    newSession("unpaced");
    start();
    const int m = 50;
    const long long unpaced = timeFrames(m);
    EXPECT_LE(unpaced * 10 * (n - 1), paced * (m - 1));
}

TEST_F(PacingTest, SlowConsumerGetsTheNewestFrameAndTraceCountsSkipped)
{
    const std::string trace = mDir + "/trace.txt";
    setKitVar("TRACE", trace);
    csdk_vframe* f = startNumbered();
    ASSERT_NE(nullptr, f);
    int last = csdk_vframe_ptr(f)[0];
    EXPECT_EQ(0, last);
    const int refreshes = 3;
    for (int i = 0; i < refreshes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(0, csdk_refresh_vframe(f));
        const int now = csdk_vframe_ptr(f)[0];
        EXPECT_GE(now, last + 2) << "at least two frame times passed";
        last = now;
    }
    csdk_free_vframe(f);
    stop();

    std::ifstream in(trace);
    std::string line;
    long long skipped = 0;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.rfind("csdk_refresh_vframe", 0) != 0)
            continue;
        ++lines;
        const size_t at = line.find("skipped=");
        ASSERT_NE(std::string::npos, at) << line;
        skipped += std::stoll(line.substr(at + 8));
    }
    EXPECT_EQ(refreshes, lines);
    EXPECT_EQ(last - refreshes, skipped) << "every frame not delivered is counted";
}

TEST_F(PacingTest, EveryFrameSwitchDeliversEachFrameInOrder)
{
    setKitVar("EVERY_FRAME", "1");
    csdk_vframe* f = startNumbered();
    ASSERT_NE(nullptr, f);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (int want = 1; want <= 3; ++want) {
        ASSERT_EQ(0, csdk_refresh_vframe(f));
        EXPECT_EQ(want, csdk_vframe_ptr(f)[0]);
    }
    csdk_free_vframe(f);
}

std::atomic<int> gSignals{0};
void onSignal(int) { gSignals.fetch_add(1); }

TEST_F(PacingTest, SignalEndsTheWaitWithTheNextFrame)
{
    struct sigaction sa, old;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;  // no SA_RESTART: as the programs install theirs
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(0, sigaction(SIGUSR2, &sa, &old));

    csdk_vframe* f = startNumbered("1:5");  // one frame every 5 s
    ASSERT_NE(nullptr, f);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> done{false};
    // Keeps signalling until the refresh is back, in case the first signal
    // lands before the wait began.
    std::thread sender([&] {
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done.load())
                pthread_kill(waiter, SIGUSR2);
        }
    });
    const Clock::time_point t0 = Clock::now();
    const int rc = csdk_refresh_vframe(f);
    const long long ms = msSince(t0);
    done = true;
    sender.join();
    sigaction(SIGUSR2, &old, nullptr);

    EXPECT_EQ(0, rc);
    EXPECT_EQ(1, csdk_vframe_ptr(f)[0]);
    EXPECT_GE(gSignals.load(), 1);
    EXPECT_LT(ms, 4000) << "the wait for the 5 s deadline ended early";
    csdk_free_vframe(f);
}

TEST_F(PacingTest, ReloadContinuesTheSceneClock)
{
    csdk_vframe* f = startNumbered();
    ASSERT_NE(nullptr, f);
    csdk_free_vframe(f);
    stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start();
    f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    EXPECT_GE(csdk_vframe_ptr(f)[0], 3) << "the scene went on while the kit was stopped";
    csdk_free_vframe(f);
}

}  // namespace
