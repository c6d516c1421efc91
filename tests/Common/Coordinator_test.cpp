/*
 * Checks that Coordinator's static loader, finding no custom settings, reads the default XML from
 * the html folder under CS_APP_HOME. It then checks that the zone and line parsers turn the loaded
 * entries into one polygon and one segment.
 */
#include "Coordinator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zu_memory_logger.h"
#include "zu_test_support.h"

namespace {

// The settings statics read the folder CS_APP_HOME names. The variable is set
// before the test starts any thread (the logger's).
TEST(CoordinatorSettings, LoadsFromTheFolderTheEnvironmentNames)
{
    const std::string home = zutest::makeTempDir();
    ASSERT_FALSE(home.empty());
    ASSERT_EQ(0, mkdir((home + "/html").c_str(), 0755));
    const std::string path = home + "/html/default_settings_xml.txt";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs(
        "<Settings><zones><polygon><point><x>0.5</x><y>0.25</y></point></polygon></zones>"
        "<line><first><x>0</x><y>0</y></first><second><x>1</x><y>1</y></second></line></Settings>",
        f);
    fclose(f);
    ASSERT_EQ(0, setenv("CS_APP_HOME", home.c_str(), 1));

    SettingsMap settings;
    {
        zutest::MemoryLogger logger;
        EXPECT_TRUE(Coordinator::loadXML(&logger, settings));
        // A count of one shows the default file was the one read, since the fresh folder holds no
        // custom settings.
        EXPECT_EQ(1u, logger.count("No custom settings, loading default xml."));
    }
    zusl::List<zuml::Polygon2D<float>> zones;
    EXPECT_TRUE(Coordinator::parseZones(settings["zones"], zones));
    ASSERT_EQ(1u, zones.size());
    // The single point's y of 0.25 matches the written XML.
    EXPECT_EQ(0.25f, zones.front()[0].y);
    zuml::LineSegment2D<float> line;
    EXPECT_TRUE(Coordinator::parseLine(settings["line"], line));
    // b is the second endpoint, whose x is 1 in the XML.
    EXPECT_EQ(1.0f, line.b.x);

    // The file goes before the two folders, because rmdir fails on a non-empty folder.
    unlink(path.c_str());
    rmdir((home + "/html").c_str());
    rmdir(home.c_str());
    unsetenv("CS_APP_HOME");
}

}  // namespace
