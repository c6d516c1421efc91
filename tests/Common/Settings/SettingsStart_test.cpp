// What a program cannot start without, as its start-up reads it: the
// requested resolution, and each program's zones or line.
#include "SettingsStart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const std::string kZone =
    "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
    "<point><x>0.5</x><y>0.8</y></point></polygon>";
const std::string kLine = "<first><x>0.5</x><y>0.1</y></first><second><x>0.5</x><y>0.9</y></second>";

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
        for (const char* program : {"MotionWarden", "Contraflow", "Tripbeam", "SomeOtherName", ""}) {
            SettingsMap withGeometry = settings;
            withGeometry["line"] = kLine;
            EXPECT_STREQ(c.reads ? nullptr : "video_resolution", settingsStopKey(program, withGeometry)) << program;
        }
    }
}

TEST(SettingsStopKey, NamesTheKeyEachProgramStopsOn)
{
    const char* const none = nullptr;
    struct Case {
        const char* what;
        std::map<std::string, std::string> keys;
        const char* motionWarden;
        const char* areaBreach;
        const char* contraflow;
        const char* tripbeam;
        const char* assetRemoved;
    };
    const std::string res = "320x240";
    const Case cases[] = {
        {"resolution only", {{"video_resolution", res}}, none, none, none, "line", "zones"},
        {"a zone", {{"video_resolution", res}, {"zones", kZone}}, none, none, none, "line", none},
        {"two zones", {{"video_resolution", res}, {"zones", kZone + kZone}}, none, none, none, "line", none},
        {"an empty polygon is a zone",
         {{"video_resolution", res}, {"zones", "<polygon></polygon>"}},
         none,
         none,
         none,
         "line",
         none},
        {"empty zones", {{"video_resolution", res}, {"zones", ""}}, none, none, none, "line", "zones"},
        {"a line", {{"video_resolution", res}, {"line", kLine}}, none, none, none, none, "zones"},
        {"line with one point",
         {{"video_resolution", res}, {"line", "<first><x>0</x><y>0</y></first>"}},
         none,
         none,
         none,
         "line",
         "zones"},
        {"zones that do not parse",
         {{"video_resolution", res}, {"zones", "<point><x>1</x><y>1</y></point>"}, {"line", kLine}},
         "zones",
         "zones",
         none,
         none,
         "zones"},
        // The start-up reads the geometry before the resolution.
        {"no resolution and no line",
         {{"zones", kZone}},
         "video_resolution",
         "video_resolution",
         "video_resolution",
         "line",
         "video_resolution"},
        {"bad resolution, no zone",
         {{"video_resolution", "abc"}, {"line", kLine}},
         "video_resolution",
         "video_resolution",
         "video_resolution",
         "video_resolution",
         "video_resolution"},
        {"everything", {{"video_resolution", "cif"}, {"zones", kZone}, {"line", kLine}}, none, none, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsMap settings = settingsOf(c.keys);
        EXPECT_STREQ(c.motionWarden, settingsStopKey("MotionWarden", settings));
        EXPECT_STREQ(c.areaBreach, settingsStopKey("AreaBreach", settings));
        EXPECT_STREQ(c.contraflow, settingsStopKey("Contraflow", settings));
        EXPECT_STREQ(c.tripbeam, settingsStopKey("Tripbeam", settings));
        EXPECT_STREQ(c.assetRemoved, settingsStopKey("AssetRemoved", settings));
        EXPECT_EQ(c.keys.size(), settings.size()) << "a lookup added a key to the caller's map";
    }
}

}  // namespace
