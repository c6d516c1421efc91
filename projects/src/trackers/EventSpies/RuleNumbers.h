// Number conversions that several rules share for their settings: whole
// degrees of an angle held in radians, and the decimal texts ("%f") in which
// some rules carry floating settings in their binary forms. Every
// conversion to an integer is defined for every input (NaN and values out of
// range included).
#pragma once

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>

#include "zuml_Constants.h"
#include "zutl_String.h"

namespace rulenumbers {

// Radians to whole degrees: halves up, negative and NaN give 0, and
// 4294967295 at most.
inline uint32_t wholeDegrees(double radians)
{
    const double degrees = radians * zuml::RAD_TO_DEG;
    if (!(degrees >= 0.0))
        return 0;
    if (degrees >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(degrees + 0.5);
}

// "%f": six decimals.
inline zutl::String decimalText(double value) { return zutl::String::fromFormat("%f", value); }

// A decimal text as written by decimalText (classic locale); a text that
// does not start with a number reads as 0.
inline double decimalValue(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

}  // namespace rulenumbers
