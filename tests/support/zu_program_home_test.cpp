// The end-to-end fixture: folder layout, settings text, the environment it
// hands a program, and its readers of the kit's trace and event files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "zu_program_home.h"

namespace {

using zutest::ProgramHome;

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root path is copied out before the inner block ends, so it can still be checked after the
// destructor has run.
TEST(ProgramHomeTest, LaysOutHomeHtmlAndEventFolderAndRemovesThem)
{
    std::string root;
    {
        ProgramHome home("Tripbeam");
        ASSERT_TRUE(home.ok());
        root = home.root();
        EXPECT_EQ(root + "/Tripbeam", home.home());
        EXPECT_EQ(root + "/Tripbeam/html", home.html());
        EXPECT_EQ(root + "/events", home.eventDir());
        EXPECT_EQ(root + "/kit.trace", home.tracePath());
        EXPECT_TRUE(isFolder(home.html()));
        EXPECT_TRUE(isFolder(home.eventDir()));
    }
    // The home's destructor ran at the closing brace above, so the root folder itself must be
    // gone, not only html/ and events/.
    EXPECT_FALSE(isFolder(root));
}

TEST(ProgramHomeTest, WritesCompleteSettingsWithChangesInKeyOrder)
{
    // Keys come out in map order, a before b, whatever order they were given in, and the value
    // "<x>0.5</x>" passes through unescaped as a nested element.
    EXPECT_EQ("<Settings>\n  <a>1</a>\n  <b><x>0.5</x></b>\n</Settings>\n",
              ProgramHome::settingsText({{"b", "<x>0.5</x>"}, {"a", "1"}}));
    // An empty map still gives the opening and closing tags, each on its own line.
    EXPECT_EQ("<Settings>\n</Settings>\n", ProgramHome::settingsText({}));

    ProgramHome home;
    // The changes override two keys and keep zone_type as an empty element, while the drop list
    // takes min_age and min_age_unit out of the complete set; the expected text below is the
    // result, sorted by key.
    ASSERT_TRUE(home.writeSettings({{"alarm_interval", "1"}, {"alarm_interval_unit", "hour"}, {"zone_type", ""}},
                                   {"min_age", "min_age_unit"}));
    std::string text;
    ASSERT_TRUE(home.readHtmlFile("settings_xml.txt", text));
    EXPECT_EQ(
        "<Settings>\n"
        "  <alarm_interval>1</alarm_interval>\n"
        "  <alarm_interval_unit>hour</alarm_interval_unit>\n"
        "  <light_sensitivity>50</light_sensitivity>\n"
        "  <max_height>100</max_height>\n"
        "  <max_width>100</max_width>\n"
        "  <min_distance>0</min_distance>\n"
        "  <min_height>11</min_height>\n"
        "  <min_width>5</min_width>\n"
        "  <sensitivity>50</sensitivity>\n"
        "  <video_resolution>320x240</video_resolution>\n"
        "  <zone_type></zone_type>\n"
        "</Settings>\n",
        text);
}

TEST(ProgramHomeTest, EnvironmentPointsProgramAndKitAtTheHome)
{
    ProgramHome home;
    // The extra entry is appended after the home's own entries.
    const std::vector<std::string> env = home.environment({"CSDK_SIM_PACE=0"});
    auto has = [&](const std::string& e) { return std::find(env.begin(), env.end(), e) != env.end(); };
    EXPECT_TRUE(has("CS_APP_HOME=" + home.home()));
    EXPECT_TRUE(has("TZ=UTC0"));
    EXPECT_TRUE(has("CSDK_SIM_TRACE=" + home.tracePath()));
    EXPECT_TRUE(has("CSDK_SIM_EVENT_DIR=" + home.eventDir()));
    EXPECT_TRUE(has("CSDK_SIM_PACE=0"));
    // Each environment starts a new kit session.
    const std::vector<std::string> again = home.environment();
    auto session = [](const std::vector<std::string>& e) {
        for (const std::string& s : e)
            if (s.rfind("CSDK_SIM_SESSION=", 0) == 0)
                return s;
        return std::string();
    };
    EXPECT_NE("", session(env));
    EXPECT_NE(session(env), session(again));
}

TEST(ProgramHomeTest, ReadsTraceEventsAndAlarmTime)
{
    ProgramHome home;
    std::string text;
    // Before anything is written, every reader reports empty or false instead of failing.
    EXPECT_TRUE(home.traceLines().empty());
    EXPECT_TRUE(home.eventFiles().empty());
    EXPECT_FALSE(home.readEvent(1, text));
    EXPECT_FALSE(home.readEventTime(text));

    ASSERT_TRUE(zutest::writeTextFile(
        home.tracePath(), "csdk_init app=\"X\"\ncsdk_init -> 0 source 320x240\ncsdk_deinit frames_held=0\n"));
    EXPECT_EQ(3u, home.traceLines().size());
    // The csdk_deinit line is left out because only the start of each line is compared.
    EXPECT_EQ(std::vector<std::string>({"csdk_init app=\"X\"", "csdk_init -> 0 source 320x240"}),
              home.traceLinesStarting("csdk_init"));
    // The files are written out of order to show that eventFiles sorts them.
    ASSERT_TRUE(zutest::writeTextFile(home.eventDir() + "/event_000002.txt", "two"));
    ASSERT_TRUE(zutest::writeTextFile(home.eventDir() + "/event_000001.txt", "one"));
    EXPECT_EQ(std::vector<std::string>({"event_000001.txt", "event_000002.txt"}), home.eventFiles());
    ASSERT_TRUE(home.readEvent(2, text));
    EXPECT_EQ("two", text);
    ASSERT_TRUE(home.writeHtmlFile("event_time.json", "{}"));
    ASSERT_TRUE(home.readEventTime(text));
    EXPECT_EQ("{}", text);
}

}  // namespace
