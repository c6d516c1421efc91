/*
 * Checks zuml::ColorHistogram, which puts each RGB color in a bin made from the top bits of each
 * channel. The number of bits per channel comes from the highest set bit of each requested count,
 * and the default is 3 bits, or 512 bins. The tests cover building from counts or from a
 * zu_histogram core, the gap between setBins and initialize, a binary form that ends with the
 * three bit counts, and refusal of bad forms that leaves the histogram as it was.
 */
#include "zuml_ColorHistogram.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuml_test_util.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

using zuml::ColorHistogram;
using zumltest::binOf;
using zumltest::put32;
using zutest::raisedText;

namespace {

// Builds a binary form that has a bin count, a pair count of 0 so that no bin pairs follow, and
// then the three per-channel bit counts.
std::vector<uint8_t> form(uint32_t bins, uint32_t b0, uint32_t b1, uint32_t b2)
{
    std::vector<uint8_t> out;
    put32(out, bins);
    put32(out, 0);
    put32(out, b0);
    put32(out, b1);
    put32(out, b2);
    return out;
}

TEST(ColorHistogramTest, DefaultHasThreeBitsPerChannel)
{
    ColorHistogram h;
    EXPECT_EQ(512u, h.getBinCount());
    // With 3 bits, red 255 keeps its top bits 7, which are the lowest part of the index. Blue sits
    // 6 bits higher, so blue 255 gives 7 << 6.
    EXPECT_EQ(7u, h.getBin(255, 0, 0));
    EXPECT_EQ(7u << 6, h.getBin(0, 0, 255));
    uint32_t packed = 0;
    h.binToColor(7, packed);
    // Bin 7 turns back into the middle of its cell. Red is 7 << 5 + 16 = 240, and green and blue
    // are 0 + 16. Red is packed in the low byte.
    EXPECT_EQ(240u | 16u << 8 | 16u << 16, packed);
    float hue = -1, sat = -1, val = -1;
    h.binToHSV(7, hue, sat, val);
    EXPECT_FLOAT_EQ(0.0f, hue);
    EXPECT_NEAR(240.0f / 255.0f, val, 1e-6);
    // The fourth argument is a count, so bin 7 gains 3. Red 250 falls in the same bin, which holds
    // the whole total, so its normalized value is 1.
    h.addColor(255, 1, 2, 3);
    EXPECT_EQ(3u, h.getBinValue(7));
    EXPECT_FLOAT_EQ(1.0f, h.getValue(250, 0, 0));
}

TEST(ColorHistogramTest, FourBinsPerChannelMatchTheDetectionCoreCells)
{
    // A count of 4 per channel gives 2 bits each and 4 * 4 * 4 = 64 bins, matching the 64 cells of
    // the core histogram.
    ColorHistogram h(4, 4, 4);
    EXPECT_EQ(64u, h.getBinCount());
    EXPECT_EQ(2u, h.getBits(0));
    EXPECT_EQ(2u, h.getBits(2));

    zu_histogram core{};
    core.counts[5] = 9;
    core.counts[63] = 1;
    core.total = 10;
    const ColorHistogram fromCore(core);
    EXPECT_EQ(64u, fromCore.getBinCount());
    EXPECT_EQ(9u, fromCore.getBinValue(5));
    EXPECT_EQ(10u, fromCore.getTotal());
    // The core-built histogram uses the same bit layout as one built from counts (4, 4, 4), so
    // both place a color in the same bin.
    EXPECT_EQ(h.getBin(200, 100, 50), fromCore.getBin(200, 100, 50));
    EXPECT_EQ(63u, fromCore.getBin(255, 255, 255));
}

TEST(ColorHistogramTest, BitsFollowTheHighestSetBitOfEachCount)
{
    // The highest set bit of 2 is bit 1, and counts of 1 and 0 both give 0 bits. A channel count
    // of 0 leaves no bins at all.
    const ColorHistogram h(2, 1, 0);
    EXPECT_EQ(1u, h.getBits(0));
    EXPECT_EQ(0u, h.getBits(1));
    EXPECT_EQ(0u, h.getBits(2));
    EXPECT_EQ(0u, h.getBinCount());
    // 512 would need 9 bits per channel and throws. 511 keeps 8 bits, so red 255 maps to bin 255.
    EXPECT_THROW(ColorHistogram(512, 1, 1), zutl::Exception);
    ColorHistogram ok(511, 1, 1);
    EXPECT_EQ(8u, ok.getBits(0));
    EXPECT_EQ(255u, ok.getBin(255, 0, 0));
}

TEST(ColorHistogramTest, SetBinsKeepsMasksUntilInitialize)
{
    ColorHistogram h;
    // setBins changes the bin count at once, but getBin keeps the old 3-bit masks until initialize
    // rebuilds them.
    h.setBins(4, 4, 4);
    EXPECT_EQ(64u, h.getBinCount());
    EXPECT_EQ(7u, h.getBin(255, 0, 0));  // old masks still in force
    h.initialize();
    EXPECT_EQ(3u, h.getBin(255, 0, 0));
    h.addColor(255, 0, 0);
    // ensureBins does nothing when the bits already match and keeps the counts. With a different
    // count it rebuilds the bins and the total drops to 0.
    h.ensureBins(4, 4, 4);  // same bits: nothing happens
    EXPECT_EQ(1u, h.getTotal());
    h.ensureBins(8, 4, 4);
    EXPECT_EQ(128u, h.getBinCount());
    EXPECT_EQ(0u, h.getTotal());
}

TEST(ColorHistogramTest, BinaryFormCarriesTheBitsAndReadsBack)
{
    ColorHistogram h(4, 4, 4);
    h.addColor(255, 255, 255, 2);
    const std::vector<uint8_t> bytes = binOf(h);
    // 26 bytes: an 8-byte header, 6 bytes for the one non-zero bin (a 16-bit index and a 32-bit
    // count), and 12 bytes for the three bit counts.
    EXPECT_EQ(8u + 6u + 12u, bytes.size());
    ZU_EXPECT_GOLDEN("zuml_ColorHistogram_2bits.bin", bytes);
    ColorHistogram back;
    EXPECT_EQ(26u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(64u, back.getBinCount());
    EXPECT_EQ(2u, back.getBits(1));
    EXPECT_EQ(63u, back.getBin(255, 255, 255));
    EXPECT_EQ(2u, back.getBinValue(63));
    EXPECT_EQ(2u, back.getTotal());
}

TEST(ColorHistogramTest, RefusesBadBitCountsAndKeepsItself)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = form(64, 2, 2, 2);
    cut.resize(cut.size() - 1);
    // Each form is refused: 9 bits is too many; 2 + 2 + 3 bits make 128 cells but there are only
    // 64 bins; there are bits but no bins; a bit count is huge; the last bit count is cut short by
    // one byte.
    const Case cases[] = {
        {"nine bits", form(65535, 9, 0, 0)},
        {"cells beyond the bins", form(64, 2, 2, 3)},
        {"bits without bins", form(0, 1, 0, 0)},
        {"huge bit count", form(64, 0xFFFFFFFFu, 0, 0)},
        {"bits cut", cut},
    };
    // Each case starts from a default histogram that holds one color. It must raise kFromBinFailed
    // and still have 512 bins, 3 red bits and a total of 1.
    for (const Case& c : cases) {
        ColorHistogram h;
        h.addColor(1, 2, 3);
        EXPECT_EQ(zusl::kFromBinFailed,
                  raisedText([&] { h.fromBin(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())); }))
            << c.name;
        EXPECT_EQ(512u, h.getBinCount()) << c.name;
        EXPECT_EQ(3u, h.getBits(0)) << c.name;
        EXPECT_EQ(1u, h.getTotal()) << c.name;
    }
    ColorHistogram h;
    const std::vector<uint8_t> zeroBits = form(1, 0, 0, 0);
    // One bin with zero bits is accepted, and then every color maps to bin 0.
    EXPECT_EQ(20u, h.fromBin(zeroBits.data(), 20));
    EXPECT_EQ(0u, h.getBin(255, 255, 255));
}

TEST(ColorHistogramTest, CopiesKeepBitsAndCounts)
{
    ColorHistogram h(4, 4, 4);
    h.addColor(9, 9, 9, 4);
    ColorHistogram copy(h);
    EXPECT_EQ(h.getBin(200, 0, 0), copy.getBin(200, 0, 0));
    ColorHistogram other;
    other = h;
    ColorHistogram& alias = other;
    // Assigning a histogram to itself through an alias must keep its bins and total.
    other = alias;
    EXPECT_EQ(64u, other.getBinCount());
    EXPECT_EQ(4u, other.getTotal());
    EXPECT_EQ(605u, other.getTypeId());
    EXPECT_EQ("ColorHistogram::toXML( ) - not implemented", raisedText([&] { other.toXML(); }));
    EXPECT_EQ("ColorHistogram::fromXML( ) - not implemented", raisedText([&] { other.fromXML(""); }));
}

}  // namespace
