/*
 * Tabulates zuml::roundToInt32 on halves, saturation at both ends, infinities and NaN.
 */
#include "zuml_Utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(RoundToInt32Test, HalvesAwayFromZeroSaturatedAndNanZero)
{
    struct Case {
        double value;
        int32_t rounded;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it rounds to exactly 1.0
    // in double arithmetic, yet 0 is expected.
    const Case cases[] = {
        {0.0, 0},
        {0.49999999999999994, 0},
        {0.5, 1},
        {-0.5, -1},
        {2.5, 3},
        {-2.5, -3},
        {1.4, 1},
        {-1.6, -2},
        {2147483646.4, 2147483646},
        {2147483647.6, INT32_MAX},
        {1e300, INT32_MAX},
        {inf, INT32_MAX},
        {-2147483648.4, INT32_MIN},
        {-1e300, INT32_MIN},
        {-inf, INT32_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rounded, zuml::roundToInt32(c.value)) << c.value;
}

}  // namespace
