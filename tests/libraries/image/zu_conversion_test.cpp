/*
 * Tests the colour helpers: zu_rgb_to_hsv and zu_hsv_to_rgb on primaries, grey, ties and
 * out-of-range input, and the camera-frame converter. That converter takes a luma plane followed
 * by one U, V pair per 2 x 2 block and yields four bytes per pixel. Expected pixels are pinned
 * numbers, not values computed here.
 */
#include "zu_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "zu_camera_frame.h"

namespace {

// ---- HSV ----

TEST(ZuHsv, ConvertsPrimariesGreyAndTies)
{
    struct Case {
        uint8_t r, g, b;
        float h, s, v;
    };
    // For grey, max equals min, so saturation is 0 and hue is reported as 0, while value is 128 /
    // 255.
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
    // A refused call leaves the outputs as they were.
    EXPECT_EQ(1, r);
    ASSERT_EQ(1, zu_hsv_to_rgb(240.0f, 1.0f, 1.0f, &r, &g, &b));
    EXPECT_EQ(0, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(255, b);
    // 360 / 60 gives sector 6, which must map like sector 0, to pure red.
    ASSERT_EQ(1, zu_hsv_to_rgb(360.0f, 1.0f, 1.0f, &r, &g, &b));  // i = 6
    EXPECT_EQ(255, r);
    EXPECT_EQ(0, g);
    // Out-of-range inputs clamp instead of overflowing.
    ASSERT_EQ(1, zu_hsv_to_rgb(1e30f, 1.0f, 1e30f, &r, &g, &b));
    EXPECT_EQ(255, r);
}

// ---- camera frames ----

// One w x h frame: luma bytes, then the chroma pairs (U, V) in rows of
// 2 * ceil(w / 2) bytes.
std::vector<uint8_t> cameraFrame(uint32_t w, uint32_t h, const std::vector<uint8_t>& luma,
                                 const std::vector<uint8_t>& chroma)
{
    std::vector<uint8_t> f(luma);
    f.insert(f.end(), chroma.begin(), chroma.end());
    // For w = 3 and h = 3 this is 9 luma bytes plus 2 pairs per row over 2 rows, 8 chroma bytes,
    // 17 in all.
    EXPECT_EQ(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2), f.size());
    return f;
}

TEST(ZuCameraFrame, PinnedPixels)
{
    struct Case {
        const char* what;
        uint32_t w, h;
        std::vector<uint8_t> luma, chroma;
        // Four bytes per pixel: blue, green, red, then the pixel's luma.
        std::vector<uint8_t> bgry;  // per pixel in reading order
    };
    // In the strong red case, red is 100 + 144 = 244, green is 100 - 73 = 27 and blue stays 100;
    // the second pixel's red, 200 + 144, clamps to 255.
    const Case cases[] = {
        {"neutral chroma keeps the grey",
         2,
         2,
         {16, 32, 48, 64},
         {128, 128},
         {16, 16, 16, 16, 32, 32, 32, 32, 48, 48, 48, 48, 64, 64, 64, 64}},
        {"strong blue: U first, floor shifts, clamped",
         2,
         2,
         {146, 146, 146, 146},
         {255, 0},
         {255, 171, 0, 146, 255, 171, 0, 146, 255, 171, 0, 146, 255, 171, 0, 146}},
        {"strong red",
         2,
         1,
         {100, 200},
         {128, 255},
         // tR = 1167 * 127 >> 10 = 144, tG = 594 * 127 >> 10 = 73
         {100, 27, 244, 100, 200, 127, 255, 200}},
        {"odd width and height use their block's pair",
         3,
         3,
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         // two pairs per chroma row, two rows
         {128, 128, 255, 0, 0, 255, 128, 128},
         {10, 10, 10,  10, 20, 20, 20, 20, 255, 55, 0, 30, 40,  40, 40, 40, 50, 50,
          50, 50, 255, 85, 0,  60, 0,  47, 214, 70, 0, 57, 224, 80, 90, 90, 90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> frame = cameraFrame(c.w, c.h, c.luma, c.chroma);
        EXPECT_EQ(c.bgry, zutest::convertCameraFrame(c.w, c.h, frame));
    }
}

}  // namespace
