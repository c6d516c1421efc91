/*
 * Checks the VideoProcess base through TestStage, which counts or records each hook the base
 * calls, and CaptureLogger, which keeps every formatted message with its level. The fixture
 * attaches the logger, names the stage "Tracker" with it enabled, and then empties the hook
 * records, so each test sees only the hooks its own calls cause. Tests feed frames built by
 * sized() to processFrame. They compare its answer, the hook counts and the exact logged lines,
 * such as "Tracker: Couldn't process frame at 01:02:03.004.".
 */
#include "VideoProcess.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zupl_PluginPtr.h"
#include "zutl_LogicClock.h"

namespace {

// A logger that keeps every message it is given (the line format is the
// logger's own business); its thread runs so that nothing goes to stderr.
class CaptureLogger : public zutl::Logger {
public:
    // start() runs in the constructor, so the logger is live before any stage is given it; the
    // destructor's stop gets 2000 ms.
    CaptureLogger() : zutl::Logger("") { start(); }
    ~CaptureLogger() override { stop(zutl::ElapsedTime(2000)); }

    // Records the message with its trailing newlines removed and its level at the same index, then
    // hands the unchanged message to the base formatting; tests thus compare plain texts such as
    // "Tracker: 100% sure".
    zutl::String format(const zutl::LogType& level, const zutl::String& message) override
    {
        zutl::String text = message;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        lines.push_back(text);
        levels.push_back(level);
        return zutl::Logger::format(level, message);
    }
    // Answers true without writing anywhere, so the two vectors are the only trace a message
    // leaves.
    bool output(const zutl::LogType&, const zutl::String&) override { return true; }

    // Pushed together in format, one entry each per message.
    std::vector<zutl::String> lines;
    std::vector<zutl::LogType> levels;
};

// What the stage does with its next frame.
enum class Behaviour { Accept, Reject, ThrowPlain, ThrowGpu, ThrowOther };

// A stage that records every hook the base calls.
class TestStage : public VideoProcess {
public:
    zutl::String getProcessType() const override { return "TestStage"; }
    // The count goes up before the throw, so a failing reset still counts as one reset.
    void resetProcess() override
    {
        ++resets;
        if (resetThrows)
            throw std::runtime_error("reset failed");
    }

    // Read by onProcessFrame on every call; tests switch it between frames.
    Behaviour behaviour = Behaviour::Accept;
    bool resetThrows = false;
    // Returned by onSetParameters, so false makes setParameters fail and leaves the name and
    // enabled state as they were.
    bool acceptParameters = true;
    int frames = 0;
    int resets = 0;
    // One "WxH@scale" text per onFrameResize call, in call order.
    std::vector<std::string> resizes;
    // One entry per onEnable call, holding the new state.
    std::vector<bool> enables;

    using VideoProcess::mEnabled;
    using VideoProcess::mName;
    using VideoProcess::mStats;

protected:
    // Counts every call before looking at the behaviour, so frames also counts frames that are
    // rejected or throw.
    bool onProcessFrame(ProcessFrame&) override
    {
        ++frames;
        switch (behaviour) {
        case Behaviour::Reject:
            return false;
        case Behaviour::ThrowPlain:
            throw zutl::Exception("tracker state broken");
        case Behaviour::ThrowGpu:
            throw zugpu::Exception("device lost");
        case Behaviour::ThrowOther:
            // An int rather than an exception type, to reach the base's handler for anything else
            // ("Caught Unknown Exception").
            throw 42;
        case Behaviour::Accept:
            break;
        }
        return true;
    }
    void onFrameResize(unsigned int width, unsigned int height, double scale) override
    {
        resizes.push_back(std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(scale));
    }
    void onEnable(bool enabled) override { enables.push_back(enabled); }
    bool onSetParameters(const ProcessParams&) override { return acceptParameters; }
};

ProcessParams params(const char* name, bool enabled)
{
    ProcessParams p;
    p.name = name;
    p.enabled = enabled;
    return p;
}

// Sets the resolution the base compares to decide on a resize and the position it prints for a
// rejected frame; positionMs 3723004 is shown as 01:02:03.004.
ProcessFrame& sized(ProcessFrame& frame, int width, int height, int64_t positionMs = 0)
{
    frame.mResolution = zuvl::Resolution(width, height);
    frame.setTimePosition(zutl::TimeStamp(), zutl::ElapsedTime(positionMs));
    return frame;
}

class VideoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is attached before setParameters, so any message from that call already goes
        // to the capture.
        stage.setLogger(&logger);
        ASSERT_TRUE(stage.setParameters(params("Tracker", true)));
        // setParameters itself calls onFrameResize and onEnable (see
        // SetParametersNamesEnablesAndResizes), so these are emptied to leave only what each test
        // causes.
        stage.resizes.clear();
        stage.enables.clear();
    }
    // Detaches the logger so the stage keeps no pointer to it once the test ends.
    void TearDown() override { stage.setLogger(nullptr); }

    // Declared before stage, so the logger is built first and destroyed after the stage.
    CaptureLogger logger;
    TestStage stage;
    ProcessFrame frame;
};

