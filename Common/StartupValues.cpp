/*
 * Converts settings text into numbers, durations and echo lines for program start-up. Every reader
 * goes through settings[key], so a missing key is inserted empty and converts as zero. The
 * percent, duration and short helpers build on settingInteger, settingDecimal and settingUnsigned.
 */
#include "StartupValues.h"

#include <cstdlib>

int32_t settingInteger(SettingsMap& settings, const char* key)
{
    return settings[key].toInt();
}

uint32_t settingUnsigned(SettingsMap& settings, const char* key)
{
    return settings[key].toUnsignedInt();
}

double settingDecimal(SettingsMap& settings, const char* key)
{
    return std::strtod(settings[key].c_str(), nullptr);
}

float settingPercentOfInteger(SettingsMap& settings, const char* key)
{
    return static_cast<float>(settingInteger(settings, key)) / 100.0f;
}

float settingPercentOfDecimal(SettingsMap& settings, const char* key)
{
    return static_cast<float>(settingDecimal(settings, key) / 100.0);
}

zutl::ElapsedTime settingDuration(SettingsMap& settings, const char* key)
{
    const double value = settingDecimal(settings, key);
    // The unit comes from a sibling key: for the key min_age it is read from min_age_unit.
    return zutl::ElapsedTime::fromValUnit(value, settings[zutl::String(key) + "_unit"]);
}

int16_t settingShort(SettingsMap& settings, const char* key)
{
    // Spelled out: a cast of a value above 32767 to int16_t is left to the
    // compiler before C++20.
    const int32_t low = static_cast<int32_t>(settingUnsigned(settings, key) & 0xFFFFu);
    // Worked example: 40000 masks to 40000, which is at least 0x8000, giving 40000 - 65536 =
    // -25536; 65546 masks to 10 and stays 10.
    return static_cast<int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}

zutl::String echoLine(const char* label, const zutl::String& value)
{
    // Padding the label to 25 characters lines up the values of all echo lines.
    return zutl::String(label).padEnd(25, ' ') + ": " + value;
}
