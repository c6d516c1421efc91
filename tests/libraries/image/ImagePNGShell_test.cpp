/*
 * Builds an ImagePNG over four bytes and asserts that it behaves as a shell with no payload. It
 * reports empty and zero length and writes nothing. Every file, init and flat-image call answers
 * false, the binary and XML readers raise fixed texts, and a copy made by assignment stays empty.
 */
#include "ImagePNGShell.h"

#include <gtest/gtest.h>

#include "zu_raised_text.h"
#include "zuil_test_util.h"

using zuil::ImagePNG;
using zutest::raisedText;

namespace {

TEST(ImagePNGTest, ShellHasNoPayloadAndRefusesEveryForm)
{
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G'};
    ImagePNG png(bytes, 4);
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(0u, png.getBinLength());
    unsigned char out[4] = {7, 7, 7, 7};
    EXPECT_EQ(0u, png.toBin(out));
    // When toBin reports zero bytes, the sentinel sevens in out stay untouched.
    EXPECT_EQ(7, out[0]);
    EXPECT_EQ(zusl::kFromBinFailed, raisedText([&] { png.fromBin(bytes, 4); }));
    EXPECT_FALSE(png.toFile("/tmp/never-written.png"));
    EXPECT_FALSE(png.fromFile("/tmp/never-written.png"));
    EXPECT_FALSE(png.init(bytes, 4));
    zu_image img{};
    EXPECT_FALSE(png.toFlatImage(img, 4));
    EXPECT_FALSE(png.fromFlatImage(img, zusl::StringMap<zutl::String>()));
    EXPECT_EQ(707u, png.getTypeId());
    EXPECT_EQ("zuil::ImagePNG::toXML() - not implemented.", raisedText([&] { png.toXML(); }));
    EXPECT_EQ("zuil::ImagePNG::fromXML() - not implemented.", raisedText([&] { png.fromXML(""); }));
    ImagePNG other;
    other = png;
    EXPECT_TRUE(other.empty());
}

}  // namespace