// A disabled stage answers true and calls no hook, even with a behaviour that would throw.
TEST_F(VideoProcessTest, DisabledStageLetsFramesPassUntouched)
{
    stage.enable(false);
    stage.behaviour = Behaviour::ThrowPlain;
    EXPECT_TRUE(stage.processFrame(sized(frame, 320, 240)));
    EXPECT_EQ(0, stage.frames);
    EXPECT_TRUE(stage.resizes.empty());
    EXPECT_EQ(0, stage.resets);
}

// Five frames, three changes: 320x240 is new, 320x240 again makes no call, 160x120 is a new size,
// scale 2.0 is a new scale, and scale 2.0 again makes no call; onProcessFrame still runs for all
// five.
TEST_F(VideoProcessTest, ResizeReachesTheStageOncePerSizeOrScale)
{
    EXPECT_TRUE(stage.processFrame(sized(frame, 320, 240)));
    EXPECT_TRUE(stage.processFrame(sized(frame, 320, 240)));
    EXPECT_TRUE(stage.processFrame(sized(frame, 160, 120)));
    frame.setScale(2.0);
    EXPECT_TRUE(stage.processFrame(frame));
    EXPECT_TRUE(stage.processFrame(frame));
    EXPECT_EQ(std::vector<std::string>({"320x240@1.000000", "160x120@1.000000", "160x120@2.000000"}), stage.resizes);
    EXPECT_EQ(5, stage.frames);
}

TEST_F(VideoProcessTest, RejectedFrameIsLoggedWithItsPosition)
{
    struct Case {
        int64_t position;
        const char* expected;
    };
    // 3723004 ms is 1 h 2 min 3 s 4 ms; 25 h prints as 01:00:00.000, so hours are shown modulo 24;
    // 999 ms stays below a second.
    const Case cases[] = {
        {3723004, "Tracker: Couldn't process frame at 01:02:03.004."},
        {25 * 3600000LL, "Tracker: Couldn't process frame at 01:00:00.000."},
        {999, "Tracker: Couldn't process frame at 00:00:00.999."},
    };
    stage.behaviour = Behaviour::Reject;
    for (const Case& c : cases) {
        logger.lines.clear();
        EXPECT_FALSE(stage.processFrame(sized(frame, 8, 8, c.position)));
        ASSERT_EQ(1u, logger.lines.size());
        EXPECT_EQ(c.expected, logger.lines[0]);
        EXPECT_EQ(zutl::LOG_ERR, logger.levels[0]);
    }
    // A rejected frame is only logged, never followed by a reset.
    EXPECT_EQ(0, stage.resets);
}

TEST_F(VideoProcessTest, ExceptionsAreLoggedAndResetTheStage)
{
    stage.behaviour = Behaviour::ThrowPlain;
    EXPECT_FALSE(stage.processFrame(sized(frame, 8, 8)));
    EXPECT_EQ(1, stage.resets);
    ASSERT_EQ(1u, logger.lines.size());
    // The name appears twice, as the log prefix and again before "Caught Exception", and the
    // exception's text ends the line.
    EXPECT_EQ("Tracker: Tracker - Caught Exception (resetting process): tracker state broken", logger.lines[0]);

    stage.behaviour = Behaviour::ThrowOther;
    EXPECT_FALSE(stage.processFrame(frame));
    EXPECT_EQ(2, stage.resets);
    EXPECT_EQ("Tracker: Tracker - Caught Unknown Exception (resetting process).", logger.lines[1]);

    // The stage goes on with the next frame.
    stage.behaviour = Behaviour::Accept;
    // After a caught exception and its reset, processing goes on normally.
    EXPECT_TRUE(stage.processFrame(frame));
}

