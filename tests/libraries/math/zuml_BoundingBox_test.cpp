/*
 * Checks zuml::BoundingBox<T> through its public surface. The binary form is written, matched to a
 * golden file and read back. A read that is too short or has the wrong value size is refused and
 * leaves the box as it was. The tests also cover the XML text, how normalize maps pixel values
 * into [0, 1] one field at a time, and the less-than order that lets boxes be keys of a std::set.
 */
#include "zuml_BoundingBox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"

TEST(ZumlBoundingBox, BinaryFormAndRoundTrip)
{
    const zuml::BoundingBox<int> box(-1, 2, 300, 4);
    std::vector<uint8_t> bytes(box.getBinLength());
    // An int box writes 20 bytes, the same length that getBinLength reported for the buffer.
    ASSERT_EQ(20u, box.toBin(bytes.data()));
    ZU_EXPECT_GOLDEN("zuml_BoundingBox_int.bin", bytes);
    zuml::BoundingBox<int> back;
    // fromBin returns the number of bytes it used, so a full read gives the same 20 that toBin
    // wrote.
    EXPECT_EQ(20u, back.fromBin(bytes.data(), 20));
    EXPECT_EQ(-1, back.x);
    EXPECT_EQ(300, back.width);
    EXPECT_EQ(4, back.height);
    EXPECT_EQ(601u, box.getTypeId());
    EXPECT_EQ("zuml_BoundingBox", box.getTypeName());
}

TEST(ZumlBoundingBox, RefusesShortInputAndOtherValueSizes)
{
    std::vector<uint8_t> bytes(20);
    // A float box gives 20 bytes, the same length as an int box. The read at 36 is refused only
    // after byte 0 is set to 8, so that leading byte is the one the value size is checked against.
    zuml::BoundingBox<float>(1, 2, 3, 4).toBin(bytes.data());
    zuml::BoundingBox<int> box(9, 9, 9, 9);
    // One byte short of the 20 needed is refused before any field is read.
    EXPECT_THROW(box.fromBin(bytes.data(), 19), zutl::Exception);
    bytes[0] = 8;
    try {
        box.fromBin(bytes.data(), 20);
        FAIL();
    } catch (const zutl::Exception& e) {
        const std::string m = e.what();
        EXPECT_NE(std::string::npos, m.find("zuml_BoundingBox ("));
        EXPECT_NE(std::string::npos, m.find("): zuml::BoundingBox::fromBin( .. ) - size of value_type is incorrect"));
    }
    // Both refused reads leave the box unchanged, so x still holds the 9 it was built with.
    EXPECT_EQ(9, box.x);
}

TEST(ZumlBoundingBox, XmlForm)
{
    EXPECT_EQ("<zuml_BoundingBox><x>1</x><y>2</y><width>3</width><height>4</height></zuml_BoundingBox>",
              zuml::BoundingBox<int>(1, 2, 3, 4).toXML());
    EXPECT_EQ("<b><x>0.5</x><y>0.25</y><width>1</width><height>0.1</height></b>",
              zuml::BoundingBox<float>(0.5f, 0.25f, 1.0f, 0.1f).toXML("b"));
    // A null tag name gives an empty string, not an element with no name.
    EXPECT_EQ("", zuml::BoundingBox<int>().toXML(nullptr));
    zuml::BoundingBox<int> box(1, 2, 3, 4);
    // fromXML still returns true, and x keeps the 1 it had before.
    EXPECT_TRUE(box.fromXML("<b><x>7</x></b>"));  // null iterator: nothing read
    EXPECT_EQ(1, box.x);
}

TEST(ZumlBoundingBox, NormalizeClampsEachFieldOnItsOwn)
{
    // Each field is divided by its own frame side and clamped on its own. x = -10/640 becomes 0, y
    // = 100/480, width = 700/640 becomes 1, and height = 480/480 = 1. x and width are not clamped
    // as a pair.
    const zuml::BoundingBox<float> n = zuml::BoundingBox<int>(-10, 100, 700, 480).normalize<float>(640, 480);
    EXPECT_FLOAT_EQ(0.0f, n.x);
    EXPECT_FLOAT_EQ(100.0f / 480.0f, n.y);
    EXPECT_FLOAT_EQ(1.0f, n.width);
    EXPECT_FLOAT_EQ(1.0f, n.height);
    // Values inside the frame are only scaled: 320/640 = 0.5 and 32/640 = 0.05.
    const zuml::BoundingBox<float> m = zuml::BoundingBox<int>(320, 0, 32, 48).normalize<float>(640, 480);
    EXPECT_FLOAT_EQ(0.5f, m.x);
    EXPECT_FLOAT_EQ(0.05f, m.width);
    // A zero or negative frame width or height throws, and nothing is divided.
    EXPECT_THROW(zuml::BoundingBox<int>().normalize<float>(0, 480), zutl::Exception);
    try {
        zuml::BoundingBox<int>().normalize<float>(640, -1);
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find("zuml::BoundingBox::normalize( .. ) - width and height must be positive"));
    }
}

TEST(ZumlBoundingBox, OrderIsLexicographic)
{
    using B = zuml::BoundingBox<int>;
    // Boxes are compared on x first, then y, then width, then height. Each later field decides
    // only when all earlier fields are equal.
    EXPECT_TRUE(B(1, 5, 1, 1) < B(2, 0, 0, 0));
    EXPECT_TRUE(B(1, 5, 1, 1) < B(1, 5, 2, 0));
    EXPECT_TRUE(B(1, 5, 1, 1) < B(1, 5, 1, 2));
    EXPECT_FALSE(B(1, 5, 1, 1) < B(1, 5, 1, 1));
    // The duplicate B(1, 5, 1, 1) is neither less nor greater than itself, so the set keeps one
    // copy. It holds 2 boxes, and the smallest x comes first.
    std::set<B> boxes = {B(2, 0, 0, 0), B(1, 5, 1, 1), B(1, 5, 1, 1)};
    EXPECT_EQ(2u, boxes.size());
    EXPECT_EQ(1, boxes.begin()->x);
}
