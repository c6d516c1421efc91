// Colour histogram operations of the tracker.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "zu_core_test_util.h"
#include "zu_histogram_ops.h"
#include "zu_test_support.h"

using zucoretest::Image;

namespace {

// A histogram with the given counts in the given cells.
zu_histogram make(std::initializer_list<std::pair<uint32_t, uint32_t>> cells)
{
    // Only counts and total are filled; xsums and ysums stay zero.
    zu_histogram h{};
    for (const auto& c : cells) {
        h.counts[c.first] = c.second;
        h.total += c.second;
    }
    return h;
}

TEST(HistogramSet, CountsCellsAndOffsetsFromTheBoxCorner)
{
    Image frame(10, 8, 4, 0);
    // Each byte's top two bits give its level: 200 gives 3, 100 gives 1, 40 gives 0.
    // zu_histogram_index takes red, green, blue.
    frame.rectBgr(2, 1, 3, 2, 200, 100, 40);  // blue 3, green 1, red 0: cell 0 | 1 << 2 | 3 << 4 = 52
    zu_histogram h{};
    const zu_bbox box{1, 1, 5, 3};
    ASSERT_EQ(1, zu_histogram_set(&h, &frame.img, nullptr, &box));
    EXPECT_EQ(6u, h.total);  // the black pixels are dark and skipped
    EXPECT_EQ(6u, h.counts[52]);
    // Box x is 1, so the rectangle's columns 2..4 give offsets 1, 2, 3, each in two rows.
    EXPECT_EQ((1u + 2u + 3u) * 2u, h.xsums[52]);
    // Rows 1 and 2 give y offsets 0 and 1, three pixels each.
    EXPECT_EQ(0u * 3u + 1u * 3u, h.ysums[52]);
    EXPECT_EQ(52u, zu_histogram_index(40, 100, 200));
}

TEST(HistogramSet, MaskSkipsMaskedPixelsAndCellZero)
{
    Image frame(4, 4, 4, 30);                  // cell 0 but not dark
    frame.rectBgr(0, 0, 2, 4, 255, 255, 255);  // cell 63
    Image mask(4, 4, 1, 255);
    mask.rect(0, 0, 1, 4, 0);
    const zu_bbox box{0, 0, 4, 4};
    zu_histogram h{};
    ASSERT_EQ(1, zu_histogram_set(&h, &frame.img, nullptr, &box));
    EXPECT_EQ(16u, h.total);
    EXPECT_EQ(8u, h.counts[0]);
    // The mask removes column 0. Of the twelve pixels left, cell 0 is skipped when a mask is
    // given, leaving the four white pixels of column 1.
    ASSERT_EQ(1, zu_histogram_set(&h, &frame.img, &mask.img, &box));
    EXPECT_EQ(4u, h.total);
    EXPECT_EQ(0u, h.counts[0]);
    EXPECT_EQ(4u, h.counts[63]);
}

// Boxes are clipped to the image: nothing outside is read, and a box that
// fits counts as before.
TEST(HistogramSet, ClipsBoxesToTheImage)
{
    Image frame(6, 5, 4, 200);
    struct Case {
        zu_bbox box;
        uint32_t total;
    };
    // The 6 x 5 frame gives 30 pixels. A box of 10 x 10 at (4, 3) clips to 2 x 2; a maximal size
    // at (5, 4) clips to one pixel without overflow; a start at or past the edge gives nothing.
    const Case cases[] = {
        {{0, 0, 6, 5}, 30},
        {{4, 3, 10, 10}, 4},
        {{5, 4, UINT32_MAX, UINT32_MAX}, 1},
        {{6, 0, 1, 1}, 0},
        {{UINT32_MAX - 1, 0, 4, 4}, 0},
    };
    for (const Case& c : cases) {
        zu_histogram h = make({{1, 7}});
        EXPECT_EQ(1, zu_histogram_set(&h, &frame.img, nullptr, &c.box));
        // The 7 preset in cell 1 never shows, so the count starts from zero.
        EXPECT_EQ(c.total, h.total) << c.box.x << "," << c.box.y;
    }
}

TEST(HistogramSet, RefusesWrongImagesAndMasks)
{
    Image grey(4, 4, 1, 200);
    Image frame(4, 4, 4, 200);
    Image smallMask(3, 4, 1, 255);
    const zu_bbox box{0, 0, 4, 4};
    zu_histogram h = make({{5, 3}});
    // A grey frame is refused and the histogram keeps its counts.
    EXPECT_EQ(0, zu_histogram_set(&h, &grey.img, nullptr, &box));
    EXPECT_EQ(3u, h.total);
    EXPECT_EQ(0, zu_histogram_set(&h, &frame.img, &smallMask.img, &box));
    // The mask must be one channel of the frame's size; the frame itself as mask is refused.
    EXPECT_EQ(0, zu_histogram_set(&h, &frame.img, &frame.img, &box));
    EXPECT_EQ(3u, h.total);
    // A null box is refused but clears the histogram's total.
    EXPECT_EQ(0, zu_histogram_set(&h, &frame.img, nullptr, nullptr));
    EXPECT_EQ(0u, h.total);
    EXPECT_EQ(0, zu_histogram_set(nullptr, &frame.img, nullptr, &box));
}

TEST(HistogramCompare, SimilarityDistanceAndOverlap)
{
    const zu_histogram a = make({{1, 2}, {2, 2}});
    const zu_histogram b = make({{3, 5}});
    const zu_histogram c = make({{1, 1}, {3, 1}});
    const zu_histogram empty{};
    EXPECT_FLOAT_EQ(1.0f, zu_histogram_compare(&a, &a));
    EXPECT_FLOAT_EQ(0.0f, zu_histogram_compare(&a, &b));
    // p = (.5, .5, 0), q = (.5, 0, .5): sum = 0 + .5 + .5 = 1.
    EXPECT_FLOAT_EQ(0.5f, zu_histogram_compare(&a, &c));
    // For each pair shown, distance is one minus the compare value.
    EXPECT_FLOAT_EQ(0.5f, zu_histogram_distance(&a, &c));
    EXPECT_FLOAT_EQ(0.5f, zu_histogram_overlap(&a, &c));
    EXPECT_FLOAT_EQ(0.0f, zu_histogram_compare(&a, &empty));
    EXPECT_FLOAT_EQ(1.0f, zu_histogram_distance(&a, &empty));
    EXPECT_FLOAT_EQ(0.0f, zu_histogram_overlap(nullptr, &a));
}

TEST(HistogramBlend, BlendsTruncatedAndCopiesIntoEmpty)
{
    zu_histogram dst = make({{0, 100}, {1, 40}});
    dst.xsums[0] = 1000;
    zu_histogram src = make({{0, 20}, {2, 81}});
    src.xsums[0] = 400;
    ASSERT_EQ(1, zu_histogram_avg(&dst, &src, 0.25f));
    // Each cell becomes dst * 0.75 + src * 0.25, each term truncated: 75 + 5 = 80.
    EXPECT_EQ(75u + 5u, dst.counts[0]);
    EXPECT_EQ(30u, dst.counts[1]);
    EXPECT_EQ(20u, dst.counts[2]);  // trunc(81 * 0.25)
    EXPECT_EQ(750u + 100u, dst.xsums[0]);
    // The total is the sum of the blended counts: 80 + 30 + 20.
    EXPECT_EQ(130u, dst.total);
    zu_histogram blank{};
    // An empty destination takes a copy of the source, sums included.
    ASSERT_EQ(1, zu_histogram_avg(&blank, &src, 0.25f));
    EXPECT_EQ(src.total, blank.total);
    EXPECT_EQ(400u, blank.xsums[0]);
    const zu_histogram black{};
    const zu_histogram before = dst;
    EXPECT_EQ(0, zu_histogram_avg(&dst, &black, 0.25f));  // a black box teaches nothing
    EXPECT_EQ(0, std::memcmp(&before, &dst, sizeof dst));
    // A weight above 1 is refused.
    EXPECT_EQ(0, zu_histogram_avg(&dst, &src, 1.5f));
}

TEST(HistogramArithmetic, AddAndSubtractStopAtZero)
{
    zu_histogram a = make({{0, 5}, {1, 2}});
    const zu_histogram b = make({{0, 3}, {1, 4}});
    ASSERT_EQ(1, zu_histogram_add(&a, &b));
    EXPECT_EQ(8u, a.counts[0]);
    EXPECT_EQ(14u, a.total);
    ASSERT_EQ(1, zu_histogram_sub(&a, &b));
    // The second subtraction takes 4 from 2 in cell 1 and stops at 0, so the total is 2.
    ASSERT_EQ(1, zu_histogram_sub(&a, &b));
    EXPECT_EQ(2u, a.counts[0]);
    EXPECT_EQ(0u, a.counts[1]);
    EXPECT_EQ(2u, a.total);
    EXPECT_EQ(0, zu_histogram_add(nullptr, &b));
    EXPECT_EQ(0, zu_histogram_cpy(&a, nullptr));
    ASSERT_EQ(1, zu_histogram_cpy(&a, &b));
    EXPECT_EQ(7u, a.total);
    ASSERT_EQ(1, zu_histogram_reset(&a));
    EXPECT_EQ(0u, a.total);
}

TEST(HistogramCells, LookupsAndCentreColours)
{
    zu_histogram h = make({{9, 4}, {20, 4}, {3, 2}});
    h.xsums[9] = 10;
    h.ysums[9] = 7;
    uint32_t x = 0, y = 0, top = 0;
    ASSERT_EQ(1, zu_histogram_xy(&h, 9, &x, &y));
    // The cell's mean offsets: 10 / 4 = 2 and 7 / 4 = 1, truncated.
    EXPECT_EQ(2u, x);
    EXPECT_EQ(1u, y);
    // Cell 10 has no count and 64 is out of range, so both are refused.
    EXPECT_EQ(0, zu_histogram_xy(&h, 10, &x, &y));
    EXPECT_EQ(0, zu_histogram_xy(&h, 64, &x, &y));
    EXPECT_FLOAT_EQ(0.4f, zu_histogram_bin_pct(&h, 9));
    EXPECT_FLOAT_EQ(-1.0f, zu_histogram_bin_pct(&h, 64));
    // Cells 9 and 20 both hold 4; the lower index wins.
    EXPECT_EQ(9, zu_histogram_max_bin(&h, &top));
    EXPECT_EQ(4u, top);
    const zu_histogram empty{};
    EXPECT_EQ(0, zu_histogram_max_bin(&empty, nullptr));
    EXPECT_EQ(-1, zu_histogram_max_bin(nullptr, &top));
    uint32_t packed = 0;
    ASSERT_EQ(1, zu_histogram_bin_to_rgb(0, &packed));
    // Each level maps to the centre of its range, 0 to 0x20 and 3 to 0xE0. The packed value holds
    // blue in the high byte, then green, then red.
    EXPECT_EQ(0x202020u, packed);
    ASSERT_EQ(1, zu_histogram_bin_to_rgb(63, &packed));
    EXPECT_EQ(0xE0E0E0u, packed);
    ASSERT_EQ(1, zu_histogram_bin_to_rgb(1 | 2 << 2 | 3 << 4, &packed));
    EXPECT_EQ(0xE0A060u, packed);
    EXPECT_EQ(0, zu_histogram_bin_to_rgb(64, &packed));
    EXPECT_EQ(1.0f, zu_fmin(1.0f, 2.0f));
}

TEST(HistogramFile, WritesIndexColourShareAndCount)
{
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/hist.csv";
    zu_histogram h = make({{1, 1}, {63, 3}});
    zu_histogram_print(path.c_str(), &h);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Each row gives index, red-first colour, share and count; cell 1 of a total of 4 has share
    // 0.25.
    EXPECT_EQ(0u, s.find("Index,Color,Pct,Value\n0,#202020,0.000000,0\n1,#602020,0.250000,1\n"));
    EXPECT_NE(std::string::npos, s.find("\n63,#e0e0e0,0.750000,3\n"));
    const zu_histogram empty{};
    zu_histogram_print(path.c_str(), &empty);
    std::ifstream again(path);
    std::stringstream text2;
    text2 << again.rdbuf();
    // An empty histogram writes share -1 for each cell.
    EXPECT_NE(std::string::npos, text2.str().find("\n5,#606020,-1.000000,0\n"));
    std::remove(path.c_str());
    std::remove(dir.c_str());
}

}  // namespace