TEST_F(VideoProcessTest, FailingResetStaysInsideTheStage)
{
    stage.resetThrows = true;
    struct Case {
        Behaviour behaviour;
        const char* caught;
    };
    const Case cases[] = {
        {Behaviour::ThrowPlain, "Tracker: Tracker - Caught Exception (resetting process): tracker state broken"},
        {Behaviour::ThrowOther, "Tracker: Tracker - Caught Unknown Exception (resetting process)."},
    };
    for (const Case& c : cases) {
        stage.behaviour = c.behaviour;
        logger.lines.clear();
        bool answer = true;
        // Neither the frame's exception nor the reset's escapes processFrame; both become log
        // lines and the answer is false.
        EXPECT_NO_THROW(answer = stage.processFrame(sized(frame, 8, 8)));
        EXPECT_FALSE(answer);
        ASSERT_EQ(2u, logger.lines.size());
        EXPECT_EQ(c.caught, logger.lines[0]);
        EXPECT_EQ("Tracker: Tracker - Caught Exception while resetting process: reset failed", logger.lines[1]);
        EXPECT_EQ(zutl::LOG_ERR, logger.levels[1]);
    }
    // One reset attempt per case, each throwing, so two in all.
    EXPECT_EQ(2, stage.resets);
    stage.behaviour = Behaviour::Accept;
    EXPECT_TRUE(stage.processFrame(frame));
}

// zugpu::Exception is not caught by the base: it reaches the caller with its text, no reset runs
// and nothing is logged.
TEST_F(VideoProcessTest, GpuExceptionPassesThroughWithoutReset)
{
    stage.behaviour = Behaviour::ThrowGpu;
    try {
        stage.processFrame(sized(frame, 8, 8));
        ADD_FAILURE() << "nothing thrown";
    } catch (const zugpu::Exception& e) {
        EXPECT_STREQ("device lost", e.what());
    }
    EXPECT_EQ(0, stage.resets);
    EXPECT_TRUE(logger.lines.empty());
}

TEST_F(VideoProcessTest, SetParametersNamesEnablesAndResizes)
{
    TestStage fresh;
    ASSERT_TRUE(fresh.setParameters(params("First", true)));
    // No frame was processed yet, so the resize reports 0x0 at scale 1.
    EXPECT_EQ(std::vector<std::string>({"0x0@1.000000"}), fresh.resizes);
    EXPECT_EQ("First", fresh.mName);
    EXPECT_EQ(std::vector<bool>({true}), fresh.enables);

    fresh.acceptParameters = false;
    // A rejected set leaves the name, the enabled flag and the resize list untouched.
    EXPECT_FALSE(fresh.setParameters(params("Second", false)));
    EXPECT_EQ("First", fresh.mName);
    EXPECT_TRUE(fresh.mEnabled);
    EXPECT_EQ(1u, fresh.resizes.size());

    fresh.acceptParameters = true;
    fresh.processFrame(sized(frame, 64, 48));
    // A later setParameters reports the last frame's size, 64x48, again; enabled stays true, so
    // onEnable is not called.
    EXPECT_TRUE(fresh.setParameters(params("Third", true)));
    EXPECT_EQ("64x48@1.000000", fresh.resizes.back());
    EXPECT_EQ(std::vector<bool>({true}), fresh.enables);  // unchanged: no onEnable
}

TEST_F(VideoProcessTest, EnableCallsTheHookOnlyOnChange)
{
    // Already enabled by SetUp, so enable(true) calls no hook; of the two enable(false) calls only
    // the first does.
    stage.enable(true);
    EXPECT_TRUE(stage.enables.empty());
    stage.enable(false);
    stage.enable(false);
    EXPECT_EQ(std::vector<bool>({false}), stage.enables);
}

TEST_F(VideoProcessTest, DefaultsOfTheOverridableOperations)
{
    // Both type and name of the defaults come from getProcessType.
    const ProcessParams defaults = stage.getDefaultParameters();
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ("TestStage", defaults.type);
    EXPECT_EQ("TestStage", defaults.name);
    EXPECT_EQ("", defaults.mode);
    EXPECT_EQ(0u, defaults.payload.size());
    EXPECT_EQ("", stage.getProcessSubtype());
    zusl::StringMap<zutl::Integer> required;
    stage.getRequiredImageTypes(required);
    EXPECT_TRUE(required.empty());
    // An empty process list is accepted.
    EXPECT_TRUE(stage.setProcesses(VideoProcess::ProcessList()));
}

