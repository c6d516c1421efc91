/*
 * Tests FlatImage<N>, a fixed-channel wrapper around an mImage record, mainly its binary form: one
 * channel byte followed by three 32-bit fields for width, height and byte count, then the pixels.
 * The form helper builds such byte strings by hand so tests can feed fromBin malformed input and
 * check the count of bytes it reports reading. Other tests cover buffer reuse and failed
 * allocation (through the zu_alloc counters), resize and setAll, copies, resolution checks against
 * MultiImage, the XML stubs and the file round trip.
 */
#include "zuil_FlatImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuil_MultiImage.h"
#include "zuil_test_util.h"
#include "zusl_Serializable.h"

using zuil::FlatImage;
using zuiltest::binOf;
using zuiltest::bytesOf;
using zuiltest::put32;
using zutest::raisedText;

namespace {

// Fills each byte with first + i; the cast to uint8_t makes values wrap after 255.
template <uint8_t N>
FlatImage<N> makeImage(uint32_t w, uint32_t h, uint8_t first)
{
    FlatImage<N> img;
    EXPECT_TRUE(img.resize(w, h));
    for (uint32_t i = 0; i < img.mImage.size; ++i)
        img.mImage.data[i] = static_cast<uint8_t>(first + i);
    return img;
}

// The header is 13 bytes (1 channel byte plus three put32 fields) before the pixel bytes.
std::vector<uint8_t> form(uint8_t channels, uint32_t w, uint32_t h, uint32_t byteCount,
                          const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out{channels};
    put32(out, w);
    put32(out, h);
    put32(out, byteCount);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// An empty image writes only its 13-byte header, and reading that header into a filled 2x2 image
// frees its buffer and leaves it empty.
TEST(FlatImageTest, EmptyImageWritesThirteenBytesAndReadsBackEmpty)
{
    FlatImage<4> empty;
    EXPECT_EQ(4u, empty.mImage.channels);
    const std::vector<uint8_t> bytes = binOf(empty);
    EXPECT_EQ(form(4, 0, 0, 0, {}), bytes);

    FlatImage<4> back = makeImage<4>(2, 2, 1);
    EXPECT_EQ(13u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(0u, back.getWidth());
    EXPECT_EQ(nullptr, back.mImage.data);
}

TEST(FlatImageTest, BinaryFormMatchesGoldenBytesAndReadsBack)
{
    const FlatImage<1> grey = makeImage<1>(3, 2, 1);
    const std::vector<uint8_t> bytes = binOf(grey);
    EXPECT_EQ(form(1, 3, 2, 6, {1, 2, 3, 4, 5, 6}), bytes);
    ZU_EXPECT_GOLDEN("zuil_FlatImage_grey_3x2.bin", bytes);

    const FlatImage<4> colour = makeImage<4>(1, 2, 10);
    ZU_EXPECT_GOLDEN("zuil_FlatImage_colour_1x2.bin", binOf(colour));

    FlatImage<1> back;
    // fromBin answers the bytes it used: 13 header bytes plus 6 pixels gives 19.
    EXPECT_EQ(19u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(3u, back.getWidth());
    EXPECT_EQ(2u, back.getHeight());
    EXPECT_EQ(bytesOf(grey.mImage), bytesOf(back.mImage));
}

// The byte count field says 99, but 2x1 pixels are read, so 15 bytes (13 + 2) are used and the
// field is not what decides the pixel count.
TEST(FlatImageTest, ReadsPixelCountFromSizesNotFromByteCountField)
{
    const std::vector<uint8_t> bytes = form(1, 2, 1, 99, {7, 8});
    FlatImage<1> img;
    EXPECT_EQ(15u, img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ((std::vector<uint8_t>{7, 8}), bytesOf(img.mImage));
}

// When the incoming width and height match the current ones, fromBin writes into the existing
// buffer and makes no allocation.
TEST(FlatImageTest, ReusesBufferWhenSizeIsUnchanged)
{
    FlatImage<1> img = makeImage<1>(2, 1, 0);
    const uint8_t* before = img.mImage.data;
    const std::vector<uint8_t> bytes = form(1, 2, 1, 2, {5, 6});
    const uint64_t allocations = zu_alloc_count();
    EXPECT_EQ(15u, img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(before, img.mImage.data);
    EXPECT_EQ(allocations, zu_alloc_count());
}

// A 4-channel form read into FlatImage<1> throws and the old 2x2 pixels remain.
TEST(FlatImageTest, OtherChannelCountThrowsAndKeepsImage)
{
    const std::vector<uint8_t> bytes = binOf(makeImage<4>(1, 1, 0));
    FlatImage<1> img = makeImage<1>(2, 2, 3);
    const std::string message = raisedText([&] { img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())); });
    EXPECT_TRUE(
        zuiltest::isLocated(message, "zuil_FlatImage", "zuil::FlatImage::fromBin(...) - image channels do not match."))
        << message;
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 5, 6}), bytesOf(img.mImage));
}

TEST(FlatImageTest, RefusesFormsThatTheBytesCannotHold)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case must raise kFromBinFailed: an empty or short input, too few pixel bytes, a width
    // times height above 32 bits (0xFFFFFFFF squared), a byte total of 0x10000 * 0x10000 = 2^32,
    // or a 4x4 size whose 16 pixel bytes are missing whatever the byte count says.
    const Case cases[] = {
        {"nothing", {}},
        {"header cut", {1, 2, 0, 0, 0, 1, 0}},
        {"pixels cut", form(1, 2, 2, 4, {1, 2, 3})},
        {"size beyond 32 bits", form(1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {1, 2, 3})},
        {"bytes beyond 32 bits", form(1, 0x10000u, 0x10000u, 0, {})},
        {"byte count lies", form(1, 4, 4, 2, {1, 2})},
    };
    for (const Case& c : cases) {
        FlatImage<1> img = makeImage<1>(1, 2, 9);
        const std::string message = raisedText(
            [&] { img.fromBin(c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<uint32_t>(c.bytes.size())); });
        EXPECT_EQ(zusl::kFromBinFailed, message) << c.name;
        EXPECT_EQ((std::vector<uint8_t>{9, 10}), bytesOf(img.mImage)) << c.name;
    }
}

