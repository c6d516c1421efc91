/*
 * Tests zuil::ImageJPEG in programs built without a codec. FilledJPEG sets the protected fields
 * directly to get a container that holds bytes, since init refuses bytes here. The cases cover the
 * binary form (a four-byte count, low byte first, then the bytes), refusal and ownership of handed
 * bytes, deep copies, writing and loading files, and codec entry points that answer false.
 */
#include "ImageJPEG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuil_test_util.h"

using zuil::ImageJPEG;
using zuiltest::binOf;
using zutest::raisedText;

namespace {

// A container filled the way a codec's init would fill it; these programs
// have no codec, so only copies of such containers carry bytes.
class FilledJPEG : public ImageJPEG {
public:
    // Byte i holds i truncated to a byte, so copies can be checked position by position; mOwned
    // marks the buffer as the container's own.
    FilledJPEG(uint32_t n, uint32_t width, uint32_t height)
    {
        mData = new unsigned char[n];
        for (uint32_t i = 0; i < n; ++i)
            mData[i] = static_cast<unsigned char>(i);
        mDataSize = n;
        mOwned = true;
        mWidth = width;
        mHeight = height;
    }
};

// With no data, the form is just a count of zero, and reading it back consumes exactly those four
// bytes.
TEST(ImageJPEGTest, EmptyContainerWritesFourZeroBytesAndReadsThemBack)
{
    ImageJPEG jpeg;
    const std::vector<uint8_t> bytes = binOf(jpeg);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), bytes);
    ZU_EXPECT_GOLDEN("zuil_ImageJPEG_empty.bin", bytes);
    EXPECT_EQ(4u, jpeg.fromBin(bytes.data(), 4));
    EXPECT_EQ(nullptr, jpeg.getData());
    EXPECT_EQ(0u, jpeg.getDataSize());
    EXPECT_TRUE(jpeg.empty());
}

TEST(ImageJPEGTest, FormsLongerThanTheBytesThrow)
{
    // The count says 10, but only 8 bytes follow it.
    std::vector<uint8_t> bytes = {10, 0, 0, 0};
    bytes.resize(12, 1);
    ImageJPEG jpeg;
    EXPECT_EQ(zusl::kFromBinFailed, raisedText([&] { jpeg.fromBin(bytes.data(), 12); }));
    // Three bytes cannot even hold the count.
    EXPECT_EQ(zusl::kFromBinFailed, raisedText([&] { jpeg.fromBin(bytes.data(), 3); }));
    // A count of 0xFFFFFFFF with only one byte after it must throw rather than read past the
    // buffer.
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 1};
    EXPECT_EQ(zusl::kFromBinFailed, raisedText([&] { jpeg.fromBin(huge.data(), 5); }));
}

TEST(ImageJPEGTest, BytesWithoutACodecAreRefusedAndFreed)
{
    std::vector<uint8_t> bytes = {3, 0, 0, 0, 0xFF, 0xD8, 0xFF};
    ImageJPEG jpeg;
    // The refused copy is freed by init (the leak checker watches this).
    EXPECT_EQ(0u, jpeg.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(nullptr, jpeg.getData());
    EXPECT_FALSE(jpeg.fromData(bytes.data(), 3));
    const ImageJPEG fromConst(static_cast<const unsigned char*>(bytes.data()), 3);
    EXPECT_EQ(0u, fromConst.getDataSize());
    // Adopted bytes are the caller's: refused, not freed.
    unsigned char own[3] = {1, 2, 3};
    ImageJPEG adopted(own, 3);
    EXPECT_EQ(nullptr, adopted.getData());
    EXPECT_EQ(1, own[0]);
    unsigned char* handed = new unsigned char[4];
    // Bytes handed over as owned are refused as well; true is the owned flag.
    EXPECT_FALSE(jpeg.init(handed, 4, true));
}

TEST(ImageJPEGTest, CopiesOwnTheirBytes)
{
    const FilledJPEG filled(100, 32, 24);
    // The copy gets its own buffer: different address, same 100 bytes, width and height.
    ImageJPEG copy(filled);
    EXPECT_EQ(100u, copy.getDataSize());
    EXPECT_EQ(32u, copy.getWidth());
    EXPECT_EQ(24u, copy.getHeight());
    EXPECT_NE(filled.getData(), copy.getData());
    EXPECT_EQ(0, std::memcmp(filled.getData(), copy.getData(), 100));

    ImageJPEG assigned;
    assigned = filled;
    EXPECT_EQ(100u, assigned.getDataSize());
    ImageJPEG& alias = assigned;
    // Self-assignment must keep the data, not free it before copying.
    assigned = alias;
    EXPECT_EQ(100u, assigned.getDataSize());
    // The last byte is 99, following FilledJPEG's pattern.
    EXPECT_EQ(99, assigned.getData()[99]);

    const std::vector<uint8_t> bytes = binOf(assigned);
    // 4 count bytes + 100 data bytes = 104, and the first count byte is 100.
    EXPECT_EQ(104u, bytes.size());
    EXPECT_EQ(100, bytes[0]);

    // Assigning a fresh empty container clears both the data and the dimensions.
    assigned = ImageJPEG();
    EXPECT_EQ(nullptr, assigned.getData());
    EXPECT_EQ(0u, assigned.getWidth());
}

TEST(ImageJPEGTest, WriteAndLoadFiles)
{
    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/picture.jpg";
    {
        std::ofstream old(path);
        old << "old content";
    }
    ImageJPEG empty;
    // Writing an empty container still succeeds, and it truncates the old content to zero bytes.
    EXPECT_TRUE(empty.write(path.c_str()));
    std::vector<uint8_t> content;
    ASSERT_TRUE(zutest::readFile(path, content));
    EXPECT_TRUE(content.empty());

    const FilledJPEG filled(5, 1, 1);
    EXPECT_TRUE(filled.write(path.c_str()));
    ASSERT_TRUE(zutest::readFile(path, content));
    // Only the raw bytes go to the file, with no count in front.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4}), content);

    ImageJPEG loaded;
    EXPECT_FALSE(loaded.load(path.c_str()));  // no codec
    EXPECT_FALSE(loaded.load((dir + "/missing.jpg").c_str()));
    EXPECT_FALSE(empty.write((dir + "/no/such/dir.jpg").c_str()));
}

TEST(ImageJPEGTest, CodecEntryPointsAnswerFalse)
{
    ImageJPEG jpeg;
    zu_image img{};
    EXPECT_FALSE(jpeg.toFlatImage(img, 4));
    EXPECT_FALSE(jpeg.fromFlatImage(img));
    zuil::Image<zuil::PixelRGB> rgb;
    zuil::Image<zuil::PixelGray> grey;
    EXPECT_FALSE(jpeg.fromPixelImage(rgb));
    EXPECT_FALSE(jpeg.fromPixelImage(grey));
    EXPECT_FALSE(jpeg.toPixelImage(rgb));
    EXPECT_FALSE(jpeg.toPixelImage(grey));
    EXPECT_FALSE(jpeg.resize(2, 2));
    // The type id and name are fixed by this check.
    EXPECT_EQ(702u, jpeg.getTypeId());
    EXPECT_EQ("zuil_ImageJPEG", jpeg.getTypeName());
    EXPECT_EQ("zuil::ImageJEPG::toXML() - not implemented.", raisedText([&] { jpeg.toXML(); }));
    EXPECT_EQ("zuil::ImageJEPG::fromXML() - not implemented.", raisedText([&] { jpeg.fromXML(""); }));
}

}  // namespace
