/*
 * Tests the colour-space and layout conversions: each test builds small images in Record buffers,
 * runs a conversion and compares the raw bytes from bytesOf with values worked out by hand. The
 * integer grey weights 11, 59 and 30 over 100 recur throughout, so a pure red byte of 255 always
 * gives grey 76 (7650 / 100). Argument checks are tested by catching the raised text with
 * raisedText and matching it, through located, against the function's own message. The later tests
 * move from flat buffers to Image pixel classes, clipping boxes and the type-dispatching convert,
 * including MultiImage sources and codec types.
 */
#include "zuil_Conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zuil_MultiImage.h"
#include "zuil_test_util.h"

using zuil::FlatImage;
using zuil::Image;
using zuil::PixelGray;
using zuil::PixelRGB;
using zuiltest::bytesOf;
using zuiltest::Record;
using zutest::raisedText;

namespace {

// Matches a raised message against the zuil_Conversion module and the text prefixed with
// "zuil::Conversion::", so each case lists only the function and its reason.
bool located(const std::string& message, const std::string& text)
{
    return zuiltest::isLocated(message, "zuil_Conversion", "zuil::Conversion::" + text);
}

// For 4 channels the red weight falls on byte 2 ({0,0,255,_} gives 76), while the 3-channel record
// with red in byte 0 also gives 76, so the byte that takes each weight depends on the channel
// count. The alpha byte 9 plays no part.
TEST(ConversionTest, ColourToGreyWeighsChannelsByLayout)
{
    Record bgra(1, 1, 4, {0, 0, 255, 9});
    Record rgb(1, 1, 3, {255, 0, 0});
    Record grey;
    ASSERT_TRUE(zuil::color2gray(bgra.im, grey.im));
    EXPECT_EQ((std::vector<uint8_t>{76}), bytesOf(grey.im));
    ASSERT_TRUE(zuil::color2gray(rgb.im, grey.im));
    EXPECT_EQ((std::vector<uint8_t>{76}), bytesOf(grey.im));
    EXPECT_EQ(1u, grey.im.channels);
}

// A fixed seed keeps the 61x7 random BGRA image reproducible; every output pixel must equal the
// truncating integer sum (11*B + 59*G + 30*R) / 100 exactly, and the failing index is streamed
// out.
TEST(ConversionTest, ColourToGreyMatchesIntegerFormulaOnEveryPixel)
{
    std::mt19937 rng(3);
    Record bgra(61, 7, 4);
    for (uint32_t i = 0; i < bgra.im.size; ++i)
        bgra.im.data[i] = static_cast<uint8_t>(rng());
    Record grey;
    ASSERT_TRUE(zuil::color2gray(bgra.im, grey.im));
    for (uint32_t i = 0; i < 61 * 7; ++i) {
        const uint8_t* p = bgra.im.data + 4 * i;
        // p points at pixel i's four bytes, read as B, G, R in bytes 0 to 2; the fourth byte is
        // never used.
        ASSERT_EQ((11 * p[0] + 59 * p[1] + 30 * p[2]) / 100, grey.im.data[i]) << i;
    }
}

// Each grey byte is copied into three channels and the fourth is set to 255, so 2 grey pixels
// become 8 bytes.
TEST(ConversionTest, GreyToColourGivesOpaqueGreyPixels)
{
    Record grey(2, 1, 1, {7, 200});
    Record colour;
    ASSERT_TRUE(zuil::gray2color(grey.im, colour.im));
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 255, 200, 200, 200, 255}), bytesOf(colour.im));
}

// Passing one record as both source and target must work, although the channel count changes in
// place from 4 to 1 and back to 4. Pixel {0,0,255,1} gives 76 and white gives 255 when reduced to
// grey.
TEST(ConversionTest, SourceAndTargetMayBeOneRecord)
{
    Record img(2, 1, 4, {0, 0, 255, 1, 255, 255, 255, 1});
    ASSERT_TRUE(zuil::color2gray(img.im, img.im));
    EXPECT_EQ((std::vector<uint8_t>{76, 255}), bytesOf(img.im));
    ASSERT_TRUE(zuil::gray2color(img.im, img.im));
    EXPECT_EQ((std::vector<uint8_t>{76, 76, 76, 255, 255, 255, 255, 255}), bytesOf(img.im));
    // The yuv step starts from the 4-channel grey-to-colour result and must keep 4 channels.
    ASSERT_TRUE(zuil::bgr2yuv(img.im, img.im));
    EXPECT_EQ(4u, img.im.channels);
}

