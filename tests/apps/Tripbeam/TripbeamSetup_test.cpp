// Tripbeam's own start-up part: the TripbeamSpy rule on the configured line,
// the parameters and the echo lines it makes of the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TripbeamSetup.h"
#include "TripbeamSpy.h"
#include "zu_setup_test_util.h"

namespace {

// Checks setupTripbeam, which turns a settings map and the configured line into a ProgramSetup:
// one TripbeamSpy rule in params.spies, tracker parameters, an alarm grace period, and one info
// echo line per setting. Each test builds its settings with zutest::settingsMap, where a second
// list names keys to leave out. It then runs setupTripbeam on the same vertical segment. The rule
// is read back through ruleOf and the echoes through zutest::linesOf or echoValue. Table-driven
// cases trace how out-of-range, unparsable and missing values come through.
typedef zuml::LineSegment2D<float> Segment;

// Every test uses this segment; the Line echo prints it as two zuml_Point2D elements.
const Segment kVertical(zuml::Point2D<float>(0.5f, 0.25f), zuml::Point2D<float>(0.5f, 0.75f));

// The reference form of dynamic_cast throws std::bad_cast if the first spy is not a TripbeamSpy.
// front() on an empty list is undefined behavior, so the first test asserts exactly one spy before
// calling this.
const TripbeamSpy& ruleOf(const ProgramSetup& setup)
{
    return dynamic_cast<const TripbeamSpy&>(*setup.params.spies.front().getSpy());
}

TEST(TripbeamSetup, BuildsOneLineRuleAndEchoesItsSettings)
{
    SettingsMap settings = zutest::settingsMap({{"min_distance", "10"},
                                                {"min_age", "5"},
                                                {"min_age_unit", "seconds"},
                                                {"line_direction", "1"},
                                                {"max_width", "30"},
                                                {"max_height", "20"},
                                                {"alarm_interval", "2"},
                                                {"alarm_interval_unit", "Minutes"},
                                                {"min_width", "7"},
                                                {"min_height", "9"},
                                                {"sensitivity", "60"},
                                                {"light_sensitivity", "40"}});
    ProgramSetup setup;
    setupTripbeam(settings, kVertical, setup);

    ASSERT_EQ(1u, setup.params.spies.size());
    const TripbeamSpy& rule = ruleOf(setup);
    EXPECT_EQ(0.5f, rule.mSegment.a.x);
    EXPECT_EQ(0.25f, rule.mSegment.a.y);
    EXPECT_EQ(0.75f, rule.mSegment.b.y);
    EXPECT_EQ(10u, rule.mMinDistance);
    EXPECT_EQ(5000, rule.mMinAge.mMilliseconds);
    EXPECT_EQ(1, rule.mDirection);
    EXPECT_EQ(0, rule.mDirectionSign);
    // Whatever the settings say, a partial crossing counts.
    EXPECT_EQ(0, rule.mCrossLine.getValue());
    // Size limits arrive as percentages and are kept as fractions: 30 becomes 0.3 and 20 becomes
    // 0.2. They are echoed with six decimals.
    EXPECT_EQ(0.3f, rule.mMaxWidth);
    EXPECT_EQ(0.2f, rule.mMaxHeight);
    // alarm_interval 2 with unit "Minutes" gives 2 × 60000 = 120000 ms. The echo writes the unit
    // in lower case.
    EXPECT_EQ(120000, setup.gracePeriod.mMilliseconds);

    const SimpleTracker::Params& p = setup.params;
    EXPECT_EQ(7, p.minWidth);
    EXPECT_EQ(9, p.minHeight);
    // sensitivity 60 becomes 0.6; light_sensitivity 40 becomes sceneSensitivity 0.4, echoed as
    // "Scene Sensitivity".
    EXPECT_EQ(0.6f, p.sensitivity);
    EXPECT_EQ(0.4f, p.sceneSensitivity);
    EXPECT_EQ(0.5f, p.minClassConfidence);
    EXPECT_EQ(4, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    const std::vector<std::string> expected = {
        "Line                     : <zuml_Point2D x=\"0.5\" y=\"0.25\" /> <zuml_Point2D x=\"0.5\" y=\"0.75\" />",
        "Line Direction           : LRTB",
        "Min Distance             : 10",
        "Min Object Age           : 5 seconds",
        "Max Width                : 0.300000",
        "Max Height               : 0.200000",
        "Alarm Grace Period       : 2 minutes",
        "Min Width                : 7",
        "Min Height               : 9",
        "Sensitivity              : 0.600000",
        "Scene Sensitivity        : 0.400000",
    };
    // Echoes must come in exactly this order, and valid settings must produce no warning lines.
    EXPECT_EQ(expected, zutest::linesOf(setup, zutl::LOG_INFO));
    EXPECT_TRUE(zutest::linesOf(setup, zutl::LOG_WARN).empty());
}

TEST(TripbeamSetup, LineDirectionReachesTheRuleUnchanged)
{
    // Any value other than 0 or 1, such as 7 or -1, is echoed as RLBT. A missing key or "x" gives
    // 0, echoed "Both", and "1.9" is read as 1.
    const struct {
        const char* value;  // null: no key
        int direction;
        const char* echo;
    } cases[] = {
        {"0", 0, "Both"}, {"1", 1, "LRTB"}, {"2", 2, "RLBT"},  {"7", 7, "RLBT"},
        {"-1", -1, "RLBT"}, {nullptr, 0, "Both"}, {"x", 0, "Both"}, {"1.9", 1, "LRTB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "(missing)" : c.value);
        SettingsMap settings = c.value == nullptr ? zutest::settingsMap()
                                                  : zutest::settingsMap({{"line_direction", c.value}});
        ProgramSetup setup;
        setupTripbeam(settings, kVertical, setup);
        EXPECT_EQ(c.direction, ruleOf(setup).mDirection);
        EXPECT_EQ(0, ruleOf(setup).mDirectionSign);
        EXPECT_EQ(c.echo, zutest::echoValue(setup, "Line Direction"));
    }
}

TEST(TripbeamSetup, DistanceIsCutToSixteenBitsAndAgeTakesItsUnit)
{
    // Distance keeps only 16 signed bits: 32768 becomes -32768, and 65546 becomes 65546 − 65536 =
    // 10. The age unit accepts the singular "second" and "hour" (3600000 ms). An unknown or
    // missing unit gives 0 ms, echoed "0 milliseconds", whatever the age.
    const struct {
        const char* distance;
        const char* age;
        const char* unit;  // null: no unit key
        int32_t minDistance;
        int64_t minAge;
        const char* ageEcho;
    } cases[] = {
        {"10", "0", "seconds", 10, 0, "0 milliseconds"},
        {"32767", "1", "second", 32767, 1000, "1 second"},
        {"32768", "1", "hour", -32768, 3600000, "1 hour"},
        {"65546", "2", "xyz", 10, 0, "0 milliseconds"},
        {"-1", "3", nullptr, 0, 0, "0 milliseconds"},
        {"abc", "250", "milliseconds", 0, 250, "250 milliseconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // When unit is null, the key is dropped through the second argument. Otherwise it is set
        // after the map is built.
        SettingsMap settings = zutest::settingsMap({{"min_distance", c.distance}, {"min_age", c.age}},
                                                   c.unit == nullptr ? std::vector<std::string>{"min_age_unit"}
                                                                     : std::vector<std::string>{});
        if (c.unit != nullptr)
            settings["min_age_unit"] = c.unit;
        ProgramSetup setup;
        setupTripbeam(settings, kVertical, setup);
        // The cast to int32_t lets a wrapped value such as -32768 match, and the echo must show
        // that same signed number.
        EXPECT_EQ(c.minDistance, static_cast<int32_t>(ruleOf(setup).mMinDistance));
        EXPECT_EQ(c.minAge, ruleOf(setup).mMinAge.mMilliseconds);
        EXPECT_EQ(std::to_string(c.minDistance), zutest::echoValue(setup, "Min Distance"));
        EXPECT_EQ(c.ageEcho, zutest::echoValue(setup, "Min Object Age"));
    }
}

TEST(TripbeamSetup, MissingSizeLimitsGiveZero)
{
    // With both size keys left out, each limit reads 0 and is echoed as "0.000000".
    SettingsMap settings = zutest::settingsMap({}, {"max_width", "max_height"});
    ProgramSetup setup;
    setupTripbeam(settings, kVertical, setup);
    EXPECT_EQ(0.0f, ruleOf(setup).mMaxWidth);
    EXPECT_EQ(0.0f, ruleOf(setup).mMaxHeight);
    EXPECT_EQ("0.000000", zutest::echoValue(setup, "Max Width"));
    EXPECT_EQ("0.000000", zutest::echoValue(setup, "Max Height"));
}

}  // namespace
