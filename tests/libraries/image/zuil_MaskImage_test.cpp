/*
 * Checks MaskImage, a one-byte-per-pixel mask painted from polygons with an outside and an inside
 * value, then ANDed into other images by maskImage. Painted masks are compared with a reference
 * built by a per-pixel point-in-polygon test over the same polygons. Polygons whose vertices all
 * pass isNormalized are scaled to the mask size, and all others are taken as pixel coordinates.
 * The tests cover size checks, in-place masking, guarding against wrapped byte counts on
 * hand-filled records, and allocation-free repeat masking.
 */
#include "zuil_MaskImage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zu_alloc.h"
#include "zuil_test_util.h"

using zuil::FlatImage;
using zuil::MaskImage;
using zuiltest::bytesOf;

namespace {

typedef zuml::Polygon2D<float> Poly;

// Adds the points as vertices in the order given.
Poly poly(std::initializer_list<std::pair<float, float>> points)
{
    Poly p;
    for (const auto& xy : points)
        p.addVertex(xy.first, xy.second);
    return p;
}

// The mask that a per-pixel test with Polygon2D<unsigned>::contains gives
// (the polygons' union), for comparison with the painted one.
std::vector<uint8_t> referenceMask(const MaskImage::PolygonList& polygons, uint32_t w, uint32_t h, uint8_t outside,
                                   uint8_t inside)
{
    std::vector<zuml::Polygon2D<unsigned>> pixels;
    for (const Poly& p : polygons) {
        // Polygons with fewer than three vertices enclose nothing and are left out, as the painter
        // does.
        if (p.size() < 3)
            continue;
        // A polygon is scaled only if every one of its vertices is normalised; one vertex outside
        // that range keeps the whole polygon in pixel units.
        bool normalised = true;
        for (const auto& v : p.getVertices())
            normalised = normalised && v.isNormalized();
        zuml::Polygon2D<unsigned> q;
        if (normalised) {
            for (const auto& v : p.getVertices())
                q.addVertex(v.denormalize<unsigned>(w, h));
        } else {
            q = p;
        }
        pixels.push_back(q);
    }
    // Every pixel starts outside; a pixel turns inside as soon as one polygon contains it, so
    // overlaps give the union.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h, outside);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (const auto& q : pixels)
                if (q.contains(x, y)) {
                    out[y * w + x] = inside;
                    break;
                }
    return out;
}

TEST(MaskImageTest, DefaultMaskResizedWithoutPolygonsAnswersFalseAndHoldsZeros)
{
    MaskImage mask;
    EXPECT_EQ(255, mask.getOutsideValue());
    EXPECT_EQ(0, mask.getInsideValue());
    EXPECT_TRUE(mask.empty());
    // resize with no polygons answers false and leaves the pixels zero, not the outside value 255.
    EXPECT_FALSE(mask.resize(4, 4));
    EXPECT_EQ(4u, mask.getWidth());
    EXPECT_EQ(std::vector<uint8_t>(16, 0), bytesOf(mask.mImage));
    EXPECT_FALSE(mask.maskPolygons());
}

TEST(MaskImageTest, SizedConstructorFillsOutsideValue)
{
    MaskImage mask(3, 2, 200, 1);
    EXPECT_EQ(std::vector<uint8_t>(6, 200), bytesOf(mask.mImage));
    EXPECT_TRUE(mask.empty());  // no polygons
}

TEST(MaskImageTest, NormalisedSquarePaintsItsPixelSquare)
{
    MaskImage mask;
    mask.resize(8, 8);
    EXPECT_TRUE(mask.setMaskPolygons({poly({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}})}));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // The corners scale to (2,2) and (6,6). The test expects columns 2 to 6 and rows 2 to
            // 5 inside, so the bottom row at y = 6 stays outside.
            const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 5;
            EXPECT_EQ(inside ? 0 : 255, mask.mImage.data[y * 8 + x]) << x << "," << y;
        }
}

TEST(MaskImageTest, PolygonWithVertexAboveOneIsTakenAsPixels)
{
    MaskImage mask;
    mask.resize(8, 8);
    // x = 1.5 rounds to 2; nothing is scaled by the mask's size.
    const MaskImage::PolygonList list{poly({{0.0f, 0.0f}, {1.5f, 0.0f}, {1.5f, 3.0f}, {0.0f, 3.0f}})};
    EXPECT_TRUE(mask.setMaskPolygons(list));
    EXPECT_EQ(referenceMask(list, 8, 8, 255, 0), bytesOf(mask.mImage));
    // Pixel (2,2) lies on the rounded right edge at x = 2 and is painted, while (3,2) lies past
    // it.
    EXPECT_EQ(0, mask.mImage.data[2 * 8 + 2]);
    EXPECT_EQ(255, mask.mImage.data[2 * 8 + 3]);
    // Row 3 lies on the bottom edge y = 3 and stays outside, like the bottom row of the normalised
    // square.
    EXPECT_EQ(255, mask.mImage.data[3 * 8 + 0]);
}

