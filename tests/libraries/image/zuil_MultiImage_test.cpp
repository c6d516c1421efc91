/*
 * Checks MultiImage, which keeps several representations of one frame under a type bit set: flat
 * colour in BGRY byte order, flat grey, LABA and JPEG. The tests cover how assigning a zu_image
 * record or another image fills the representations whose bits are set. They check the binary
 * form: a 32-bit code, a channel count byte, width, height and pixels for flat forms, or code 4
 * and a 32-bit length for JPEG. Hostile forms and wrong record kinds must raise located messages
 * and leave the bits and pixels untouched. Repeated same-size assignments must not allocate.
 */
#include "zuil_MultiImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuil_Conversion.h"
#include "zuil_test_util.h"
#include "zusl_Serializable.h"

using zuil::FlatImage;
using zuil::MultiImage;
using zuiltest::binOf;
using zuiltest::bytesOf;
using zuiltest::put32;
using zuiltest::Record;
using zutest::raisedText;

namespace {

// True when the message names the zuil_MultiImage source unit and ends with "MultiImage::"
// followed by the given text.
bool located(const std::string& message, const std::string& text)
{
    return zuiltest::isLocated(message, "zuil_MultiImage", std::string("MultiImage::") + text);
}

// A 2 x 1 colour frame: blue, green, red, luma per pixel.
const std::vector<uint8_t> kColour = {10, 20, 30, 40, 200, 100, 50, 60};

// Header is 4 code bytes, 1 channel byte and two 4-byte sizes, so 13 bytes before the pixels.
std::vector<uint8_t> flatForm(uint32_t code, uint8_t channels, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    put32(out, code);
    out.push_back(channels);
    put32(out, w);
    put32(out, h);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

TEST(MultiImageTest, ColourAndGreyImageWritesColourOnlyAndReadsBackColour)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(3);
    img = frame.im;
    EXPECT_EQ(2u, img.getWidth());
    // Grey is (11 * blue + 59 * green + 30 * red) / 100. For the first pixel that is (110 + 1180 +
    // 900) / 100 = 21, and for the second 9600 / 100 = 96.
    EXPECT_EQ((std::vector<uint8_t>{(11 * 10 + 59 * 20 + 30 * 30) / 100, (11 * 200 + 59 * 100 + 30 * 50) / 100}),
              bytesOf(img.getFlatGray().mImage));

    const std::vector<uint8_t> bytes = binOf(img);
    // With both bits set only the colour form is written, under code 1 with 4 channels.
    EXPECT_EQ(flatForm(1, 4, 2, 1, kColour), bytes);
    ZU_EXPECT_GOLDEN("zuil_MultiImage_colour_2x1.bin", bytes);

    MultiImage back(2);
    // The reader consumes 13 header bytes plus 8 pixel bytes and narrows its bits to colour alone.
    EXPECT_EQ(21u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(1u, back.getTypes());
    EXPECT_EQ(kColour, bytesOf(back.getFlatColor().mImage));
    EXPECT_EQ(2u, back.getWidth());
    EXPECT_EQ(1u, back.getHeight());
}

TEST(MultiImageTest, GreyImageWritesCodeTwo)
{
    Record grey(3, 1, 1, {5, 6, 7});
    MultiImage img(MultiImage::FlatGray);
    img = grey.im;
    const std::vector<uint8_t> bytes = binOf(img);
    EXPECT_EQ(flatForm(2, 1, 3, 1, {5, 6, 7}), bytes);
    ZU_EXPECT_GOLDEN("zuil_MultiImage_grey_3x1.bin", bytes);
}

TEST(MultiImageTest, JpegBitWithEmptyContainerWritesEightBytes)
{
    MultiImage img(MultiImage::JPEG | MultiImage::FlatRGB);
    // An empty container with the JPEG bit writes code 4 and a zero 32-bit length. The colour bit
    // adds nothing to the form.
    EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}), binOf(img));
    MultiImage back;
    const std::vector<uint8_t> bytes = binOf(img);
    EXPECT_EQ(8u, back.fromBin(bytes.data(), 8));
    EXPECT_EQ(4u, back.getTypes());
    EXPECT_EQ(0u, back.getWidth());
}

