// AssetRemoved run as the camera runs it, against the stand-in kit: a
// textured patch taken away from a zone alarms once it stays away for the
// removal time, an object passing over the zone does not alarm, a program
// without zones stops the kit and ends with status 1, and the highway clip
// runs to a clean stop.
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

// Columns 128 to 192, rows 90 to 150: well inside the frame.
const std::string kMiddleZone = rectangle(0.4, 0.375, 0.6, 0.625);

// A textured 56x48 patch centred in the zone that does not move (its path of
// 0.4 px never changes its pixel position) and vanishes at 4 s.
std::string patchTakenAway(int length)
{
    return "CSDK_SIM_SCENE=size=320x240;fps=10;length=" + std::to_string(length) +
           ";noise=3;seed=1;object=56x48,160,120,160.4,120,0.1,0,0";
}

struct SceneCase {
    const char* name;
    std::string scene;
    const char* removal;  // seconds
    size_t alarms;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

class AssetRemovedScene : public testing::TestWithParam<SceneCase> {};

// Frame differencing only, so no 5 s limit; the scene's end stops the
// program (the kit raises SIGTERM).
TEST_P(AssetRemovedScene, AlarmsOnceTheAssetStaysAwayForTheRemovalTime)
{
    const SceneCase& c = GetParam();
    ProgramHome home("AssetRemoved");
    ASSERT_TRUE(
        home.writeSettings({{"zones", kMiddleZone}, {"removal_time", c.removal}, {"removal_time_unit", "seconds"}}));
    const std::string out = zutest::runToTheSceneEnd(ZU_PROGRAM, home, {c.scene});
    EXPECT_EQ(c.alarms, zutest::alarmNumbers(out).size()) << out;
}

INSTANTIATE_TEST_SUITE_P(Synthetic, AssetRemovedScene,
                         testing::Values(SceneCase{"RemovedForTwoSeconds", patchTakenAway(10), "2", 1},
                                         SceneCase{"RemovalTimeNotReached", patchTakenAway(20), "60", 0},
                                         // A textured 40x24 object crossing the zone in about 0.5 s.
                                         SceneCase{"ObjectPassingOver",
                                                   "CSDK_SIM_SCENE=size=320x240;fps=10;length=8;noise=3;seed=1;"
                                                   "object=40x24,20,120,300,120,200,1,0",
                                                   "3", 0}),
                         [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST(AssetRemovedRun, EchoesItsSettingsAndSendsItsOwnPayload)
{
    ProgramHome home("AssetRemoved");
    ASSERT_TRUE(home.writeSettings({{"zones", kMiddleZone + rectangle(0.1, 0.1, 0.2, 0.2)},
                                    {"removal_time", "2"},
                                    {"removal_time_unit", "seconds"},
                                    {"sensitivity", "60"}}));
    ChildProgram child;
    ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home, {patchTakenAway(30), "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Sending Event 1 ", zutest::kProgramWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    zutest::expectCleanStop(child);
    const std::vector<std::string> m = zutest::messages(child.output());
    const std::vector<std::string> echo = {
        "Alarm Grace Period       : 0 milliseconds",
        "Sensitivity              : 0.600000",
        "Number of Spies          : 2",
        "Removal Time             : 2 seconds",
    };
    auto at = m.begin();
    for (const std::string& e : echo) {
        at = std::find(at, m.end(), e);
        EXPECT_NE(m.end(), at) << "missing or out of order: " << e;
    }
    std::string payload;
    ASSERT_TRUE(home.readEvent(1, payload));
    EXPECT_EQ(alarmPayload("AssetRemoved"), payload);
    const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
    ASSERT_EQ(1u, init.size());
    EXPECT_NE(std::string::npos, init[0].find("app=\"AssetRemoved\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
                                              "log=\"/var/log/AssetRemoved.log\" errlog=\"/var/log/AssetRemoved.log\""))
        << init[0];
}

TEST(AssetRemovedRun, WithoutZonesStopsTheKitAndEndsWithStatusOne)
{
    for (const char* zones : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(zones == nullptr ? "(no zones key)" : "(empty zones)");
        ProgramHome home("AssetRemoved");
        ASSERT_TRUE(zones == nullptr ? home.writeSettings() : home.writeSettings({{"zones", zones}}));
        ChildProgram child;
        ASSERT_TRUE(zutest::startProgram(child, ZU_PROGRAM, home, {"CSDK_SIM_PACE=0"}));
        EXPECT_EQ(1, child.wait(zutest::kProgramWaitMs)) << child.output();
        const std::vector<std::string> errors = zutest::messages(child.output(), "ERR");
        ASSERT_EQ(1u, errors.size()) << child.output();
        EXPECT_EQ("No asset removed zones defined, stopping.", errors[0]);
        // The kit was started, and is stopped again before the exit.
        EXPECT_EQ(1u, home.traceLinesStarting("csdk_init ->").size());
        EXPECT_EQ(1u, home.traceLinesStarting("csdk_deinit").size());
        EXPECT_EQ(0u, zutest::count(child.output(), "Exiting ..."));
    }
}

TEST(AssetRemovedRun, HighwayClipRunsToACleanStop)
{
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home("AssetRemoved");
    ASSERT_TRUE(home.writeSettings({{"zones", rectangle(0.45, 0.45, 0.95, 0.95) + rectangle(0.1, 0.5, 0.4, 0.9)},
                                    {"removal_time", "2"},
                                    {"removal_time_unit", "seconds"}}));
    // The clip has no removed object: the count is a figure, not a mark.
    zutest::runOnTheClip(ZU_PROGRAM, home, clip, "AssetRemoved on the clip");
}

// Without a settings file of the user's, the program runs from the defaults
// that come with it and alarms on a still patch in the central zone that goes away at 4 s.
TEST(AssetRemovedRun, RunsFromItsShippedDefaultsAlone)
{
    zutest::expectRunFromShippedDefaults(ZU_PROGRAM, "AssetRemoved", {patchTakenAway(12)},
                                         {"Alarm Grace Period       : 5 seconds", "Sensitivity              : 0.500000",
                                          "Number of Spies          : 1", "Removal Time             : 5 seconds"});
}

}  // namespace
