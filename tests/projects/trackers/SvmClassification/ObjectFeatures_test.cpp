/*
 * Tests ObjectFeatures, a fixed 260-byte record of 65 four-byte integers that getFeatureVal reads
 * by feature id. The defaults, the mapping from ids to slots and the refusal of short input are
 * checked byte by byte. The gradient-orientation histogram keeps a count of weak pixels in id 10
 * and bins strong pixels by angle starting at id 11. It is filled from a region
 * (getRegionOrientHist), from a whole grey image under a mask (generateFeatures) or from a tracked
 * object's box, which is grown and clipped first (setFeatures). Golden files pin the results of
 * the single-precision binning.
 */
#include "ObjectFeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "SvmClassifier.h"
#include "zu_record_test_util.h"
#include "zu_svm_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"

namespace {

using zutest::binaryOf;
using zutest::readFrom;

// Sums feature values over an inclusive range of ids.
int32_t histogramSum(const ObjectFeatures& f, int32_t first, int32_t last)
{
    int32_t sum = 0;
    for (int32_t id = first; id <= last; ++id)
        sum += f.getFeatureVal(id);
    return sum;
}

TEST(ObjectFeatures, NewRecordWritesItsDefaultsAtTheirOffsets)
{
    const ObjectFeatures f;
    const std::vector<uint8_t> bytes = binaryOf(f);
    // 260 bytes hold 65 slots. Offset 240 is slot 60, which holds the feature count 61, and offset
    // 236 is slot 59, which holds the object id.
    ASSERT_EQ(260u, bytes.size());
    EXPECT_EQ(61, zusl::getI32(bytes.data() + 240));
    EXPECT_EQ(0, zusl::getI32(bytes.data() + 236));  // the object id starts at 0
    for (int32_t id = 1; id <= 61; ++id) {
        // Ids 4 and 8 and ids 58 to 61 default to -1; all other ids default to 0.
        const bool minusOne = id == 4 || id == 8 || id >= 58;
        EXPECT_EQ(minusOne ? -1 : 0, f.getFeatureVal(id)) << "id " << id;
    }
    ZU_EXPECT_GOLDEN("ObjectFeatures_default.bin", bytes);
}

TEST(ObjectFeatures, FeatureIdsMapToTheirSlots)
{
    std::vector<uint8_t> bytes(260);
    // Slot i is given 1000 + i, so each value read back names the slot it came from.
    for (uint32_t i = 0; i < 65; ++i)
        zusl::putI32(bytes.data() + 4 * i, static_cast<int32_t>(1000 + i));
    ObjectFeatures f;
    ASSERT_EQ(260u, readFrom(f, bytes));
    struct Case {
        int32_t id;
        int32_t value;
    };
    // Ids 1 to 8 read slots 0 to 7, and id 9 skips to slot 9. Ids 10 to 57 read the slot of the
    // same number, id 58 reads slot 64 and ids 59 to 61 read slots 61 to 63. Any id outside 1 to
    // 61 gives -1.
    const Case cases[] = {{1, 1000},  {8, 1007}, {9, 1009}, {10, 1010}, {57, 1057},      {58, 1064},     {59, 1061},
                          {61, 1063}, {0, -1},   {-5, -1},  {62, -1},   {INT32_MAX, -1}, {INT32_MIN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, f.getFeatureVal(c.id)) << "id " << c.id;
    // Writing the record back reproduces every byte, including the slots that no id reads.
    EXPECT_EQ(bytes, binaryOf(f));
}

TEST(ObjectFeatures, LargeStoredCountNeverWidensTheIdsRead)
{
    std::vector<uint8_t> bytes = binaryOf(ObjectFeatures());
    // A stored count of 100000 still leaves every id above 61 unreadable.
    zusl::putI32(bytes.data() + 240, 100000);
    ObjectFeatures f;
    readFrom(f, bytes);
    EXPECT_EQ(-1, f.getFeatureVal(62));
    EXPECT_EQ(-1, f.getFeatureVal(99999));
}

TEST(ObjectFeatures, ShortFormIsRefusedAndChangesNothing)
{
    std::vector<uint8_t> bytes(260, 0x11);
    for (size_t n : {size_t(0), size_t(1), size_t(259)}) {
        ObjectFeatures f;
        // Input of 0, 1 or 259 bytes raises this exact text and leaves the record at its defaults.
        EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", zutest::raisedText([&] { readFrom(f, bytes, n); }));
        EXPECT_EQ(binaryOf(ObjectFeatures()), binaryOf(f));
    }
}

TEST(ObjectFeatures, XmlFormsRaise)
{
    ObjectFeatures f;
    EXPECT_NE(std::string::npos,
              zutest::raisedText([&] { f.toXML(); }).find("zusl::ObjectFeatureIOStream::toXML() - not implemented"));
    EXPECT_NE(std::string::npos, zutest::raisedText([&] {
                                     f.fromXML("<a/>");
                                 }).find("zusl::ObjectFeatureIOStream::fromXML() - not implemented"));
}

// A one-pixel region over a gradient of the given components.
ObjectFeatures onePixel(int32_t gx, int32_t gy)
{
    ObjectFeatures f;
    zu_image mask{};
    zu_resize_image(&mask, 1, 1, 1, 255);
    const zu_magnitude g{gx, gy};
    // A 1x1 box at offset 0 over a 255 mask adds exactly this one gradient to the histogram.
    f.getRegionOrientHist(zuml::BoundingBox<int>(0, 0, 1, 1), 0, mask, &g);
    zu_free_image(&mask);
    return f;
}

TEST(ObjectFeatures, PixelsAreBinnedByTheirGradient)
{
    struct Case {
        int32_t gx, gy;
        std::vector<std::pair<int32_t, int32_t>> slots;  // (id, value)
    };
    // A pixel with |gx| + |gy| below 200 adds 1 to id 10. A stronger pixel adds a total of 10,
    // split between neighbouring bins by its angle: 0 degrees gives 5 and 5 in ids 11 and 12, and
    // 45 degrees puts all 10 in id 16. The sum check shows that no other bin is touched.
    const Case cases[] = {
        {0, 199, {{10, 1}}},            // weak: counted, not binned
        {-100, 99, {{10, 1}}},          // |gx| + |gy| = 199
        {0, 200, {{11, 5}, {12, 5}}},   // angle 0
        {0, -300, {{11, 5}, {12, 5}}},  // signs do not matter
        {300, 300, {{16, 10}}},         // 45 degrees
        {300, 0, {{20, 5}, {21, 5}}},   // just below 90 degrees
        {16, 300, {{11, 2}, {12, 8}}},  // about 3 degrees
    };
    for (const Case& c : cases) {
        const ObjectFeatures f = onePixel(c.gx, c.gy);
        int32_t expected = 0;
        for (const auto& slot : c.slots) {
            EXPECT_EQ(slot.second, f.getFeatureVal(slot.first)) << c.gx << "," << c.gy << " id " << slot.first;
            expected += slot.second;
        }
        EXPECT_EQ(expected, histogramSum(f, 10, 57)) << c.gx << "," << c.gy;
    }
}

TEST(ObjectFeatures, EveryMaskedPixelIsCountedOnce)
{
    // A fixed seed makes the image and the mask repeat from run to run.
    std::mt19937 random(3);
    zu_image grey{}, mask{};
    zu_init_image(&grey, 37, 29, 1);
    zu_init_image(&mask, 37, 29, 1);
    uint32_t masked = 0;
    for (uint32_t i = 0; i < grey.size; ++i) {
        grey.data[i] = static_cast<uint8_t>(random());
        mask.data[i] = (random() % 3) != 0 ? 255 : 0;
        masked += mask.data[i] != 0 ? 1 : 0;
    }
    ObjectFeatures f;
    ASSERT_TRUE(f.generateFeatures(grey, mask));
    // Each masked pixel adds either 1 to id 10 or 10 across ids 11 to 21, so the bin sum divided
    // by 10 plus the weak count equals the masked count. Ids 22 to 57 stay zero.
    EXPECT_EQ(masked, static_cast<uint32_t>(histogramSum(f, 11, 21) / 10 + f.getFeatureVal(10)));
    EXPECT_EQ(0, histogramSum(f, 22, 57));
    zu_free_image(&grey);
    zu_free_image(&mask);
}

TEST(ObjectFeatures, FlatOrUnmaskedImagesGiveOnlyWeakCounts)
{
    zu_image grey{}, mask{};
    zu_resize_image(&grey, 20, 10, 1, 77);
    zu_resize_image(&mask, 20, 10, 1, 0);
    // Every third pixel of the first 150 is masked with the value 1, giving 50 pixels; any nonzero
    // mask value counts. A flat image has no gradients, so all 50 are weak.
    for (uint32_t i = 0; i < 50; ++i)
        mask.data[i * 3] = 1;
    ObjectFeatures f;
    ASSERT_TRUE(f.generateFeatures(grey, mask));
    EXPECT_EQ(50, f.getFeatureVal(10));
    EXPECT_EQ(0, histogramSum(f, 11, 57));

    // With the mask cleared, even stripes count nothing, not even in id 10.
    zu_resize_image(&mask, 20, 10, 1, 0);
    zutest::paintStripes(grey, 20, 10, zuml::BoundingBox<int>(0, 0, 20, 10), true);
    ASSERT_TRUE(f.generateFeatures(grey, mask));
    EXPECT_EQ(0, histogramSum(f, 10, 57));
    zu_free_image(&grey);
    zu_free_image(&mask);
}

TEST(ObjectFeatures, UnusableImagesGiveAZeroHistogram)
{
    struct Case {
        uint32_t gw, gh, mw, mh;
        bool answer;
    };
    // Mismatched or empty images answer false. Images of 2x2 and 10x2 answer true but add nothing.
    // The starting stripe counts are gone in all four cases, so the histogram is cleared before
    // the images are checked.
    const Case cases[] = {
        {10, 10, 10, 11, false},  // sizes differ
        {0, 0, 0, 0, false},      // empty
        {2, 2, 2, 2, true},       // too small for gradients
        {10, 2, 10, 2, true},
    };
    for (const Case& c : cases) {
        zu_image grey{}, mask{};
        zu_resize_image(&grey, c.gw, c.gh, 1, 9);
        zu_resize_image(&mask, c.mw, c.mh, 1, 255);
        ObjectFeatures f = zutest::stripeFeatures(20, true);
        EXPECT_EQ(c.answer, f.generateFeatures(grey, mask)) << c.gw << "x" << c.gh;
        EXPECT_EQ(0, histogramSum(f, 10, 57));
        zu_free_image(&grey);
        zu_free_image(&mask);
    }
}

TEST(ObjectFeatures, StripesFillOppositeEndsIdenticallyOnEveryTarget)
{
    const ObjectFeatures vertical = zutest::stripeFeatures(24, true);
    const ObjectFeatures horizontal = zutest::stripeFeatures(24, false);
    // A 24x24 stripe image has 22x22 interior pixels with gradients, each adding 5 to two bins:
    // ids 20 and 21 for vertical stripes and ids 11 and 12 for horizontal ones.
    EXPECT_EQ(22 * 22 * 5, vertical.getFeatureVal(20));
    EXPECT_EQ(22 * 22 * 5, vertical.getFeatureVal(21));
    EXPECT_EQ(22 * 22 * 5, horizontal.getFeatureVal(11));
    EXPECT_EQ(22 * 22 * 5, horizontal.getFeatureVal(12));
    // Every angle in one record: the bin weights depend on single-precision
    // arithmetic, which must agree bit for bit across targets.
    zu_image grey{}, mask{};
    zu_init_image(&grey, 64, 48, 1);
    zu_resize_image(&mask, 64, 48, 1, 255);
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            grey.data[y * 64 + x] = static_cast<uint8_t>((x * x * 7 + y * y * 5 + x * y * 3) & 0xFF);
    ObjectFeatures rings;
    ASSERT_TRUE(rings.generateFeatures(grey, mask));
    zu_free_image(&grey);
    zu_free_image(&mask);
    ZU_EXPECT_GOLDEN("ObjectFeatures_stripes.bin", binaryOf(vertical));
    ZU_EXPECT_GOLDEN("ObjectFeatures_angles.bin", binaryOf(rings));
}

TEST(ObjectFeatures, ObjectBoxesAreGrownClippedAndSkipped)
{
    zu_image greyImage{};
    zutest::paintStripes(greyImage, 60, 40, zuml::BoundingBox<int>(0, 0, 60, 40), true);
    zuil::FlatImage<1> grey, mask;
    zu_copy_image(&greyImage, &grey.mImage);
    mask.resize(60, 40, 255);
    zu_free_image(&greyImage);
    struct Case {
        zuml::BoundingBox<int> box;
        bool borderAllowed;
        bool filled;
        int32_t pixels;  // mask pixels counted when filled
    };
    // From the cases, a box grows by 3 on each side, so 1x1 becomes 7x7 and 2x2 becomes 8x8. A box
    // under 8 pixels in either direction is skipped, and every pixel of a filled box is counted.
    // For example, (50, 30, 10, 10) grows to start at (47, 27) with size 16, and clipping to 60x40
    // leaves 13x13 = 169. Without borderAllowed, a grown box that leaves the image (x = -1) is
    // refused.
    const Case cases[] = {
        {{20, 15, 1, 1}, false, false, 0},        // grows to 7 x 7
        {{20, 15, 2, 2}, false, true, 64},        // grows to 8 x 8
        {{2, 15, 10, 10}, false, false, 0},       // grown box reaches the left edge
        {{2, 15, 10, 10}, true, true, 15 * 16},   // clipped to x 0, width 15
        {{50, 30, 10, 10}, true, true, 13 * 13},  // clipped at the far edges
        {{58, 38, 10, 10}, true, false, 0},       // clipped under 8 pixels
        {{70, 50, 5, 5}, true, false, 0},         // outside the image
        {{-100, -100, 5, 5}, true, false, 0},
        {{INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX}, true, false, 0},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true, false, 0},  // clipped to 2 x 2
    };
    for (const Case& c : cases) {
        const Object object = zutest::movingObject(5, c.box, 3000);
        ObjectFeatures f;
        ObjectInfo info;
        const bool filled = f.setFeatures(grey, mask, object, zutl::ElapsedTime(0), c.borderAllowed, info);
        EXPECT_EQ(c.filled, filled) << c.box.x << "," << c.box.y;
        if (filled) {
            EXPECT_EQ(c.pixels, histogramSum(f, 11, 21) / 10 + f.getFeatureVal(10)) << c.box.x;
            EXPECT_EQ(5, f.mObjectId);
            EXPECT_EQ(100, f.getFeatureVal(9));  // 3000 ms / 30
        } else {
            // An unfilled record stays at its defaults.
            EXPECT_EQ(binaryOf(ObjectFeatures()), binaryOf(f));
        }
    }
}

TEST(ObjectFeatures, EmptyTracksMergedBlobsAndSmallGreyImagesAreSkipped)
{
    zuil::FlatImage<1> grey, mask, smallGrey;
    grey.resize(60, 40, 100);
    mask.resize(60, 40, 255);
    smallGrey.resize(30, 20, 100);
    ObjectInfo info;
    ObjectFeatures f;
    const Object empty;
    EXPECT_FALSE(f.setFeatures(grey, mask, empty, zutl::ElapsedTime(0), true, info));

    Object merged{zutl::String("Moving")};
    zusl::List<zutl::Integer> ids;
    ids.push_back(zutl::Integer(4));
    merged.insert(zuml::BoundingBox<int>(20, 15, 10, 10), ids,
                  zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(5000)));
    EXPECT_FALSE(f.setFeatures(grey, mask, merged, zutl::ElapsedTime(0), false, info));

    const Object object = zutest::movingObject(1, zuml::BoundingBox<int>(30, 20, 10, 10));
    // A grey image half the size of the mask is refused. None of the three refusals changes the
    // record.
    EXPECT_FALSE(f.setFeatures(smallGrey, mask, object, zutl::ElapsedTime(0), false, info));
    EXPECT_EQ(binaryOf(ObjectFeatures()), binaryOf(f));
}

}  // namespace
