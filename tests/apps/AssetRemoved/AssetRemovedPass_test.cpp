// AssetRemoved's own part of a start-up pass, in process: one removed-object
// rule per zone, the parameters (differencing only, fixed minimum size) and
// the echo lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AssetRemovedPass.h"
#include "AssetRemovedSpy.h"
#include "zu_pass_test_util.h"

namespace {

typedef zutest::ConfiguredPass<AssetRemovedPass> Configured;

// Corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), so index 0 carries x0 and index 2 carries y1,
// the two values the per-rule checks read.
std::string rectangle(const char* x0, const char* y0, const char* x1, const char* y1)
{
    auto point = [](const char* x, const char* y) {
        return std::string("<point><x>") + x + "</x><y>" + y + "</y></point>";
    };
    return "<polygon>" + point(x0, y0) + point(x1, y0) + point(x1, y1) + point(x0, y1) + "</polygon>";
}

// The x0 values are 0.1, 0.5 and 0.2 and the y1 values are 0.3, 0.4 and 0.9, matching firstX and
// thirdY in the first test.
const std::string kThreeZones = rectangle("0.1", "0.1", "0.3", "0.3") + rectangle("0.5", "0.1", "0.7", "0.4") +
                                rectangle("0.2", "0.6", "0.4", "0.9");

// changes is taken by value so the zones can be added to it; emplace leaves in place any zones key
// the caller already set.
SettingsMap withZones(std::map<std::string, std::string> changes = {}, const std::vector<std::string>& drop = {})
{
    changes.emplace("zones", kThreeZones);
    return zutest::settingsMap(changes, drop);
}

TEST(AssetRemovedPass, OneRulePerZoneInZoneOrder)
{
    Configured c(withZones(
        {{"removal_time", "10"}, {"removal_time_unit", "seconds"}, {"sensitivity", "60"}, {"alarm_interval", "30"}}));
    ASSERT_EQ(nullptr, c.geometryError);
    ASSERT_EQ(nullptr, c.configureError);

    // One AssetRemovedSpy per zone, in the order the polygons appear in the zones text.
    ASSERT_EQ(3u, c.params.spies.size());
    const float firstX[] = {0.1f, 0.5f, 0.2f};
    const float thirdY[] = {0.3f, 0.4f, 0.9f};
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const AssetRemovedSpy& rule = c.rule<AssetRemovedSpy>(n);
        ASSERT_EQ(4u, rule.mDetector.mRegion.size());
        EXPECT_EQ(firstX[n], rule.mDetector.mRegion[0].x);
        EXPECT_EQ(thirdY[n], rule.mDetector.mRegion[2].y);
        // sensitivity 60 gives 0.6 in every detector, and removal_time 10 in seconds gives 10000
        // ms.
        EXPECT_EQ(0.6f, rule.mDetector.mSensitivity);
        EXPECT_EQ(10000, rule.mDetector.mRemovalTime.mMilliseconds);
        EXPECT_EQ(0, rule.mReplaceAlarm.getValue());
    }
    // alarm_interval 30 in seconds gives 30000 ms.
    EXPECT_EQ(30000, c.grace.mMilliseconds);