TEST(MaskImageTest, OverlappingPolygonsPaintTheirUnion)
{
    MaskImage mask;
    mask.resize(10, 10);
    const MaskImage::PolygonList list{poly({{1, 1}, {6, 1}, {6, 6}, {1, 6}}), poly({{4, 4}, {9, 4}, {9, 9}, {4, 9}})};
    EXPECT_TRUE(mask.setMaskPolygons(list));
    EXPECT_EQ(referenceMask(list, 10, 10, 255, 0), bytesOf(mask.mImage));
    // (5,5) lies in both squares, (8,8) only in the second, and (1,8) in neither.
    EXPECT_EQ(0, mask.mImage.data[5 * 10 + 5]);
    EXPECT_EQ(0, mask.mImage.data[8 * 10 + 8]);
    EXPECT_EQ(255, mask.mImage.data[8 * 10 + 1]);
}

TEST(MaskImageTest, PolygonsOfFewerThanThreeVerticesAreSkipped)
{
    MaskImage mask;
    mask.resize(6, 6);
    const MaskImage::PolygonList list{poly({{0.1f, 0.1f}, {0.9f, 0.9f}}), Poly(),
                                      poly({{0, 0}, {3, 0}, {3, 3}, {0, 3}})};
    // Skipped polygons do not make setMaskPolygons fail; the remaining square is still painted.
    EXPECT_TRUE(mask.setMaskPolygons(list));
    EXPECT_EQ(referenceMask(list, 6, 6, 255, 0), bytesOf(mask.mImage));

    // A list whose only polygon has one vertex is still accepted, but it paints nothing, so all 36
    // pixels keep the outside value.
    EXPECT_TRUE(mask.setMaskPolygons({poly({{0.5f, 0.5f}})}));
    EXPECT_EQ(std::vector<uint8_t>(36, 255), bytesOf(mask.mImage));
}

TEST(MaskImageTest, PaintingMatchesThePointInPolygonTest)
{
    // A fixed seed keeps the 60 random rounds the same on every run.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> pixel(-5.0f, 45.0f);
    std::uniform_int_distribution<int> vertices(3, 9);
    for (int round = 0; round < 60; ++round) {
        MaskImage::PolygonList list;
        const int polygons = 1 + round % 3;
        for (int k = 0; k < polygons; ++k) {
            Poly p;
            const int n = vertices(rng);
            // Alternating by round and index mixes normalised and pixel-unit polygons, both across
            // rounds and within one list.
            const bool normalised = (round + k) % 2 == 0;
            for (int i = 0; i < n; ++i) {
                if (normalised)
                    p.addVertex(unit(rng), unit(rng));
                else  // integral and fractional pixel vertices, some off the image
                    p.addVertex(i % 2 ? pixel(rng) : static_cast<float>(static_cast<int>(pixel(rng))), pixel(rng));
            }
            list.push_back(p);
        }
        MaskImage mask;
        const uint32_t w = 37, h = 29;
        EXPECT_FALSE(mask.resize(w, h, 200, 7));  // no polygons yet
        EXPECT_TRUE(mask.setMaskPolygons(list));
        // ASSERT stops at the first mismatched round, which is named in the message.
        ASSERT_EQ(referenceMask(list, w, h, 200, 7), bytesOf(mask.mImage)) << "round " << round;
    }
}

TEST(MaskImageTest, ResizeWithValuesInvertsTheMask)
{
    MaskImage mask;
    mask.resize(8, 8);
    mask.setMaskPolygons({poly({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}})});
    // The four-argument resize repaints the stored polygon with the values swapped and answers
    // true. The inside pixel (3,3) becomes 255 and the corner (0,0) becomes 0.
    EXPECT_TRUE(mask.resize(8, 8, 0, 255));
    EXPECT_EQ(255, mask.mImage.data[3 * 8 + 3]);
    EXPECT_EQ(0, mask.mImage.data[0]);
    // The base's fill form does not paint.
    EXPECT_TRUE(mask.resize(8, 8, static_cast<uint8_t>(9)));
    EXPECT_EQ(std::vector<uint8_t>(64, 9), bytesOf(mask.mImage));
}

TEST(MaskImageTest, MaskImageRefusesSourceOfAnotherSize)
{
    MaskImage mask(8, 6, 255, 0);
    FlatImage<1> source;
    source.resize(8, 8, 50);
    FlatImage<1> dest;
    // A 8 x 6 mask refuses an 8 x 8 source, and the destination is left unallocated.
    EXPECT_FALSE(mask.maskImage(source, dest));
    EXPECT_EQ(nullptr, dest.mImage.data);
}

