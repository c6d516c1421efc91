// The Coordinator against the stand-in kit, in process: the kit's start, the
// choice of the frame size, the day/night and infrared lines, the frame
// loop's refresh-failure policy (its pauses through the seam), refused
// parameters, the colour and grey paths, and the colour conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Coordinator.h"
#include "zu_camera_frame.h"
#include "zu_coordinator_test_util.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

using zutest::KitEnvironment;
using zutest::linesWith;
using zutest::MemoryLogger;
using zutest::ProgramHome;

// A short synthetic scene without pacing: the kit raises SIGTERM on its end,
// which the Coordinator's handler turns into a stop.
const char* const kShortScene = "CSDK_SIM_SCENE=size=64x48;fps=10;length=1;noise=0";

// Tracker parameters with blob mode set to both and every other field at its default; the
// refused-parameter test starts from this and changes only the sensitivity.
SimpleTracker::Params programParams()
{
    SimpleTracker::Params p;
    p.mode = ZU_BLOBS_MODE_BOTH;
    return p;
}

// The requested size is used only when the camera offers it; otherwise the Coordinator takes the
// smallest positive size offered. For example, with 320x240,160x120,640x480,176x144 offered, a
// request of 176x144 is kept, while 100x100 falls back to 160x120 and logs the "not offered" note.
// The offered list repeats 320x240, so duplicates must not disturb the choice.
TEST(CoordinatorKit, ChoosesTheRequestedSizeOrTheSmallestOffered)
{
    struct Case {
        const char* offered;
        zuvl::Resolution requested;
        const char* set;   // the size handed to csdk_set_resolution
        const char* note;  // the line that says the request was not used, or null
    };
    // Prefix of the note logged when the request has no positive width and height, as with
    // -320x240, 320x0 or -1x-1; the chosen size follows it directly.
    const char* const none = "No resolution specified, using ";
    const Case cases[] = {
        {"320x240,160x120,640x480,176x144,320x240", zuvl::Resolution(0, 0), "160x120", none},
        {"320x240,160x120,640x480,176x144,320x240", zuvl::Resolution(176, 144), "176x144", nullptr},
        // A size asked for is named, never said to be missing.
        {"320x240,160x120,640x480,176x144,320x240", zuvl::Resolution(100, 100), "160x120",
         "Resolution 100x100 is not offered by the camera, using "},
        {"320x240,160x120", zuvl::Resolution(-320, 240), "160x120", none},
        {"320x240,160x120", zuvl::Resolution(320, 0), "160x120", none},
        // Smallest width first, then smallest height.
        {"160x200,160x120,170x10", zuvl::Resolution(0, 0), "160x120", none},
        // Sizes that are not positive are no sizes.
        {"-1x-1,320x240,0x0,160x120,160x-5,-160x120,0x120", zuvl::Resolution(0, 0), "160x120", none},
        {"-1x-1,320x240", zuvl::Resolution(-1, -1), "320x240", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ProgramHome home;
        KitEnvironment env(home, {std::string("CSDK_SIM_RESOLUTIONS=") + c.offered});
        MemoryLogger logger;
        Coordinator coordinator(0, &logger, "payload");
        // The first call starts the kit. The second must answer true without starting it again, so
        // the checks below expect a single csdk_init and a single csdk_set_resolution.
        ASSERT_TRUE(coordinator.initialize(c.requested));
        EXPECT_TRUE(coordinator.initialize(c.requested));  // a second call changes nothing
        coordinator.stopCamera();
        // The " -> 0" suffix in the trace means the kit accepted the size.
        EXPECT_EQ(1u, home.traceLinesStarting(std::string("csdk_set_resolution ") + c.set + " -> 0").size());
        EXPECT_EQ(1u, home.traceLinesStarting("csdk_init ->").size());
        // Exactly one line on the request, or none when it was used.
        const size_t notes = linesWith(logger, "No resolution specified").size() +
                             linesWith(logger, " is not offered by the camera, using ").size();
        EXPECT_EQ(c.note ? 1u : 0u, notes);
        if (c.note)
            EXPECT_EQ(1u, linesWith(logger, std::string(c.note) + c.set).size());
        EXPECT_EQ(1u, linesWith(logger, std::string("Set resolution to ") + c.set).size());
        // stopCamera has released every frame and stopped the kit as the last kit call.
        EXPECT_EQ("csdk_deinit frames_held=0", home.traceLines().back());
    }
}

TEST(CoordinatorKit, EndlessSizeListIsCutAt256)
{
    ProgramHome home;
    KitEnvironment env(home, {"CSDK_SIM_ENDLESS_RESOLUTIONS=1", "CSDK_SIM_RESOLUTIONS=320x240,160x120"});
    MemoryLogger logger;
    Coordinator coordinator(0, &logger, "payload");
    ASSERT_TRUE(coordinator.initialize(zuvl::Resolution(320, 240)));
    coordinator.stopCamera();
    EXPECT_EQ(256u, home.traceLinesStarting("csdk_next_resolution").size());
    EXPECT_EQ(1u, home.traceLinesStarting("csdk_set_resolution 320x240 -> 0").size());
}

TEST(CoordinatorKit, StartFailuresAnswerFalseAndLeaveTheKitStopped)
{
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* error;
        // In the last three cases csdk_init succeeded, so the failed start must stop the kit
        // itself. In the first case the kit never started, so no csdk_deinit may appear.
        bool started;  // csdk_init succeeded, so csdk_deinit must follow
    };
    const Case cases[] = {
        {"kit refuses to start",
         {"CSDK_SIM_INIT_ERROR=-9:sensor is cold"},
         "Error initializing video SDK error code = -9: sensor is cold",
         false},
        {"no size offered", {"CSDK_SIM_RESOLUTIONS="}, "Unable to find any resolutions", true},
        {"no positive size offered",
         {"CSDK_SIM_RESOLUTIONS=-1x-1,0x0,0x120,160x0"},
         "Unable to find any resolutions",
         true},
        {"size refused", {"CSDK_SIM_RESOLUTIONS=5000x5000"}, "Unable to set resolution to 5000x5000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramHome home;
        KitEnvironment env(home, c.env);
        MemoryLogger logger;
        Coordinator coordinator(0, &logger, "payload");
        EXPECT_FALSE(coordinator.initialize(zuvl::Resolution(0, 0)));
        // A failed start is not reported as a request to reload the configuration.
        EXPECT_FALSE(coordinator.reloadRequested());
        EXPECT_EQ(1u, linesWith(logger, std::string("ERR  ") + c.error).size());
        // The kit is stopped inside the failing initialize, before stopCamera is called.
        EXPECT_EQ(c.started ? 1u : 0u, home.traceLinesStarting("csdk_deinit").size());
        coordinator.stopCamera();  // nothing more to stop
        // The count is unchanged, so stopCamera after a failed start never stops the kit a second
        // time.
        EXPECT_EQ(c.started ? 1u : 0u, home.traceLinesStarting("csdk_deinit").size());
    }
}

TEST(CoordinatorKit, RequestsThatCameBeforeTheStopCheckAreKept)
{
    struct Case {
        bool reload;       // SIGUSR1 rather than SIGTERM
        const char* line;  // logged instead of starting
    };
    const Case cases[] = {{false, "ERR  Stopping..."}, {true, "STAT Configuration change detected ..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramHome home;
        KitEnvironment env(home);
        MemoryLogger logger;
        Coordinator coordinator(0, &logger, "payload");
        // Both requests are static and are made before any initialize call, so initialize meets
        // them at its stop check and answers false instead of going on with the start.
        if (c.reload)
            Coordinator::requestReload();
        else
            Coordinator::requestStop();
        EXPECT_FALSE(coordinator.initialize(zuvl::Resolution(0, 0)));
        // A reload is logged only as the STAT line, with no "Stopping..." line; a stop logs
        // "Stopping..." and does not set the reload flag.
        EXPECT_EQ(c.reload, coordinator.reloadRequested());
        EXPECT_EQ(1u, linesWith(logger, c.line).size());
        EXPECT_EQ(c.reload ? 0u : 1u, linesWith(logger, "Stopping...").size());
        // In both cases the kit is still stopped exactly once.
        EXPECT_EQ(1u, home.traceLinesStarting("csdk_deinit").size());
    }
}

TEST(CoordinatorKit, LogsDayNightAndInfraredState)
{
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> lines;  // in order
        bool day;
    };
    // From these cases, day/night mode 1 is day, 2 is night, and any other value is logged as
    // unknown while dayMode stays true. The IR cut pair is supported,on and the IR LED triple is
    // supported,enabled,on. When a part is not supported, its state lines are not logged.
    const Case cases[] = {
        {{"CSDK_SIM_DAYNIGHT=1", "CSDK_SIM_IRCUT=1,1", "CSDK_SIM_IRLED=1,1,0"},
         {"Current Day/Night mode is day", "IR cut is supported", "IR cut is on", "IR Led is supported",
          "IR Led is enabled", "IR Led is off"},
         true},
        {{"CSDK_SIM_DAYNIGHT=2", "CSDK_SIM_IRCUT=1,0", "CSDK_SIM_IRLED=1,0,1"},
         {"Current Day/Night mode is night", "IR cut is supported", "IR cut is off", "IR Led is supported",
          "IR Led is disabled", "IR Led is on"},
         false},
        {{"CSDK_SIM_DAYNIGHT=7", "CSDK_SIM_IRCUT=0,1", "CSDK_SIM_IRLED=0,1,1"},
         {"Current Day/Night mode is unknown", "IR cut is not supported", "IR Led is not supported"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        ProgramHome home;
        KitEnvironment env(home, c.env);
        MemoryLogger logger;
        Coordinator::mDayMode.reset();  // initialize starts from day
        Coordinator coordinator(0, &logger, "payload");
        ASSERT_TRUE(coordinator.initialize(zuvl::Resolution(0, 0)));
        coordinator.stopCamera();
        std::vector<std::string> seen;
        for (const std::string& line : logger.lines())
            if (line.find("Day/Night") != std::string::npos || line.find("IR ") != std::string::npos)
                seen.push_back(line.substr(line.find("INFO ") + 5));
        ASSERT_EQ(c.lines.size(), seen.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(0u, seen[i].find(c.lines[i])) << seen[i];
        EXPECT_EQ(c.day, Coordinator::dayMode());
    }
}

TEST(CoordinatorKit, ProcessWithoutInitializeAnswersError)
{
    MemoryLogger logger;
    Coordinator coordinator(0, &logger, "payload");
    // process before initialize answers kError at once and logs why.
    EXPECT_EQ(Coordinator::kError, coordinator.process(programParams()));
    EXPECT_EQ(1u, linesWith(logger, "ERR  Not initialized").size());
}

// The frame loop until the scene ends, with the pauses after failed
// refreshes recorded instead of waited for.
struct LoopRun {
    // Stays -1 when initialize fails, so a failed start cannot be mistaken for any result of
    // process.
    int result = -1;
    std::vector<uint32_t> pauses;
};

// The pause hook records each requested wait instead of sleeping. The Coordinator goes out of
// scope on return, so everything it does on destruction is finished before the caller reads the
// logger and the trace.
LoopRun runLoop(const ProgramHome& home, MemoryLogger& logger, const SimpleTracker::Params& params)
{
    LoopRun run;
    Coordinator coordinator(0, &logger, "payload");
    coordinator.setPause([&run](uint32_t ms) { run.pauses.push_back(ms); });
    if (!coordinator.initialize(zuvl::Resolution(64, 48)))
        return run;
    run.result = coordinator.process(params);
    (void)home;
    return run;
}

TEST(CoordinatorKit, FiftyFailedRefreshesInARowStopTheLoop)
{
    struct Case {
        const char* failing;   // refresh calls that fail
        size_t pauses;         // 1 s pauses asked for
        bool stopped;          // "Stopping application ..."
        bool framesProcessed;  // the parameters were applied
    };
    // From these cases, 49 failures in a row give 98 one-second pauses. A 50th failure in a row
    // stops the loop after only one more pause, 99 in all. In the second case the first refresh
    // succeeds, so failures 2 through 50 are again only 49 in a row.
    const Case cases[] = {
        {"CSDK_SIM_REFRESH_FAIL=1-49", 98, false, true},
        {"CSDK_SIM_REFRESH_FAIL=2-50", 98, false, true},  // after a good frame: the count starts at 0 again
        {"CSDK_SIM_REFRESH_FAIL=1-50", 99, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ProgramHome home;
        KitEnvironment env(home, {kShortScene, "CSDK_SIM_PACE=0", "CSDK_SIM_RESOLUTIONS=64x48", c.failing});
        MemoryLogger logger;
        const LoopRun run = runLoop(home, logger, programParams());
        EXPECT_EQ(Coordinator::kStop, run.result);
        EXPECT_EQ(c.pauses, run.pauses.size());
        EXPECT_TRUE(std::all_of(run.pauses.begin(), run.pauses.end(), [](uint32_t ms) { return ms == 1000; }));
        EXPECT_EQ(c.stopped ? 50u : 49u, linesWith(logger, "ERR  csdk_refresh_vframe failed.").size());
        EXPECT_EQ(c.stopped ? 1u : 0u, linesWith(logger, "ERR  Stopping application ...").size());
        // "Initializing: sensitivity" is logged once, when the first good frame applies the
        // parameters. It is absent when no refresh ever succeeds.
        EXPECT_EQ(c.framesProcessed ? 1u : 0u, linesWith(logger, "Initializing: sensitivity").size());
        // Every failed refresh released its handle and took a new one.
        EXPECT_EQ(c.stopped ? 51u : 50u, home.traceLinesStarting("csdk_get_vframe").size());
        // The normal shutdown lines are logged whether the loop ended on the scene's end or on the
        // failure limit.
        const std::vector<std::string> tail = {"Freeing vframe ...", "Unloading SDK ...", "SDK Unloaded",
                                               "Exiting ..."};
        for (const std::string& t : tail)
            EXPECT_EQ(1u, linesWith(logger, t).size()) << t;
        EXPECT_EQ("csdk_deinit frames_held=0", home.traceLines().back());
    }
}

TEST(CoordinatorKit, RefusedParametersEndTheLoopWithTheKitStopped)
{
    ProgramHome home;
    KitEnvironment env(home, {kShortScene, "CSDK_SIM_PACE=0", "CSDK_SIM_RESOLUTIONS=64x48"});
    MemoryLogger logger;
    SimpleTracker::Params params = programParams();
    // A sensitivity above 1 is refused when the parameters are applied to the first frame.
    params.sensitivity = 1.5f;
    const LoopRun run = runLoop(home, logger, params);
    EXPECT_EQ(Coordinator::kError, run.result);
    const std::vector<std::string> refused = linesWith(logger, "ERR  Unable to set parameters:  Invalid Sensitivity");
    ASSERT_EQ(1u, refused.size());
    // The refusal does not take the normal exit path, yet the frame is still freed exactly once
    // and the kit is stopped last with no frames held.
    EXPECT_EQ(0u, linesWith(logger, "Exiting ...").size());
    EXPECT_EQ(1u, home.traceLinesStarting("csdk_free_vframe").size());
    EXPECT_EQ("csdk_deinit frames_held=0", home.traceLines().back());
}

TEST(CoordinatorKit, NarrowDayFramesAreColourOthersGrey)
{
    struct Case {
        const char* size;
        const char* daynight;
        const char* mode;
    };
    // From these cases, by day a frame up to 192 pixels wide is processed in colour, and 193 or
    // wider in grey. At night every frame is grey. Odd widths and heights are converted as well.
    const Case cases[] = {
        {"192x48", "CSDK_SIM_DAYNIGHT=1", "color"},
        {"193x48", "CSDK_SIM_DAYNIGHT=1", "grayscale"},
        {"192x48", "CSDK_SIM_DAYNIGHT=2", "grayscale"},
        {"191x47", "CSDK_SIM_DAYNIGHT=1", "color"},  // odd sizes convert too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.daynight);
        ProgramHome home;
        KitEnvironment env(home, {std::string("CSDK_SIM_SCENE=size=") + c.size + ";fps=10;length=1;noise=0",
                                  "CSDK_SIM_PACE=0", std::string("CSDK_SIM_RESOLUTIONS=") + c.size, c.daynight});
        MemoryLogger logger;
        Coordinator coordinator(0, &logger, "payload");
        ASSERT_TRUE(coordinator.initialize(zuvl::Resolution(0, 0)));
        EXPECT_EQ(Coordinator::kStop, coordinator.process(programParams()));
        const std::vector<std::string> modes = linesWith(logger, "Now processing in ");
        ASSERT_EQ(1u, modes.size());
        EXPECT_NE(std::string::npos, modes[0].find(std::string("Now processing in ") + c.mode + " mode"));
        // Converting odd sizes raises no error.
        EXPECT_EQ(0u, linesWith(logger, "ERR ").size());
    }
}

// A kit frame whose reported size is too short for its chroma plane travels
// in grey; one too short for its luma plane counts as a failed refresh.
TEST(CoordinatorKit, ShortFramesTravelInGreyOrCountAsFailedRefreshes)
{
    // 64x48: 3072 bytes of luma and 1536 of chroma.
    struct Case {
        const char* shortfall;
        const char* mode;  // of the pipeline's line; null: no frame processed
    };
    // 64x48 is 4608 bytes in all. A shortfall of 1 to 1536 leaves the whole luma plane, 3072
    // bytes, so the frame goes in grey. A shortfall of 1537 cuts into the luma plane, so the
    // refresh counts as failed.
    const Case cases[] = {
        {"CSDK_SIM_SIZE_SHORTFALL=0", "color"},
        {"CSDK_SIM_SIZE_SHORTFALL=1", "grayscale"},
        {"CSDK_SIM_SIZE_SHORTFALL=1536", "grayscale"},  // exactly the luma plane
        {"CSDK_SIM_SIZE_SHORTFALL=1537", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortfall);
        ProgramHome home;
        // The scene starts over, so that a loop that never gets a whole frame
        // meets its limit of failed refreshes.
        KitEnvironment env(home, {kShortScene, "CSDK_SIM_PACE=0", "CSDK_SIM_RESOLUTIONS=64x48", "CSDK_SIM_DAYNIGHT=1",
                                  c.mode ? "CSDK_SIM_END=stop" : "CSDK_SIM_END=loop", c.shortfall});
        MemoryLogger logger;
        const LoopRun run = runLoop(home, logger, programParams());
        EXPECT_EQ(Coordinator::kStop, run.result);
        const std::vector<std::string> modes = linesWith(logger, "Now processing in ");
        if (c.mode) {
            ASSERT_EQ(1u, modes.size());
            EXPECT_NE(std::string::npos, modes[0].find(std::string("Now processing in ") + c.mode + " mode"));
            EXPECT_EQ(0u, linesWith(logger, "ERR ").size());
        } else {
            EXPECT_TRUE(modes.empty());
            // Every refresh of a short frame fails, so the loop reaches its limit of 50 without
            // ever applying the parameters.
            EXPECT_EQ(50u, linesWith(logger, "ERR  csdk_refresh_vframe failed.").size());
            EXPECT_EQ(1u, linesWith(logger, "ERR  Stopping application ...").size());
            EXPECT_EQ(0u, linesWith(logger, "Initializing: sensitivity").size());
        }
        EXPECT_EQ("csdk_deinit frames_held=0", home.traceLines().back());
    }
}

TEST(CoordinatorKit, NightSwitchMovesANarrowFrameFromColourToGrey)
{
    ProgramHome home;
    // Paced, so that the kit's callback thread reports the switch while
    // frames still come.
    KitEnvironment env(home, {"CSDK_SIM_SCENE=size=160x120;fps=10;length=2;noise=0;daynight=0.5,2",
                              "CSDK_SIM_EVERY_FRAME=1", "CSDK_SIM_RESOLUTIONS=160x120"});
    MemoryLogger logger;
    Coordinator coordinator(0, &logger, "payload");
    ASSERT_TRUE(coordinator.initialize(zuvl::Resolution(0, 0)));
    EXPECT_EQ(Coordinator::kStop, coordinator.process(programParams()));
    const std::vector<std::string> modes = linesWith(logger, "Now processing in ");
    // Exactly one switch is logged: colour while the kit reports day, then grey after it reports
    // night.
    ASSERT_EQ(2u, modes.size());
    EXPECT_NE(std::string::npos, modes[0].find("color"));
    EXPECT_NE(std::string::npos, modes[1].find("grayscale"));
    // The static day flag keeps the last state the kit reported after process returns.
    EXPECT_FALSE(Coordinator::dayMode());
}

// ---- colour conversion of the kit's frames ----

// The analogue conversion in double precision.
uint8_t analogue(double v) { return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v)))); }

TEST(ColourConversion, ClipFrameMatchesTheAnalogueConversionWithinTwo)
{
    // The clip is optional, so the test is skipped rather than failed when it cannot be found.
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home;
    KitEnvironment env(home, {"CSDK_SIM_SOURCE=" + clip, "CSDK_SIM_PACE=0", "CSDK_SIM_RESOLUTIONS=320x240"});
    std::vector<uint8_t> frame;
    // The kit is driven directly here, without a Coordinator, to capture one raw frame.
    ASSERT_EQ(0, csdk_init());
    ASSERT_EQ(0, csdk_set_resolution(csdk.video, 320, 240));
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    ASSERT_NE(nullptr, f);
    for (int i = 0; i < 20; ++i)  // a frame with cars in it
        ASSERT_EQ(0, csdk_refresh_vframe(f));
    const uint32_t w = csdk_vframe_width(f), h = csdk_vframe_height(f);
    ASSERT_EQ(320u, w);
    ASSERT_EQ(240u, h);
    frame.assign(csdk_vframe_ptr(f), csdk_vframe_ptr(f) + csdk_vframe_size(f));
    csdk_free_vframe(f);
    csdk_deinit();
    // 320x240 gives 76800 bytes of luma plus 38400 bytes of interleaved chroma, 115200 in all.
    ASSERT_EQ(w * h * 3 / 2, frame.size());

    // The result has four bytes per pixel, compared below as blue, green, red, then luma.
    const std::vector<uint8_t> bgry = zutest::convertCameraFrame(w, h, frame);
    int worst = 0;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The chroma plane follows the luma plane and holds one U,V pair for each 2x2 block.
            // For x=5, y=3 the pair sits at w*h + 1*320 + 4.
            const uint8_t* pair = frame.data() + w * h + (y / 2) * w + (x / 2) * 2;
            const double luma = frame[y * w + x];
            const double u = pair[0] - 128.0, v = pair[1] - 128.0;
            // The fourth channel must be the luma byte itself; only the three colour channels come
            // from the formula.
            const uint8_t want[4] = {analogue(luma + 2.032 * u), analogue(luma - 0.395 * u - 0.581 * v),
                                     analogue(luma + 1.140 * v), static_cast<uint8_t>(luma)};
            const uint8_t* got = &bgry[(y * w + x) * 4];
            for (int ch = 0; ch < 4; ++ch)
                worst = std::max(worst, std::abs(static_cast<int>(got[ch]) - want[ch]));
        }
    }
    // The worst difference over all pixels and channels must not exceed 2.
    EXPECT_LE(worst, 2);
}

}  // namespace
