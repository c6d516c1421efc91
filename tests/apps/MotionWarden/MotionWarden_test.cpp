// MotionWarden run as the camera runs it, against the stand-in kit: alarms on
// a synthetic scene and on the recorded highway clip, the reload on SIGUSR1,
// the stop on SIGTERM, and every fatal start-up error.
//
// Each run has its own home, kit event folder, trace and kit session; the
// tests read the program's standard output (never /var/log, which parallel
// runs share) and wait on it with generous time-outs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "zu_process.h"
#include "zu_program_home.h"
#include "zu_program_run.h"
#include "zu_test_support.h"

namespace {

using zutest::alarmNumbers;
using zutest::ChildProgram;
using zutest::count;
using zutest::expectCleanStop;
using zutest::messages;
using zutest::ProgramHome;

const int kWaitMs = 60000;

const char* const kInclusionEverywhere =
    "<polygon><point><x>0</x><y>0</y></point><point><x>1</x><y>0</y></point>"
    "<point><x>1</x><y>1</y></point><point><x>0</x><y>1</y></point></polygon>";

std::string rectangle(double x0, double y0, double x1, double y1) { return zutest::zoneRectangle(x0, y0, x1, y1); }

bool startProgram(ChildProgram& child, const ProgramHome& home, const std::vector<std::string>& kitEnv,
                  const std::vector<std::string>& args = {})
{
    return zutest::startProgram(child, ZU_MOTION_WARDEN, home, kitEnv, args);
}

// Seconds since 1970 of an ISO 8601 text "YYYY-MM-DDTHH:MM:SS.mmm" in UTC.
double isoSeconds(const std::string& text)
{
    struct tm t = {};
    int ms = 0;
    if (sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
               &t.tm_sec, &ms) != 7)
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<double>(timegm(&t)) + ms / 1000.0;
}

double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