TEST(MultiImageTest, OneChannelRecordFillsGreyByCopyAndColourFromGrey)
{
    Record grey(2, 1, 1, {7, 9});
    MultiImage img(3);
    img = grey.im;
    EXPECT_EQ((std::vector<uint8_t>{7, 9}), bytesOf(img.getFlatGray().mImage));
    // A one-channel record is copied to grey; colour repeats each grey byte in three channels and
    // puts 255 in the fourth.
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 255, 9, 9, 9, 255}), bytesOf(img.getFlatColor().mImage));
}

TEST(MultiImageTest, RecordWithoutPixelsEmptiesTheImageAndKeepsBits)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(3);
    img = frame.im;
    const zu_image none{};
    // An all-zero record empties every representation but keeps the type bits 3.
    img = none;
    EXPECT_EQ(3u, img.getTypes());
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(nullptr, img.getFlatColor().mImage.data);
    EXPECT_EQ(located(raisedText([&] { img.getFlatGray(); }), "Flat Gray image not set."), true);
}

TEST(MultiImageTest, AssignmentChecksTypesAndChannels)
{
    MultiImage img(MultiImage::JPEG);
    Record two(1, 1, 2);
    // A JPEG-only image accepts no flat record, here a two-channel one.
    EXPECT_TRUE(located(raisedText([&] { img = two.im; }), "operator=(zu_image) - only works on RGB and grey images"));
}

TEST(MultiImageTest, SwapDataHandsBackThePreviousBuffer)
{
    Record first(2, 1, 4, kColour);
    MultiImage img(3);
    img = first.im;
    const uint8_t* held = img.getFlatColor().mImage.data;

    Record second(1, 1, 4, {1, 2, 3, 4});
    const uint8_t* given = second.im.data;
    img.swapData(second.im);
    // swapData hands the record the buffer and width the image held before.
    EXPECT_EQ(held, second.im.data);
    EXPECT_EQ(2u, second.im.width);
    EXPECT_EQ(given, img.getFlatColor().mImage.data);
    EXPECT_EQ(1u, img.getWidth());
    // Grey is rebuilt from the swapped-in pixel: (11 * 1 + 59 * 2 + 30 * 3) / 100 = 219 / 100 = 2.
    EXPECT_EQ((std::vector<uint8_t>{(11 * 1 + 59 * 2 + 30 * 3) / 100}), bytesOf(img.getFlatGray().mImage));

    // Swapping in an empty record empties the image.
    zu_image empty{};
    empty.channels = 4;
    img.swapData(empty);
    EXPECT_EQ(given, empty.data);
    // The buffer handed back now belongs to the test and is freed here.
    zu_free_image(&empty);
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(nullptr, img.getFlatColor().mImage.data);
}

TEST(MultiImageTest, SwapDataRefusesMismatchedBuffers)
{
    MultiImage colourOnly(MultiImage::FlatRGB);
    MultiImage greyOnly(MultiImage::FlatGray);
    Record colour(1, 1, 4), grey(1, 1, 1), three(1, 1, 3);
    EXPECT_TRUE(located(raisedText([&] { colourOnly.swapData(three.im); }),
                        "swapData(zu_image) - only works on RGB or grey images"));
    EXPECT_TRUE(located(raisedText([&] { greyOnly.swapData(colour.im); }),
                        "swapData(zu_image) - a color image can only be swapped for another color image"));
    EXPECT_TRUE(located(raisedText([&] { colourOnly.swapData(grey.im); }),
                        "swapData(zu_image) - a gray image can only be swapped for another gray image"));
    // After a refused swap the record still owns its buffer.
    EXPECT_NE(nullptr, colour.im.data);
}

