// MotionWarden's own part of a start-up pass, in process: the zones, the
// rule, the processing parameters, the echo and the classifier models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalyticsProgram.h"
#include "MotionWardenPass.h"
#include "zu_memory_logger.h"
#include "zu_program_home.h"

namespace {

using zutest::MemoryLogger;
using zutest::ProgramHome;

// One triangle in the zone XML form that the tests below pass as the zones value; the pass reads
// it as a single polygon.
const char* const kTriangle =
    "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
    "<point><x>0.5</x><y>0.8</y></point></polygon>";

// Starts from the program's complete settings and then lays the given changes over them, so a
// changed key wins and with no changes the result is the complete settings as they are.
SettingsMap settingsOf(const std::map<std::string, std::string>& changes = {})
{
    SettingsMap s;
    for (const auto& kv : ProgramHome::completeSettings())
        s[kv.first] = kv.second;
    for (const auto& kv : changes)
        s[kv.first] = kv.second;
    return s;
}

// One pass's own steps on the settings; the echo goes to the logger.
struct Configured {
    // Runs readGeometry before configure on one shared context, then copies the parameters and
    // grace period out of that context. Without a logger the context gets a null logger.
    Configured(SettingsMap s, const std::string& home = "", bool withLogger = true) : settings(std::move(s))
    {
        if (withLogger)
            logger.reset(new MemoryLogger());
        // The context is built from the settings member, because the argument s has already been
        // moved into it.
        PassContext context(logger.get(), settings, home);
        geometryError = pass.readGeometry(context);
        configureError = pass.configure(context);
        params = context.params;
        grace = context.gracePeriod;
    }
    // Keeps from each logged line only the text after "INFO " and drops its last character, the
    // line end. For example "... INFO Min Width : 7\n" becomes "Min Width : 7".
    std::vector<std::string> echo()
    {
        std::vector<std::string> out;
        for (const std::string& line : logger->lines())
            out.push_back(line.substr(line.find("INFO ") + 5, line.size() - line.find("INFO ") - 6));
        return out;
    }