// Black maps to 16,128,128 and white to 235,128,128, and a 4-channel source keeps its fourth byte
// (77) untouched in the output.
TEST(ConversionTest, YuvOfBlackAndWhite)
{
    Record bgr(2, 1, 3, {0, 0, 0, 255, 255, 255});
    Record yuv;
    ASSERT_TRUE(zuil::bgr2yuv(bgr.im, yuv.im));
    EXPECT_EQ((std::vector<uint8_t>{16, 128, 128, 235, 128, 128}), bytesOf(yuv.im));
    Record bgra(1, 1, 4, {0, 0, 0, 77});
    ASSERT_TRUE(zuil::bgr2yuv(bgra.im, yuv.im));
    EXPECT_EQ((std::vector<uint8_t>{16, 128, 128, 77}), bytesOf(yuv.im));
}

// Expected HSV bytes for pure red, pure green and mid grey, with each alpha byte carried through;
// converting back must give back the exact source bytes, alpha included.
TEST(ConversionTest, HsvOfPrimariesAndBack)
{
    Record bgra(3, 1, 4, {0, 0, 255, 5, 0, 255, 0, 6, 128, 128, 128, 7});
    Record hsv, back;
    ASSERT_TRUE(zuil::bgr2hsv(bgra.im, hsv.im));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 5, 85, 255, 255, 6, 0, 0, 128, 7}), bytesOf(hsv.im));
    ASSERT_TRUE(zuil::hsv2bgr(hsv.im, back.im));
    EXPECT_EQ(bytesOf(bgra.im), bytesOf(back.im));
}

// Every grey level is written into all three BGR bytes, so the Lab result must have a and b at
// 128. gray2lab writes 4 channels with the same L byte, 0 in bytes 1 and 2 and 255 last, which is
// why its index steps by 4.
TEST(ConversionTest, LabOfGreyIsNeutralAndMatchesGreyToLab)
{
    std::vector<uint8_t> greys = {0, 1, 2, 17, 64, 128, 200, 254, 255};
    Record bgr(static_cast<uint32_t>(greys.size()), 1, 3);
    Record grey(static_cast<uint32_t>(greys.size()), 1, 1, greys);
    for (size_t i = 0; i < greys.size(); ++i)
        for (int c = 0; c < 3; ++c)
            bgr.im.data[3 * i + c] = greys[i];
    Record lab, fromGrey;
    ASSERT_TRUE(zuil::bgr2lab(bgr.im, lab.im));
    ASSERT_TRUE(zuil::gray2lab(grey.im, fromGrey.im));
    for (size_t i = 0; i < greys.size(); ++i) {
        EXPECT_EQ(128, lab.im.data[3 * i + 1]) << int(greys[i]);
        EXPECT_EQ(128, lab.im.data[3 * i + 2]) << int(greys[i]);
        EXPECT_EQ(lab.im.data[3 * i], fromGrey.im.data[4 * i]) << int(greys[i]);
        EXPECT_EQ(0, fromGrey.im.data[4 * i + 1]);
        EXPECT_EQ(0, fromGrey.im.data[4 * i + 2]);
        EXPECT_EQ(255, fromGrey.im.data[4 * i + 3]);
    }
    // L spans the full byte range: black gives 0 and the last entry, 255, gives 255.
    EXPECT_EQ(0, lab.im.data[0]);
    EXPECT_EQ(255, lab.im.data[3 * 8]);
}

// From 4-channel Lab input only byte 0 of each pixel (90, then 17) reaches the grey output.
TEST(ConversionTest, LabToGreyKeepsLBytes)
{
    Record lab(2, 1, 4, {90, 1, 2, 3, 17, 4, 5, 6});
    Record grey;
    ASSERT_TRUE(zuil::lab2gray(lab.im, grey.im));
    EXPECT_EQ((std::vector<uint8_t>{90, 17}), bytesOf(grey.im));
}

