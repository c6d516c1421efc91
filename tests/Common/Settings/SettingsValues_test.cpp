// The conversions of settings values that every analytics program uses.
#include "SettingsValues.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// One text read by every converter. Integers truncate (75.9 gives 75), and the integer percent is
// that integer over 100 (75 gives 0.75).
struct Case {
    const char* text;  // null: the key is missing
    int32_t integer;
    double decimal;
    uint32_t unsignedValue;
    float percentOfInteger;
    float percentOfDecimal;
};

TEST(SettingsValues, ConvertsEachTextAsTheProgramsRead)
{
    // Out-of-range integers clamp: 99999999999 gives 2147483647, whose hundredth is 21474836. A
    // negative text gives 0 as unsigned. 1e999 reads as 1 for the integer forms but 0 as a
    // decimal, since it is not finite.
    const Case cases[] = {
        {nullptr, 0, 0.0, 0, 0.0f, 0.0f},
        {"", 0, 0.0, 0, 0.0f, 0.0f},
        {"75.9", 75, 75.9, 75, 0.75f, 0.759f},
        {"37.5", 37, 37.5, 37, 0.37f, 0.375f},
        {"  12abc", 12, 12.0, 12, 0.12f, 0.12f},
        {"-40", -40, -40.0, 0, -0.4f, -0.4f},
        {"abc", 0, 0.0, 0, 0.0f, 0.0f},
        {"0x1A", 0, 26.0, 0, 0.0f, 0.26f},  // strtol in base 10 stops at x; strtod reads hex
        {"99999999999", 2147483647, 99999999999.0, 2147483647u, 21474836.0f, 999999999.99f},
        // Not finite: 0.
        {"nan", 0, 0.0, 0, 0.0f, 0.0f},
        {"inf", 0, 0.0, 0, 0.0f, 0.0f},
        {"-Infinity", 0, 0.0, 0, 0.0f, 0.0f},
        {"1e999", 1, 0.0, 1, 0.01f, 0.0f},
        // Finite as a double, beyond a float as a share.
        {"1e300", 1, 1e300, 1, 0.01f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        SettingsMap s;
        if (c.text)
            s["k"] = c.text;
        EXPECT_EQ(c.integer, settingInteger(s, "k"));
        EXPECT_EQ(c.decimal, settingDecimal(s, "k"));
        EXPECT_EQ(c.unsignedValue, settingUnsigned(s, "k"));
        EXPECT_EQ(c.percentOfInteger, settingPercentOfInteger(s, "k"));
        // Compared within a few float steps, since the quotient need not round to the same float
        // as the literal.
        EXPECT_FLOAT_EQ(c.percentOfDecimal, settingPercentOfDecimal(s, "k"));
        // Looking a missing key up adds it empty.
        EXPECT_EQ(1u, s.count("k"));
    }
}

TEST(SettingsValues, DurationTakesTheUnitKey)
{
    struct Duration {
        const char* value;
        const char* unit;  // null: no unit key
        int64_t ms;
    };
    // The unit comes from the key with _unit appended. It is read without regard to case or to
    // singular and plural, while a leading blank or unknown unit gives 0. 1.5 seconds gives 1500
    // ms, and a negative value stays negative.
    const Duration cases[] = {
        {"5", "Minutes", 300000},     {"1", "hour", 3600000},       {"2", "DAYS", 172800000}, {"1.5", "second", 1500},
        {"250", "milliseconds", 250}, {"5", "fortnight", 0},        {"5", nullptr, 0},        {"5", " minutes", 0},
        {"nan", "seconds", 0},        {"1e300", "days", INT64_MAX},  // bounded, never wrapped
        {"-1", "milliseconds", -1},
    };
    for (const Duration& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + (c.unit ? c.unit : "(none)"));
        SettingsMap s;
        s["alarm_interval"] = c.value;
        if (c.unit)
            s["alarm_interval_unit"] = c.unit;
        EXPECT_EQ(c.ms, settingDuration(s, "alarm_interval").mMilliseconds);
    }
}

TEST(SettingsValues, ShortCutsTheUnsignedValueToSixteenBits)
{
    // The unsigned reading cut to its low 16 bits: 40000 - 65536 = -25536 and 65546 wraps to 10.
    // 99999999999 first clamps to 4294967295, whose low bits give -1.
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {
        {"10", 10},    {"32767", 32767}, {"32768", -32768}, {"40000", -25536},   {"65535", -1},
        {"65546", 10}, {"-5", 0},        {"abc", 0},        {"99999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsMap s;
        s["min_distance"] = c.text;
        EXPECT_EQ(c.value, settingShort(s, "min_distance"));
    }
}

}  // namespace
