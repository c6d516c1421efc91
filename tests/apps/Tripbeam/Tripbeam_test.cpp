// Tripbeam run as the camera runs it, against the stand-in kit: crossings of
// a vertical line in each direction and an object that stays on its side
// (synthetic scenes), the near carriageway's line on the highway clip, and
// the line's own fatal error.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "zu_program_run.h"
#include "zu_test_support.h"

namespace {

using zutest::ChildProgram;
using zutest::ProgramHome;

const char* const kVerticalLine = "<first><x>0.5</x><y>0.1</y></first><second><x>0.5</x><y>0.9</y></second>";

struct SceneCase {
    const char* name;
    const char* direction;  // line_direction
    int x0, x1;             // the object's path along row 120
    bool alarms;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

class TripbeamScene : public testing::TestWithParam<SceneCase> {};

// A textured 40x24 object moving at 100 px/s from 0.5 s; one that crosses the
// line at column 160 does so at about 1.9 s, before the background model
// takes over at 5 s. The scene's end stops the program (the kit raises
// SIGTERM).
TEST_P(TripbeamScene, AlarmsOnlyForACrossingInTheConfiguredDirection)
{
    const SceneCase& c = GetParam();
    ProgramHome home("Tripbeam");
    ASSERT_TRUE(home.writeSettings({{"line", kVerticalLine}, {"line_direction", c.direction}}));
    const std::string out = zutest::runToTheSceneEnd(ZU_PROGRAM, home, {zutest::crossingScene(c.x0, c.x1)});
    EXPECT_EQ(c.alarms, !zutest::alarmNumbers(out).empty()) << out;
}

INSTANTIATE_TEST_SUITE_P(Synthetic, TripbeamScene,
                         testing::Values(SceneCase{"LeftToRightWithDirection1", "1", 20, 300, true},
                                         SceneCase{"RightToLeftWithDirection1", "1", 300, 20, false},
                                         SceneCase{"RightToLeftWithDirection2", "2", 300, 20, true},
                                         SceneCase{"LeftToRightWithDirection2", "2", 20, 300, false},
                                         SceneCase{"RightToLeftBothWays", "0", 300, 20, true},
                                         // Its box never reaches column 140.
                                         SceneCase{"StaysOnItsSide", "0", 20, 100, false}),
                         [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST(TripbeamRun, EchoesItsSettingsAndStopsOnSigterm)
{
    ProgramHome home("Tripbeam");
    ASSERT_TRUE(home.writeSettings({{"line", kVerticalLine}, {"line_direction", "2"}, {"min_distance", "32768"}}));
    ChildProgram child;
    ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home,
                                     {"CSDK_SIM_SCENE=size=320x240;fps=10;length=60", "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Scene Sensitivity        : 0.500000", zutest::kProgramWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    zutest::expectCleanStop(child);
    const std::vector<std::string> m = zutest::messages(child.output());
    for (const char* line :
         {"Line                     : <zuml_Point2D x=\"0.5\" y=\"0.1\" /> <zuml_Point2D x=\"0.5\" y=\"0.9\" />",
          "Line Direction           : RLBT", "Min Distance             : -32768"})
        EXPECT_NE(m.end(), std::find(m.begin(), m.end(), std::string(line))) << line;
    const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
    ASSERT_EQ(1u, init.size());
    EXPECT_NE(std::string::npos, init[0].find("app=\"Tripbeam\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
                                              "log=\"/var/log/Tripbeam.log\" errlog=\"/var/log/Tripbeam.log\""))
        << init[0];
}

// A direction other than 0, 1 or 2 reaches the rule unchanged and is echoed
// as RLBT, but the rule's own reader refuses it when the pipeline takes its
// parameters on the first frame: the program ends with status 1.
TEST(TripbeamRun, ADirectionOutsideZeroToTwoIsRefusedOnTheFirstFrame)
{
    ProgramHome home("Tripbeam");
    ASSERT_TRUE(home.writeSettings({{"line", kVerticalLine}, {"line_direction", "7"}}));
    ChildProgram child;
    ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home,
                                     {"CSDK_SIM_SCENE=size=320x240;fps=10;length=60", "CSDK_SIM_EVERY_FRAME=1"}));
    EXPECT_EQ(1, child.wait(zutest::kProgramWaitMs)) << child.output();
    EXPECT_EQ(1u, zutest::count(child.output(), "Line Direction           : RLBT"));
    const std::vector<std::string> errors = zutest::messages(child.output(), "ERR");
    ASSERT_FALSE(errors.empty()) << child.output();
    EXPECT_EQ(0u, errors.back().find("Unable to set parameters: ")) << errors.back();
    EXPECT_EQ(1u, home.traceLinesStarting("csdk_deinit").size());
}

TEST(TripbeamRun, ALineOfOtherThanTwoPointsIsFatalBeforeTheKitStarts)
{
    const char* const lines[] = {nullptr, "", "<first><x>0.5</x><y>0.25</y></first>",
                                 "<first><x>0.5</x><y>0.2</y></first><second><x>0.5</x><y>0.8</y></second>"
                                 "<second><x>0.6</x><y>0.8</y></second>"};
    for (const char* line : lines) {
        SCOPED_TRACE(line == nullptr ? "(no line)" : line);
        ProgramHome home("Tripbeam");
        ASSERT_TRUE(line == nullptr ? home.writeSettings() : home.writeSettings({{"line", line}}));
        ChildProgram child;
        ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home, {"CSDK_SIM_PACE=0"}));
        EXPECT_EQ(1, child.wait(zutest::kProgramWaitMs)) << child.output();
        const std::vector<std::string> errors = zutest::messages(child.output(), "ERR");
        ASSERT_EQ(1u, errors.size()) << child.output();
        EXPECT_EQ("Unable to error parsing line xml, stopping.", errors[0]);
        EXPECT_TRUE(home.traceLinesStarting("csdk_init").empty());
    }
}

// The highway clip, about 10 s of it with no frame skipped, with a line
// across the near carriageway.
struct ClipCase {
    const char* name;
    const char* direction;
    bool mustAlarm;  // else the count is only a figure
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class TripbeamClip : public testing::TestWithParam<ClipCase> {};

TEST_P(TripbeamClip, VehiclesCrossingTheNearCarriageway)
{
    const ClipCase& c = GetParam();
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home("Tripbeam");
    ASSERT_TRUE(
        home.writeSettings({{"line", "<first><x>0.45</x><y>0.6</y></first><second><x>0.95</x><y>0.6</y></second>"},
                            {"line_direction", c.direction},
                            {"min_distance", "10"},
                            {"min_age", "0"}}));
    const zutest::ClipRun run =
        zutest::runOnTheClip(ZU_PROGRAM, home, clip, std::string("Tripbeam line_direction ") + c.direction);
    if (!run.judged)
        GTEST_SKIP() << "the program kept " << run.fps << " of the clip's 10 frames per second: too loaded to judge";
    if (c.mustAlarm)
        zutest::expectAlarmInTheFirstFiveSeconds(run);
}

INSTANTIATE_TEST_SUITE_P(Highway, TripbeamClip,
                         testing::Values(ClipCase{"BothWays", "0", true}, ClipCase{"Direction1", "1", false},
                                         ClipCase{"Direction2", "2", false}),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Without a settings file of the user's, the program runs from the defaults
// that come with it and alarms on the kit's default scene: its first object crosses the vertical middle line.
TEST(TripbeamRun, RunsFromItsShippedDefaultsAlone)
{
    zutest::expectRunFromShippedDefaults(
        ZU_PROGRAM, "Tripbeam", {},
        {"Line                     : <zuml_Point2D x=\"0.5\" y=\"0.1\" /> <zuml_Point2D x=\"0.5\" y=\"0.9\" />",
         "Line Direction           : Both", "Min Distance             : 10", "Min Object Age           : 1 second",
         "Max Width                : 1.000000", "Max Height               : 1.000000",
         "Alarm Grace Period       : 5 seconds", "Min Width                : 5", "Min Height               : 11",
         "Sensitivity              : 0.500000", "Scene Sensitivity        : 0.500000"});
}

}  // namespace