TEST(MultiImageTest, SetBGRYStoresColourAndLumaAsGrey)
{
    Record frame(2, 1, 4, kColour);
    MultiImage colourOnly(1);
    EXPECT_TRUE(located(raisedText([&] { colourOnly.setBGRY(frame.im); }),
                        "swapBGRY requires at least flatgray and flatbgra images."));
    Record grey(1, 1, 1);
    MultiImage img(3);
    EXPECT_TRUE(located(raisedText([&] { img.setBGRY(grey.im); }), "fromBGRY(zu_image) - only works on BGRYimages"));
    img.setBGRY(frame.im);
    EXPECT_EQ(kColour, bytesOf(img.getFlatColor().mImage));
    // The fourth BGRY channel, 40 and 60, becomes the grey image directly rather than being
    // computed.
    EXPECT_EQ((std::vector<uint8_t>{40, 60}), bytesOf(img.getFlatGray().mImage));
}

TEST(MultiImageTest, SetTypesNeedsAContentBit)
{
    MultiImage img;
    EXPECT_EQ(1u, img.getTypes());
    // A bit set with none of JPEG, grey or colour is refused, and the old bits stay.
    EXPECT_TRUE(located(raisedText([&] { img.setTypes(8); }), "JPEG, Flat Gray or Flat RGB type not set"));
    EXPECT_EQ(1u, img.getTypes());
    // Bit 8 alongside the colour bit 1 is accepted, giving 9.
    img.setTypes(9);
    EXPECT_EQ(9u, img.getTypes());
    EXPECT_TRUE(located(raisedText([&] { MultiImage bad(0); }), "JPEG, Flat Gray or Flat RGB type not set"));
}

TEST(MultiImageTest, ResizeAnswersFalseAndKeepsPixels)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(1);
    img = frame.im;
    // resize answers false and changes neither size nor pixels.
    EXPECT_FALSE(img.resize(5, 5));
    EXPECT_EQ(2u, img.getWidth());
    EXPECT_EQ(kColour, bytesOf(img.getFlatColor().mImage));
}

TEST(MultiImageTest, FormWithoutAValidCodeIsRefusedBeforeTheBitsChange)
{
    // Codes 0, 3, 8 and 5 are not single flat or JPEG codes, so each is refused before the bits
    // change.
    for (uint32_t code : {0u, 3u, 8u, 5u}) {
        MultiImage img(3);
        const std::vector<uint8_t> bytes = flatForm(code, 1, 1, 1, {9});
        EXPECT_TRUE(located(raisedText([&] { img.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())); }),
                            "JPEG, Flat Gray or Flat RGB type not set"))
            << code;
        EXPECT_EQ(3u, img.getTypes()) << code;
    }
}

TEST(MultiImageTest, RefusesHostileFormsAndKeepsTheImage)
{
    std::vector<uint8_t> jpegCut;
    put32(jpegCut, 4);
    put32(jpegCut, 10);
    jpegCut.push_back(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // The cases are: too short for a code, a flat header cut after the channel byte, 3 of 8 pixel
    // bytes, a size whose pixel count overflows, a JPEG length of 10 with one byte, and a JPEG
    // form cut inside its length.
    const Case cases[] = {
        {"no code", {1, 0}, zusl::kFromBinFailed},
        {"flat header cut", {1, 0, 0, 0, 4, 1, 0}, zusl::kFromBinFailed},
        {"pixels cut", flatForm(1, 4, 2, 1, {1, 2, 3}), zusl::kFromBinFailed},
        {"sizes overflow", flatForm(2, 4, 0xFFFFFFFFu, 0xFFFFFFFFu, {1, 2, 3, 4}), zusl::kFromBinFailed},
        {"jpeg length cut", jpegCut, zusl::kFromBinFailed},
        {"jpeg count missing", {4, 0, 0, 0, 1}, zusl::kFromBinFailed},
    };
    for (const Case& c : cases) {
        Record frame(2, 1, 4, kColour);
        MultiImage img(3);
        img = frame.im;
        EXPECT_EQ(c.message, raisedText([&] { img.fromBin(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())); }))
            << c.name;
        // Every refusal must leave the bits, colour pixels and width from before the call.
        EXPECT_EQ(3u, img.getTypes()) << c.name;
        EXPECT_EQ(kColour, bytesOf(img.getFlatColor().mImage)) << c.name;
        EXPECT_EQ(2u, img.getWidth()) << c.name;
    }
    MultiImage img(3);
    const std::vector<uint8_t> threeChannels = flatForm(1, 3, 1, 1, {1, 2, 3});
    // A well-formed 16-byte form with three channels parses but fails the record assignment, still
    // keeping the bits.
    EXPECT_TRUE(located(raisedText([&] { img.fromBin(threeChannels.data(), 16); }),
                        "operator=(zu_image) - only works on RGB and grey images"));
    EXPECT_EQ(3u, img.getTypes());
}

