/*
 * Tests the FrameRequest record, which holds a set of image type names, a frame rate, a tracks
 * flag and a resolution. The default binary form is checked against a fixed byte table and a
 * golden file, and a filled request must round trip. Its XML form throws at the resolution. Broken
 * input, whether cut short or with counts beyond the given bytes, must throw and leave the
 * target's values unchanged. A name set with the wrong element type instead reads as empty and
 * shifts where the resolution is read from.
 */
#include "FrameRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"

namespace {

TEST(FrameRequestTest, DefaultRequestMatchesGolden)
{
    const FrameRequest request;
    EXPECT_EQ(2u, request.getTypeId());
    EXPECT_EQ("FrameRequest", request.getTypeName());
    const std::vector<uint8_t> bytes = zutest::binaryOf(request);
    // tracks 0, fps 5, the set (byte count, element type 501, count 0), 0 x 0.
    const std::vector<uint8_t> expected = {0, 0, 0,    0, 5, 0, 0, 0, 24, 0, 0, 0, 0xF8, 1, 0, 0, 4, 0, 0, 0, 0xF5, 1,
                                           0, 0, 0xF8, 1, 0, 0, 4, 0, 0,  0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0,    0};
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(request.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("FrameRequest_default.bin", bytes);
}

TEST(FrameRequestTest, NamedRequestRoundTrips)
{
    FrameRequest request("Background Image");
    EXPECT_EQ(zusl::Set<zutl::String>({"Background Image"}), request.mImageTypes);
    request.mImageTypes.insert("Activity Image");
    request.mFps = 12;
    request.mTracks = 1;
    request.mResolution = zuvl::Resolution(320, 240);
    const std::vector<uint8_t> bytes = zutest::binaryOf(request);
    // Apart from the set, the form holds 16 fixed bytes, so the total is 16 plus the set's own
    // length.
    EXPECT_EQ(16u + request.mImageTypes.getBinLength(), bytes.size());
    FrameRequest back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(request.mImageTypes, back.mImageTypes);
    EXPECT_EQ(12, back.mFps.getValue());
    EXPECT_EQ(1, back.mTracks.getValue());
    EXPECT_EQ(320, back.mResolution.getWidth());
    EXPECT_EQ(240, back.mResolution.getHeight());
    // An empty name gives an empty set rather than a set holding an empty string.
    EXPECT_EQ(0u, FrameRequest("").mImageTypes.size());
}

TEST(FrameRequestTest, XmlFormStopsAtTheResolution)
{
    const FrameRequest request;
    // toXML throws because the resolution has no XML form, so the test checks the raised text
    // instead of any output.
    const std::string text = zutest::raisedText([&] { request.toXML(); });
    EXPECT_NE(std::string::npos, text.find("zuvl::Resolution::toXML() - Not implemented")) << text;
    FrameRequest kept("Background Image");
    // fromXML is refused and the rate keeps its default of 5.
    EXPECT_FALSE(kept.fromXML("<FrameRequest><fps>9</fps></FrameRequest>"));
    EXPECT_EQ(5, kept.mFps.getValue());
}

// The request arrives from network clients: every broken form is refused
// and the request keeps its values.
TEST(FrameRequestTest, HostileFormsAreRefused)
{
    FrameRequest good("Background Image");
    good.mFps = 7;
    const std::vector<uint8_t> bytes = zutest::binaryOf(good);
    // The set's record starts at byte 8, after the tracks and rate fields of four bytes each.
    const size_t setAt = 8;

    struct Case {
        const char* what;
        size_t at;  // byte to change (SIZE_MAX: none)
        uint8_t value;
        size_t length;  // bytes given
    };
    // Each case either cuts the input at a given length or writes 0x7F into the top byte of a
    // little-endian count. That makes the count far larger than the bytes that follow.
    const Case cases[] = {
        {"no bytes", SIZE_MAX, 0, 0},
        {"cut inside fps", SIZE_MAX, 0, 6},
        {"cut inside the set", SIZE_MAX, 0, setAt + 10},
        {"cut inside the resolution", SIZE_MAX, 0, bytes.size() - 3},
        {"set byte count beyond the form", setAt + 3, 0x7F, bytes.size()},
        {"name count beyond the records", setAt + 4 + 8 + 12 + 3, 0x7F, bytes.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> input(bytes);
        if (c.at != SIZE_MAX)
            input[c.at] = c.value;
        FrameRequest target;
        target.mFps = 3;
        target.mTracks = 1;
        target.mImageTypes.insert("Mine");
        // Every case must throw zutl::Exception and leave rate, tracks and names as set. A reader
        // that stored values before the whole form was checked would fail here.
        EXPECT_THROW(zutest::readFrom(target, input, c.length), zutl::Exception) << c.what;
        EXPECT_EQ(3, target.mFps.getValue()) << c.what;
        EXPECT_EQ(1, target.mTracks.getValue()) << c.what;
        EXPECT_EQ(zusl::Set<zutl::String>({"Mine"}), target.mImageTypes) << c.what;
    }
}

// A name set of integers reads as 0 bytes and empty; the resolution is
// then read from the set's first 8 bytes (its byte count, and the element
// record's type 504), while the rate and the tracks flag are kept.
TEST(FrameRequestTest, IntegerNamesKeepTheRateAndTracks)
{
    FrameRequest sent("Background Image");
    sent.mFps = 7;
    sent.mTracks = 1;
    sent.mResolution = zuvl::Resolution(320, 240);
    std::vector<uint8_t> bytes = zutest::binaryOf(sent);
    const size_t setAt = 8;
    bytes[setAt + 4 + 8] = 0xF8;  // element type 501 becomes 504

    FrameRequest got("Mine");
    // Only 16 bytes are consumed: the rate and tracks are read, the set reads as empty, and the
    // resolution takes the next 8 bytes.
    EXPECT_EQ(16u, zutest::readFrom(got, bytes));
    EXPECT_EQ(7, got.mFps.getValue());
    EXPECT_EQ(1, got.mTracks.getValue());
    EXPECT_TRUE(got.mImageTypes.empty());
    // The width equals the set's byte count and the height equals element type 504, which shows
    // where the resolution was read from.
    EXPECT_EQ(zusl::getI32(&bytes[setAt]), got.mResolution.getWidth());
    EXPECT_EQ(504, got.mResolution.getHeight());
}

}  // namespace
