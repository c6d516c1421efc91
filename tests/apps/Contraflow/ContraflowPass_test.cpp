// Contraflow's own part of a start-up pass, in process: the Direction rule,
// the parameters and the echo lines it makes of the settings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ContraflowPass.h"
#include "zu_pass_test_util.h"
#include "zuml_Constants.h"

namespace {

// Through Configured the tests read ContraflowPass's geometry and configure errors, its
// parameters, its single Direction rule, the grace period and the echo lines.
typedef zutest::ConfiguredPass<ContraflowPass> Configured;

// Percent shares become fractions: max_width 40 gives 0.4, max_height 37.5 gives 0.375, and
// light_sensitivity 35 gives a scene sensitivity of 0.35. Sensitivity 75.9 gives 0.75, so
// sensitivity is cut to whole percent before dividing.
TEST(ContraflowPass, BuildsOneDirectionRuleAndEchoesItsSettings)
{
    Configured c(zutest::settingsMap({{"angle", "50"},
                                      {"tolerance", "30"},
                                      {"min_distance", "20"},
                                      {"min_age", "3"},
                                      {"min_age_unit", "seconds"},
                                      {"max_width", "40"},
                                      {"max_height", "37.5"},
                                      {"alarm_interval", "30"},
                                      {"min_width", "6"},
                                      {"min_height", "12"},
                                      {"sensitivity", "75.9"},
                                      {"light_sensitivity", "35"},
                                      // Geometry is not Contraflow's: ignored.
                                      {"zones", "<polygon><point><x>0.1</x><y>0.1</y></point></polygon>"},
                                      {"line", "<first><x>0</x></first>"}}));
    // Neither error is set, so the zones and line keys do not make the pass fail.
    ASSERT_EQ(nullptr, c.geometryError);
    ASSERT_EQ(nullptr, c.configureError);

    ASSERT_EQ(1u, c.params.spies.size());
    const Direction& rule = c.rule<Direction>();
    EXPECT_EQ(50u, rule.getAngle());
    EXPECT_EQ(30u, rule.getTolerance());
    // min_age 3 with unit seconds becomes the rule's time window: 3 × 1000 = 3000 ms.
    EXPECT_EQ(3000, rule.mTimeWindow.mMilliseconds);
    EXPECT_EQ(20u, rule.mMinDistance);
    // min_age is the window; the rule's own minimum age keeps its default.
    EXPECT_EQ(1000, rule.mMinAge.mMilliseconds);
    EXPECT_EQ(0.4f, rule.mMaxWidth);
    EXPECT_EQ(0.375f, rule.mMaxHeight);
    EXPECT_TRUE(rule.mZones.empty());
    // alarm_interval 30 gives 30000 ms.
    EXPECT_EQ(30000, c.grace.mMilliseconds);

    const PipelineParams& p = c.params;
    EXPECT_EQ(6, p.minWidth);
    EXPECT_EQ(12, p.minHeight);
    EXPECT_EQ(0.75f, p.sensitivity);
    EXPECT_EQ(0.35f, p.sceneSensitivity);
    EXPECT_EQ(0.5f, p.minClassConfidence);
    // The mode is 4 here; AssetRemoved's setup gives 2.
    EXPECT_EQ(4, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    // The grace period twice, as the camera's log has always shown it.
    const std::vector<std::string> expected = {
        "Alarm Trajectory         : 50",         "Trajectory Tolerance     : 30",
        "Max Width                : 0.400000",   "Max Height               : 0.375000",
        "Alarm Grace Period       : 30 seconds", "Min Distance             : 20",
        "Min Object Age           : 1 second",   "Alarm Grace Period       : 30 seconds",
        "Min Width                : 6",          "Min Height               : 12",
        "Sensitivity              : 0.750000",   "Scene Sensitivity        : 0.350000",
    };
    EXPECT_EQ(expected, c.lines());
    // A 3 second window raises no warning; only a window of 0 does, as the next-but-one test
    // shows.
    EXPECT_TRUE(c.lines("WARN").empty());
}

// The angle loses its fraction, then is reduced modulo 360 (370 gives 10, 719 gives 359). Negative
// and empty angles give 0. The tolerance only loses its fraction and negatives, so 400 stays 400
// and -5 gives 0.
TEST(ContraflowPass, AnglesAreReducedAcrossZeroAndTolerancesAreNot)
{
    const struct {
        const char* angle;
        const char* tolerance;
        unsigned int ruleAngle, ruleTolerance;
    } cases[] = {
        {"0", "15", 0, 15},       {"359", "1", 359, 1},     {"360", "0", 0, 0},
        {"370", "20", 10, 20},    {"719", "180", 359, 180}, {"-45", "-5", 0, 0},
        {"200", "400", 200, 400}, {"", "", 0, 0},           {"90.9", "30.9", 90, 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.angle) + " / " + k.tolerance);
        Configured c(zutest::settingsMap({{"angle", k.angle}, {"tolerance", k.tolerance}}));
        const Direction& rule = c.rule<Direction>();
        EXPECT_EQ(k.ruleAngle, rule.getAngle());
        EXPECT_EQ(k.ruleTolerance, rule.getTolerance());
        // mAngle holds the reduced angle in radians; 370 gives 10 × DEG_TO_RAD, to within 1e-12.
        EXPECT_NEAR(k.ruleAngle * zuml::DEG_TO_RAD, rule.mAngle, 1e-12);
        EXPECT_EQ(std::to_string(k.ruleAngle), c.echo("Alarm Trajectory"));
        EXPECT_EQ(std::to_string(k.ruleTolerance), c.echo("Trajectory Tolerance"));
    }
}

TEST(ContraflowPass, WindowDistanceAndSizeLimits)
{
    const struct {
        const char* what;
        std::map<std::string, std::string> changes;
        std::vector<std::string> drop;
        int64_t window;
        uint32_t minDistance;
        float maxWidth, maxHeight;
        // warnings counts the WARN lines the pass itself logs.
        size_t warnings;
    } cases[] = {
        {"3 seconds", {{"min_age", "3"}, {"min_age_unit", "seconds"}}, {}, 3000, 0, 1.0f, 1.0f, 0},
        {"1 Minute", {{"min_age", "1"}, {"min_age_unit", "Minute"}}, {}, 60000, 0, 1.0f, 1.0f, 0},
        // A missing unit gives a window of 0, which never matches: warned once.
        {"no unit", {{"min_age", "3"}}, {"min_age_unit"}, 0, 0, 1.0f, 1.0f, 1},
        {"window 0", {{"min_age", "0"}}, {}, 0, 0, 1.0f, 1.0f, 1},
        // A negative window is the rule's "not set" (the rule warns itself).
        {"negative window", {{"min_age", "-2"}}, {}, -2000, 0, 1.0f, 1.0f, 0},
        // No 16-bit cut in this program; a negative distance gives 0.
        {"distance 70000", {{"min_age", "1"}, {"min_distance", "70000"}}, {}, 1000, 70000, 1.0f, 1.0f, 0},
        {"distance -5", {{"min_age", "1"}, {"min_distance", "-5"}}, {}, 1000, 0, 1.0f, 1.0f, 0},
        // A missing share gives 0.0, with which the rule ignores every object.
        {"no sizes", {{"min_age", "1"}}, {"max_width", "max_height"}, 1000, 0, 0.0f, 0.0f, 0},
        {"sizes 37.5 and 50",
         {{"min_age", "1"}, {"max_width", "37.5"}, {"max_height", "50"}},
         {},
         1000,
         0,
         0.375f,
         0.5f,
         0},
    };
    // Each case starts from the default map with its changes applied and its keys dropped. "1
    // Minute" gives a window of 60 × 1000 = 60000 ms.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Configured c(zutest::settingsMap(k.changes, k.drop));
        const Direction& rule = c.rule<Direction>();
        EXPECT_EQ(k.window, rule.mTimeWindow.mMilliseconds);
        EXPECT_EQ(k.minDistance, rule.mMinDistance);
        EXPECT_EQ(k.maxWidth, rule.mMaxWidth);
        EXPECT_EQ(k.maxHeight, rule.mMaxHeight);
        // The negative window adds no warning at this point; the rule logs its own when the
        // program runs, as the run test checks.
        EXPECT_EQ(k.warnings, c.lines("WARN").size());
        EXPECT_EQ(std::to_string(k.minDistance), c.echo("Min Distance"));
        // The window is never echoed; the rule's own age always is, as 1 second.
        EXPECT_EQ("1 second", c.echo("Min Object Age"));
        // Twelve echo lines in every case, the same count as in the first test, whatever keys are
        // dropped.
        EXPECT_EQ(12u, c.lines().size());
    }
}

}  // namespace