TEST(MultiImageTest, FormWithoutPixelsEmptiesTheImage)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(1);
    img = frame.im;
    const std::vector<uint8_t> bytes = flatForm(2, 1, 0, 5, {});
    // A grey form of width 0 consumes its 13 header bytes, switches the bits to grey, and leaves
    // no colour buffer.
    EXPECT_EQ(13u, img.fromBin(bytes.data(), 13));
    EXPECT_EQ(2u, img.getTypes());
    EXPECT_EQ(nullptr, img.getFlatColor().mImage.data);
}

TEST(MultiImageTest, CopyAssignmentCopiesSetRepresentationsAndFreesOthers)
{
    Record frame(2, 1, 4, kColour);
    MultiImage source(3);
    source = frame.im;
    MultiImage target(1);
    target = source;
    // Copy assignment takes the source's bits and copies each representation it has set.
    EXPECT_EQ(3u, target.getTypes());
    EXPECT_EQ(kColour, bytesOf(target.getFlatColor().mImage));
    EXPECT_EQ(bytesOf(source.getFlatGray().mImage), bytesOf(target.getFlatGray().mImage));

    source.setTypes(2);
    target = source;
    // Once the source has only the grey bit, copying frees the target's colour buffer.
    EXPECT_EQ(nullptr, target.getFlatColor().mImage.data);

    MultiImage copy(target);
    MultiImage& alias = copy;
    copy = alias;
    // Self-assignment, both directly and through the ImageBase form, must keep the grey pixels.
    copy = static_cast<const zuil::ImageBase&>(alias);
    EXPECT_EQ(bytesOf(target.getFlatGray().mImage), bytesOf(copy.getFlatGray().mImage));
    EXPECT_EQ(2u, copy.getWidth());
}

TEST(MultiImageTest, AssignmentFromImageBaseConvertsIntoEachRepresentation)
{
    FlatImage<1> grey;
    grey.resize(2, 1, 33);
    MultiImage img(MultiImage::FlatRGB | MultiImage::FlatGray | MultiImage::FlatLABA);
    img = static_cast<const zuil::ImageBase&>(grey);
    EXPECT_EQ(2u, img.getWidth());
    // A one-channel FlatImage fills colour by repeating the grey value with alpha 255, grey by
    // copy, and LABA from the colour pixels.
    EXPECT_EQ((std::vector<uint8_t>{33, 33, 33, 255, 33, 33, 33, 255}), bytesOf(img.getFlatColor().mImage));
    EXPECT_EQ((std::vector<uint8_t>{33, 33}), bytesOf(img.getFlatGray().mImage));
    FlatImage<4> lab;
    zuil::bgr2lab(img.getFlatColor().mImage, lab.mImage);
    EXPECT_EQ(bytesOf(lab.mImage), bytesOf(img.getFlatLABA().mImage));
}

TEST(MultiImageTest, SetFromFillsOwnBitsFromTheOther)
{
    Record grey(2, 1, 1, {7, 9});
    MultiImage source(MultiImage::FlatGray);
    source = grey.im;
    MultiImage target(MultiImage::FlatRGB);
    // setFrom keeps the target's own bits and fills colour from the source's grey.
    target.setFrom(source);
    EXPECT_EQ(1u, target.getTypes());
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 255, 9, 9, 9, 255}), bytesOf(target.getFlatColor().mImage));
    EXPECT_EQ(2u, target.getWidth());
}

