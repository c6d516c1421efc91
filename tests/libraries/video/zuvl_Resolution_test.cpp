/*
 * Tests the width-by-height value type: parsing "WxH" text and size names, the text and name
 * forms, ordering in sets by width then height, the per-axis maximum, aspect-keeping scaling and
 * the eight-byte binary form. A failed parse leaves the previous size in place. getText holds text
 * only after a conversion to String, and scale keeps that text for a 0x0 target but drops it when
 * the size changes. The XML form is not supported and raises.
 */
#include "zuvl_Resolution.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

using zuvl::Resolution;

namespace {

TEST(ResolutionTest, ParsesSizesAndNames)
{
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    // Spaces around the numbers, trailing text after the height and signs are accepted. The
    // separator must be a lowercase x, and both numbers must be present. Names match in any letter
    // case, but "1080" without the p fails. Values outside the int range, such as 2147483648, fail
    // rather than wrap.
    const Case cases[] = {
        {"640x480", true, 640, 480},
        {"640 x 480", true, 640, 480},
        {"  640x  480", true, 640, 480},
        {"640x480 and more", true, 640, 480},
        {"-5x+7", true, -5, 7},
        {"2147483647x1", true, 2147483647, 1},
        {"640X480", false, 0, 0},
        {"", false, 0, 0},
        {"640", false, 0, 0},
        {"x480", false, 0, 0},
        {"640x", false, 0, 0},
        {"cif", true, 352, 288},
        {"CIF", true, 352, 288},
        {"qCiF", true, 176, 144},
        {"4cif", true, 704, 576},
        {"720P", true, 1280, 720},
        {"1080P", true, 1920, 1080},
        {"1080", false, 0, 0},
        {"2147483648x1", false, 0, 0},
        {"1x-2147483649", false, 0, 0},
        {"99999999999999999999x5", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts from 1x2 so that a failed parse can be seen to leave the size unchanged.
        Resolution r(1, 2);
        EXPECT_EQ(c.ok, r.fromString(c.text)) << c.text;
        EXPECT_EQ(c.ok ? c.w : 1, r.getWidth()) << c.text;
        EXPECT_EQ(c.ok ? c.h : 2, r.getHeight()) << c.text;
        // Parsing never stores text; only the String conversion does.
        EXPECT_TRUE(r.getText().empty()) << c.text;
    }
}

TEST(ResolutionTest, TextFormsAndNames)
{
    const Resolution cif(352, 288);
    // Converting to String gives WxH and stores it, so getText afterwards returns the same text.
    EXPECT_EQ("352x288", static_cast<zutl::String>(cif));
    EXPECT_EQ("352x288", cif.getText());
    // toNameString gives the size's name in its own letter case (4CIF, 1080p) when it has one, and
    // the WxH form otherwise.
    EXPECT_EQ("4CIF", Resolution(704, 576).toNameString());
    EXPECT_EQ("640x480", Resolution(640, 480).toNameString());
    EXPECT_EQ("1080p", Resolution(1920, 1080).toNameString());
    EXPECT_STREQ("QCIF", Resolution::NameStrings[0]);
    EXPECT_EQ(nullptr, Resolution::ResolutionStrings[5]);
}

TEST(ResolutionTest, JoinWritesEachSizeInSetOrder)
{
    const std::set<Resolution> sizes{Resolution(320, 240), Resolution(160, 120)};
    // join writes each size's WxH in set order, which sorts by width first; an empty set gives
    // empty text.
    EXPECT_EQ("160x120|320x240", zutl::String::join(sizes, "|"));
    EXPECT_EQ("", zutl::String::join(std::set<Resolution>(), "|"));
}

TEST(ResolutionTest, SetsOrderByWidthThenHeight)
{
    const std::set<Resolution> sizes{Resolution(352, 288), Resolution(176, 144), Resolution(352, 240),
                                     Resolution(352, 288)};
    const std::vector<Resolution> listed(sizes.begin(), sizes.end());
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ(Resolution(176, 144), listed[0]);
    EXPECT_EQ(Resolution(352, 240), listed[1]);
    EXPECT_EQ(Resolution(352, 288), listed[2]);
    EXPECT_TRUE(Resolution(-1, 5) < Resolution(0, 0));
}

TEST(ResolutionTest, MaxTreatsZeroByZeroAsLargest)
{
    // getMax takes the larger width and the larger height separately: 640x240 and 320x480 give
    // 640x480. A full 0x0 on either side wins, but a zero width alone does not: 0x10 and 320x5
    // give 320x10.
    EXPECT_EQ(Resolution(640, 480), Resolution(640, 240).getMax(Resolution(320, 480)));
    EXPECT_EQ(Resolution(0, 0), Resolution(0, 0).getMax(Resolution(320, 240)));
    EXPECT_EQ(Resolution(0, 0), Resolution(320, 240).getMax(Resolution(0, 0)));
    EXPECT_EQ(Resolution(320, 10), Resolution(0, 10).getMax(Resolution(320, 5)));
}

TEST(ResolutionTest, ScaleFitsKeepingTheAspectRatio)
{
    struct Case {
        int w, h, tw, th, rw, rh;
    };
    // scale fits the size inside the target, keeping the aspect ratio and rounding. For 640x480
    // into 400x200 the height binds, so the width is 200/480*640 = 266.7, which rounds to 267. For
    // 100x300 into 50x50, 50/300*100 = 16.7 rounds to 17. A 0x0 or negative target leaves the size
    // as it is, and a zero height stays zero.
    const Case cases[] = {
        {640, 480, 320, 320, 320, 240}, {640, 480, 400, 200, 267, 200}, {640, 480, 0, 0, 640, 480},
        {640, 480, -1, -1, 640, 480},   {640, 480, 640, 480, 640, 480}, {100, 300, 50, 50, 17, 50},
        {640, 0, 320, 240, 320, 0},
    };
    for (const Case& c : cases) {
        const Resolution scaled = Resolution(c.w, c.h).scale(Resolution(c.tw, c.th));
        EXPECT_EQ(c.rw, scaled.getWidth()) << c.w << "x" << c.h << " into " << c.tw << "x" << c.th;
        EXPECT_EQ(c.rh, scaled.getHeight()) << c.w << "x" << c.h << " into " << c.tw << "x" << c.th;
    }
    Resolution named(640, 480);
    const zutl::String text = static_cast<zutl::String>(named);  // the conversion also stores the text
    EXPECT_EQ("640x480", text);
    EXPECT_EQ("640x480", named.scale(Resolution(0, 0)).getText());
    EXPECT_TRUE(named.scale(Resolution(320, 320)).getText().empty());
}

TEST(ResolutionTest, BinaryFormIsEightBytes)
{
    // The negative height exercises the signed field; the expected bytes and the golden file fix
    // the exact layout.
    const Resolution r(352, -2);
    std::vector<uint8_t> bytes(r.getBinLength());
    ASSERT_EQ(8u, bytes.size());
    EXPECT_EQ(8u, r.toBin(bytes.data()));
    EXPECT_EQ((std::vector<uint8_t>{0x60, 0x01, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}), bytes);
    ZU_EXPECT_GOLDEN("zuvl_Resolution_352_minus2.bin", bytes);
    Resolution back;
    // fromBin reads eight bytes and returns that count; a seven-byte buffer throws.
    EXPECT_EQ(8u, back.fromBin(bytes.data(), 8));
    EXPECT_EQ(r, back);
    EXPECT_THROW(back.fromBin(bytes.data(), 7), zutl::Exception);
    EXPECT_EQ(815u, back.getTypeId());
    EXPECT_EQ("Resolution", back.getTypeName());
}

TEST(ResolutionTest, HasNoXmlForm)
{
    const Resolution r(1, 1);
    // Both toXML overloads and fromXML raise "Not implemented", with this exact prefix in the
    // text.
    const std::string path = "../../../../../libraries/src/video/zuvl_Resolution (26): zuvl::Resolution::";
    EXPECT_EQ(path + "toXML() - Not implemented", zutest::raisedText([&] { r.toXML(); }));
    EXPECT_EQ(path + "toXML() - Not implemented", zutest::raisedText([&] { r.toXML("tag"); }));
    EXPECT_EQ(path + "fromXML() - Not implemented", zutest::raisedText([&] { Resolution(r).fromXML("<a/>"); }));
}

}  // namespace