// The Lab round trip is lossy: each colour byte may drift by up to 12, while every fourth (alpha)
// byte must come back exactly.
TEST(ConversionTest, LabRoundTripStaysClose)
{
    std::mt19937 rng(11);
    Record bgra(40, 1, 4);
    for (uint32_t i = 0; i < bgra.im.size; ++i)
        bgra.im.data[i] = static_cast<uint8_t>(rng());
    Record lab, back;
    ASSERT_TRUE(zuil::bgr2lab(bgra.im, lab.im));
    ASSERT_TRUE(zuil::lab2bgr(lab.im, back.im));
    for (uint32_t i = 0; i < bgra.im.size; ++i) {
        if (i % 4 == 3)
            EXPECT_EQ(bgra.im.data[i], back.im.data[i]);
        else
            EXPECT_NEAR(bgra.im.data[i], back.im.data[i], 12) << i;
    }
}

// none has 4 channels but no pixel buffer, so it trips each function's null check; two, grey and
// colour supply the wrong channel counts for the functions that reject them.
TEST(ConversionTest, ChecksThrowAndLeaveTheTargetUntouched)
{
    Record none;
    none.im.channels = 4;
    Record two(1, 1, 2), grey(1, 1, 1), colour(1, 1, 4);
    struct Case {
        std::function<void(zu_image&)> call;
        std::string text;
    };
    const Case cases[] = {
        {[&](zu_image& t) { zuil::color2gray(none.im, t); }, "color2gray( ... ) - NULL buffer"},
        {[&](zu_image& t) { zuil::color2gray(two.im, t); }, "color2gray( ... ) - input image should be 4 channels"},
        {[&](zu_image& t) { zuil::gray2color(none.im, t); }, "gray2color( ... ) - NULL buffer"},
        {[&](zu_image& t) { zuil::bgr2yuv(none.im, t); }, "bgr2yuv( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::bgr2yuv(grey.im, t); },
         "bgr2yuv( ... ) - input image should be either 3 OR 4 channels"},
        {[&](zu_image& t) { zuil::bgr2hsv(none.im, t); }, "bgr2hsv( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::bgr2hsv(two.im, t); },
         "bgr2hsv( ... ) - input image should be either 3 OR 4 channels"},
        {[&](zu_image& t) { zuil::hsv2bgr(none.im, t); }, "hsv2bgr( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::hsv2bgr(grey.im, t); },
         "hsv2bgr( ... ) - input image should be either 3 OR 4 channels"},
        {[&](zu_image& t) { zuil::bgr2lab(none.im, t); }, "bgr2lab( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::bgr2lab(grey.im, t); },
         "bgr2lab( ... ) - input image should be either 3 OR 4 channels"},
        {[&](zu_image& t) { zuil::lab2bgr(none.im, t); }, "lab2bgr( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::lab2bgr(two.im, t); },
         "lab2bgr( ... ) - input image should be either 3 OR 4 channels"},
        {[&](zu_image& t) { zuil::gray2lab(none.im, t); }, "gray2lab( ... ) - NULL gray buffer"},
        {[&](zu_image& t) { zuil::gray2lab(colour.im, t); }, "gray2lab( ... ) - input image should be 1 channel"},
        {[&](zu_image& t) { zuil::lab2gray(none.im, t); }, "lab2gray( ... ) - NULL src buffer"},
        {[&](zu_image& t) { zuil::lab2gray(grey.im, t); },
         "lab2gray( ... ) - input image should be either 3 OR 4 channels"},
    };
    // Each case gets a fresh one-pixel target holding 42, so the byte check proves a throwing call
    // leaves the target's bytes as they were.
    for (const Case& c : cases) {
        Record target(1, 1, 1, {42});
        const std::string message = raisedText([&] { c.call(target.im); });
        EXPECT_TRUE(located(message, c.text)) << message;
        EXPECT_EQ((std::vector<uint8_t>{42}), bytesOf(target.im)) << c.text;
    }

    // The same checks for the overloads that write Image pixel types; the color2gray overload for
    // Image<PixelGray> reports its channel fault with different wording.
    Image<PixelRGB> rgb;
    Image<PixelGray> greyImage;
    EXPECT_TRUE(located(raisedText([&] { zuil::inflateColor(none.im, rgb); }), "inflateColor( ... ) - NULL buffer"));
    EXPECT_TRUE(
        located(raisedText([&] { zuil::inflateColor(grey.im, rgb); }), "inflateColor( ... ) - Invalid Channels"));
    EXPECT_TRUE(
        located(raisedText([&] { zuil::inflateGray(none.im, greyImage); }), "inflateGray( ... ) - NULL buffer"));
    EXPECT_TRUE(
        located(raisedText([&] { zuil::inflateGray(colour.im, greyImage); }), "inflateGray( ... ) - Invalid Channels"));
    EXPECT_TRUE(located(raisedText([&] { zuil::gray2color(none.im, rgb); }), "gray2color( ... ) - NULL buffer"));
    EXPECT_TRUE(located(raisedText([&] { zuil::color2gray(none.im, greyImage); }), "color2gray( ... ) - NULL buffer"));
    EXPECT_TRUE(located(raisedText([&] { zuil::color2gray(grey.im, greyImage); }),
                        "color2gray( ... ) - bgra image should be 4 channels"));
    // The colour image passed to the throwing calls is still empty afterwards.
    EXPECT_EQ(0u, rgb.getWidth());
}