TEST(MultiImageTest, AddTypeDerivesAddedRepresentations)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(MultiImage::FlatRGB);
    img = frame.im;
    img.addType(MultiImage::FlatGray | MultiImage::FlatLABA);
    // Adding grey and LABA to colour gives 1 | 2 | 8 = 11. Grey is 2 x 1 x 1 = 2 bytes and LABA 2
    // x 1 x 4 = 8.
    EXPECT_EQ(11u, img.getTypes());
    EXPECT_EQ(2u, img.getFlatGray().mImage.size);
    EXPECT_EQ(8u, img.getFlatLABA().mImage.size);
}

TEST(MultiImageTest, LabRepresentationIsCopiedOrRecomputed)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(MultiImage::FlatRGB | MultiImage::FlatLABA);
    img = frame.im;
    // Assigning a record fills LABA only on request, so reading it raises.
    EXPECT_TRUE(located(raisedText([&] { img.getFlatLABA(); }), "Flat LABA image not set."));
    FlatImage<4> lab;
    // toLabAlpha computes the conversion when no LABA image is stored; it must equal bgr2lab of
    // the same record.
    ASSERT_TRUE(img.toLabAlpha(lab));
    FlatImage<4> expected;
    zuil::bgr2lab(frame.im, expected.mImage);
    EXPECT_EQ(bytesOf(expected.mImage), bytesOf(lab.mImage));

    img.addType(MultiImage::FlatLABA);  // already set: nothing derived
    // Assigning from an ImageBase fills every set representation, LABA included, so toLabAlpha can
    // copy the stored image.
    img = static_cast<const zuil::ImageBase&>(img.getFlatColor());
    FlatImage<4> copy;
    ASSERT_TRUE(img.toLabAlpha(copy));
    EXPECT_EQ(bytesOf(img.getFlatLABA().mImage), bytesOf(copy.mImage));
}

TEST(MultiImageTest, ToJpegWithoutCodecAnswersFalse)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(1);
    img = frame.im;
    zuil::ImageJPEG jpeg;
    EXPECT_FALSE(img.toJPEG(jpeg));
    // Without the JPEG bit the pointer conversion gives null. With bits 5 it points at the same
    // container the reference conversion gives.
    EXPECT_EQ(nullptr, static_cast<const zuil::ImageJPEG*>(img));
    MultiImage withJpeg(5);
    EXPECT_EQ(&static_cast<const zuil::ImageJPEG&>(withJpeg), static_cast<const zuil::ImageJPEG*>(withJpeg));
}

TEST(MultiImageTest, GrowInPlaceDoublesEveryRepresentation)
{
    Record frame(2, 1, 4, kColour);
    MultiImage img(3);
    img = frame.im;
    img.grow(img);
    EXPECT_EQ(4u, img.getWidth());
    EXPECT_EQ(2u, img.getHeight());
    const zu_image& colour = img.getFlatColor().mImage;
    ASSERT_EQ(4u, colour.width);
    ASSERT_EQ(2u, colour.height);
    // The grown colour image is 4 x 2. Byte 4 * 3 is the blue of pixel 3 in row 0, which comes
    // from the second source pixel. Byte 16 starts row 1 and repeats the first source pixel.
    EXPECT_EQ(kColour[4], colour.data[4 * 3]);
    EXPECT_EQ(kColour[0], colour.data[16]);
    // The grey representation is grown too, to 4 x 2 = 8 bytes.
    EXPECT_EQ(8u, img.getFlatGray().mImage.size);
}

TEST(MultiImageTest, FrameAssignmentAllocatesNothingOnceSized)
{
    Record frame(16, 8, 4);
    MultiImage img(3);
    img = frame.im;
    const uint64_t allocations = zu_alloc_count();
    // The first assignment sized the buffers, so a same-size assignment and setBGRY must reuse
    // them.
    img = frame.im;
    img.setBGRY(frame.im);
    EXPECT_EQ(allocations, zu_alloc_count());
}

TEST(MultiImageTest, HasNoXmlForm)
{
    MultiImage img;
    EXPECT_EQ(22u, img.getTypeId());
    EXPECT_EQ("MultiImage", img.getTypeName());
    EXPECT_TRUE(located(raisedText([&] { img.toXML(); }), "toXML() - not implemented."));
    EXPECT_TRUE(located(raisedText([&] { img.fromXML(""); }), "fromXML() - not implemented."));
}

}  // namespace
