// AreaBreach run as the camera runs it, against the stand-in kit: an object
// entering a zone from outside alarms and one that stays outside does not
// (synthetic scenes), the band across the near carriageway of the highway
// clip alarms within its first 5 s and a band where nothing moves never does,
// and a malformed zones value is fatal.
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

std::string rectangle(double x0, double y0, double x1, double y1) { return zutest::zoneRectangle(x0, y0, x1, y1); }

// Columns 176 to 304, rows 72 to 168.
const std::string kRightZone = rectangle(0.55, 0.3, 0.95, 0.7);

struct SceneCase {
    const char* name;
    const char* intrusion;  // null: no key
    int x1;                 // the object's path along row 120 from column 20
    bool alarms;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

class AreaBreachScene : public testing::TestWithParam<SceneCase> {};

// A textured 40x24 object first seen wholly outside the zone, moving at
// 100 px/s from 0.5 s; one that goes on to column 300 has half its box in the
// zone at about 2.1 s, before the background model takes over at 5 s. The
// scene's end stops the program (the kit raises SIGTERM).
TEST_P(AreaBreachScene, AlarmsForAnObjectThatEntersFromOutside)
{
    const SceneCase& c = GetParam();
    ProgramHome home("AreaBreach");
    std::map<std::string, std::string> settings = {{"zones", kRightZone}};
    if (c.intrusion != nullptr)
        settings["intrusion"] = c.intrusion;
    ASSERT_TRUE(home.writeSettings(settings));
    const std::string out = zutest::runToTheSceneEnd(ZU_PROGRAM, home, {zutest::crossingScene(20, c.x1)});
    EXPECT_EQ(c.alarms, !zutest::alarmNumbers(out).empty()) << out;
}

INSTANTIATE_TEST_SUITE_P(Synthetic, AreaBreachScene,
                         testing::Values(SceneCase{"EntersTheZone", "50", 300, true},
                                         // Its box never reaches column 140.
                                         SceneCase{"StaysOutside", "50", 100, false},
                                         // As intended: an intrusion of 0 takes any object first
                                         // seen outside the zones for an intruder.
                                         SceneCase{"StaysOutsideWithoutIntrusion", nullptr, 100, true}),
                         [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST(AreaBreachRun, EchoesItsSettingsAndStopsOnSigterm)
{
    ProgramHome home("AreaBreach");
    ASSERT_TRUE(home.writeSettings({{"intrusion", "25"}, {"min_distance", "32768"}}));
    ChildProgram child;
    ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home,
                                     {"CSDK_SIM_SCENE=size=320x240;fps=10;length=60", "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Scene Sensitivity        : 0.500000", zutest::kProgramWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    zutest::expectCleanStop(child);
    const std::vector<std::string> m = zutest::messages(child.output());
    // No zones is no error: the rule has no regions.
    for (const char* line :
         {"Intrusion Pct            : 0.250000", "Perimeter Zones          : <zuml_PolygonList></zuml_PolygonList>",
          "Min Distance             : -32768"})
        EXPECT_NE(m.end(), std::find(m.begin(), m.end(), std::string(line))) << line;
    const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
    ASSERT_EQ(1u, init.size());
    EXPECT_NE(std::string::npos, init[0].find("app=\"AreaBreach\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
                                              "log=\"/var/log/AreaBreach.log\" errlog=\"/var/log/AreaBreach.log\""))
        << init[0];
}

TEST(AreaBreachRun, MalformedZonesAreFatalBeforeTheKitStarts)
{
    ProgramHome home("AreaBreach");
    ASSERT_TRUE(home.writeSettings({{"zones", "<polygon><point><x>0.5</x></point></polygon>"}}));
    ChildProgram child;
    ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home, {"CSDK_SIM_PACE=0"}));
    EXPECT_EQ(1, child.wait(zutest::kProgramWaitMs)) << child.output();
    const std::vector<std::string> errors = zutest::messages(child.output(), "ERR");
    ASSERT_EQ(1u, errors.size()) << child.output();
    EXPECT_EQ("Unable to error parsing zone xml, stopping.", errors[0]);
    EXPECT_TRUE(home.traceLinesStarting("csdk_init").empty());
}

// The highway clip, about 10 s of it with no frame skipped.
struct ClipCase {
    const char* name;
    std::string zone;
    bool alarms;
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class AreaBreachClip : public testing::TestWithParam<ClipCase> {};

TEST_P(AreaBreachClip, VehiclesEnteringABand)
{
    const ClipCase& c = GetParam();
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home("AreaBreach");
    ASSERT_TRUE(home.writeSettings({{"zones", c.zone}, {"intrusion", "50"}, {"min_distance", "10"}, {"min_age", "0"}}));
    const zutest::ClipRun run = zutest::runOnTheClip(ZU_PROGRAM, home, clip, std::string("AreaBreach ") + c.name);
    if (!run.judged)
        GTEST_SKIP() << "the program kept " << run.fps << " of the clip's 10 frames per second: too loaded to judge";
    if (c.alarms)
        zutest::expectAlarmInTheFirstFiveSeconds(run);
    else
        EXPECT_EQ(0u, run.alarms);
}

INSTANTIATE_TEST_SUITE_P(Highway, AreaBreachClip,
                         testing::Values(ClipCase{"NearCarriagewayBand", rectangle(0.45, 0.40, 0.95, 0.55), true},
                                         ClipCase{"RightVerge", rectangle(0.9, 0.5, 1.0, 0.7), false}),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Without a settings file of the user's, the program runs from the defaults
// that come with it and alarms on the kit's default scene: its first object walks into the middle zone from the left
// edge.
TEST(AreaBreachRun, RunsFromItsShippedDefaultsAlone)
{
    zutest::expectRunFromShippedDefaults(
        ZU_PROGRAM, "AreaBreach", {},
        {"Intrusion Pct            : 0.500000",
         "Perimeter Zones          : <zuml_PolygonList><zuml_Polygon>"
         "<zuml_Point2D x=\"0.25\" y=\"0.25\" /><zuml_Point2D x=\"0.75\" y=\"0.25\" /><zuml_Point2D x=\"0.75\" "
         "y=\"0.75\" /><zuml_Point2D x=\"0.25\" y=\"0.75\" />"
         "</zuml_Polygon></zuml_PolygonList>",
         "Max Width                : 1.000000", "Max Height               : 1.000000", "Min Distance             : 10",
         "Min Object Age           : 1 second", "Alarm Grace Period       : 5 seconds", "Min Width                : 5",
         "Min Height               : 11", "Sensitivity              : 0.500000",
         "Scene Sensitivity        : 0.500000"});
}

}  // namespace