    SettingsMap settings;
    std::unique_ptr<MemoryLogger> logger;
    MotionWardenPass pass;
    const char* geometryError = nullptr;
    const char* configureError = nullptr;
    PipelineParams params;
    zutl::ElapsedTime grace;
};

TEST(MotionWardenPass, BuildsTheRuleAndParametersFromTheKeys)
{
    Configured c(settingsOf({{"min_distance", "20"},
                             {"min_age", "1.5"},
                             {"min_age_unit", "seconds"},
                             {"max_width", "37.5"},
                             {"max_height", "75"},
                             {"min_width", "7"},
                             {"min_height", "-3"},
                             {"sensitivity", "75.9"},
                             {"light_sensitivity", "40"},
                             {"alarm_interval", "5"},
                             {"alarm_interval_unit", "Minutes"}}));
    ASSERT_EQ(nullptr, c.geometryError);
    ASSERT_EQ(nullptr, c.configureError);
    const Activity& rule = c.pass.rule();
    EXPECT_EQ(Activity::NewObject, rule.mType);
    EXPECT_EQ(0, rule.mMaxActivity.getValue());
    EXPECT_EQ(20u, rule.mMinDistance);
    EXPECT_EQ(1500, rule.mMinAge.mMilliseconds);
    EXPECT_EQ(0.375f, rule.mMaxWidth);
    EXPECT_EQ(0.75f, rule.mMaxHeight);
    EXPECT_EQ("", rule.mName);
    EXPECT_EQ(300000, c.grace.mMilliseconds);
    EXPECT_EQ(7, c.params.minWidth);
    EXPECT_EQ(-3, c.params.minHeight);  // the pipeline clamps it
    EXPECT_EQ(0.75f, c.params.sensitivity);
    EXPECT_EQ(0.4f, c.params.sceneSensitivity);
    EXPECT_EQ(0.5f, c.params.minClassConfidence);
    EXPECT_EQ(4, c.params.mode);
    EXPECT_TRUE(c.params.models.empty());
    // The rule is handed to the pipeline as its single spy, so the spy's type id must match the
    // rule's.
    ASSERT_EQ(1u, c.params.spies.size());
    ASSERT_NE(nullptr, c.params.spies.front().getSpy());
    EXPECT_EQ(rule.getTypeId(), c.params.spies.front().getSpy()->getTypeId());

    // The echo order is fixed. There is no "Activity Zones" line because no inclusion zones are
    // set, and the exclusion list still prints when it is empty. The grace unit prints in lower
    // case although the key said "Minutes".
    const std::vector<std::string> expected = {
        "Max Width                : 0.375000",
        "Max Height               : 0.750000",
        "Min Distance             : 20",
        "Min Object Age           : 1500 milliseconds",
        "Alarm Grace Period       : 5 minutes",
        "Min Width                : 7",
        "Min Height               : -3",
        "Sensitivity              : 0.750000",
        "Exclusion Zones          : <zuml_PolygonList></zuml_PolygonList>",
        "Scene Sensitivity        : 0.400000",
        "Classification           : Disabled",
    };
    EXPECT_EQ(expected, c.echo());
}

// The zone type matches "inclusion" in any letter case but is not trimmed. An empty or missing key
// means exclusion zones, which go to the pipeline's exclusion list instead of the rule.
TEST(MotionWardenPass, ZoneTypeDecidesWhoseZonesTheyAre)
{
    struct Case {
        const char* zoneType;  // null: no key
        bool inclusion;
    };
    const Case cases[] = {{"inclusion", true},   {"INCLUSION", true}, {"Inclusion", true}, {"exclusion", false},
                          {" inclusion", false}, {"", false},         {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoneType ? c.zoneType : "(none)");
        std::map<std::string, std::string> keys = {{"zones", kTriangle}};
        if (c.zoneType)
            keys["zone_type"] = c.zoneType;
        Configured run(settingsOf(keys));
        ASSERT_EQ(nullptr, run.geometryError);
        EXPECT_EQ(c.inclusion ? 1u : 0u, run.pass.rule().mZones.size());
        EXPECT_EQ(c.inclusion ? 0u : 1u, run.params.exclusionZones.size());
        const std::vector<std::string> echo = run.echo();
        // "Activity Zones" comes first, only for inclusion zones.
        EXPECT_EQ(c.inclusion, echo.front().compare(0, 14, "Activity Zones") == 0) << echo.front();
        // The extra "Activity Zones" line pushes the exclusion line from index 8 to index 9.
        const std::string exclusion = echo[c.inclusion ? 9 : 8];
        EXPECT_EQ(0u, exclusion.find("Exclusion Zones          : <zuml_PolygonList>")) << exclusion;
        EXPECT_EQ(!c.inclusion, exclusion.find("<zuml_Polygon>") != std::string::npos) << exclusion;
    }
}

TEST(MotionWardenPass, ZonesThatAreNotAFragmentAreFatal)
{
    // A lone point not wrapped in a polygon fails to parse, and geometry reading returns this
    // exact message.
    Configured bad(settingsOf({{"zones", "<point><x>1</x><y>1</y></point>"}}));
    ASSERT_NE(nullptr, bad.geometryError);
    EXPECT_STREQ("Unable to error parsing zone xml, stopping.", bad.geometryError);
    // An empty zones value is neither an error nor a zone.
    Configured none(settingsOf({{"zones", ""}}));
    EXPECT_EQ(nullptr, none.geometryError);
    EXPECT_TRUE(none.params.exclusionZones.empty());
}

// Text that holds no polygon is read as no zones, as an empty value, but
// not silently: one WARN line names the key. An empty value warns of nothing.
TEST(MotionWardenPass, ZonesOfTextWithoutAPolygonAreNoZonesWithOneWarning)
{
    const char* const warning = "WARN Zones (zones) hold no polygon: read as no zones.\n";
    for (const char* type : {"inclusion", "exclusion"}) {
        SCOPED_TRACE(type);
        Configured text(settingsOf({{"zones", "abc"}, {"zone_type", type}}));
        EXPECT_EQ(nullptr, text.geometryError);
        EXPECT_EQ(nullptr, text.configureError);
        EXPECT_TRUE(text.pass.rule().mZones.empty());
        EXPECT_TRUE(text.params.exclusionZones.empty());
        // Exactly one warning, and no other WARN line, whatever the zone type.
        EXPECT_EQ(1u, text.logger->count(warning));
        EXPECT_EQ(1u, text.logger->count("WARN "));
    }
    Configured none(settingsOf({{"zones", ""}}));
    EXPECT_EQ(0u, none.logger->count("WARN "));
}

TEST(MotionWardenPass, ModelsAreEveryFileWithBinInItsNameWhenClassificationIsSet)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeHtmlFile("vehicle.bin", "x"));
    ASSERT_TRUE(home.writeHtmlFile("robin.txt", "x"));  // "bin" anywhere in the name
    ASSERT_TRUE(home.writeHtmlFile("settings_xml.txt", "x"));
    struct Case {
        std::map<std::string, std::string> keys;
        bool files;
        size_t models;
        float confidence;
    };
    // The minimum confidence is 0.5 while classification is disabled. Once it is enabled, a
    // missing min_classification gives 0, and 70 gives 0.7.
    const Case cases[] = {
        {{}, true, 0, 0.5f},                          // no key: disabled
        {{{"classification", "no"}}, true, 2, 0.0f},  // any value; no minimum: 0
        {{{"classification", ""}, {"min_classification", "70"}}, true, 2, 0.7f},
        {{{"classification", "1"}, {"min_classification", "70"}}, false, 0, 0.5f},  // no files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models);
        // Cases without files point the home at a path that was never created, so no models are
        // found and classification stays disabled.
        Configured run(settingsOf(c.keys), c.files ? home.home() : home.root() + "/nowhere");
        EXPECT_EQ(c.models, run.params.models.size());
        EXPECT_EQ(c.confidence, run.params.minClassConfidence);
        const std::vector<std::string> echo = run.echo();
        if (c.models == 0) {
            // The last echo line reports "Disabled" when no models were found, and otherwise
            // reports the minimum confidence.
            EXPECT_EQ("Classification           : Disabled", echo.back());
        } else {
            EXPECT_EQ(zutl::String::fromFormat("Min Class Confidence     : %f", c.confidence), echo.back());
            // Model paths join the home, "/html/" and the file name, which leaves the double
            // slash.
            EXPECT_EQ(1u, run.params.models.count(home.home() + "/html//vehicle.bin"));
            EXPECT_EQ(1u, run.params.models.count(home.home() + "/html//robin.txt"));
        }
    }
}

}  // namespace
