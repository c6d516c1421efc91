/*
 * Checks zuml::roundCoordinate and the Point2D template: rounding halves away from zero with
 * saturation and NaN as zero, a binary form of a value-size field followed by both coordinates,
 * the exceptions that refused reads throw, the XML element form and denormalize's scaling to
 * pixels. bytesOf captures an object's binary form, and tailOf trims an exception message to its
 * text so comparisons ignore where it was thrown.
 */
#include "zuml_Point2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"

namespace {

// Sizes the buffer from getBinLength() and flags, without stopping the test, a toBin that writes a
// different count.
template <class S>
std::vector<uint8_t> bytesOf(const S& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

// The text after the located part of an exception message.
std::string tailOf(const zutl::Exception& e)
{
    const std::string m = e.what();
    const size_t p = m.find("): ");
    // Without a "): " marker the whole message is returned, so messages that carry no location
    // still compare.
    return p == std::string::npos ? m : m.substr(p + 3);
}

}  // namespace

TEST(ZumlRounding, HalvesGoAwayFromZeroAndOutOfRangeSaturates)
{
    EXPECT_EQ(3, zuml::roundCoordinate<int>(2.5f));
    EXPECT_EQ(-3, zuml::roundCoordinate<int>(-2.5f));
    EXPECT_EQ(2, zuml::roundCoordinate<int>(2.4999f));
    EXPECT_EQ(2147483647, zuml::roundCoordinate<int>(3.0e9f));
    EXPECT_EQ(std::numeric_limits<int>::min(), zuml::roundCoordinate<int>(-3.0e9f));
    // These are doubles because floats near 2^31 are 128 apart. Here .7 rounds up to exactly
    // INT_MAX and -2147483647.9 rounds to exactly INT_MIN, so both land on the boundary rather
    // than beyond it.
    EXPECT_EQ(2147483647, zuml::roundCoordinate<int>(2147483646.7));
    EXPECT_EQ(2147483646, zuml::roundCoordinate<int>(2147483646.4));
    EXPECT_EQ(std::numeric_limits<int>::min(), zuml::roundCoordinate<int>(-2147483647.9));
    EXPECT_EQ(4294967295u, zuml::roundCoordinate<unsigned>(5.0e9f));
    EXPECT_EQ(4294967295u, zuml::roundCoordinate<unsigned>(4294967294.6));
    // Unsigned targets clamp any negative value to 0, whether it would round to zero or not.
    EXPECT_EQ(0u, zuml::roundCoordinate<unsigned>(-0.4f));
    EXPECT_EQ(0u, zuml::roundCoordinate<unsigned>(-7.0));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(2147483647, zuml::roundCoordinate<int>(inf));
    EXPECT_EQ(std::numeric_limits<int>::min(), zuml::roundCoordinate<int>(-inf));
    EXPECT_EQ(0, zuml::roundCoordinate<int>(std::nanf("")));
    EXPECT_EQ(0u, zuml::roundCoordinate<unsigned>(std::nan("")));
}

// The double form's 20 bytes are 4 for the value-size field plus 8 per coordinate; golden files
// pin the exact bytes.
TEST(ZumlPoint2D, BinaryFormIsValueSizeThenCoordinates)
{
    const zuml::Point2D<float> f(1.5f, -2.0f);
    ZU_EXPECT_GOLDEN("zuml_Point2D_float.bin", bytesOf(f));
    const zuml::Point2D<double> d(0.25, 3.0);
    const auto bytes = bytesOf(d);
    ASSERT_EQ(20u, bytes.size());
    ZU_EXPECT_GOLDEN("zuml_Point2D_double.bin", bytes);

    zuml::Point2D<double> back;
    EXPECT_EQ(20u, back.fromBin(bytes.data(), 20));
    EXPECT_EQ(0.25, back.x);
    EXPECT_EQ(3.0, back.y);
    EXPECT_EQ(602u, f.getTypeId());
    EXPECT_EQ("zuml_Point2D", f.getTypeName());
}

// Only the value size is compared, so the 4-byte int point accepts the float form and keeps its
// IEEE bit patterns: 1.0f is 0x3F800000 and 2.0f is 0x40000000.
TEST(ZumlPoint2D, FloatFormIsTakenBitForBitByAnIntPoint)
{
    const zuml::Point2D<float> f(1.0f, 2.0f);
    const auto bytes = bytesOf(f);
    zuml::Point2D<int> i;
    EXPECT_EQ(12u, i.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(0x3F800000, i.x);
    EXPECT_EQ(0x40000000, i.y);
}

// An 8-byte value size gets a located message that names the source file, while 11 bytes of a
// 12-byte form get the serialization layer's unlocated message. Neither refusal changes the point.
TEST(ZumlPoint2D, RefusesShortInputAndOtherValueSizes)
{
    const auto doubleBytes = bytesOf(zuml::Point2D<double>(1, 2));
    zuml::Point2D<int> i(7, 8);
    try {
        i.fromBin(doubleBytes.data(), static_cast<uint32_t>(doubleBytes.size()));
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_EQ("zuml::Point2D::fromBin( .. ) - size of value_type is incorrect", tailOf(e));
        EXPECT_NE(std::string::npos, std::string(e.what()).find("zuml_Point2d"));
    }
    const auto intBytes = bytesOf(zuml::Point2D<int>(1, 2));
    try {
        i.fromBin(intBytes.data(), 11);
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    EXPECT_EQ(7, i.x);
}

TEST(ZumlPoint2D, XmlFormIsAnEmptyElementWithAttributes)
{
    // Doubles print with six significant digits, giving 0.333333 and 1e+07; a null element name
    // yields an empty string.
    EXPECT_EQ("<zuml_Point2D x=\"3\" y=\"4\" />", zuml::Point2D<int>(3, 4).toXML());
    EXPECT_EQ("<p x=\"0.5\" y=\"0.125\" />", zuml::Point2D<float>(0.5f, 0.125f).toXML("p"));
    EXPECT_EQ("<p x=\"0.333333\" y=\"1e+07\" />", zuml::Point2D<double>(1.0 / 3, 1e7).toXML("p"));
    EXPECT_EQ("", zuml::Point2D<int>(3, 4).toXML(nullptr));
}

TEST(ZumlPoint2D, XmlReaderWithTheNullIteratorAnswersFalseAndKeepsThePoint)
{
    zuml::Point2D<int> p(3, 4);
    EXPECT_FALSE(p.fromXML("<zuml_Point2D x=\"5\" y=\"6\" />"));
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(4, p.y);
}

TEST(ZumlPoint2D, IsNormalized)
{
    EXPECT_TRUE(zuml::Point2D<float>(0.0f, 1.0f).isNormalized());
    EXPECT_FALSE(zuml::Point2D<float>(1.01f, 0.5f).isNormalized());
    EXPECT_FALSE(zuml::Point2D<float>(0.5f, -0.01f).isNormalized());
}

TEST(ZumlPoint2D, DenormalizeScalesRoundsAndTakesLargeValuesAsPixels)
{
    struct Case {
        float x, y;
        int wantX, wantY;
    };
    // Coordinates are scaled by width and height and rounded, so 0.0015 * 640 = 0.96 gives 1. A
    // coordinate above 1 leaves the point unscaled and only rounded, turning (1.5, 0.5) into (2,
    // 1), while -0.1 is still scaled to -64.
    const Case cases[] = {
        {0.5f, 0.25f, 320, 120}, {0.0015f, 0.5f, 1, 240},  // 0.96 rounds to 1
        {1.5f, 0.5f, 2, 1},                                // pixels already
        {-0.1f, 0.5f, -64, 240}, {1.0f, 1.0f, 640, 480},
    };
    for (const Case& c : cases) {
        const zuml::Point2D<int> p = zuml::Point2D<float>(c.x, c.y).denormalize<int>(640, 480);
        EXPECT_EQ(c.wantX, p.x) << c.x;
        EXPECT_EQ(c.wantY, p.y) << c.y;
    }
    // The same -64 clamps to 0 for an unsigned result.
    const zuml::Point2D<unsigned> u = zuml::Point2D<float>(-0.1f, 0.5f).denormalize<unsigned>(640u, 480u);
    EXPECT_EQ(0u, u.x);
    EXPECT_EQ(240u, u.y);
    // A double result keeps 0.5 * 641 = 320.5 unrounded.
    const zuml::Point2D<double> d = zuml::Point2D<float>(0.5f, 0.25f).denormalize<double>(641.0, 480.0);
    EXPECT_DOUBLE_EQ(320.5, d.x);
    const zuml::Point2D<int> nanPoint = zuml::Point2D<float>(std::nanf(""), 0.5f).denormalize<int>(640, 480);
    EXPECT_EQ(0, nanPoint.x);
}

TEST(ZumlPoint2D, DenormalizeRefusesSizesThatAreNotPositive)
{
    const zuml::Point2D<float> p(0.5f, 0.5f);
    const char* want = "zuml::Point2D::denormalize( .. ) - width and height must be positive";
    try {
        p.denormalize<int>(0, 480);
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_EQ(want, tailOf(e));
    }
    EXPECT_THROW(p.denormalize<int>(640, -1), zutl::Exception);
    EXPECT_THROW(p.denormalize<unsigned>(640u, 0u), zutl::Exception);
    EXPECT_THROW(p.denormalize<double>(-1.0, 1.0), zutl::Exception);
}
