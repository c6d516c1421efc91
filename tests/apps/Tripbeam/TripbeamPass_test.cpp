// Tripbeam's own part of a start-up pass, in process: the line, the
// TripbeamSpy rule on it, the parameters and the echo lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TripbeamPass.h"
#include "zu_pass_test_util.h"

namespace {

// Each test reads a pass's outcome from the fields of a Configured right after building it:
// geometryError, configureError, params, grace and the echo lines.
typedef zutest::ConfiguredPass<TripbeamPass> Configured;

// A vertical segment in normalised coordinates, from (0.5, 0.25) to (0.5, 0.75).
const char* const kVertical = "<first><x>0.5</x><y>0.25</y></first><second><x>0.5</x><y>0.75</y></second>";

// emplace leaves an existing "line" in place, so a line passed in changes wins over kVertical.
// Keys in drop are removed from the map.
SettingsMap withLine(std::map<std::string, std::string> changes = {}, const std::vector<std::string>& drop = {})
{
    changes.emplace("line", kVertical);
    return zutest::settingsMap(changes, drop);
}

TEST(TripbeamPass, BuildsOneLineRuleAndEchoesItsSettings)
{
    Configured c(withLine({{"min_distance", "10"},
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
                           {"light_sensitivity", "40"}}));
    ASSERT_EQ(nullptr, c.geometryError);
    ASSERT_EQ(nullptr, c.configureError);

    ASSERT_EQ(1u, c.params.spies.size());
    const TripbeamSpy& rule = c.rule<TripbeamSpy>();
    // The segment keeps the points exactly as written in the line XML.
    EXPECT_EQ(0.5f, rule.mSegment.a.x);
    EXPECT_EQ(0.25f, rule.mSegment.a.y);
    EXPECT_EQ(0.5f, rule.mSegment.b.x);
    EXPECT_EQ(0.75f, rule.mSegment.b.y);
    EXPECT_EQ(10u, rule.mMinDistance);
    // min_age 5 with unit "seconds" becomes 5 × 1000 = 5000 ms.
    EXPECT_EQ(5000, rule.mMinAge.mMilliseconds);
    EXPECT_EQ(1, rule.mDirection);
    // The sign stays 0 even though line_direction is 1.
    EXPECT_EQ(0, rule.mDirectionSign);
    // Whatever the settings say, a partial crossing counts.
    EXPECT_EQ(0, rule.mCrossLine.getValue());
    // max_width 30 becomes 30 / 100 = 0.3, and max_height 20 becomes 0.2.
    EXPECT_EQ(0.3f, rule.mMaxWidth);
    EXPECT_EQ(0.2f, rule.mMaxHeight);
    // alarm_interval 2 with unit "Minutes" gives 2 × 60000 = 120000 ms. The capitalised unit is
    // accepted, and it is echoed in lower case.
    EXPECT_EQ(120000, c.grace.mMilliseconds);

    const PipelineParams& p = c.params;
    EXPECT_EQ(7, p.minWidth);
    EXPECT_EQ(9, p.minHeight);
    // sensitivity 60 becomes 0.6, and light_sensitivity 40 becomes sceneSensitivity 0.4.
    EXPECT_EQ(0.6f, p.sensitivity);
    EXPECT_EQ(0.4f, p.sceneSensitivity);
    // Neither value is set in the changes above.
    EXPECT_EQ(0.5f, p.minClassConfidence);
    EXPECT_EQ(4, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    // Floats are echoed with six decimals, and the line as two zuml_Point2D elements.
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
    EXPECT_EQ(expected, c.lines());
    EXPECT_TRUE(c.lines("WARN").empty());
}

// Missing, empty, wrongly counted, incomplete and non-finite lines all stop in readGeometry. None
// of them reaches configure.
TEST(TripbeamPass, ALineOfOtherThanTwoPointsIsFatal)
{
    const struct {
        const char* what;
        const char* line;  // null: no key
    } cases[] = {
        {"no line", nullptr},
        {"empty line", ""},
        {"one point", "<first><x>0.5</x><y>0.25</y></first>"},
        {"three points",
         "<first><x>0.5</x><y>0.25</y></first><second><x>0.5</x><y>0.75</y></second>"
         "<second><x>0.6</x><y>0.75</y></second>"},
        {"a point without y", "<first><x>0.5</x></first><second><x>0.5</x><y>0.75</y></second>"},
        {"not finite", "<first><x>nan</x><y>0.25</y></first><second><x>0.5</x><y>0.75</y></second>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SettingsMap settings = zutest::settingsMap();
        if (k.line != nullptr)
            settings["line"] = k.line;
        Configured c(settings);
        ASSERT_NE(nullptr, c.geometryError);
        // Each case gives the same text, which StartRefusal's keyOf maps to the key "line".
        EXPECT_STREQ("Unable to error parsing line xml, stopping.", c.geometryError);
    }
    // Pixel coordinates are a line too.
    SettingsMap pixels =
        zutest::settingsMap({{"line", "<first><x>160</x><y>60</y></first><second><x>160</x><y>180</y></second>"}});
    Configured c(pixels);
    EXPECT_EQ(nullptr, c.geometryError);
    // Pixel values are kept as they are, not scaled: b.x stays 160.
    EXPECT_EQ(160.0f, c.rule<TripbeamSpy>().mSegment.b.x);
}

// A line whose two points are equal can never be crossed: the program keeps
// running, with one warning that names the key.
TEST(TripbeamPass, ALineOfTwoEqualPointsIsWarnedOf)
{
    const struct {
        const char* what;
        const char* line;
        size_t warnings;
    } cases[] = {
        {"equal, normalised", "<first><x>0.5</x><y>0.25</y></first><second><x>0.5</x><y>0.25</y></second>", 1},
        {"equal, pixels", "<first><x>160</x><y>60</y></first><second><x>160</x><y>60</y></second>", 1},
        {"equal x only", "<first><x>0.5</x><y>0.25</y></first><second><x>0.5</x><y>0.26</y></second>", 0},
        {"equal y only", "<first><x>0.5</x><y>0.25</y></first><second><x>0.6</x><y>0.25</y></second>", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Equal points are caught only after parsing, as a warning, so geometryError and
        // configureError both stay null.
        Configured c(zutest::settingsMap({{"line", k.line}}));
        ASSERT_EQ(nullptr, c.geometryError);
        ASSERT_EQ(nullptr, c.configureError);
        const std::vector<std::string> warnings = c.lines("WARN");
        ASSERT_EQ(k.warnings, warnings.size());
        if (k.warnings > 0) {
            // Only an exact match of both x and y warns. Points equal in only one coordinate give
            // no warning.
            EXPECT_EQ("Line (line) has two equal points: no object can cross it.", warnings.front());
        }
        // The rule is built even when the line cannot be crossed.
        EXPECT_EQ(1u, c.params.spies.size());
    }
}

TEST(TripbeamPass, LineDirectionReachesTheRuleUnchanged)
{
    // "7" and "-1" reach mDirection unchanged and echo as "RLBT". "x" reads as 0 and echoes
    // "Both". "1.9" reads as 1.
    const struct {
        const char* value;  // null: no key
        int direction;
        const char* echo;
    } cases[] = {
        {"0", 0, "Both"},   {"1", 1, "LRTB"},     {"2", 2, "RLBT"}, {"7", 7, "RLBT"},
        {"-1", -1, "RLBT"}, {nullptr, 0, "Both"}, {"x", 0, "Both"}, {"1.9", 1, "LRTB"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value == nullptr ? "(missing)" : k.value);
        Configured c(k.value == nullptr ? withLine() : withLine({{"line_direction", k.value}}));
        EXPECT_EQ(k.direction, c.rule<TripbeamSpy>().mDirection);
        EXPECT_EQ(0, c.rule<TripbeamSpy>().mDirectionSign);
        EXPECT_EQ(k.echo, c.echo("Line Direction"));
    }
}

TEST(TripbeamPass, DistanceIsCutToSixteenBitsAndAgeTakesItsUnit)
{
    // Distance is kept in 16 bits: 32768 becomes -32768, and 65546 − 65536 gives 10. "-1" gives 0
    // and "abc" gives 0. An unknown or missing unit gives 0 ms and echoes as "0 milliseconds".
    const struct {
        const char* distance;
        const char* age;
        const char* unit;  // null: no unit key
        int32_t minDistance;
        int64_t minAge;
        const char* ageEcho;
    } cases[] = {
        {"10", "0", "seconds", 10, 0, "0 milliseconds"},   {"32767", "1", "second", 32767, 1000, "1 second"},
        {"32768", "1", "hour", -32768, 3600000, "1 hour"}, {"65546", "2", "xyz", 10, 0, "0 milliseconds"},
        {"-1", "3", nullptr, 0, 0, "0 milliseconds"},      {"abc", "250", "milliseconds", 0, 250, "250 milliseconds"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        // min_age_unit is dropped first, so a null unit means the key is absent rather than empty.
        SettingsMap settings = withLine({{"min_distance", k.distance}, {"min_age", k.age}}, {"min_age_unit"});
        if (k.unit != nullptr)
            settings["min_age_unit"] = k.unit;
        Configured c(settings);
        // Casting to int32_t shows the sign left by the 16-bit cut.
        EXPECT_EQ(k.minDistance, static_cast<int32_t>(c.rule<TripbeamSpy>().mMinDistance));
        EXPECT_EQ(k.minAge, c.rule<TripbeamSpy>().mMinAge.mMilliseconds);
        EXPECT_EQ(std::to_string(k.minDistance), c.echo("Min Distance"));
        EXPECT_EQ(k.ageEcho, c.echo("Min Object Age"));
    }
}

TEST(TripbeamPass, MissingSizeLimitsGiveZero)
{
    // Without max_width and max_height, both limits are 0 and are echoed as 0.000000.
    Configured c(withLine({}, {"max_width", "max_height"}));
    EXPECT_EQ(0.0f, c.rule<TripbeamSpy>().mMaxWidth);
    EXPECT_EQ(0.0f, c.rule<TripbeamSpy>().mMaxHeight);
    EXPECT_EQ("0.000000", c.echo("Max Width"));
    EXPECT_EQ("0.000000", c.echo("Max Height"));
}

}  // namespace