TEST(MaskImageTest, MaskImageSizesDistinctDestinationAndMasksInPlace)
{
    MaskImage mask;
    mask.resize(8, 8);
    mask.setMaskPolygons({poly({{0, 0}, {4, 0}, {4, 8}, {0, 8}})});
    FlatImage<1> source;
    source.resize(8, 8, 0x5A);
    FlatImage<1> dest;
    // The destination is sized to match the source. Each of its bytes is the source byte 0x5A
    // ANDed with the mask byte at the same index.
    ASSERT_TRUE(mask.maskImage(source, dest));
    ASSERT_EQ(8u, dest.getWidth());
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(static_cast<uint8_t>(0x5A & mask.mImage.data[i]), dest.mImage.data[i]);

    // Masking the source into itself must give the same bytes as masking into a separate image.
    ASSERT_TRUE(mask.maskImage(source, source));
    EXPECT_EQ(bytesOf(dest.mImage), bytesOf(source.mImage));
}

TEST(MaskImageTest, FourChannelPixelsAreAndedWithTheMaskByte)
{
    MaskImage mask(1, 1, 0x0F, 0);
    FlatImage<4> img;
    img.resize(1, 1);
    const uint8_t pixel[] = {10, 20, 30, 40};
    std::copy(pixel, pixel + 4, img.mImage.data);
    ASSERT_TRUE(mask.maskImage(img, img));
    // With no polygons the lone mask byte is 0x0F, and each channel is ANDed with it: 10, 20, 30
    // and 40 become 10, 4, 14 and 8.
    EXPECT_EQ((std::vector<uint8_t>{10, 4, 14, 8}), bytesOf(img.mImage));
}

// Records filled from outside may claim more pixels than their bytes hold;
// the byte counts are compared in 64 bits, so no product wraps on 32-bit.
TEST(MaskImageTest, RefusesRecordsWhoseBytesDoNotCoverTheirSize)
{
    const uint32_t w = 1u << 15, h = (1u << 15) + 1;  // w * h * 4 is 2^17 modulo 2^32
    std::vector<uint8_t> maskBytes(16), pixelBytes(1u << 17), destBytes(16);
    MaskImage mask;
    FlatImage<4> img, dest;
    // The mask record claims w * h bytes but points at only 16.
    mask.mImage = zu_image{maskBytes.data(), w, h, 1, w * h};
    // The pixel record holds 2^17 bytes, which matches w * h * 4 only after a 32-bit wrap. Counted
    // in 64 bits it falls short, so maskImage must refuse.
    img.mImage = zu_image{pixelBytes.data(), w, h, 4, 1u << 17};
    EXPECT_FALSE(mask.maskImage(img, img));

    mask.mImage = zu_image{maskBytes.data(), 2, 2, 1, 4};
    img.mImage = zu_image{pixelBytes.data(), 2, 2, 4, 16};
    // A 2 x 2 four-channel image needs 16 bytes, so a destination claiming only 4 must be refused
    // rather than written past.
    dest.mImage = zu_image{destBytes.data(), 2, 2, 4, 4};  // claims 2 x 2 in 4 bytes
    EXPECT_FALSE(mask.maskImage(img, dest));
    // The buffers belong to the test.
    mask.mImage = zu_image{};
    img.mImage = zu_image{};
    dest.mImage = zu_image{};
}

TEST(MaskImageTest, MaskingAllocatesNothingOnceTheDestinationIsSized)
{
    MaskImage mask;
    mask.resize(32, 24);
    mask.setMaskPolygons({poly({{0.1f, 0.1f}, {0.6f, 0.2f}, {0.4f, 0.9f}})});
    FlatImage<4> source, dest;
    source.resize(32, 24, 0xFF);
    // The first call sizes the destination; the count is taken only after it.
    ASSERT_TRUE(mask.maskImage(source, dest));
    const uint64_t allocations = zu_alloc_count();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mask.maskImage(source, dest));
    // The three later calls reuse that destination, so the allocation counter must not move.
    EXPECT_EQ(allocations, zu_alloc_count());
}

TEST(MaskImageTest, CopiesKeepPolygonsAndValues)
{
    MaskImage mask;
    mask.resize(4, 4, 10, 20);
    mask.setMaskPolygons({poly({{0, 0}, {2, 0}, {2, 2}})});
    // The copy keeps the polygon list, both values and the painted bytes.
    MaskImage copy(mask);
    EXPECT_EQ(1u, copy.getMaskPolygons().size());
    EXPECT_EQ(10, copy.getOutsideValue());
    EXPECT_EQ(bytesOf(mask.mImage), bytesOf(copy.mImage));
    MaskImage& alias = copy;
    copy = alias;
    EXPECT_EQ(20, copy.getInsideValue());
    EXPECT_EQ(bytesOf(mask.mImage), bytesOf(copy.mImage));
    // Self-assignment through a reference must leave values and pixels unchanged.
    EXPECT_EQ(706u, copy.getTypeId());
}

}  // namespace