    const PipelineParams& p = c.params;
    EXPECT_EQ(0.6f, p.sensitivity);
    EXPECT_EQ(0.5f, p.sceneSensitivity);
    EXPECT_EQ(0.5f, p.minClassConfidence);
    // The minimum size of 11 and mode 2 are fixed by this pass, since no size key is given.
    EXPECT_EQ(11, p.minWidth);
    EXPECT_EQ(11, p.minHeight);
    EXPECT_EQ(2, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    // Only these four lines are echoed, in this order.
    const std::vector<std::string> expected = {
        "Alarm Grace Period       : 30 seconds",
        "Sensitivity              : 0.600000",
        "Number of Spies          : 3",
        "Removal Time             : 10 seconds",
    };
    EXPECT_EQ(expected, c.lines());
}

TEST(AssetRemovedPass, NoZoneOrMalformedZonesAreFatal)
{
    // A missing, empty or whitespace-only zones value counts as no zones. It fails at configure
    // rather than at geometry and leaves no spies, no echo lines and a zero grace, even though
    // alarm_interval is set.
    for (const char* zones : {static_cast<const char*>(nullptr), "", "   "}) {
        SCOPED_TRACE(zones == nullptr ? "no zones key" : zones);
        SettingsMap settings = zutest::settingsMap({{"alarm_interval", "30"}});
        if (zones != nullptr)
            settings["zones"] = zones;
        Configured c(settings);
        EXPECT_EQ(nullptr, c.geometryError);
        EXPECT_STREQ("No asset removed zones defined, stopping.", c.configureError);
        EXPECT_TRUE(c.params.spies.empty());
        EXPECT_TRUE(c.lines().empty());
        EXPECT_EQ(0, c.grace.mMilliseconds);
    }
    // A point with no x fails at parsing instead.
    Configured c(zutest::settingsMap({{"zones", "<polygon><point><y>0.5</y></point></polygon>"}}));
    EXPECT_STREQ("Unable to error parsing zone xml, stopping.", c.geometryError);
}

TEST(AssetRemovedPass, SensitivityRemovalTimeAndOtherProgramsKeys)
{
    // The detector and parameter sensitivities are listed apart because they differ outside 0..1:
    // 150 gives 0.5 in the detector but 1.5 in the parameters. With no sensitivity key both are 0.
    // A removal time needs a unit: 10 with none gives 0 ms, and 1.5 Minutes gives 90000 ms, echoed
    // as 90 seconds.
    const struct {
        const char* what;
        std::map<std::string, std::string> changes;
        std::vector<std::string> drop;
        float detectorSensitivity;
        float sensitivity;
        int64_t removal;
        const char* removalEcho;
    } cases[] = {
        // Outside 0..1 the detectors keep their own 0.5; the parameters take
        // the fraction (and the pipeline refuses it).
        {"sensitivity 150", {{"sensitivity", "150"}}, {}, 0.5f, 1.5f, 0, "0 milliseconds"},
        {"sensitivity -10", {{"sensitivity", "-10"}}, {}, 0.5f, -0.1f, 0, "0 milliseconds"},
        {"sensitivity 100", {{"sensitivity", "100"}}, {}, 1.0f, 1.0f, 0, "0 milliseconds"},
        {"no sensitivity", {}, {"sensitivity"}, 0.0f, 0.0f, 0, "0 milliseconds"},
        {"removal without unit", {{"removal_time", "10"}}, {}, 0.5f, 0.5f, 0, "0 milliseconds"},
        {"removal 2 seconds",
         {{"removal_time", "2"}, {"removal_time_unit", "seconds"}},
         {},
         0.5f,
         0.5f,
         2000,
         "2 seconds"},
        {"removal 1.5 Minutes",
         {{"removal_time", "1.5"}, {"removal_time_unit", "Minutes"}},
         {},
         0.5f,
         0.5f,
         90000,
         "90 seconds"},
        // Keys of the other programs change nothing here.
        {"other programs' keys",
         {{"light_sensitivity", "10"},
          {"min_width", "50"},
          {"min_height", "60"},
          {"min_distance", "30"},
          {"min_age", "5"},
          {"max_width", "10"},
          {"max_height", "10"}},
         {},
         0.5f,
         0.5f,
         0,
         "0 milliseconds"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Configured c(withZones(k.changes, k.drop));
        // Every row keeps the three zones, so configure must succeed before the per-spy checks
        // mean anything.
        ASSERT_EQ(nullptr, c.configureError);
        for (size_t n = 0; n < c.params.spies.size(); ++n) {
            const AssetRemovedSpy& rule = c.rule<AssetRemovedSpy>(n);
            EXPECT_EQ(k.detectorSensitivity, rule.mDetector.mSensitivity);
            EXPECT_EQ(k.removal, rule.mDetector.mRemovalTime.mMilliseconds);
            // Each rule's max width of 1.0 and minimum age of 1000 ms are fixed; the max_width and
            // min_age keys in the last row don't reach them.
            EXPECT_EQ(1.0f, rule.mMaxWidth);
            EXPECT_EQ(1000, rule.mMinAge.mMilliseconds);
        }
        EXPECT_EQ(k.sensitivity, c.params.sensitivity);
        EXPECT_EQ(k.removalEcho, c.echo("Removal Time"));
        // Likewise, light_sensitivity, min_width and min_height leave the scene sensitivity at 0.5
        // and the size at 11.
        EXPECT_EQ(0.5f, c.params.sceneSensitivity);
        EXPECT_EQ(11, c.params.minWidth);
        EXPECT_EQ(11, c.params.minHeight);
        EXPECT_EQ(2, c.params.mode);
    }
}

}  // namespace
