/*
 * Checks Frame against its binary form, its attributes and its static XML metadata builders. The
 * helpers build the input: grey makes a uniform image, putObject files an object under its own id,
 * and fullFrame fills every part the writer emits. Most binary tests write with zutest::binaryOf
 * and compare against a stored reference file. They then read into a frame that already holds
 * other content, so each test shows which parts the reader replaces and which it leaves. The
 * reader tests cut or alter bytes and expect a throw with the target unchanged.
 */
#include "Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_image.h"
#include "zu_record_test_util.h"
#include "zu_scene_test_util.h"
#include "zu_test_support.h"
#include "zuil_FlatImage.h"

namespace {

using zutest::box;
using zutest::stamp;

// A grey image of the given size, every pixel value v.
zuil::FlatImage<1> grey(uint32_t width, uint32_t height, uint8_t v)
{
    zuil::FlatImage<1> image;
    image.resize(width, height, v);
    return image;
}

void putObject(Frame& frame, const Object& object)
{
    // The key is the object's own id as a signed 32-bit Integer, so lookups such as getObject(3)
    // find it; assigning replaces any object already under that key.
    frame.getObjects()[zutl::Integer(static_cast<int32_t>(object.mId))] = object;
}

// A frame with every part of the binary form filled.
Frame fullFrame()
{
    Frame f;
    f.setTimePosition(stamp(1000000, 42), zutl::ElapsedTime(5042));
    f.mFlags = 0x100;
    f.setOrigin(zutl::url("scopara://m1.localsite/front"));
    f.setProcessFps(12.5);
    putObject(f, zutest::trackedObject(3, {999999}));
    f.mSendObjects = true;
    f.setImage("Processed Image", grey(2, 2, 7), 2);
    f.setImage("Unnamed", grey(2, 2, 9), 2);
    // Only "Processed Image" is both held and named, so only it is written: "Unnamed" is held
    // without a name and "Background Image" is named without an image.
    f.mImageNames.insert("Processed Image");
    f.mImageNames.insert("Background Image");  // named, but no image held
    return f;
}

TEST(FrameTest, DefaultFormMatchesGoldenAndReadsBackEqual)
{
    const Frame f;
    EXPECT_EQ(3u, f.getTypeId());
    EXPECT_EQ("Frame", f.getTypeName());
    EXPECT_EQ(1.0, f.getScale());
    const std::vector<uint8_t> bytes = zutest::binaryOf(f);
    // Stamp, position, flags, attribute count, objects flag, empty name set,
    // image count.
    EXPECT_EQ(9u + 8 + 4 + 4 + 1 + 28 + 4, bytes.size());
    // getBinLength has to predict the written size byte for byte: 9 + 8 + 4 + 4 + 1 + 28 + 4 = 58
    // bytes for the default frame.
    EXPECT_EQ(f.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("Frame_default.bin", bytes);
    // Reading into a filled frame shows the reader replaces rather than merges: flags go back to 0
    // and the held image is no longer set.
    Frame back = fullFrame();
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_TRUE(back == f);
    EXPECT_EQ(0u, back.mFlags);
    EXPECT_FALSE(back.isImageSet("Processed Image", 2));
}

TEST(FrameTest, FullFormMatchesGoldenAndCarriesOnlyNamedImages)
{
    const Frame f = fullFrame();
    const std::vector<uint8_t> bytes = zutest::binaryOf(f);
    EXPECT_EQ(f.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("Frame_full.bin", bytes);

    Frame back;
    back.setScale(3.0);
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_TRUE(back == f);
    EXPECT_EQ(5042, back.getPosition().mMilliseconds);
    EXPECT_EQ(0x100u, back.mFlags);
    EXPECT_EQ("scopara://m1.localsite/front", back.getOrigin());
    EXPECT_EQ(12.5, back.getProcessFps());
    ASSERT_NE(nullptr, back.getObject(3));
    EXPECT_TRUE(back.mSendObjects);
    EXPECT_EQ(2u, back.mImageNames.size());
    EXPECT_TRUE(back.isImageSet("Processed Image", 2));
    EXPECT_EQ(2u, back.getMultiImage("Processed Image").getWidth());
    // Both written names come back in mImageNames, yet only the one that had an image is set;
    // "Unnamed" never travelled.
    EXPECT_FALSE(back.isImageSet("Unnamed", 3));
    EXPECT_FALSE(back.isImageSet("Background Image", 3));
    EXPECT_EQ(3.0, back.getScale());  // not part of the form
    // The image count counts the written images only.
    const size_t countAt = bytes.size() - (4 + 20 + 13 + 4);
    // The count sits 4 + 20 + 13 + 4 = 41 bytes before the end and reads 1, though fullFrame held
    // two images.
    EXPECT_EQ(1u, zusl::getU32(&bytes[countAt]));
}

TEST(FrameTest, FormWithoutObjectsLeavesTheReadersObjects)
{
    Frame f = fullFrame();
    // With mSendObjects false the form carries no objects, and the reader keeps its own object 8
    // instead of emptying its map.
    f.mSendObjects = false;
    Frame back;
    putObject(back, zutest::trackedObject(8, {1}));
    zutest::readFrom(back, zutest::binaryOf(f));
    EXPECT_NE(nullptr, back.getObject(8));
    EXPECT_EQ(nullptr, back.getObject(3));
}

TEST(FrameTest, ObjectsWithoutFullTrackCarryOnlyTheirNewestNode)
{
    Frame f;
    f.mSendObjects = true;
    putObject(f, zutest::trackedObject(1, {1, 2, 3}));
    putObject(f, zutest::trackedObject(2, {4, 5}));
    Frame back;
    // Neither object has a full track, so each arrives with only its newest node: seconds {1, 2,
    // 3} become {3} and {4, 5} become {5}.
    zutest::readFrom(back, zutest::binaryOf(f));
    EXPECT_EQ(std::vector<int32_t>({3}), zutest::trackSeconds(*back.getObject(1)));
    EXPECT_EQ(std::vector<int32_t>({5}), zutest::trackSeconds(*back.getObject(2)));
}

TEST(FrameTest, ClearedImageIsNotSetButStillReadable)
{
    Frame f;
    f.setImage("Native Image", grey(4, 2, 1), 2);
    EXPECT_TRUE(f.isImageSet("Native Image", 3));
    EXPECT_FALSE(f.isImageSet("Native Image", 4));
    // clearImage leaves the name readable with an empty image but not set; clearing an unknown
    // name raises nothing, while reading a name never set does.
    f.clearImage("Native Image");
    f.clearImage("Missing");
    EXPECT_FALSE(f.isImageSet("Native Image", 2));
    EXPECT_TRUE(f.getMultiImage("Native Image").empty());
    const std::string text = zutest::raisedText([&] { f.getMultiImage("Missing"); });
    EXPECT_NE(std::string::npos, text.find("Frame::getImage() - image type not set")) << text;
}

TEST(FrameTest, ProcessingRateAttribute)
{
    Frame f;
    // The default is -1 while the attribute is absent. The setter writes six decimals
    // ("12.500000"), a value above the float range is stored as the largest float, and text with
    // no number reads as 0.
    EXPECT_EQ(-1.0, f.getProcessFps());
    f.setProcessFps(12.5);
    EXPECT_EQ("12.500000", f.getAttribute("processing-frame-rate"));
    EXPECT_EQ(12.5, f.getProcessFps());
    f.setProcessFps(1e300);
    EXPECT_EQ(3.4028234663852886e38, f.getProcessFps());
    f.setAttribute("processing-frame-rate", "abc");
    EXPECT_EQ(0.0, f.getProcessFps());
}

// The attribute is read as its leading decimal number only: strtod alone
// would also take hexadecimal, infinities and NaN.
TEST(FrameTest, ProcessingRateReadsOnlyALeadingDecimalNumber)
{
    struct Case {
        const char* text;
        double fps;
    };
    const Case cases[] = {
        {"0x10", 0.0}, {"0X1p4", 0.0}, {"inf", 0.0},   {"-infinity", 0.0}, {"nan", 0.0}, {"nan(1)", 0.0},  {".", 0.0},
        {"-", 0.0},    {"e5", 0.0},    {"25", 25.0},   {" 7.5fps", 7.5},   {"+3", 3.0},  {"-2.25", -2.25}, {".5", 0.5},
        {"4.", 4.0},   {"1e2", 100.0}, {"1E-1x", 0.1}, {"2e", 2.0},        {"3e+", 3.0}, {"29.97", 29.97},
    };
    // " 7.5fps" gives 7.5, since leading space is skipped and trailing text ignored; "2e" and
    // "3e+" keep only the mantissa because the exponent has no digits; "0x10" gives 0.
    for (const Case& c : cases) {
        Frame f;
        f.setAttribute("processing-frame-rate", c.text);
        EXPECT_EQ(c.fps, f.getProcessFps()) << c.text;
    }
}

TEST(FrameTest, OriginNativeResolutionAndScale)
{
    Frame f;
    // setOrigin answers false for an empty URL or one without a scheme, and keeps the origin it
    // had.
    EXPECT_TRUE(f.setOrigin(zutl::url("scopara://m.s/cam")));
    EXPECT_FALSE(f.setOrigin(zutl::url("")));
    EXPECT_FALSE(f.setOrigin(zutl::url("no-scheme")));
    EXPECT_EQ("scopara://m.s/cam", f.getOrigin());

    zuvl::Resolution r(1, 1);
    // getNativeResolution answers false while the attribute is absent; "320x240" then fills width
    // 320.
    EXPECT_FALSE(f.getNativeResolution(r));
    f.setAttribute("native-resolution", "320x240");
    EXPECT_TRUE(f.getNativeResolution(r));
    EXPECT_EQ(320, r.getWidth());
    f.setAttribute("native-resolution", "bad");
    EXPECT_TRUE(f.getNativeResolution(r));  // true whatever the parse gave
    EXPECT_EQ(320, r.getWidth());

    f.setScale(2.0);
    EXPECT_EQ(2.0, f.getScale());
    f.setScale(0.0);
    f.setScale(5.0);  // the scale is no longer above 0
    EXPECT_EQ(0.0, f.getScale());
    f.setTimePosition(stamp(5), zutl::ElapsedTime(9));
    f.mFlags = 3;
    f.mSendObjects = true;
    f.mImageNames.insert("x");
    putObject(f, zutest::trackedObject(1, {1}));
    // clear resets scale to 1, flags, origin, objects, stamp and position, but keeps mSendObjects
    // and the image names, as the last two checks show.
    f.clear();
    EXPECT_EQ(1.0, f.getScale());
    EXPECT_EQ(0u, f.mFlags);
    EXPECT_EQ("", f.getOrigin());
    EXPECT_TRUE(f.getObjects().empty());
    EXPECT_EQ(0, f.getTimeStamp().getSeconds());
    EXPECT_EQ(0, f.getPosition().mMilliseconds);
    EXPECT_TRUE(f.mSendObjects);
    EXPECT_EQ(1u, f.mImageNames.size());
}

TEST(FrameTest, FramesOrderByTimeThenOrigin)
{
    struct Case {
        int32_t s1;
        uint16_t ms1;
        const char* o1;
        int32_t s2;
        uint16_t ms2;
        const char* o2;
        bool less;
        bool equal;
    };
    // Time decides first: 1 s sorts before 2 s whatever the origins, and 5 ms after 4 ms within a
    // second. At equal times an empty origin sorts before any other, and ".../c" before ".../cam".
    // Equality ignores the position, since a gets 0 ms and b 7 ms yet the last case is equal.
    const Case cases[] = {
        {1, 0, "scopara://b.s/c", 2, 0, "scopara://a.s/c", true, false},
        {1, 5, "", 1, 4, "", false, false},
        {1, 5, "", 1, 5, "scopara://a.s/c", true, false},
        {1, 5, "scopara://a.s/c", 1, 5, "scopara://a.s/cam", true, false},
        {1, 5, "scopara://a.s/c", 1, 5, "scopara://a.s/c", false, true},
    };
    for (const Case& c : cases) {
        Frame a, b;
        a.setTimePosition(stamp(c.s1, c.ms1), zutl::ElapsedTime(0));
        b.setTimePosition(stamp(c.s2, c.ms2), zutl::ElapsedTime(7));
        if (*c.o1)
            a.setOrigin(zutl::url(c.o1));
        if (*c.o2)
            b.setOrigin(zutl::url(c.o2));
        EXPECT_EQ(c.less, a < b) << c.o1 << " " << c.o2;
        EXPECT_EQ(c.equal, a == b) << c.o1 << " " << c.o2;
    }
}

TEST(FrameTest, SetFromKeepsTheImageNamesAndObjectsFlag)
{
    const Frame source = fullFrame();
    Frame target;
    target.mImageNames.insert("Mine");
    // setFrom copies stamp, flags, objects and every held image, named or not, and the frames
    // compare equal; the target still keeps its own mSendObjects (false here) and its one name
    // "Mine".
    target.setFrom(source);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(0x100u, target.mFlags);
    EXPECT_NE(nullptr, target.getObject(3));
    EXPECT_TRUE(target.isImageSet("Unnamed", 2));
    EXPECT_FALSE(target.mSendObjects);
    EXPECT_EQ(1u, target.mImageNames.size());

    // The copy constructor, unlike setFrom, also takes mSendObjects and both image names.
    Frame copy(source);
    EXPECT_TRUE(copy.mSendObjects);
    EXPECT_EQ(2u, copy.mImageNames.size());
    Object out;
    // getObject with an out argument copies object 3 and answers true, or false for an absent id;
    // removeObject answers true once and false when the id is already gone.
    EXPECT_TRUE(copy.getObject(3, out));
    EXPECT_EQ(3u, out.mId);
    EXPECT_FALSE(copy.getObject(4, out));
    EXPECT_TRUE(copy.removeObject(3));
    EXPECT_FALSE(copy.removeObject(3));
}

TEST(FrameTest, XmlFormsAreRefused)
{
    Frame f;
    EXPECT_NE(std::string::npos, zutest::raisedText([&] { f.toXML(); }).find("Frame::toXML() - not implemented"));
    EXPECT_NE(std::string::npos,
              zutest::raisedText([&] { f.fromXML("<Frame/>"); }).find("Frame::fromXML() - not implemented"));
}

TEST(FrameTest, BoxMetadataNormalisedAndInPixels)
{
    struct Case {
        zuml::BoundingBox<int> b;
        int width;
        int height;
        const char* expected;
    };
    // The box is read as left, top, width and height, and the "old" text is replaced. With both
    // sizes above 0 each edge maps to 2x / size - 1: box(80, 60, 160, 120) in 320x240 has left
    // 2·80/320 - 1 = -0.5 and right 2·240/320 - 1 = 0.5. If either size is 0 the output stays in
    // pixels: right = 3 + 5 = 8, centre 5, 7.
    const Case cases[] = {
        {box(0, 0, 320, 240), 320, 240,
         "<BoundingBox left=\"-1\" top=\"-1\" right=\"1\" bottom=\"1\"/> <CenterOfGravity x=\"0\" y=\"0\"/>"},
        {box(0, 0, 320, 240), 0, 240,
         "<BoundingBox left=\"0\" top=\"0\" right=\"320\" bottom=\"240\"/> <CenterOfGravity x=\"160\" y=\"120\"/>"},
        {box(3, 4, 5, 7), 10, 0,
         "<BoundingBox left=\"3\" top=\"4\" right=\"8\" bottom=\"11\"/> <CenterOfGravity x=\"5\" y=\"7\"/>"},
        {box(80, 60, 160, 120), 320, 240,
         "<BoundingBox left=\"-0.5\" top=\"-0.5\" right=\"0.5\" bottom=\"0.5\"/> <CenterOfGravity x=\"0\" y=\"0\"/>"},
        {box(1, 1, 1, 1), 3, 3,
         "<BoundingBox left=\"-0.333333\" top=\"-0.333333\" right=\"0.333333\" bottom=\"0.333333\"/> "
         "<CenterOfGravity x=\"2.98023e-08\" y=\"2.98023e-08\"/>"},  // single precision
    };
    for (const Case& c : cases) {
        zutl::String out = "old";
        Frame::createBBoxMetadata(c.b, c.width, c.height, out);
        EXPECT_EQ(c.expected, out);
    }
}

TEST(FrameTest, FrameAndClassMetadata)
{
    zutl::String out;
    // UtcTimeMsec joins the seconds with a three-digit millisecond part: stamp(12, 5) gives
    // "12005" and stamp(-3, 7) gives "-3007", not -2993.
    EXPECT_TRUE(Frame::createFrameMetadata(stamp(12, 5), ObjectMap(), 320, 240, out));
    EXPECT_EQ("<Frame UtcTimeMsec=\"12005\"><Data></Data></Frame>", out);
    EXPECT_EQ("<Frame UtcTimeMsec=\"0000\"><Data></Data></Frame>", Frame::createEmptyMetadata());

    Object o;
    o.mId = 4;
    o.mClassLabels.insert("human");
    o.mClassLabels.insert("bag");
    o.mClassConfidences["human"] = 0.75;
    // Labels are visited in set order, "bag" then "human". "bag" becomes an Other candidate and is
    // named again under Extension, while "human" becomes Human. A label without a confidence gets
    // Likelihood -1. An object with no labels yields an empty string.
    const zutl::String classXml = Frame::createClassXML(o);
    EXPECT_EQ(
        "<Class><ClassCandidate> <Type>Other</Type> <Likelihood>-1</Likelihood> </ClassCandidate> "
        "<ClassCandidate> <Type>Human</Type> <Likelihood>0.75</Likelihood> </ClassCandidate> "
        "<Extension><OtherTypes><Type>bag</Type><Likelihood>-1</Likelihood></OtherTypes></Extension></Class>",
        classXml);
    EXPECT_EQ("", Frame::createClassXML(Object()));

    ObjectMap objects;
    objects[zutl::Integer(4)] = o;
    // An object with no track gives an all-zero box, and sizes 0, 0 keep it in pixels.
    Frame::createFrameMetadata(stamp(-3, 7), objects, 0, 0, out);
    EXPECT_EQ(
        "<Frame UtcTimeMsec=\"-3007\"><Data><Object ObjectId=\"4\"><Appearance> <Shape>"
        "<BoundingBox left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/> <CenterOfGravity x=\"0\" y=\"0\"/>"
        "</Shape> " +
            classXml + "</Appearance> </Object> </Data></Frame>",
        out);
}

TEST(FrameTest, ReaderRefusesEveryTruncationAndLeavesTheFrame)
{
    const std::vector<uint8_t> bytes = zutest::binaryOf(fullFrame());
    // Every prefix, from empty to one byte short, has to throw, and the target keeps flags 77,
    // object 8 and no image names.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Frame target;
        target.mFlags = 77;
        putObject(target, zutest::trackedObject(8, {1}));
        EXPECT_THROW(zutest::readFrom(target, bytes, n), std::exception) << n;
        EXPECT_EQ(77u, target.mFlags);
        EXPECT_NE(nullptr, target.getObject(8));
        EXPECT_TRUE(target.mImageNames.empty());
    }
}

TEST(FrameTest, ReaderRefusesHostileCounts)
{
    const std::vector<uint8_t> good = zutest::binaryOf(fullFrame());
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // The attribute count follows the 9-byte stamp, the 8-byte position and the 4-byte flags, at
    // byte 21.
    const size_t attributesAt = 9 + 8 + 4;
    const Case cases[] = {
        {"attribute count beyond the entries", attributesAt + 3, 0x40},
        {"attribute name length beyond the form", attributesAt + 4 + 3, 0x40},
        {"image count beyond the images", good.size() - (4 + 20 + 13 + 4) + 3, 0x40},
        {"image code that is no representation", good.size() - (13 + 4), 0x08},
    };
    // Each case changes one byte of a good form; the reader must throw and leave flags at 5.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good);
        bytes[c.at] = c.value;
        Frame target;
        target.mFlags = 5;
        EXPECT_THROW(zutest::readFrom(target, bytes), std::exception) << c.what;
        EXPECT_EQ(5u, target.mFlags) << c.what;
    }
}

}  // namespace