TEST(FlatImageTest, FailedAllocationAnswersZeroAndKeepsImage)
{
    FlatImage<1> img = makeImage<1>(1, 1, 4);
    const std::vector<uint8_t> bytes = form(1, 2, 2, 4, {1, 2, 3, 4});
    // Making the next allocation fail makes fromBin answer 0 and keep the original one-pixel
    // image; the fail switch is reset before the checks so later allocations work.
    zu_alloc_fail_next(1);
    EXPECT_EQ(0u, img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    zu_alloc_fail_next(0);
    EXPECT_EQ((std::vector<uint8_t>{4}), bytesOf(img.mImage));

    zu_alloc_fail_next(1);
    EXPECT_FALSE(img.resize(8, 8));
    zu_alloc_fail_next(0);
    // The record is left empty, so the next resize allocates again.
    EXPECT_TRUE(img.resize(8, 8));
    EXPECT_NE(nullptr, img.mImage.data);
}

// Resizing to the same size keeps the pixels, a new size zero-fills, and a third argument sets the
// fill byte.
TEST(FlatImageTest, ResizeKeepsPixelsForSameSizeAndZeroesForAnother)
{
    FlatImage<1> img = makeImage<1>(2, 2, 1);
    EXPECT_TRUE(img.resize(2, 2));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), bytesOf(img.mImage));
    EXPECT_TRUE(img.resize(3, 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), bytesOf(img.mImage));
    EXPECT_TRUE(img.resize(2, 1, 0x7F));
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 0x7F}), bytesOf(img.mImage));
    EXPECT_TRUE(img.setAll(5));
    EXPECT_EQ((std::vector<uint8_t>{5, 5}), bytesOf(img.mImage));
}

TEST(FlatImageTest, SetAllOnEmptyImageKeepsItEmpty)
{
    FlatImage<4> img;
    EXPECT_TRUE(img.setAll(3));
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(nullptr, img.mImage.data);
}

// clear also resets the channel count to 0; resize brings back N channels and zeroes the 2x1
// buffer.
TEST(FlatImageTest, ClearThenResizeGivesZeroedImageWithNChannels)
{
    FlatImage<4> img = makeImage<4>(1, 1, 1);
    img.clear();
    EXPECT_EQ(0u, img.mImage.channels);
    EXPECT_TRUE(img.empty());
    EXPECT_TRUE(img.resize(2, 1));
    EXPECT_EQ(4u, img.mImage.channels);
    EXPECT_EQ(std::vector<uint8_t>(8, 0), bytesOf(img.mImage));
}

// The copy has its own buffer with equal bytes; self-assignment through the alias keeps the
// values.
TEST(FlatImageTest, CopiesAndAssignmentsKeepValues)
{
    const FlatImage<1> source = makeImage<1>(2, 1, 7);
    FlatImage<1> copy(source);
    EXPECT_EQ(bytesOf(source.mImage), bytesOf(copy.mImage));
    EXPECT_NE(source.mImage.data, copy.mImage.data);

    FlatImage<1>& alias = copy;
    copy = alias;
    EXPECT_EQ((std::vector<uint8_t>{7, 8}), bytesOf(copy.mImage));

    // A source without pixels leaves the target as it was.
    const FlatImage<1> empty;
    copy = empty;
    EXPECT_EQ((std::vector<uint8_t>{7, 8}), bytesOf(copy.mImage));
    EXPECT_EQ(2u, copy.getWidth());
}

// checkResolution compares width and height in both directions with MultiImage, and becomes false
// once the height changes to 2.
TEST(FlatImageTest, ComparesResolutionWithOtherImageClasses)
{
    FlatImage<1> grey = makeImage<1>(4, 3, 0);
    zuil::MultiImage multi(zuil::MultiImage::FlatGray);
    multi = grey.mImage;
    EXPECT_TRUE(grey.checkResolution(multi));
    EXPECT_TRUE(multi.checkResolution(grey));
    grey.resize(4, 2);
    EXPECT_FALSE(grey.checkResolution(multi));
}

TEST(FlatImageTest, HasNoXmlFormAndAnswersItsTypeId)
{
    FlatImage<3> img;
    EXPECT_EQ(706u, img.getTypeId());
    EXPECT_EQ("zuil_FlatImage", img.getTypeName());
    EXPECT_EQ("zuil::FlatImage::toXML() - not implemented.", raisedText([&] { img.toXML(); }));
    EXPECT_EQ("zuil::FlatImage::fromXML() - not implemented.", raisedText([&] { img.fromXML("<a/>"); }));
}

// Writing to a file in a fresh temp directory and reading it back gives the same pixel bytes.
TEST(FlatImageTest, FileFormRoundTrips)
{
    const std::string path = zutest::makeTempDir() + "/flat.bin";
    const FlatImage<4> img = makeImage<4>(2, 1, 40);
    ASSERT_TRUE(img.toFile(path.c_str()));
    FlatImage<4> back;
    ASSERT_TRUE(back.fromFile(path.c_str()));
    EXPECT_EQ(bytesOf(img.mImage), bytesOf(back.mImage));
}

}  // namespace