TEST(MotionWardenRun, ObjectEnteringAnInclusionZoneAlarms)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings({{"zones", kInclusionEverywhere}, {"zone_type", "Inclusion"}}));
    ChildProgram child;
    const double before = wallNow() - 1;
    // The default scene: an object crosses from 1 s on.
    ASSERT_TRUE(startProgram(child, home, {"CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Sending Event 1 ", kWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    expectCleanStop(child);
    const double after = wallNow() + 1;

    const std::vector<std::string> m = messages(child.output());
    const auto sending =
        std::find_if(m.begin(), m.end(), [](const std::string& s) { return s.compare(0, 14, "Sending Event ") == 0; });
    ASSERT_NE(m.end(), sending);
    EXPECT_EQ(0u, sending->find("Sending Event 1 (Confidence ")) << *sending;
    EXPECT_NE(std::string::npos, sending->find(") for Object ID(s) ")) << *sending;

    // The echo, in order, with the complete settings' values.
    const std::vector<std::string> echo = {
        "Activity Zones           : <zuml_PolygonList><zuml_Polygon>",
        "Max Width                : 1.000000",
        "Max Height               : 1.000000",
        "Min Distance             : 0",
        "Min Object Age           : 0 milliseconds",
        "Alarm Grace Period       : 0 milliseconds",
        "Min Width                : 5",
        "Min Height               : 11",
        "Sensitivity              : 0.500000",
        "Exclusion Zones          : ",
        "Scene Sensitivity        : 0.500000",
        "Classification           : Disabled",
    };
    size_t at = 0;
    for (const std::string& e : echo) {
        while (at < m.size() && m[at].compare(0, e.size(), e) != 0)
            ++at;
        EXPECT_LT(at, m.size()) << "missing or out of order: " << e;
    }

    std::string payload;
    ASSERT_TRUE(home.readEvent(1, payload));
    EXPECT_EQ(alarmPayload("MotionWarden"), payload);
    EXPECT_EQ(
        "      <CameraAppEventPayload>\n      <vendorName>Corvane</vendorName>\n"
        "      <eventName>MotionWarden</eventName>\n      <eventState>1</eventState>\n"
        "      <severity>info</severity>\n      <description>Corvane MotionWarden App</description>\n"
        "      </CameraAppEventPayload>      ",
        payload);

    std::string json;
    ASSERT_TRUE(home.readEventTime(json));
    const std::string head = "{\"event_time\":\"";
    ASSERT_EQ(0u, json.find(head)) << json;
    const size_t end = json.find('"', head.size());
    ASSERT_NE(std::string::npos, end);
    const std::string stamp = json.substr(head.size(), end - head.size());
    // TZ=UTC0: local time is UTC.
    EXPECT_EQ("+00:00", stamp.substr(stamp.size() - 6)) << stamp;
    const double when = isoSeconds(stamp);
    EXPECT_GE(when, before) << stamp;
    EXPECT_LE(when, after) << stamp;
    const int last = alarmNumbers(child.output()).back();
    EXPECT_EQ("\",\"event_id\":" + std::to_string(last) + "}\n", json.substr(end));

    // The kit's record of what the program set up.
    const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
    ASSERT_EQ(1u, init.size());
    EXPECT_NE(std::string::npos, init[0].find("app=\"MotionWarden\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
                                              "log=\"/var/log/MotionWarden.log\" errlog=\"/var/log/MotionWarden.log\" "
                                              "use_callbacks=1 on_daynight=set on_ircut=set on_irled=set"))
        << init[0];
}

// The highway clip, 10 s of it with no frame skipped.
struct ClipCase {
    const char* what;
    std::string zone;
    const char* graceValue;
    const char* graceUnit;
    int minAlarms, maxAlarms;
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.what; }

class MotionWardenClip : public testing::TestWithParam<ClipCase> {};

TEST_P(MotionWardenClip, AlarmsAsTheRulesMakeThem)
{
    const ClipCase& c = GetParam();
    const std::string clip = zutest::sharedDataFile("highway.y4m");
    if (clip.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings({{"zones", c.zone},
                                    {"zone_type", "inclusion"},
                                    {"min_distance", "5"},
                                    {"alarm_interval", c.graceValue},
                                    {"alarm_interval_unit", c.graceUnit}}));
    ChildProgram child;
    ASSERT_TRUE(startProgram(child, home, {"CSDK_SIM_SOURCE=" + clip, "CSDK_SIM_EVERY_FRAME=1"}));
    // The pipeline logs its frame rate after 10 s.
    const bool rated = child.waitForOutput("Fps = ", 120000);
    child.signal(SIGTERM);
    expectCleanStop(child);
    ASSERT_TRUE(rated) << child.output();

    const std::string out = child.output();
    const double fps = zutest::loggedFps(out);
    std::cout << "[ figures  ] " << c.what << ": " << fps << " frames per second" << std::endl;
    if (fps < 5.0)
        GTEST_SKIP() << "the program kept " << fps << " of the clip's 10 frames per second: too loaded to judge";

    const std::vector<int> alarms = alarmNumbers(out);
    std::cout << "[ figures  ] " << c.what << ": " << alarms.size() << " alarms in 10 s" << std::endl;
    EXPECT_GE(static_cast<int>(alarms.size()), c.minAlarms);
    EXPECT_LE(static_cast<int>(alarms.size()), c.maxAlarms);
    zutest::expectNumberedAlarms(out, home);
    if (alarms.empty())
        return;

    // The first alarm within the first 5 s of the clip: the frame the kit
    // handed out last before its first event send.
    const int index = zutest::firstAlarmFrame(home);
    std::cout << "[ figures  ] " << c.what << ": first alarm on frame " << index << std::endl;
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 50);
}

std::string clipCaseName(const testing::TestParamInfo<ClipCase>& info)
{
    const char* const names[] = {"NearCarriagewayNoGrace", "NearCarriagewayOneHourGrace", "RightVerge"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Highway, MotionWardenClip,
    testing::Values(ClipCase{"near carriageway, no grace", rectangle(0.45, 0.45, 0.95, 0.95), "0", "seconds", 1, 1000},
                    ClipCase{"near carriageway, one hour grace", rectangle(0.45, 0.45, 0.95, 0.95), "1", "hour", 1, 1},
                    ClipCase{"right verge", rectangle(0.9, 0.5, 1.0, 1.0), "0", "seconds", 0, 0}),
    clipCaseName);

// A crossing every 2 s, so that every pass alarms within its first 5 s.
const char* const kRepeatingScene =
    "CSDK_SIM_SCENE=size=320x240;fps=10;length=120;noise=3;seed=1;object=40x24,20,120,300,120,160,0.5,2";

TEST(MotionWardenRun, ReloadsOnSigusr1AndNumbersAlarmsAfresh)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings({{"zones", kInclusionEverywhere}, {"zone_type", "inclusion"}}));
    ChildProgram child;
    ASSERT_TRUE(startProgram(child, home, {kRepeatingScene, "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Sending Event 1 ", kWaitMs)) << child.output();

    ASSERT_TRUE(home.writeSettings({{"zones", kInclusionEverywhere},
                                    {"zone_type", "inclusion"},
                                    {"min_width", "6"},
                                    {"alarm_interval", "1"},
                                    {"alarm_interval_unit", "Minutes"}}));
    ASSERT_TRUE(child.signal(SIGUSR1));
    ASSERT_TRUE(child.waitForOutput("Configuration change detected ...", kWaitMs)) << child.output();
    ASSERT_TRUE(child.waitForOutput("Min Width                : 6", kWaitMs)) << child.output();
    EXPECT_TRUE(child.waitForOutput("Alarm Grace Period       : 1 minute", kWaitMs));
    // The second pass numbers its alarms from 1 again.
    ASSERT_TRUE(child.waitForOutput("Sending Event 1 ", 2, kWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    expectCleanStop(child);
    // The first pass ended without "Exiting ...", the second with it.
    EXPECT_EQ(1u, count(child.output(), "Exiting ..."));
    EXPECT_EQ(2u, home.traceLinesStarting("csdk_init ->").size());
    EXPECT_EQ(2u, home.traceLinesStarting("csdk_deinit").size());
}

TEST(MotionWardenRun, Sigusr1WhileStartingLeadsToAnotherPass)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings());
    ChildProgram child;
    ASSERT_TRUE(startProgram(child, home, {kRepeatingScene, "CSDK_SIM_EVERY_FRAME=1"}));
    ASSERT_TRUE(child.waitForOutput("Set resolution to ", kWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGUSR1));
    ASSERT_TRUE(child.waitForOutput("Set resolution to ", 2, kWaitMs)) << child.output();
    ASSERT_TRUE(child.waitForOutput("Scene Sensitivity", 2, kWaitMs)) << child.output();
    ASSERT_TRUE(child.signal(SIGTERM));
    expectCleanStop(child);
}

TEST(MotionWardenRun, ShortSceneEndsWithTheKitsStop)
{
    // 0x0 lets the kit choose its smallest size; night and infrared state
    // are logged.
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings({{"video_resolution", "0x0"}}));
    ChildProgram child;
    ASSERT_TRUE(startProgram(child, home,
                             {"CSDK_SIM_SCENE=size=320x240;fps=10;length=1", "CSDK_SIM_PACE=0", "CSDK_SIM_DAYNIGHT=2",
                              "CSDK_SIM_IRCUT=1,0", "CSDK_SIM_IRLED=0,0,0"}));
    expectCleanStop(child);
    const std::vector<std::string> m = messages(child.output());
    for (const char* line :
         {"No resolution specified, using 160x120", "Set resolution to 160x120", "Current Day/Night mode is night",
          "IR cut is supported", "IR cut is off", "IR Led is not supported"})
        EXPECT_NE(m.end(), std::find(m.begin(), m.end(), std::string(line))) << line;
    EXPECT_EQ(1u, home.traceLinesStarting("csdk_set_resolution 160x120 -> 0").size());
}

