#include "zu_conversion.h"

#include <gtest/gtest.h>

namespace {

// ---- HSV ----

TEST(ZuHsv, ConvertsPrimariesGreyAndTies)
{
    struct Case {
        uint8_t r, g, b;
        float h, s, v;
    };
    const Case cases[] = {
        {255, 0, 0, 0.0f, 1.0f, 1.0f},     {0, 255, 0, 120.0f, 1.0f, 1.0f},
        {0, 0, 255, 240.0f, 1.0f, 1.0f},   {128, 128, 128, 0.0f, 0.0f, 128.0f / 255.0f},
        {255, 0, 255, 300.0f, 1.0f, 1.0f},  // red ties blue: red wins, +360
        {255, 255, 0, 60.0f, 1.0f, 1.0f},   // red ties green: red wins
        {0, 255, 255, 180.0f, 1.0f, 1.0f},  // green ties blue: green wins
    };
    for (const Case& c : cases) {
        float h = -1, s = -1, v = -1;
        ASSERT_EQ(1, zu_rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v));
        EXPECT_NEAR(c.h, h, 1e-4) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(c.s, s, 1e-6);
        EXPECT_NEAR(c.v, v, 1e-6);
    }
}

TEST(ZuHsv, BackConversionRefusesNegativeInputsAndRoundTrips)
{
    uint8_t r = 1, g = 2, b = 3;
    EXPECT_EQ(0, zu_hsv_to_rgb(-1.0f, 0.5f, 0.5f, &r, &g, &b));
    EXPECT_EQ(0, zu_hsv_to_rgb(10.0f, -0.5f, 0.5f, &r, &g, &b));
    EXPECT_EQ(1, r);
    ASSERT_EQ(1, zu_hsv_to_rgb(240.0f, 1.0f, 1.0f, &r, &g, &b));
    EXPECT_EQ(0, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(255, b);
    ASSERT_EQ(1, zu_hsv_to_rgb(360.0f, 1.0f, 1.0f, &r, &g, &b));  // i = 6
    EXPECT_EQ(255, r);
    EXPECT_EQ(0, g);
    // Out-of-range inputs clamp instead of overflowing.
    ASSERT_EQ(1, zu_hsv_to_rgb(1e30f, 1.0f, 1e30f, &r, &g, &b));
    EXPECT_EQ(255, r);
}

}  // namespace