// Flattening PixelRGB writes B, G, R and then 255 per pixel, so (1,2,3) becomes {3,2,1,255}, and
// inflating reverses it. The second grey value traces as 11*3 + 59*2 + 30*1 = 181, and 181 / 100 =
// 1.
TEST(ConversionTest, PixelImagesFlattenAndInflate)
{
    Image<PixelRGB> rgb(2, 1);
    rgb[0] = PixelRGB(255, 0, 0);
    rgb[1] = PixelRGB(1, 2, 3);
    Record flat;
    ASSERT_TRUE(zuil::flattenColor(rgb, flat.im));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255, 3, 2, 1, 255}), bytesOf(flat.im));

    Image<PixelRGB> back;
    ASSERT_TRUE(zuil::inflateColor(flat.im, back));
    EXPECT_EQ(2u, back.getWidth());
    EXPECT_EQ(3, back[1].blue);
    EXPECT_EQ(255, back[0].red);

    Record grey;
    ASSERT_TRUE(zuil::color2gray(rgb, grey.im));
    EXPECT_EQ((std::vector<uint8_t>{76, (30 + 118 + 33) / 100}), bytesOf(grey.im));

    Image<PixelGray> greyImage;
    ASSERT_TRUE(zuil::color2gray(rgb, greyImage));
    EXPECT_EQ(76, greyImage[0].value);
    ASSERT_TRUE(zuil::color2gray(flat.im, greyImage));
    EXPECT_EQ(76, greyImage[0].value);

    Record g(2, 1, 1, {9, 10});
    ASSERT_TRUE(zuil::inflateGray(g.im, greyImage));
    EXPECT_EQ(10, greyImage[1].value);
    // Inflating the 1-channel record into PixelRGB repeats each grey value in every colour, so
    // green of pixel 0 is 9.
    ASSERT_TRUE(zuil::gray2color(g.im, back));
    EXPECT_EQ(9, back[0].green);
    Record flatGrey;
    ASSERT_TRUE(zuil::flattenGray(greyImage, flatGrey.im));
    EXPECT_EQ((std::vector<uint8_t>{9, 10}), bytesOf(flatGrey.im));
}

