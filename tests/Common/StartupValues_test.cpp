// The start-up conversions of the settings keys, as every analytics program
// reads them, and the echo line form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "StartupValues.h"

namespace {

// A null value leaves the key out entirely, so null rows test a missing key rather than an empty
// one.
SettingsMap one(const char* key, const char* value)
{
    SettingsMap settings;
    if (value != nullptr)
        settings[key] = value;
    return settings;
}

// Integer readings stop at the first character that is not a digit, while decimal readings go on.
// For "40.5" the integer is 40, percentOfInteger is 40 / 100 = 0.4 and percentOfDecimal is 40.5 /
// 100 = 0.405. For "1e2" the integer stops at 'e' and gives 1, while the decimal reads the
// exponent and gives 100.
TEST(StartupValues, NumbersAreReadFromTheStartOfTheText)
{
    const struct {
        const char* text;  // null: the key is missing
        int32_t integer;
        uint32_t unsignedValue;
        double decimal;
        float percentOfInteger;
        float percentOfDecimal;
        // This is the integer reading cut to its low 16 bits as a signed value. For example, 40000
        // - 65536 = -25536, 65546 gives 10, and the clamped INT32_MAX has low bits 0xFFFF, which
        // reads as -1.
        int16_t cut;
    } cases[] = {
        {nullptr, 0, 0, 0.0, 0.0f, 0.0f, 0},
        {"", 0, 0, 0.0, 0.0f, 0.0f, 0},
        {"abc", 0, 0, 0.0, 0.0f, 0.0f, 0},
        {"35", 35, 35, 35.0, 0.35f, 0.35f, 35},
        {"40.5", 40, 40, 40.5, 0.4f, 0.405f, 40},
        {"75.9", 75, 75, 75.9, 0.75f, 0.759f, 75},
        {"37.5", 37, 37, 37.5, 0.37f, 0.375f, 37},
        {"  -45 degrees", -45, 0, -45.0, -0.45f, -0.45f, 0},
        {"+7", 7, 7, 7.0, 0.07f, 0.07f, 7},
        {"1e2", 1, 1, 100.0, 0.01f, 1.0f, 1},
        // Beyond 32 bits the integer is clamped as on the camera.
        {"99999999999", INT32_MAX, INT32_MAX, 99999999999.0, static_cast<float>(INT32_MAX) / 100.0f, 999999999.99f,
         -1},
        // The signed 16-bit cut of the minimum distance.
        {"32767", 32767, 32767, 32767.0, 327.67f, 327.67f, 32767},
        {"32768", 32768, 32768, 32768.0, 327.68f, 327.68f, -32768},
        {"40000", 40000, 40000, 40000.0, 400.0f, 400.0f, -25536},
        {"65546", 65546, 65546, 65546.0, 655.46f, 655.46f, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(missing)" : c.text);
        SettingsMap settings = one("k", c.text);
        EXPECT_EQ(c.integer, settingInteger(settings, "k"));
        EXPECT_EQ(c.unsignedValue, settingUnsigned(settings, "k"));
        EXPECT_EQ(c.decimal, settingDecimal(settings, "k"));
        EXPECT_EQ(c.percentOfInteger, settingPercentOfInteger(settings, "k"));
        EXPECT_EQ(c.percentOfDecimal, settingPercentOfDecimal(settings, "k"));
        EXPECT_EQ(c.cut, settingShort(settings, "k"));
        // A lookup adds a missing key, empty.
        ASSERT_EQ(1u, settings.count("k"));
    }
}

// The value is multiplied by its unit, whose word is matched without regard to case, singular or
// plural. For example, "1.5" with SECOND gives 1500 ms. An unknown word, a leading blank, an empty
// unit or a missing unit gives 0, and a negative value keeps its sign.
TEST(StartupValues, DurationsTakeTheirUnitWordFromTheUnitKey)
{
    const struct {
        const char* value;
        const char* unit;  // null: no unit key
        int64_t milliseconds;
    } cases[] = {
        {"5", "Minutes", 300000},    {"5", "minute", 300000},   {"3", "seconds", 3000},
        {"1.5", "SECOND", 1500},     {"250", "milliseconds", 250}, {"2", "hours", 7200000},
        {"1", "day", 86400000},      {"2", nullptr, 0},         {"2", "", 0},
        {"10", "secs", 0},           {"10", " seconds", 0},     {"", "seconds", 0},
        {"-5", "seconds", -5000},    {"nan", "seconds", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + (c.unit == nullptr ? "(no unit)" : c.unit));
        SettingsMap settings = one("min_age", c.value);
        if (c.unit != nullptr)
            settings["min_age_unit"] = c.unit;
        EXPECT_EQ(c.milliseconds, settingDuration(settings, "min_age").mMilliseconds);
        // The unit key exists after the lookup even in rows that never set it.
        EXPECT_EQ(1u, settings.count("min_age_unit"));
    }
}

// The label is padded with blanks to 25 characters before ": ". "Min Distance" has 12 characters,
// so it takes 13 blanks. A longer label is neither cut nor padded.
TEST(StartupValues, EchoLabelsArePaddedToTwentyFiveCharacters)
{
    EXPECT_EQ("Min Distance             : 7", echoLine("Min Distance", "7"));
    EXPECT_EQ("Alarm Grace Period       : 30 seconds", echoLine("Alarm Grace Period", "30 seconds"));
    // Values are text, never a format.
    EXPECT_EQ("Line                     : %s %n", echoLine("Line", "%s %n"));
    EXPECT_EQ("A label longer than twenty-five: x", echoLine("A label longer than twenty-five", "x"));
}

}  // namespace
