// Injected failures, refused configurations, and misuse that aborts.
#include "csdk_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;

TEST_F(KitTest, InjectedInitErrorAnswersItsCodeAndText)
{
    // Only the first colon splits code from text: the rest, including its own colon, becomes the
    // text that csdk_strerr returns for -42.
    setKitVar("INIT_ERROR", "-42:camera busy: try later");
    EXPECT_EQ(-42, csdk_init());
    EXPECT_STREQ("camera busy: try later", csdk_strerr(-42));
    // The injected error repeats on every init. Nothing is started, so no deinit is needed.
    EXPECT_EQ(-42, csdk_init()) << "every start fails";
}

TEST_F(KitTest, StrerrNeedsNoStartedKit)
{
    // csdk_strerr works before init, and it gives non-empty text even for a code the kit does not
    // define.
    EXPECT_STRNE("", csdk_strerr(CSDK_ERR_MODE));
    EXPECT_STRNE("", csdk_strerr(12345));
}

TEST_F(KitTest, RefusesBadConfigurationAtStart)
{
    struct Case {
        const char* name;
        const char* value;
    };
    // Each case is one malformed value of one variable. The refusal text must name that variable
    // as CSDK_SIM_ followed by its name.
    const Case cases[] = {
        {"PACE", "yes"},        {"EVERY_FRAME", "2"},    {"END", "rewind"},
        {"EVENT_REFUSE", "2"},  {"EVENT_REFUSE", "0:5"}, {"EVENT_REFUSE", "2:0"},
        {"IRCUT", "1"},         {"IRLED", "1,1"},        {"INIT_ERROR", "0:ok"},
        {"INIT_ERROR", "text"}, {"REFRESH_FAIL", "5-2"}, {"REFRESH_FAIL", "0"},
        {"VFRAME_NULL", "-1"},  {"DAYNIGHT", "day"},     {"SOURCE_FILE", "x"},
        {"SOURCE", ""},  // an empty path is no video file, not the synthetic scene
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Clearing first leaves only this case's variable set, so an earlier case cannot cause or
        // hide the refusal.
        csdktest::clearKitEnvironment();
        setKitVar(c.name, c.value);
        const int rc = csdk_init();
        EXPECT_EQ(CSDK_ERR_CONFIG, rc);
        // If init wrongly succeeds, deinit stops the kit, so the next case is not answered with
        // CSDK_ERR_STARTED instead.
        if (rc == 0)
            csdk_deinit();
        EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), (std::string("CSDK_SIM_") + c.name).c_str()))
            << csdk_strerr(rc);
    }
}

TEST_F(KitTest, RefusesUnknownModeAndSecondStart)
{
    // 3 is not a known mode, so init refuses it before starting anything.
    csdk_settings.mode = 3;
    EXPECT_EQ(CSDK_ERR_MODE, csdk_init());
    csdk_settings.mode = CSDK_MODE_YUV420;
    start();
    // A second init while the kit runs is refused.
    EXPECT_EQ(CSDK_ERR_STARTED, csdk_init());
}

TEST_F(KitTest, InjectedRefreshFailuresKeepTheFrame)
{
    // "2-3" makes refresh calls 2 and 3 fail: the first refresh below succeeds, the next two fail,
    // and the fourth succeeds again.
    setKitVar("REFRESH_FAIL", "2-3");
    start();
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, csdk_refresh_vframe(f));
    const std::vector<uint8_t> before = bytes(f);
    EXPECT_NE(0, csdk_refresh_vframe(f));
    EXPECT_NE(0, csdk_refresh_vframe(f));
    // A failed refresh leaves the handle's bytes exactly as they were.
    EXPECT_EQ(before, bytes(f));
    EXPECT_EQ(0, csdk_refresh_vframe(f));
    // The next successful refresh moves on to a different frame.
    EXPECT_NE(before, bytes(f));
    csdk_free_vframe(f);
}

TEST_F(KitTest, InjectedNullFrameHandles)
{
    struct Case {
        const char* after;
        int good;
    };
    // The value is how many handles succeed before csdk_get_vframe returns null: "0" makes the
    // very first call null, "2" gives two handles first.
    const Case cases[] = {{"0", 0}, {"2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        newSession(std::string("null-") + c.after);
        setKitVar("VFRAME_NULL", c.after);
        start();
        std::vector<csdk_vframe*> taken;
        for (int i = 0; i < c.good; ++i) {
            taken.push_back(csdk_get_vframe(csdk.video));
            EXPECT_NE(nullptr, taken.back());
        }
        EXPECT_EQ(nullptr, csdk_get_vframe(csdk.video));
        // Once it has started returning null, it keeps returning null.
        EXPECT_EQ(nullptr, csdk_get_vframe(csdk.video));
        for (csdk_vframe* f : taken)
            if (f)
                csdk_free_vframe(f);
        stop();
    }
}

#if !defined(__arm__)
// Runs the kit's abort checks as gtest death tests. The "threadsafe" style re-executes the test
// binary for each death statement instead of forking the running process.
class KitDeathTest : public KitTest {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        KitTest::SetUp();
    }
};

TEST_F(KitDeathTest, CallsBeforeStartAbort)
{
    int w = 0, h = 0;
    // Every call that needs a started kit aborts, with a message naming the function.
    EXPECT_DEATH(csdk_next_resolution(csdk.video, &w, &h), "csdk_next_resolution: the kit is not started");
    EXPECT_DEATH(csdk_get_vframe(csdk.video), "csdk_get_vframe: the kit is not started");
    EXPECT_DEATH(csdk_event_send("x", 0, 1), "csdk_event_send: the kit is not started");
    EXPECT_DEATH(csdk_deinit(), "csdk_deinit: the kit is not started");
}

TEST_F(KitDeathTest, FrameUsedAfterFreeAborts)
{
    start();
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    csdk_free_vframe(f);
    // The kit remembers freed handles: any later use aborts, including a second free.
    EXPECT_DEATH(csdk_refresh_vframe(f), "csdk_refresh_vframe: frame handle used after csdk_free_vframe");
    EXPECT_DEATH(csdk_vframe_ptr(f), "csdk_vframe_ptr: frame handle used after");
    EXPECT_DEATH(csdk_free_vframe(f), "csdk_free_vframe: frame handle used after");
}

TEST_F(KitDeathTest, ForeignHandlesAbort)
{
    start();
    int notAHandle = 0;
    // The address of a local int is no handle of the kit's, and the kit detects this. A null
    // day/night handle aborts in the same way.
    EXPECT_DEATH(csdk_get_vframe(reinterpret_cast<csdk_video*>(&notAHandle)), "not the kit's video handle");
    EXPECT_DEATH(csdk_refresh_vframe(reinterpret_cast<csdk_vframe*>(&notAHandle)), "not a frame handle of this kit");
    EXPECT_DEATH(csdk_get_daynight_mode(nullptr), "not the kit's day/night handle");
}
#endif

}  // namespace
