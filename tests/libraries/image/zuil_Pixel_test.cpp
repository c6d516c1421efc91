/*
 * Checks the pixel types: RGB unpacked from a 32-bit value, conversions among RGB, grey, YUV and
 * LUV for known colours, and assignment between forms through the Pixel base. Also covers mean,
 * median and weighted average over pixels of mixed forms, and HSV in both directions.
 */
#include "zuil_Pixel.h"

#include <gtest/gtest.h>

#include "zutl_Exception.h"

using zuil::PixelGray;
using zuil::PixelLUV;
using zuil::PixelRGB;
using zuil::PixelYUV;

namespace {

TEST(PixelTest, PackedValueGivesRedGreenBlueFromTheLowBytes)
{
    // Red comes from the lowest byte, green from the next and blue from the third; the top byte is
    // not read into these fields.
    const PixelRGB p(0x09030201u);
    EXPECT_EQ(1, p.red);
    EXPECT_EQ(2, p.green);
    EXPECT_EQ(3, p.blue);
}

TEST(PixelTest, GreyYuvAndLuvOfKnownColours)
{
    PixelGray g;
    PixelRGB(255, 255, 255).toPixelGray(g);
    EXPECT_EQ(255, g.value);
    PixelRGB(255, 0, 0).toPixelGray(g);
    // Pure red gives grey 76.
    EXPECT_EQ(76, g.value);

    PixelYUV yuv{};
    PixelRGB().toPixelYUV(yuv);
    EXPECT_EQ(16, yuv.y);
    EXPECT_EQ(128, yuv.u);
    EXPECT_EQ(128, yuv.v);
    // A grey pixel takes the RGB route.
    PixelGray(255).toPixelYUV(yuv);
    EXPECT_EQ(235, yuv.y);

    // Starting from 1, 1, 1 shows that black overwrites all three LUV fields with 0.
    PixelLUV luv{1, 1, 1};
    PixelRGB().toPixelLUV(luv);
    EXPECT_EQ(0.0, luv.l);
    EXPECT_EQ(0.0, luv.u);
    EXPECT_EQ(0.0, luv.v);
    PixelGray(255).toPixelLUV(luv);
    EXPECT_NEAR(100.0, luv.l, 0.1);
}

TEST(PixelTest, AssignmentAcrossFormsConverts)
{
    PixelRGB rgb(255, 0, 0);
    PixelGray g;
    static_cast<zuil::Pixel&>(g) = rgb;
    EXPECT_EQ(76, g.value);
    static_cast<zuil::Pixel&>(rgb) = g;
    // Through the base, RGB red becomes grey 76, and grey assigned back to RGB puts 76 in green.
    EXPECT_EQ(76, rgb.green);
}

TEST(PixelTest, MeanMedianAndWeightedAverage)
{
    PixelRGB mean;
    // The reds sum to 9, and 9 / 4 truncates to 2.
    mean.setMean(PixelRGB(1, 0, 0), PixelRGB(2, 0, 0), PixelRGB(3, 0, 0), PixelRGB(3, 0, 0));
    EXPECT_EQ(2, mean.red);

    const PixelRGB a(10, 20, 30), b(20, 40, 60);
    const PixelGray c(90);
    mean.setMean(3, static_cast<const zuil::Pixel*>(&a), static_cast<const zuil::Pixel*>(&b),
                 static_cast<const zuil::Pixel*>(&c));
    // The grey pixel counts as 90 in every channel. Red is (10 + 20 + 90) / 3 = 40, green (20 + 40
    // + 90) / 3 = 50 and blue (30 + 60 + 90) / 3 = 60.
    EXPECT_EQ(40, mean.red);
    EXPECT_EQ(50, mean.green);
    EXPECT_EQ(60, mean.blue);
    mean.setMean(0);  // nothing to average: unchanged
    EXPECT_EQ(40, mean.red);

    const PixelGray g1(10), g2(200), g3(30);
    PixelGray median;
    median.setMedian(3, static_cast<const zuil::Pixel*>(&g1), static_cast<const zuil::Pixel*>(&g2),
                     static_cast<const zuil::Pixel*>(&g3));
    // The median of 10, 200 and 30 is the middle value, 30. For the two values 10 and 20 the
    // median is their mean, 15.
    EXPECT_EQ(30, median.value);
    const PixelGray h(20);
    median.setMedian(2, static_cast<const zuil::Pixel*>(&g1), static_cast<const zuil::Pixel*>(&h));
    EXPECT_EQ(15, median.value);
    // A median of no pixels throws and leaves the value at 15.
    EXPECT_THROW(median.setMedian(0), zutl::Exception);
    EXPECT_EQ(15, median.value);

    PixelRGB rgbMedian;
    rgbMedian.setMedian(3, static_cast<const zuil::Pixel*>(&a), static_cast<const zuil::Pixel*>(&b),
                        static_cast<const zuil::Pixel*>(&c));
    // The median is taken per channel: red from 10, 20 and 90 gives 20, and blue from 30, 60 and
    // 90 gives 60.
    EXPECT_EQ(20, rgbMedian.red);
    EXPECT_EQ(60, rgbMedian.blue);

    PixelRGB w;
    // The weight applies to the first pixel: 1.0 gives a's red 10, 0.0 gives b's blue 60, and 0.5
    // gives (10 + 20) / 2 = 15.
    w.setWeightedAverage(a, b, 1.0);
    EXPECT_EQ(10, w.red);
    w.setWeightedAverage(a, b, 0.0);
    EXPECT_EQ(60, w.blue);
    w.setWeightedAverage(a, b, 0.5);
    EXPECT_EQ(15, w.red);
    PixelGray wg;
    wg.setWeightedAverage(static_cast<const zuil::Pixel&>(a), static_cast<const zuil::Pixel&>(c), 0.0);
    // Weight 0.0 takes all from the grey pixel, 90.
    EXPECT_EQ(90, wg.value);
}

TEST(PixelTest, FromHsvCoversEverySector)
{
    struct Case {
        float h, s, v;
        int r, g, b;
    };
    // Saturation 0 gives white, and each 60-degree sector has a pure-colour case. Hue 360 is
    // expected to give 255, 0, 255, the same as 300. The last case checks partial saturation and
    // value.
    const Case cases[] = {
        {0, 0, 1, 255, 255, 255}, {120, 1, 1, 0, 255, 0},   {360, 1, 1, 255, 0, 255},
        {0, 1, 1, 255, 0, 0},     {60, 1, 1, 255, 255, 0},  {180, 1, 1, 0, 255, 255},
        {240, 1, 1, 0, 0, 255},   {300, 1, 1, 255, 0, 255}, {30, 0.5f, 0.5f, 128, 96, 64},
    };
    for (const Case& c : cases) {
        PixelRGB p;
        p.fromHSV(c.h, c.s, c.v);
        EXPECT_EQ(c.r, p.red) << c.h;
        EXPECT_EQ(c.g, p.green) << c.h;
        EXPECT_EQ(c.b, p.blue) << c.h;
    }
    float h = 0, s = 0, v = 0;
    // Pure green reads back as hue 120, with full saturation and value.
    PixelRGB(0, 255, 0).getHSV(h, s, v);
    EXPECT_FLOAT_EQ(120.0f, h);
    EXPECT_FLOAT_EQ(1.0f, s);
    EXPECT_FLOAT_EQ(1.0f, v);
}

}  // namespace
