#include "SettingsValues.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

int32_t settingInteger(SettingsMap& settings, const char* key) { return settings[key].toInt(); }

double settingDecimal(SettingsMap& settings, const char* key)
{
    const double value = std::strtod(settings[key].c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

uint32_t settingUnsigned(SettingsMap& settings, const char* key) { return settings[key].toUnsignedInt(); }

float settingPercentOfInteger(SettingsMap& settings, const char* key)
{
    return static_cast<float>(settingInteger(settings, key)) / 100.0f;
}

float settingPercentOfDecimal(SettingsMap& settings, const char* key)
{
    const double share = settingDecimal(settings, key) / 100.0;
    // A double beyond the float range has no float value at all.
    return std::fabs(share) <= FLT_MAX ? static_cast<float>(share) : 0.0f;
}

zutl::ElapsedTime settingDuration(SettingsMap& settings, const char* key)
{
    const double value = settingDecimal(settings, key);
    return zutl::ElapsedTime::fromValUnit(value, settings[zutl::String(key) + "_unit"]);
}

int16_t settingShort(SettingsMap& settings, const char* key)
{
    // Spelled out: converting a value above 32767 to int16_t is left to the
    // compiler before C++20.
    const int32_t low = static_cast<int32_t>(settingUnsigned(settings, key) & 0xFFFFu);
    return static_cast<int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}