// The 4x3 image holds 0 to 11 row by row, so pixel (x, y) has value 4*y + x. A box is clipped to
// the image before copying: {-1,0,3,2} keeps columns 0 and 1 of rows 0 and 1, giving {0,1,4,5}. A
// box wholly outside gives width 0 but keeps its clipped height.
TEST(ConversionTest, FlatteningWithABoxClipsIt)
{
    Image<PixelGray> img(4, 3);
    for (uint32_t i = 0; i < 12; ++i)
        img[i].value = static_cast<uint8_t>(i);
    struct Case {
        int x, y, w, h;
        uint32_t tw, th;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {1, 1, 2, 1, 2, 1, {5, 6}},
        {-2, 0, 2, 1, 0, 1, {}},            // entirely left
        {-1, 0, 3, 2, 2, 2, {0, 1, 4, 5}},  // cut on the left
        {2, 2, 10, 10, 2, 1, {10, 11}},     // cut at the right and the bottom
        {9, 0, 2, 1, 0, 1, {}},             // right of the image
    };
    for (const Case& c : cases) {
        Record target;
        ASSERT_TRUE(zuil::flattenGray(img, zuml::BoundingBox<int>(c.x, c.y, c.w, c.h), target.im));
        EXPECT_EQ(c.tw, target.im.width) << c.x << "," << c.y;
        EXPECT_EQ(c.th, target.im.height) << c.x << "," << c.y;
        EXPECT_EQ(c.bytes, bytesOf(target.im)) << c.x << "," << c.y;
    }
    // Clipping box (1,1,5,5) on a 2x2 image leaves only pixel 3, flattened as {3,2,1,255}.
    Image<PixelRGB> rgb(2, 2);
    rgb[3] = PixelRGB(1, 2, 3);
    Record colour;
    ASSERT_TRUE(zuil::flattenColor(rgb, zuml::BoundingBox<int>(1, 1, 5, 5), colour.im));
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 255}), bytesOf(colour.im));
}

// convert chooses its conversion from the runtime types of both images: FlatImage<1> to
// FlatImage<4> spreads grey into opaque colour, and the reverse gives back the first bytes.
TEST(ConversionTest, ConvertDispatchesOnTheSourceType)
{
    FlatImage<1> grey;
    grey.resize(2, 1, 50);
    FlatImage<4> colour;
    ASSERT_TRUE(zuil::convert(grey, colour));
    EXPECT_EQ((std::vector<uint8_t>{50, 50, 50, 255, 50, 50, 50, 255}), bytesOf(colour.mImage));
    FlatImage<1> back;
    ASSERT_TRUE(zuil::convert(colour, back));
    EXPECT_EQ(bytesOf(grey.mImage), bytesOf(back.mImage));

    Image<PixelRGB> rgb;
    ASSERT_TRUE(zuil::convert(colour, rgb));
    EXPECT_EQ(50, rgb[1].red);
    Image<PixelGray> greyImage;
    ASSERT_TRUE(zuil::convert(rgb, greyImage));
    EXPECT_EQ(50, greyImage[0].value);

    // A flat image of three channels converts to no flat form.
    FlatImage<3> three;
    three.resize(1, 1);
    // The failed conversion answers false and leaves the colour target at its earlier width of 2.
    EXPECT_FALSE(zuil::convert(three, colour));
    EXPECT_EQ(2u, colour.getWidth());

    // Through the ImageBase target.
    FlatImage<1> viaBase;
    // A target passed as ImageBase still goes to the grey conversion, matching the direct call.
    ASSERT_TRUE(zuil::convert(colour, static_cast<zuil::ImageBase&>(viaBase)));
    EXPECT_EQ(bytesOf(grey.mImage), bytesOf(viaBase.mImage));
}

TEST(ConversionTest, ConvertFromMultiImage)
{
    // A MultiImage made for flat grey raises its own "not set" message until a grey buffer is
    // assigned.
    zuil::MultiImage multi(zuil::MultiImage::FlatGray);
    FlatImage<4> colour;
    EXPECT_TRUE(zuiltest::isLocated(raisedText([&] { zuil::convert(multi, colour); }), "zuil_MultiImage",
                                    "MultiImage::Flat Gray image not set."));
    Record grey(1, 1, 1, {8});
    multi = grey.im;
    ASSERT_TRUE(zuil::convert(multi, colour));
    EXPECT_EQ((std::vector<uint8_t>{8, 8, 8, 255}), bytesOf(colour.mImage));
    Image<PixelGray> greyImage;
    ASSERT_TRUE(zuil::convert(multi, greyImage));
    EXPECT_EQ(8, greyImage[0].value);
}

