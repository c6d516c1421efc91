/*
 * Checks the pixel-typed Image template against fixed byte forms. Each binary form is a 32-bit
 * little-endian width, then a 32-bit height, then the raw pixel bytes. The tests also cover round
 * trips through fromBin, refusal of forms whose bytes cannot hold the size they claim, copy and
 * self-assignment, and per-pixel-type ids.
 */
#include "zuil_Image.h"

#include <gtest/gtest.h>

#include <vector>

#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuil_test_util.h"

using zuil::Image;
using zuil::PixelGray;
using zuil::PixelRGB;
using zuil::PixelYUV;
using zuiltest::binOf;
using zuiltest::put32;
using zutest::raisedText;

namespace {

TEST(PixelImageTest, GreyImageOfFourPixelsWritesTwelveBytes)
{
    Image<PixelGray> img(2, 2);
    for (uint32_t i = 0; i < 4; ++i)
        img[i].value = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> bytes = binOf(img);
    // Width 2 and height 2 take eight header bytes, and the four one-byte grey pixels follow in
    // index order.
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4}), bytes);
    ZU_EXPECT_GOLDEN("zuil_ImageGray_2x2.bin", bytes);
    EXPECT_EQ(705u, img.getTypeId());
}

TEST(PixelImageTest, ColourImageRoundTrips)
{
    Image<PixelRGB> img(1, 2);
    img.at(0, 0) = PixelRGB(1, 2, 3);
    img.at(0, 1) = PixelRGB(4, 5, 6);
    const std::vector<uint8_t> bytes = binOf(img);
    ZU_EXPECT_GOLDEN("zuil_ImageRGB_1x2.bin", bytes);
    Image<PixelRGB> back;
    // The form is consumed whole: 8 header bytes plus 2 pixels of 3 bytes each gives 14.
    EXPECT_EQ(14u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(2u, back.getHeight());
    EXPECT_EQ(6, back.at(0, 1).blue);
    EXPECT_EQ(703u, back.getTypeId());
    Image<PixelYUV> yuv(1, 1);
    EXPECT_EQ(704u, yuv.getTypeId());
    // A 1 x 1 YUV image needs 8 header bytes and one 3-byte pixel.
    EXPECT_EQ(11u, yuv.getBinLength());
}

TEST(PixelImageTest, RefusesFormsTheBytesCannotHold)
{
    std::vector<uint8_t> huge;
    put32(huge, 0xFFFFFFFFu);
    put32(huge, 0xFFFFFFFFu);
    std::vector<uint8_t> cut;
    put32(cut, 2);
    put32(cut, 1);
    cut.push_back(1);
    // Three bad forms are tried: too short for the header, a 0xFFFFFFFF by 0xFFFFFFFF size with no
    // pixels, and a 2 x 1 size given only one pixel byte.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 2, 3}, huge, cut}) {
        Image<PixelRGB> img(1, 1);
        img[0] = PixelRGB(7, 8, 9);
        EXPECT_EQ(zusl::kFromBinFailed,
                  raisedText([&] { img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())); }));
        // Refusal leaves the image as it was: still 1 x 1 and still holding the red value 7.
        EXPECT_EQ(1u, img.getWidth());
        EXPECT_EQ(7, img[0].red);
    }
}

TEST(PixelImageTest, AssignmentCopiesSizeAndPixels)
{
    Image<PixelGray> a(3, 1);
    a[2].value = 9;
    Image<PixelGray> b(1, 1);
    b = a;
    EXPECT_EQ(3u, b.getWidth());
    EXPECT_EQ(9, b[2].value);
    Image<PixelGray>& alias = b;
    // Self-assignment through a reference must keep the pixels intact.
    b = alias;
    EXPECT_EQ(9, b[2].value);
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(0u, b.getPixelCount());
    // 0x10000 squared is 2^32, which does not fit a 32-bit pixel count, so resize answers false.
    EXPECT_FALSE(b.resize(0x10000, 0x10000));
}

}  // namespace
