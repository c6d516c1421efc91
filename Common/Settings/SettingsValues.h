// The conversions the analytics programs apply to the values of their
// settings file. Looking a key up adds it empty when the file lacks it, so a
// missing key reads as the empty text: 0, 0.0 or a zero duration.
//
// A number whose text reads as not finite ("nan", "inf", "1e999") gives 0,
// and so does a percentage that does not fit a float: a setting never turns
// into a value that later arithmetic cannot use. Plain functions; the caller
// owns the map.
#pragma once

#include <cstdint>

#include "SettingsFile.h"
#include "zutl_ElapsedTime.h"

// The leading decimal integer (strtol in base 10, clamped to 32 bits; no
// digits give 0).
int32_t settingInteger(SettingsMap& settings, const char* key);
// The leading number as strtod reads it (no number gives 0).
double settingDecimal(SettingsMap& settings, const char* key);
// The integer, a negative one giving 0.
uint32_t settingUnsigned(SettingsMap& settings, const char* key);
// The integer divided by 100 in single precision ("40.5" gives 0.4).
float settingPercentOfInteger(SettingsMap& settings, const char* key);
// The decimal divided by 100 in double precision, stored as a float.
float settingPercentOfDecimal(SettingsMap& settings, const char* key);
// The decimal of the key in the unit word of the key named key + "_unit"
// (millisecond, second, minute, hour or day, singular or plural, any case;
// any other word gives 0 ms).
zutl::ElapsedTime settingDuration(SettingsMap& settings, const char* key);
// The unsigned value cut to its low 16 bits read as signed, as the rules'
// minimum distance takes it: 32768 gives -32768, 65546 gives 10.
int16_t settingShort(SettingsMap& settings, const char* key);