// A colour target takes the flat colour form when the image holds it, a grey
// target the flat grey form when it holds that; otherwise each is converted
// from the other form. The image holding both has a grey byte that differs
// from its colour's grey, so the chosen form shows.
TEST(ConversionTest, ConvertFromMultiImageTakesTheFormNearestTheTarget)
{
    // types holds the MultiImage form flags; channels is the record's channel count, with 0
    // meaning the pixel is stored through setBGRY instead.
    struct Case {
        const char* name;
        uint32_t types;
        uint32_t channels;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> colour;  // the FlatImage<4> target
        uint8_t grey;                 // the FlatImage<1> and Image<PixelGray> targets
        uint8_t red, green, blue;     // the Image<PixelRGB> target
    };
    // In the colour-only case grey 21 comes from (11*10 + 59*20 + 30*30) / 100 = 2190 / 100, and
    // red 30 is byte 2. In the both case the fourth byte 99 serves as the stored grey and is also
    // kept as the colour target's last byte.
    const Case cases[] = {
        {"colour only", zuil::MultiImage::FlatRGB, 4, {10, 20, 30, 255}, {10, 20, 30, 255}, 21, 30, 20, 10},
        {"grey only", zuil::MultiImage::FlatGray, 1, {8}, {8, 8, 8, 255}, 8, 8, 8, 8},
        {"both",
         zuil::MultiImage::FlatRGB | zuil::MultiImage::FlatGray,
         0,
         {10, 20, 30, 99},
         {10, 20, 30, 99},
         99,
         30,
         20,
         10},
    };
    for (const Case& c : cases) {
        zuil::MultiImage multi(c.types);
        if (c.channels == 0) {
            Record bgry(1, 1, 4, c.pixel);
            multi.setBGRY(bgry.im);
        } else {
            Record record(1, 1, c.channels, c.pixel);
            multi = record.im;
        }
        FlatImage<4> colour;
        ASSERT_TRUE(zuil::convert(multi, colour)) << c.name;
        EXPECT_EQ(c.colour, bytesOf(colour.mImage)) << c.name;
        FlatImage<1> grey;
        ASSERT_TRUE(zuil::convert(multi, grey)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>{c.grey}, bytesOf(grey.mImage)) << c.name;
        Image<PixelGray> greyImage;
        ASSERT_TRUE(zuil::convert(multi, greyImage)) << c.name;
        EXPECT_EQ(c.grey, greyImage[0].value) << c.name;
        Image<PixelRGB> rgb;
        ASSERT_TRUE(zuil::convert(multi, rgb)) << c.name;
        EXPECT_EQ(c.red, rgb[0].red) << c.name;
        EXPECT_EQ(c.green, rgb[0].green) << c.name;
        EXPECT_EQ(c.blue, rgb[0].blue) << c.name;
    }
}

// Conversions to or from PNG and JPEG answer false without touching the target (colour stays
// {3,3,3,3}, jpeg stays empty), except that PNG to FlatImage<1> throws and PNG to PNG succeeds.
// Pairs that have no conversion at all throw "Conversion not defined."
TEST(ConversionTest, ConversionsNeedingACodecAnswerFalseAndUndefinedOnesThrow)
{
    zuil::ImagePNG png;
    FlatImage<4> colour;
    colour.resize(1, 1, 3);
    FlatImage<1> grey;
    EXPECT_FALSE(zuil::convert(png, colour));
    EXPECT_EQ((std::vector<uint8_t>{3, 3, 3, 3}), bytesOf(colour.mImage));
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(png, grey); }), "Conversion not defined."));

    zuil::ImageJPEG jpeg;
    EXPECT_FALSE(zuil::convert(colour, jpeg));
    EXPECT_EQ(0u, jpeg.getDataSize());
    EXPECT_FALSE(zuil::convert(jpeg, colour));
    EXPECT_FALSE(zuil::convert(colour, png));
    EXPECT_TRUE(zuil::convert(png, png));

    Image<zuil::PixelYUV> yuv(1, 1);
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(yuv, colour); }), "Conversion not defined."));
    zuil::MultiImage multi;
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(colour, static_cast<zuil::ImageBase&>(multi)); }),
                        "Conversion not defined."));
    FlatImage<3> three;
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(colour, static_cast<zuil::ImageBase&>(three)); }),
                        "Conversion not defined."));
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(png, jpeg); }), "Conversion not defined."));
    EXPECT_TRUE(located(raisedText([&] { zuil::convert(jpeg, png); }), "Conversion not defined."));
}

}  // namespace