TEST_F(VideoProcessTest, SupportsItsInterfaceInAnyCase)
{
    zupl::Plugin* out = nullptr;
    // The interface ID given as text is accepted, and out is set to the stage as a zupl::Plugin.
    EXPECT_TRUE(stage.supports("{fc85e573-5ef9-4d3c-8c07-d9068ee85954}", &out));
    EXPECT_EQ(static_cast<zupl::Plugin*>(&stage), out);
    zupl::Plugin* untouched = nullptr;
    // A refused ID leaves the out pointer as it was.
    EXPECT_FALSE(stage.supports(VideoProcess::kTrackerId, &untouched));
    EXPECT_EQ(nullptr, untouched);

    zupl::PluginPtr<zupl::Plugin> holder(new TestStage);
    zupl::PluginPtr<VideoProcess> process;
    // PluginPtr::supports fills a typed PluginPtr from the plugin it holds.
    EXPECT_TRUE(holder.supports(VideoProcess::kVideoProcessId, &process));
    EXPECT_EQ("TestStage", process->getProcessType());
}

TEST_F(VideoProcessTest, LoggingWithoutALoggerIsSkipped)
{
    TestStage quiet;
    // Without a logger, log answers false.
    EXPECT_FALSE(quiet.log(zutl::LOG_INFO, "%s", "nothing"));
    // The String overload is not treated as a format, so "100% sure" passes through with its
    // percent sign.
    EXPECT_TRUE(stage.log(zutl::LOG_INFO, zutl::String("100% sure")));
    EXPECT_EQ("Tracker: 100% sure", logger.lines.back());
}

TEST_F(VideoProcessTest, StatisticsKeepTheirCapacityAndDumpAfterDroppingTen)
{
    zutl::ManualLogicClock clock(1000, 0);
    // 1005 timings of 3 ticks each; the sample list keeps 1000, the newest last.
    for (int i = 0; i < 1005; ++i) {
        stage.captureStats("track");
        clock.advance(3);
        stage.releaseStats("track");
    }
    EXPECT_EQ(1000u, stage.mStats["track"].samples.size());
    EXPECT_EQ(3.0, stage.mStats["track"].samples.back());
    // A null name must not throw or crash here.
    stage.captureStats(nullptr);
    stage.releaseStats(nullptr);

    stage.mStats.clear();
    // Timings of 0 to 11 ticks under "detect" and one of 2 ticks under "assign".
    for (int i = 0; i < 12; ++i) {
        stage.captureStats("detect");
        clock.advance(static_cast<uint32_t>(i));
        stage.releaseStats("detect");
    }
    stage.captureStats("assign");
    clock.advance(2);
    stage.releaseStats("assign");
    logger.lines.clear();
    // The expected dump reports ten fewer samples than recorded (12 gives 2, 1 gives 0), with mean
    // and median -1. It writes one line per name in name order at LOG_INFO and empties the stats
    // afterwards.
    stage.dumpStats();
    ASSERT_EQ(2u, logger.lines.size());
    EXPECT_EQ("Tracker: assign -- mean: -1, median: -1, samples: 0", logger.lines[0]);
    EXPECT_EQ("Tracker: detect -- mean: -1, median: -1, samples: 2", logger.lines[1]);
    EXPECT_EQ(zutl::LOG_INFO, logger.levels[0]);
    EXPECT_TRUE(stage.mStats.empty());
}

TEST_F(VideoProcessTest, ReleaseWithoutCaptureMeasuresFromTickZero)
{
    zutl::ManualLogicClock clock(250, 0);
    // No capture was made for "late", so the time is counted from tick 0 and the sample is the
    // clock's 250.
    stage.releaseStats("late");
    EXPECT_EQ(250.0, stage.mStats["late"].samples.front());
    // The tick wraps: the difference stays an unsigned 32-bit count.
    clock.setTick(0xFFFFFFF0u);
    stage.captureStats("wrap");
    // From 0xFFFFFFF0 to 0x10 is 16 ticks up to the wrap and 16 after it, 32 in all.
    clock.setTick(0x10u);
    stage.releaseStats("wrap");
    EXPECT_EQ(32.0, stage.mStats["wrap"].samples.front());
}

TEST(VideoProcessLifeTest, DestroyedStageGivesTheLoggerItsQueue)
{
    CaptureLogger logger;
    {
        TestStage stage;
        stage.setLogger(&logger);
        stage.setParameters(params("Gone", true));
        // The message is queued while the stage lives; the check below shows that destroying the
        // stage delivers it to the logger.
        stage.log(zutl::LOG_INFO, "%s", "last words");
    }  // pumps the queue (at most 1500 ms) without throwing
    EXPECT_EQ("Gone: last words", logger.lines.back());
}

}  // namespace
