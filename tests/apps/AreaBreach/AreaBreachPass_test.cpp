// AreaBreach's own part of a start-up pass, in process: the zones, the
// Perimeter rule over all of them, the parameters and the echo lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AreaBreachPass.h"
#include "zu_pass_test_util.h"

namespace {

// Constructed from one settings map; the tests then read the geometry and configure errors, the
// built parameters, the grace period, the rule and the echo lines from it.
typedef zutest::ConfiguredPass<AreaBreachPass> Configured;

// Builds four points in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1), so index 1 holds x1 with y0
// and index 2 holds x1 with y1; the numbers stay as text so the echoed zones can be compared
// exactly.
std::string rectangle(const char* x0, const char* y0, const char* x1, const char* y1)
{
    auto point = [](const char* x, const char* y) {
        return std::string("<point><x>") + x + "</x><y>" + y + "</y></point>";
    };
    return "<polygon>" + point(x0, y0) + point(x1, y0) + point(x1, y1) + point(x0, y1) + "</polygon>";
}

TEST(AreaBreachPass, BuildsOnePerimeterRuleAndEchoesItsSettings)
{
    Configured c(
        zutest::settingsMap({{"zones", rectangle("0.45", "0.4", "0.95", "0.55") + rectangle("0", "0", "0.25", "0.5")},
                             {"intrusion", "25"},
                             {"min_distance", "10"},
                             {"min_age", "2"},
                             {"min_age_unit", "Minutes"},
                             {"max_width", "50"},
                             {"max_height", "75"},
                             {"alarm_interval", "5"},
                             {"min_width", "4"},
                             {"min_height", "8"},
                             {"sensitivity", "35"},
                             {"light_sensitivity", "20"}}));
    ASSERT_EQ(nullptr, c.geometryError);
    ASSERT_EQ(nullptr, c.configureError);

    // Both zones feed a single Perimeter rule, so there is one spy, not one per zone.
    ASSERT_EQ(1u, c.params.spies.size());
    const Perimeter& rule = c.rule<Perimeter>();
    // Percentages become fractions: intrusion 25 gives 0.25, and max_width 50 and max_height 75
    // give 0.5 and 0.75.
    EXPECT_EQ(0.25, rule.mIntrusion);
    EXPECT_EQ(10u, rule.mMinDistance);
    // min_age 2 with unit Minutes: 2 × 60 × 1000 = 120000 ms.
    EXPECT_EQ(120000, rule.mMinAge.mMilliseconds);
    EXPECT_EQ(0.5f, rule.mMaxWidth);
    EXPECT_EQ(0.75f, rule.mMaxHeight);
    ASSERT_EQ(2u, rule.mRegions.size());
    // Index 2 of the first rectangle is (0.95, 0.55); index 1 of the second is (0.25, 0), which
    // also checks that the zones keep their input order.
    EXPECT_EQ(0.55f, rule.mRegions.front()[2].y);
    EXPECT_EQ(0.25f, rule.mRegions.back()[1].x);
    // The zones belong to the rule alone: nothing is masked out of detection.
    EXPECT_TRUE(rule.mZones.empty());
    // alarm_interval is in seconds: 5 gives a 5000 ms grace period.
    EXPECT_EQ(5000, c.grace.mMilliseconds);

    const PipelineParams& p = c.params;
    // min_width and min_height pass through unscaled, while sensitivity 35 and light_sensitivity
    // 20 become the fractions 0.35 and 0.2.
    EXPECT_EQ(4, p.minWidth);
    EXPECT_EQ(8, p.minHeight);
    EXPECT_EQ(0.35f, p.sensitivity);
    EXPECT_EQ(0.2f, p.sceneSensitivity);
    // No key given here sets the class confidence, mode, models or exclusion zones; these are the
    // values the pass fixes for itself.
    EXPECT_EQ(0.5f, p.minClassConfidence);
    EXPECT_EQ(4, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    // The zones echo turns each polygon into zuml elements in input order, with the numbers
    // printed without trailing zeros, unlike the six-decimal fractional settings.
    const std::vector<std::string> expected = {
        "Intrusion Pct            : 0.250000",
        "Perimeter Zones          : <zuml_PolygonList><zuml_Polygon>"
        "<zuml_Point2D x=\"0.45\" y=\"0.4\" /><zuml_Point2D x=\"0.95\" y=\"0.4\" />"
        "<zuml_Point2D x=\"0.95\" y=\"0.55\" /><zuml_Point2D x=\"0.45\" y=\"0.55\" /></zuml_Polygon>"
        "<zuml_Polygon><zuml_Point2D x=\"0\" y=\"0\" /><zuml_Point2D x=\"0.25\" y=\"0\" />"
        "<zuml_Point2D x=\"0.25\" y=\"0.5\" /><zuml_Point2D x=\"0\" y=\"0.5\" /></zuml_Polygon></zuml_PolygonList>",
        "Max Width                : 0.500000",
        "Max Height               : 0.750000",
        "Min Distance             : 10",
        "Min Object Age           : 2 minutes",
        "Alarm Grace Period       : 5 seconds",
        "Min Width                : 4",
        "Min Height               : 8",
        "Sensitivity              : 0.350000",
        "Scene Sensitivity        : 0.200000",
    };
    // Comparing whole vectors checks the order, labels and padding, and that no other line is
    // echoed.
    EXPECT_EQ(expected, c.lines());
}

TEST(AreaBreachPass, ZonesMayBeMissingButNotMalformed)
{
    // The cast gives the braced list a single element type; null stands for leaving the key out
    // and the empty string for a key with no text.
    for (const char* zones : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(zones == nullptr ? "no zones key" : "empty zones");
        SettingsMap settings = zutest::settingsMap();
        if (zones != nullptr)
            settings["zones"] = zones;
        Configured c(settings);
        ASSERT_EQ(nullptr, c.geometryError);
        ASSERT_EQ(nullptr, c.configureError);
        // Neither case is an error: the rule simply has no regions and the echo is an empty list.
        EXPECT_TRUE(c.rule<Perimeter>().mRegions.empty());
        EXPECT_EQ("<zuml_PolygonList></zuml_PolygonList>", c.echo("Perimeter Zones"));
    }
    // A bare point outside any polygon, a point with no y and a non-finite x are each rejected at
    // the geometry step.
    for (const char* zones : {"<point><x>0.5</x><y>0.5</y></point>", "<polygon><point><x>0.5</x></point></polygon>",
                              "<polygon><point><x>inf</x><y>0.5</y></point></polygon>"}) {
        SCOPED_TRACE(zones);
        Configured c(zutest::settingsMap({{"zones", zones}}));
        EXPECT_STREQ("Unable to error parsing zone xml, stopping.", c.geometryError);
    }
}

TEST(AreaBreachPass, IntrusionDistanceAgeAndShares)
{
    // Each row says what it changes or drops, then the expected results. Intrusion below zero
    // gives 0 and 150 is kept as 1.5; a negative min_distance gives 0; min_age with no unit or an
    // unknown unit gives 0 ms; a missing max_width gives 0; a sensitivity with no digits gives 0.
    const struct {
        const char* what;
        std::map<std::string, std::string> changes;
        std::vector<std::string> drop;
        double intrusion;
        const char* intrusionEcho;
        int32_t minDistance;
        const char* ageEcho;
        float maxWidth;
        float sensitivity;
    } cases[] = {
        {"defaults of the test settings", {{"intrusion", "50"}}, {}, 0.5, "0.500000", 0, "0 milliseconds", 1.0f, 0.5f},
        // As intended: a missing intrusion is 0, which admits any object first
        // seen outside the zones.
        {"no intrusion", {}, {"intrusion"}, 0.0, "0.000000", 0, "0 milliseconds", 1.0f, 0.5f},
        {"negative intrusion", {{"intrusion", "-20"}}, {}, 0.0, "0.000000", 0, "0 milliseconds", 1.0f, 0.5f},
        {"intrusion 150", {{"intrusion", "150"}}, {}, 1.5, "1.500000", 0, "0 milliseconds", 1.0f, 0.5f},
        // The fraction is made in single precision.
        {"intrusion 37",
         {{"intrusion", "37"}},
         {},
         static_cast<double>(0.37f),
         "0.370000",
         0,
         "0 milliseconds",
         1.0f,
         0.5f},
        {"distance 32768", {{"min_distance", "32768"}}, {}, 0.0, "0.000000", -32768, "0 milliseconds", 1.0f, 0.5f},
        {"distance -3", {{"min_distance", "-3"}}, {}, 0.0, "0.000000", 0, "0 milliseconds", 1.0f, 0.5f},
        {"age without unit", {{"min_age", "4"}}, {"min_age_unit"}, 0.0, "0.000000", 0, "0 milliseconds", 1.0f, 0.5f},
        {"age in an unknown unit",
         {{"min_age", "4"}, {"min_age_unit", "fortnights"}},
         {},
         0.0,
         "0.000000",
         0,
         "0 milliseconds",
         1.0f,
         0.5f},
        {"age 5 seconds", {{"min_age", "5"}}, {}, 0.0, "0.000000", 0, "5 seconds", 1.0f, 0.5f},
        {"max_width 50", {{"max_width", "50"}}, {}, 0.0, "0.000000", 0, "0 milliseconds", 0.5f, 0.5f},
        {"no max_width", {}, {"max_width"}, 0.0, "0.000000", 0, "0 milliseconds", 0.0f, 0.5f},
        {"sensitivity without digits", {{"sensitivity", "high"}}, {}, 0.0, "0.000000", 0, "0 milliseconds", 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configured r(zutest::settingsMap(c.changes, c.drop));
        const Perimeter& rule = r.rule<Perimeter>();
        // Exact equality works for intrusion 37 only because the row holds 0.37f widened to
        // double, which matches the single-precision fraction.
        EXPECT_EQ(c.intrusion, rule.mIntrusion);
        EXPECT_EQ(c.intrusionEcho, r.echo("Intrusion Pct"));
        // The cast lets the row hold a signed number, and the same number is what the Min Distance
        // echo must print through std::to_string.
        EXPECT_EQ(c.minDistance, static_cast<int32_t>(rule.mMinDistance));
        EXPECT_EQ(std::to_string(c.minDistance), r.echo("Min Distance"));
        EXPECT_EQ(c.ageEcho, r.echo("Min Object Age"));
        EXPECT_EQ(c.maxWidth, rule.mMaxWidth);
        EXPECT_EQ(c.sensitivity, r.params.sensitivity);
    }
}

}  // namespace
