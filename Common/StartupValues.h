// The conversions with which every analytics program's start-up reads its
// settings keys, and the form of the lines in which it echoes them.
//
// A key that the map lacks is added empty, as a lookup does, and reads as 0,
// 0.0 or 0 ms. Numbers are read from the start of the text as the camera's C
// library reads them; no value is range-tested here. Plain functions; the
// caller owns the map (main thread).
#pragma once

#include <cstdint>

#include "SettingsFile.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"

// The leading decimal integer (strtol, base 10, clamped to 32 bits).
int32_t settingInteger(SettingsMap& settings, const char* key);
// The integer, a negative one giving 0.
uint32_t settingUnsigned(SettingsMap& settings, const char* key);
// The leading decimal number (strtod); 0 without one.
double settingDecimal(SettingsMap& settings, const char* key);
// The integer as a float divided by 100 in float: "40.5" gives 0.4.
float settingPercentOfInteger(SettingsMap& settings, const char* key);
// The decimal divided by 100.0, stored as float: "37.5" gives 0.375.
float settingPercentOfDecimal(SettingsMap& settings, const char* key);
// The decimal of key with the unit word of key + "_unit" ("second",
// "minutes", any case); another word gives 0 ms.
zutl::ElapsedTime settingDuration(SettingsMap& settings, const char* key);
// The unsigned value cut to its low 16 bits read as signed, as the rules'
// minimum distance takes it: 32768 gives -32768, 65546 gives 10.
int16_t settingShort(SettingsMap& settings, const char* key);

// "label", blanks up to 25 characters, ": ", value.
zutl::String echoLine(const char* label, const zutl::String& value);
