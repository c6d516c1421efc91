// The settings a program's start-up reads before the camera starts, as the
// programs and the web page's settings program both read them.
#include "SettingsStart.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

SettingsMap settingsOf(const std::map<std::string, std::string>& keys)
{
    SettingsMap settings;
    for (const auto& kv : keys)
        settings[kv.first.c_str()] = kv.second;
    return settings;
}

// The texts the web page may send, read as every program reads them.
TEST(RequestedResolution, ReadsExactlyWhatTheProgramsStartFrom)
{
    struct Case {
        const char* text;  // null: no video_resolution key
        bool reads;
        int width, height;
    };
    const Case cases[] = {
        {"640x480", true, 640, 480}, {"0x0", true, 0, 0},  // the camera's smallest size
        {"cif", true, 352, 288},     {"640 x 480", true, 640, 480}, {"320x240 px", true, 320, 240},
        {"abc", false, 0, 0},        {"640X480", false, 0, 0},      {"", false, 0, 0},
        {nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no key)");
        SettingsMap settings = c.text ? settingsOf({{"video_resolution", c.text}}) : SettingsMap();
        zuvl::Resolution requested;
        EXPECT_EQ(c.reads, readRequestedResolution(settings, requested));
        EXPECT_EQ(c.width, requested.getWidth());
        EXPECT_EQ(c.height, requested.getHeight());
    }
}

// The size a program runs at: the request when the camera offers it, else
// the smallest offered (by width, then height); the request when nothing is
// offered.
TEST(ChooseResolution, TheRequestWhenOfferedElseTheSmallestOffered)
{
    const std::set<zuvl::Resolution> kit = {{320, 240}, {160, 120}, {640, 480}, {176, 144}};
    const std::set<zuvl::Resolution> sameWidth = {{320, 240}, {320, 180}, {640, 480}};
    struct Case {
        const std::set<zuvl::Resolution>* offered;  // null: none
        zuvl::Resolution requested;
        zuvl::Resolution chosen;
    };
    const Case cases[] = {
        {&kit, {320, 240}, {320, 240}},       {&kit, {640, 480}, {640, 480}},      {&kit, {1280, 720}, {160, 120}},
        {&kit, {0, 0}, {160, 120}},           {&kit, {1, 1}, {160, 120}},          {&kit, {4097, 1}, {160, 120}},
        {&kit, {-320, -240}, {160, 120}},     {&kit, {240, 320}, {160, 120}},      {&sameWidth, {0, 0}, {320, 180}},
        {&sameWidth, {320, 240}, {320, 240}}, {nullptr, {1280, 720}, {1280, 720}}, {nullptr, {0, 0}, {0, 0}},
    };
    const std::set<zuvl::Resolution> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::string>(static_cast<zutl::String>(c.requested)));
        const zuvl::Resolution chosen = chooseResolution(c.offered ? *c.offered : none, c.requested);
        EXPECT_EQ(c.chosen.getWidth(), chosen.getWidth());
        EXPECT_EQ(c.chosen.getHeight(), chosen.getHeight());
    }
}

// A missing zones or line key is blank, as an empty one.
TEST(GeometrySettings, AMissingKeyIsBlank)
{
    SettingsMap settings;
    zusl::List<zuml::Polygon2D<float>> zones;
    zuml::LineSegment2D<float> line;
    EXPECT_EQ(GeometryValue::kBlank, readZonesSetting(settings, zones));
    EXPECT_EQ(GeometryValue::kBlank, readLineSetting(settings, line));
    settings = settingsOf({{"zones", "abc"}, {"line", "abc"}});
    EXPECT_EQ(GeometryValue::kNothing, readZonesSetting(settings, zones));
    EXPECT_EQ(GeometryValue::kBroken, readLineSetting(settings, line));
}

}  // namespace
