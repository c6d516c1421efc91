// Contraflow run as the camera runs it, against the stand-in kit: an object
// moving in the configured direction alarms and one moving the other way
// does not (synthetic scenes), and the receding traffic of the highway clip
// alarms within its first 5 s.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "zu_program_run.h"
#include "zu_test_support.h"

namespace {

using zutest::ChildProgram;
using zutest::ProgramHome;

const std::map<std::string, std::string> kRightwards = {
    {"angle", "0"}, {"tolerance", "45"}, {"min_age", "1"}, {"min_age_unit", "second"}};

TEST(ContraflowRun, MovementInTheConfiguredDirectionAlarms)
{
    ProgramHome home("Contraflow");
    ASSERT_TRUE(home.writeSettings(kRightwards));
    ChildProgram child;
    ASSERT_TRUE(
        zutest::startProgram(child, ZU_PROGRAM, home, {zutest::crossingScene(20, 300), "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Sending Event 1 ", zutest::kProgramWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    zutest::expectCleanStop(child);

    const std::vector<std::string> m = zutest::messages(child.output());
    for (const char* line :
         {"Alarm Trajectory         : 0", "Trajectory Tolerance     : 45", "Min Object Age           : 1 second"})
        EXPECT_NE(m.end(), std::find(m.begin(), m.end(), std::string(line))) << line;
    EXPECT_EQ(2u, zutest::count(child.output(), "Alarm Grace Period       : 0 milliseconds"));
    zutest::expectNumberedAlarms(child.output(), home);
    std::string payload;
    ASSERT_TRUE(home.readEvent(1, payload));
    EXPECT_EQ(alarmPayload("Contraflow"), payload);
    EXPECT_NE(std::string::npos, payload.find("<description>Corvane Contraflow App</description>"));
    const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
    ASSERT_EQ(1u, init.size());
    EXPECT_NE(std::string::npos, init[0].find("app=\"Contraflow\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
                                              "log=\"/var/log/Contraflow.log\" errlog=\"/var/log/Contraflow.log\""))
        << init[0];
}

TEST(ContraflowRun, MovementTheOtherWayDoesNotAlarm)
{
    ProgramHome home("Contraflow");
    ASSERT_TRUE(home.writeSettings(kRightwards));
    // The scene's end stops the program (the kit raises SIGTERM).
    const std::string out = zutest::runToTheSceneEnd(ZU_PROGRAM, home, {zutest::crossingScene(300, 20)});
    EXPECT_TRUE(zutest::alarmNumbers(out).empty()) << out;
}

// A negative time window is no window: the rule evaluates nothing and says
// so once in the program's log.
TEST(ContraflowRun, ANegativeTimeWindowIsLogged)
{
    ProgramHome home("Contraflow");
    std::map<std::string, std::string> settings = kRightwards;
    settings["min_age"] = "-2";
    ASSERT_TRUE(home.writeSettings(settings));
    const std::string out = zutest::runToTheSceneEnd(ZU_PROGRAM, home, {zutest::crossingScene(20, 300)});
    const std::vector<std::string> warnings = zutest::messages(out, "WARN");
    EXPECT_EQ(1, std::count(warnings.begin(), warnings.end(),
                            std::string("Spy 0: No time window is set: directions are not evaluated.")))
        << out;
    EXPECT_TRUE(zutest::alarmNumbers(out).empty()) << out;
}

// The highway clip, about 10 s of it with no frame skipped.
struct ClipCase {
    const char* name;
    const char* angle;
    bool mustAlarm;  // else the count is only a figure
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class ContraflowClip : public testing::TestWithParam<ClipCase> {};

TEST_P(ContraflowClip, TrafficOfTheNearCarriageway)
{
    const ClipCase& c = GetParam();
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home("Contraflow");
    ASSERT_TRUE(home.writeSettings({{"angle", c.angle},
                                    {"tolerance", "30"},
                                    {"min_age", "1"},
                                    {"min_age_unit", "second"},
                                    {"min_distance", "20"}}));
    const zutest::ClipRun run =
        zutest::runOnTheClip(ZU_PROGRAM, home, clip, std::string("Contraflow angle ") + c.angle);
    if (!run.judged)
        GTEST_SKIP() << "the program kept " << run.fps << " of the clip's 10 frames per second: too loaded to judge";
    if (c.mustAlarm)
        zutest::expectAlarmInTheFirstFiveSeconds(run);
}

INSTANTIATE_TEST_SUITE_P(Highway, ContraflowClip,
                         testing::Values(ClipCase{"Receding50", "50", true}, ClipCase{"Approaching200", "200", false}),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Without a settings file of the user's, the program runs from the defaults
// that come with it and alarms on the kit's default scene: its first object moves rightwards, the direction of angle 0.
TEST(ContraflowRun, RunsFromItsShippedDefaultsAlone)
{
    zutest::expectRunFromShippedDefaults(
        ZU_PROGRAM, "Contraflow", {},
        {"Alarm Trajectory         : 0", "Trajectory Tolerance     : 30", "Max Width                : 1.000000",
         "Max Height               : 1.000000", "Alarm Grace Period       : 5 seconds", "Min Distance             : 20",
         "Min Object Age           : 1 second", "Alarm Grace Period       : 5 seconds", "Min Width                : 5",
         "Min Height               : 11", "Sensitivity              : 0.500000",
         "Scene Sensitivity        : 0.500000"});
}

}  // namespace
