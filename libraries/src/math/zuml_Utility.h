// Small numeric helpers of the math library, header-only. The median lives
// with the toolkit, whose step statistics use it too; this header offers it
// here with the rest.
#pragma once

#include <cmath>
#include <cstdint>

#include "zuml_Median.h"

namespace zuml {

// The nearest 32-bit integer, halves away from zero, saturated at the 32-bit
// limits; NaN gives 0.
inline int32_t roundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::round(value));
}

}  // namespace zuml
