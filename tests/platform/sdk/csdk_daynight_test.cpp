// Day/night and infrared: configured answers, scheduled changes delivered to
// the callbacks on the kit's own thread, and no callback after csdk_deinit.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "csdk_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;

struct Recorder {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<int> count{0};
    std::atomic<int> signalsOpen{0};  // callbacks whose thread could take SIGTERM
    int delayMs = 0;

    void record(const std::string& call)
    {
        running.fetch_add(1);
        sigset_t mask;
        if (pthread_sigmask(SIG_SETMASK, nullptr, &mask) != 0 || !sigismember(&mask, SIGTERM))
            signalsOpen.fetch_add(1);
        if (delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
            threads.push_back(std::this_thread::get_id());
        }
        count.fetch_add(1);
        running.fetch_sub(1);
        arrived.notify_all();
    }
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(2), [&] { return calls.size() >= n; });
    }
};

Recorder* gRecorder = nullptr;
void onDayNight(csdk_daynight mode) { gRecorder->record("daynight " + std::to_string(mode)); }
void onIrCut(bool on) { gRecorder->record(std::string("ircut ") + (on ? "on" : "off")); }
void onIrLed(bool on) { gRecorder->record(std::string("irled ") + (on ? "on" : "off")); }

class DayNightTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        gRecorder = &mRecorder;
        csdk_settings.use_callbacks = 1;
        csdk_settings.on_daynight = onDayNight;
        csdk_settings.on_ircut = onIrCut;
        csdk_settings.on_irled = onIrLed;
    }
    void TearDown() override
    {
        KitTest::TearDown();  // stops the kit, so no callback outlives the recorder
        gRecorder = nullptr;
    }
    // Takes `n` frames (unpaced), which moves the scene clock on.
    void play(int n)
    {
        csdk_vframe* f = csdk_get_vframe(csdk.video);
        ASSERT_NE(nullptr, f);
        for (int i = 1; i < n; ++i)
            ASSERT_EQ(0, csdk_refresh_vframe(f));
        csdk_free_vframe(f);
    }
    Recorder mRecorder;
};

TEST_F(KitTest, DayNightAnswersAreConfigurable)
{
    struct Case {
        const char *daynight, *ircut, *irled;
        int mode, cutSupported, cutOn, ledSupported, ledEnabled, ledOn;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, CSDK_DAY, 1, 1, 1, 1, 0},  // defaults
        {"2", "1,0", "1,1,1", CSDK_NIGHT, 1, 0, 1, 1, 1},
        {"7", "0,0", "0,0,0", 7, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        newSession("answers-" + std::to_string(n++));
        if (c.daynight)
            setKitVar("DAYNIGHT", c.daynight);
        if (c.ircut)
            setKitVar("IRCUT", c.ircut);
        if (c.irled)
            setKitVar("IRLED", c.irled);
        start();
        EXPECT_EQ(c.mode, csdk_get_daynight_mode(csdk.daynight));
        EXPECT_EQ(c.cutSupported, csdk_is_ircut_supported(csdk.daynight));
        EXPECT_EQ(c.cutOn, csdk_is_ircut_on(csdk.daynight));
        EXPECT_EQ(c.ledSupported, csdk_is_irled_supported(csdk.daynight));
        EXPECT_EQ(c.ledEnabled, csdk_is_irled_enabled(csdk.daynight));
        EXPECT_EQ(c.ledOn, csdk_is_irled_on(csdk.daynight));
        stop();
    }
}

TEST_F(DayNightTest, ScheduledChangesReachTheCallbacksOnAKitThread)
{
    setKitVar("SCENE", "size=16x8;fps=10;length=5;daynight=0.5,2;ircut=0.6,0;irled=0.7,1");
    start();
    play(10);
    ASSERT_TRUE(mRecorder.waitFor(3));
    std::lock_guard<std::mutex> lock(mRecorder.mutex);
    EXPECT_EQ((std::vector<std::string>{"daynight 2", "ircut off", "irled on"}), mRecorder.calls);
    for (const std::thread::id& id : mRecorder.threads)
        EXPECT_NE(std::this_thread::get_id(), id);
    // Signals are the program's: the kit's thread must never take them, or a
    // stop would not interrupt the program's own waits.
    EXPECT_EQ(0, mRecorder.signalsOpen.load());
    EXPECT_EQ(CSDK_NIGHT, csdk_get_daynight_mode(csdk.daynight));
    EXPECT_EQ(0, csdk_is_ircut_on(csdk.daynight));
    EXPECT_EQ(1, csdk_is_irled_on(csdk.daynight));
}

TEST_F(DayNightTest, CallbacksNeedTheFlagAndTheirPointer)
{
    setKitVar("SCENE", "size=16x8;fps=10;length=5;daynight=0.1,2;ircut=0.2,0;irled=0.3,1;daynight=0.4,1");
    csdk_settings.on_ircut = nullptr;  // only this one missing
    start();
    play(5);
    ASSERT_TRUE(mRecorder.waitFor(3));
    stop();
    EXPECT_EQ((std::vector<std::string>{"daynight 2", "irled on", "daynight 1"}), mRecorder.calls);

    newSession("flag-off");
    csdk_settings.use_callbacks = 2;  // only 1 registers them
    start();
    play(5);
    stop();
    EXPECT_EQ(3u, mRecorder.calls.size());
}

TEST_F(DayNightTest, NoCallbackRunsAfterDeinitReturns)
{
    std::string scene = "size=16x8;fps=10;length=5";
    for (int i = 1; i <= 20; ++i)
        scene += ";daynight=" + std::to_string(i / 10.0) + "," + std::to_string(1 + i % 2);
    setKitVar("SCENE", scene);
    mRecorder.delayMs = 20;  // slow callbacks: several are still queued at deinit
    start();
    play(25);
    ASSERT_TRUE(mRecorder.waitFor(1));
    stop();
    EXPECT_EQ(0, mRecorder.running.load()) << "deinit waited for the running callback";
    const int atDeinit = mRecorder.count.load();
    // How many were still queued at deinit depends on the machine's load; what
    // the kit promises is that those delivered came in the order of the changes
    // and that none comes after deinit returns.
    std::vector<std::string> expected;
    for (int i = 1; i <= atDeinit && i <= 20; ++i)
        expected.push_back("daynight " + std::to_string(1 + i % 2));
    {
        std::lock_guard<std::mutex> lock(mRecorder.mutex);
        EXPECT_EQ(expected, mRecorder.calls);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(atDeinit, mRecorder.count.load());
}

}  // namespace