// A zone of two points contains nothing: the program runs on without alarms,
// but its rule says so once in the log rather than running silently.
TEST(MotionWardenRun, ATwoPointZoneIsLogged)
{
    ProgramHome home;
    const std::string line =
        "<polygon><point><x>0.1</x><y>0.1</y></point><point><x>0.9</x><y>0.9</y></point></polygon>";
    ASSERT_TRUE(home.writeSettings({{"zones", line}, {"zone_type", "inclusion"}}));
    const std::string out = zutest::runToTheSceneEnd(ZU_MOTION_WARDEN, home, {zutest::crossingScene(20, 300)});
    const std::vector<std::string> errors = messages(out, "ERR");
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(),
                            std::string("Spy 0: A zone of fewer than three points contains no object.")))
        << out;
    EXPECT_TRUE(alarmNumbers(out).empty()) << out;
}

TEST(MotionWardenRun, FatalStartUpErrorsEndWithStatusOne)
{
    struct Case {
        const char* text;
        std::map<std::string, std::string> settings;
        std::vector<std::string> drop;
        std::vector<std::string> kit;
        bool noSettings;  // no settings file at all
        bool kitStopped;  // the kit was started and must be stopped again
    };
    const Case cases[] = {
        {"Unable to load settings, stopping.", {}, {}, {}, true, false},
        {"Unable to error parsing zone xml, stopping.",
         {{"zones", "<point><x>0.5</x><y>0.5</y></point>"}},
         {},
         {},
         false,
         false},
        {"Unable to parse resolution, exiting ...", {}, {"video_resolution"}, {}, false, false},
        {"Unable to parse resolution, exiting ...", {{"video_resolution", "wide"}}, {}, {}, false, false},
        {"Unable to initialize coordinator, exiting ...", {}, {}, {"CSDK_SIM_INIT_ERROR=-3:no sensor"}, false, false},
        {"Unable to initialize coordinator, exiting ...", {}, {}, {"CSDK_SIM_RESOLUTIONS="}, false, true},
        {"Unable to set parameters:  Invalid Sensitivity", {{"sensitivity", "150"}}, {}, {}, false, true},
        {"Unable to set parameters:  Invalid Scene Detection Sensitivity",
         {{"light_sensitivity", "-1"}},
         {},
         {},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProgramHome home;
        if (!c.noSettings) {
            ASSERT_TRUE(home.writeSettings(c.settings, c.drop));
        }
        ChildProgram child;
        std::vector<std::string> kit = c.kit;
        kit.push_back("CSDK_SIM_PACE=0");
        ASSERT_TRUE(startProgram(child, home, kit));
        EXPECT_EQ(1, child.wait(kWaitMs)) << child.output();
        const std::vector<std::string> errors = messages(child.output(), "ERR");
        ASSERT_FALSE(errors.empty()) << child.output();
        EXPECT_EQ(0u, errors.back().find(c.text)) << errors.back();
        EXPECT_EQ(0u, count(child.output(), "Exiting ..."));
        EXPECT_EQ(c.kitStopped ? 1u : 0u, home.traceLinesStarting("csdk_deinit").size());
    }
}

// FIFOs that no one writes, one in place of the settings file and one named
// as a model, held the program in its open for ever. The first counts as a
// missing file (the defaults are read), the second as a model that cannot be
// loaded, which ends the program as a broken model file does.
TEST(MotionWardenRun, FifosInItsHtmlFolderNeverHoldIt)
{
    ProgramHome home;
    ASSERT_TRUE(zutest::writeShippedDefaults(home, "MotionWarden"));  // they ask for classification
    ASSERT_EQ(0, mkfifo((home.html() + "/settings_xml.txt").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((home.html() + "/model.bin").c_str(), 0600));
    ChildProgram child;
    ASSERT_TRUE(startProgram(child, home, {"CSDK_SIM_PACE=0"}));
    EXPECT_EQ(1, child.wait(kWaitMs));
    const std::string out = child.output();
    EXPECT_EQ(1u, count(out, "INFO No custom settings, loading default xml.")) << out;
    EXPECT_EQ(1u, count(out, "Unable to load classification model:  " + home.home() + "/html//model.bin")) << out;
    const std::vector<std::string> errors = messages(out, "ERR");
    ASSERT_FALSE(errors.empty()) << out;
    EXPECT_EQ(0u, errors.back().find("Unable to set parameters:  ")) << errors.back();
}

// Without a settings file of the user's, the program runs from the defaults
// that come with it and alarms on the kit's default scene: its first object crosses the whole frame from 1 s.
TEST(MotionWardenRun, RunsFromItsShippedDefaultsAlone)
{
    zutest::expectRunFromShippedDefaults(
        ZU_MOTION_WARDEN, "MotionWarden", {},
        {"Activity Zones           : <zuml_PolygonList><zuml_Polygon>"
         "<zuml_Point2D x=\"0\" y=\"0\" /><zuml_Point2D x=\"1\" y=\"0\" /><zuml_Point2D x=\"1\" y=\"1\" "
         "/><zuml_Point2D x=\"0\" y=\"1\" />"
         "</zuml_Polygon></zuml_PolygonList>",
         "Max Width                : 1.000000", "Max Height               : 1.000000", "Min Distance             : 10",
         "Min Object Age           : 1 second", "Alarm Grace Period       : 5 seconds", "Min Width                : 5",
         "Min Height               : 11", "Sensitivity              : 0.500000",
         "Exclusion Zones          : <zuml_PolygonList></zuml_PolygonList>", "Scene Sensitivity        : 0.500000",
         "Classification           : Disabled"});
}

}  // namespace
