/*
 * Tests the zu_image C library: buffer life cycle, regions, channels, borders, thresholds,
 * counting, 3 x 3 erosion and dilation, Sobel, PPM and PGM files, and vertex lists. Img owns one
 * record and frees it at scope end, and its operator& yields the inner zu_image*, so &img goes
 * straight to the C functions. The library answers 1 on success and 0 on refusal, and many tests
 * check that a refused call leaves the target untouched. Morphology is compared against
 * referenceMorph, a plain 3 x 3 loop.
 */
#include "zu_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_test_support.h"

namespace {

// Owns a zu_image for the length of a test.
struct Img {
    // Value-initialised, so a default-built Img holds null data and zero sizes.
    zu_image im{};
    Img() = default;
    Img(uint32_t w, uint32_t h, uint32_t c) { EXPECT_EQ(1, zu_init_image(&im, w, h, c)); }
    ~Img() { zu_free_image(&im); }
    // Copying is deleted because two Img objects would free the same buffer twice.
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
    uint8_t& at(uint32_t x, uint32_t y, uint32_t ch = 0)
    {
        // The offset is (y * width + x) * channels + ch, widened to size_t before multiplying; x
        // 3, y 2 in a 10-wide, 4-channel image gives 92.
        return im.data[(static_cast<size_t>(y) * im.width + x) * im.channels + ch];
    }
    // The overloaded address-of returns the wrapped record, so &img passes a zu_image*;
    // std::addressof would be needed for the Img itself.
    zu_image* operator&() { return &im; }
};

void fillRandomMask(zu_image* img, std::mt19937& rng, int percentOn)
{
    // Each byte draws 0..99, so percentOn is the chance, in percent, that a byte is 255; the rest
    // are 0.
    std::uniform_int_distribution<int> d(0, 99);
    for (uint32_t i = 0; i < img->size; ++i)
        img->data[i] = d(rng) < percentOn ? 255 : 0;
}

// Straightforward 3 x 3 reference of the filters: inner pixels get the
// AND/OR of their neighbourhood, the outermost rows and columns keep
// whatever the target held.
std::vector<uint8_t> referenceMorph(const zu_image* src, const std::vector<uint8_t>& targetBefore, bool erode)
{
    std::vector<uint8_t> out = targetBefore;
    const uint32_t w = src->width, h = src->height;
    // Images under three rows or columns have no inner pixel, so the target stays as it was.
    if (h < 3 || w < 3)
        return out;
    for (uint32_t y = 1; y + 1 < h; ++y) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            // Start from all ones for AND (erode) or zero for OR (dilate), so only the
            // neighbourhood decides.
            uint8_t v = erode ? 0xFF : 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint8_t s = src->data[(y + dy) * w + (x + dx)];
                    v = erode ? (v & s) : (v | s);
                }
            out[y * w + x] = v;
        }
    }
    return out;
}

std::string tempPath(const std::string& leaf)
{
    // Static, so one temporary directory is made on the first call and shared by every file test.
    static const std::string dir = zutest::makeTempDir();
    return dir + "/" + leaf;
}

void writeText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    // An ASSERT in a void helper returns only from the helper, and the caller goes on.
    ASSERT_NE(nullptr, f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

}  // namespace

// ---- life cycle ----

TEST(ZuImageLifeCycle, EnsureKeepsPixelsWhenSizesMatchAndZeroesOtherwise)
{
    Img a(4, 3, 1);
    a.at(2, 1) = 77;
    uint8_t* before = a.im.data;
    // Equal sizes keep both the buffer and its pixels.
    EXPECT_EQ(1, zu_ensure_image(&a, 4, 3, 1));
    EXPECT_EQ(before, a.im.data);
    EXPECT_EQ(77, a.at(2, 1));

    struct Case {
        uint32_t w, h, c;
    };
    // Each change alters one of width, height or channels. The reset to 4 x 3 x 1 that follows
    // also changes sizes, so the marker 9 is cleared each time.
    const Case changes[] = {{5, 3, 1}, {4, 2, 1}, {4, 3, 3}};
    for (const Case& c : changes) {
        a.at(0, 0) = 9;
        ASSERT_EQ(1, zu_ensure_image(&a, c.w, c.h, c.c));
        EXPECT_EQ(c.w * c.h * c.c, a.im.size);
        for (uint32_t i = 0; i < a.im.size; ++i)
            ASSERT_EQ(0, a.im.data[i]);
        ASSERT_EQ(1, zu_ensure_image(&a, 4, 3, 1));
    }
}

TEST(ZuImageLifeCycle, InitReleasesWhatTheRecordHeld)
{
    // LeakSanitizer fails the run if the first buffer is lost.
    zu_image img{};
    ASSERT_EQ(1, zu_init_image(&img, 8, 8, 1));
    // Re-init with other sizes: 2 * 2 * 4 = 16 bytes.
    ASSERT_EQ(1, zu_init_image(&img, 2, 2, 4));
    EXPECT_EQ(16u, img.size);
    zu_free_image(&img);
    EXPECT_EQ(nullptr, img.data);
    EXPECT_EQ(0u, img.width + img.height + img.channels + img.size);
    zu_free_image(nullptr);
}

TEST(ZuImageLifeCycle, ZeroSizeSucceedsWithoutBuffer)
{
    zu_image img{};
    // Zero width gives zero bytes, so no buffer is made, yet the other sizes are stored and the
    // record counts as not valid.
    EXPECT_EQ(1, zu_init_image(&img, 0, 5, 1));
    EXPECT_EQ(nullptr, img.data);
    EXPECT_EQ(5u, img.height);
    EXPECT_EQ(0, zu_image_valid(&img));
    EXPECT_EQ(1, zu_ensure_image(&img, 0, 5, 1));
    zu_free_image(&img);
}

TEST(ZuImageLifeCycle, RefusesSizesThatOverflowAndLeavesRecordEmpty)
{
    struct Case {
        uint32_t w, h, c;
    };
    // 65535 * 65535 = 4294836225 still fits in 32 bits but not once multiplied by 4, and 65536 *
    // 65536 = 2^32 already wraps.
    const Case cases[] = {
        {65536, 65536, 1},   // 2^32 bytes
        {UINT32_MAX, 2, 1},  // pixels overflow 32 bits
        {65535, 65535, 4},   // fits as pixels, not as bytes
        {UINT32_MAX, UINT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        Img img(2, 2, 1);
        testing::internal::CaptureStdout();
        // An overflow is reported on stdout like a failed allocation, and the record is emptied
        // rather than left with its 2 x 2 buffer.
        EXPECT_EQ(0, zu_ensure_image(&img, c.w, c.h, c.c));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ("zu_init_image(...) - Unable to allocate memory for new buffer.\n", out);
        EXPECT_EQ(nullptr, img.im.data);
        EXPECT_EQ(0u, img.im.width + img.im.height + img.im.channels + img.im.size);
    }
}

TEST(ZuImageLifeCycle, FailedAllocationLeavesRecordEmptySoTheNextEnsureAllocates)
{
    zu_image img{};
    zu_alloc_fail_next(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, zu_ensure_image(&img, 16, 8, 1));
    EXPECT_EQ("zu_init_image(...) - Unable to allocate memory for new buffer.\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, img.data);
    EXPECT_EQ(0u, img.width);
    EXPECT_EQ(0, zu_image_valid(&img));
    // Same sizes again: must allocate now, not answer 1 without data.
    EXPECT_EQ(1, zu_ensure_image(&img, 16, 8, 1));
    EXPECT_EQ(1, zu_image_valid(&img));
    zu_free_image(&img);
}

TEST(ZuImageLifeCycle, ResizeFillsWithLowByte)
{
    Img img;
    // The fill value 0x1FE is cut to its low byte, 0xFE.
    ASSERT_EQ(1, zu_resize_image(&img, 3, 2, 4, 0x1FE));
    for (uint32_t i = 0; i < img.im.size; ++i)
        ASSERT_EQ(0xFE, img.im.data[i]);
    EXPECT_EQ(0, zu_resize_image(nullptr, 1, 1, 1, 0));
}

TEST(ZuImageLifeCycle, CopyTakesSizesAndBytes)
{
    Img src(3, 2, 4);
    for (uint32_t i = 0; i < src.im.size; ++i)
        src.im.data[i] = static_cast<uint8_t>(i);
    // 6 * 1 * 4 = 24 = 3 * 2 * 4, so the byte count matches and the buffer is kept while width and
    // height come from the source.
    Img same(6, 1, 4);  // same byte count, other shape: buffer reused
    uint8_t* kept = same.im.data;
    ASSERT_EQ(1, zu_copy_image(&src, &same));
    EXPECT_EQ(kept, same.im.data);
    EXPECT_EQ(3u, same.im.width);
    EXPECT_EQ(2u, same.im.height);
    EXPECT_EQ(0, std::memcmp(src.im.data, same.im.data, src.im.size));

    Img other(1, 1, 1);
    ASSERT_EQ(1, zu_copy_image(&src, &other));
    EXPECT_EQ(24u, other.im.size);
    EXPECT_EQ(0, std::memcmp(src.im.data, other.im.data, src.im.size));

    Img empty;
    // A source without data is refused, and copying an image onto itself answers 1.
    EXPECT_EQ(0, zu_copy_image(&empty, &other));
    EXPECT_EQ(1, zu_copy_image(&src, &src));
}

// Records wrapped around outside buffers (camera frames, received forms) can
// carry a pointer with no pixels, or name the target's own buffer.
TEST(ZuImageLifeCycle, CopyOfARecordWithoutPixelBytesOrOfItsOwnBufferIsSafe)
{
    uint8_t outside[4] = {1, 2, 3, 4};
    // In field order data, width, height, channels, size: a pointer with size 0. The copy takes
    // the sizes but no bytes, so the target's data stays null.
    const zu_image noPixels = {outside, 0, 5, 1, 0};
    Img target;
    ASSERT_EQ(1, zu_copy_image(&noPixels, &target));
    EXPECT_EQ(nullptr, target.im.data);
    EXPECT_EQ(0u, target.im.width);
    EXPECT_EQ(5u, target.im.height);
    EXPECT_EQ(0u, target.im.size);

    Img img(2, 2, 1);
    for (uint32_t i = 0; i < img.im.size; ++i)
        img.im.data[i] = static_cast<uint8_t>(i + 7);
    // A view over the target's own four bytes, reshaped to 4 x 1; the bytes 7..10 come through
    // unchanged although source and target share the buffer.
    const zu_image view = {img.im.data, 4, 1, 1, 4};
    ASSERT_EQ(1, zu_copy_image(&view, &img));
    EXPECT_EQ(4u, img.im.width);
    EXPECT_EQ(1u, img.im.height);
    EXPECT_EQ(7, img.im.data[0]);
    EXPECT_EQ(10, img.im.data[3]);
}

TEST(ZuImageLifeCycle, IndexAndClamp)
{
    Img img(10, 5, 4);
    // (x + y * width) * channels = (3 + 20) * 4 = 92, and a null image gives 0.
    EXPECT_EQ((3u + 2u * 10u) * 4u, zu_image_index(&img, 3, 2));
    EXPECT_EQ(0u, zu_image_index(nullptr, 3, 2));
    // The arguments are value, low and high: 1 rises to 2, and 9 falls to 5.
    EXPECT_EQ(2, zu_clamp(1, 2, 5));
    EXPECT_EQ(5, zu_clamp(9, 2, 5));
    EXPECT_EQ(3, zu_clamp(3, 2, 5));
}

// ---- regions ----

TEST(ZuImageRegions, CropCopiesTheRegionAndRefusesOutsideWithoutWrapping)
{
    Img src(6, 4, 1);
    for (uint32_t i = 0; i < src.im.size; ++i)
        src.im.data[i] = static_cast<uint8_t>(i);
    Img dst(3, 2, 1);
    // A 3 x 2 region at (2, 1) of a 6-wide image starts at byte 1 * 6 + 2 = 8, so its rows read
    // 8..10 and 14..16.
    ASSERT_EQ(1, zu_crop_image(&src, 2, 1, &dst));
    const uint8_t want[] = {8, 9, 10, 14, 15, 16};
    EXPECT_EQ(0, std::memcmp(want, dst.im.data, 6));

    struct Case {
        uint32_t x, y;
    };
    // With a 3 x 2 target the furthest start is x 3, y 2. x 4, y 3 and x 7 overrun, and starts
    // near UINT32_MAX must be refused rather than wrap to a small sum.
    const Case refused[] = {{4, 0}, {0, 3}, {UINT32_MAX - 1, 0}, {0, UINT32_MAX - 1}, {7, 0}};
    for (const Case& c : refused) {
        std::memset(dst.im.data, 0xAA, dst.im.size);
        EXPECT_EQ(0, zu_crop_image(&src, c.x, c.y, &dst)) << c.x << "," << c.y;
        EXPECT_EQ(0xAA, dst.im.data[0]);
    }
    Img colour(3, 2, 4);
    // The channel counts differ.
    EXPECT_EQ(0, zu_crop_image(&src, 0, 0, &colour));
    zu_image flat{};
    flat.width = 3;
    flat.channels = 1;
    // A target with width and channels but no height or buffer still answers 1.
    EXPECT_EQ(1, zu_crop_image(&src, 0, 0, &flat));
}

TEST(ZuImageRegions, PasteWritesTheSourceAndRefusesWhatDoesNotFit)
{
    Img src(2, 2, 1);
    std::memset(src.im.data, 7, 4);
    Img dst(5, 4, 1);
    // The 2 x 2 source at (3, 2) fills columns 3-4 and rows 2-3, exactly the bottom-right corner
    // of the 5 x 4 target.
    ASSERT_EQ(1, zu_paste_image(&src, 3, 2, &dst));
    EXPECT_EQ(7, dst.at(3, 2));
    EXPECT_EQ(7, dst.at(4, 3));
    EXPECT_EQ(0, dst.at(2, 2));
    // One more column or row runs past the edge, and UINT32_MAX must not wrap.
    EXPECT_EQ(0, zu_paste_image(&src, 4, 0, &dst));
    EXPECT_EQ(0, zu_paste_image(&src, UINT32_MAX, 0, &dst));
    EXPECT_EQ(0, zu_paste_image(&src, 0, 3, &dst));
}

TEST(ZuImageRegions, CopyRoiCopiesOnlyTheBox)
{
    Img src(4, 4, 1);
    std::memset(src.im.data, 5, src.im.size);
    Img dst(4, 4, 1);
    std::memset(dst.im.data, 1, dst.im.size);
    // The box fields are x, y, width and height, as the checks below use them: columns 1-2 and
    // rows 1-3.
    const zu_bbox box = {1, 1, 2, 3};
    ASSERT_EQ(1, zu_copy_image_roi(&src, &box, &dst));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ((x >= 1 && x < 3 && y >= 1) ? 5 : 1, dst.at(x, y)) << x << "," << y;
    const zu_bbox outside = {3, 0, 2, 1};
    // This box reaches column 4 of a 4-wide image.
    EXPECT_EQ(0, zu_copy_image_roi(&src, &outside, &dst));
}

TEST(ZuImageRegions, ScaleIsNearestNeighbour)
{
    Img src(4, 2, 1);
    for (uint32_t i = 0; i < 8; ++i)
        src.im.data[i] = static_cast<uint8_t>(10 + i);
    Img dst(2, 1, 1);
    ASSERT_EQ(1, zu_scale_image(&src, &dst));
    EXPECT_EQ(10, dst.at(0, 0));
    // Halving picks source x = 2 * target x, so target column 1 takes 12.
    EXPECT_EQ(12, dst.at(1, 0));
    Img up(8, 4, 1);
    ASSERT_EQ(1, zu_scale_image(&src, &up));
    // Doubling maps (1, 1) to source (0, 0), which is 10, and (7, 3) to (3, 1), which is 10 + 7 =
    // 17.
    EXPECT_EQ(10, up.at(1, 1));
    EXPECT_EQ(17, up.at(7, 3));
    Img colour(2, 1, 4);
    // The channel counts differ, so scaling is refused.
    EXPECT_EQ(0, zu_scale_image(&src, &colour));
}

TEST(ZuImageRegions, ShrinkTakesEverySecondPixel)
{
    Img src(5, 4, 1);
    for (uint32_t i = 0; i < 20; ++i)
        src.im.data[i] = static_cast<uint8_t>(i);
    Img dst(1, 1, 1);
    // The target is resized, 5 x 4 to 2 x 2, and takes the pixels at even x and y: 0, 2, 10, 12.
    ASSERT_EQ(1, zu_shrink_image(&src, &dst));
    ASSERT_EQ(2u, dst.im.width);
    ASSERT_EQ(2u, dst.im.height);
    EXPECT_EQ(0, dst.at(0, 0));
    EXPECT_EQ(2, dst.at(1, 0));
    EXPECT_EQ(10, dst.at(0, 1));
    EXPECT_EQ(12, dst.at(1, 1));
    Img empty;
    // A target with no buffer is refused and left empty, unlike the 1 x 1 target above, which was
    // resized.
    EXPECT_EQ(0, zu_shrink_image(&src, &empty));
    EXPECT_EQ(nullptr, empty.im.data);
}

TEST(ZuImageRegions, GrowReplicatesEachPixelIntoABlock)
{
    Img src(2, 1, 3);
    const uint8_t px[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(src.im.data, px, 6);
    Img dst;
    // An empty target is sized to twice the source in each direction, and each source pixel fills
    // a 2 x 2 block.
    ASSERT_EQ(1, zu_grow_image(&src, &dst));
    ASSERT_EQ(4u, dst.im.width);
    ASSERT_EQ(2u, dst.im.height);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_EQ(px[(x / 2) * 3 + c], dst.at(x, y, c));
}

// ---- channels and borders ----

TEST(ZuImageChannels, ExtractAlphaAndInflate)
{
    Img colour(2, 1, 4);
    const uint8_t px[] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::memcpy(colour.im.data, px, 8);
    Img out;
    // Channel 1 holds 20 and 60; with level 20 the value equal to the level reads 0 and 60 is
    // kept.
    ASSERT_EQ(1, zu_extract_channel(&colour, &out, 1, 20));
    EXPECT_EQ(0, out.at(0, 0));
    EXPECT_EQ(60, out.at(1, 0));
    // Channel index 4 lies beyond the four channels.
    EXPECT_EQ(0, zu_extract_channel(&colour, &out, 4, 0));

    Img grey(2, 1, 1);
    grey.at(0, 0) = 9;
    grey.at(1, 0) = 8;
    // The grey values go into channel 3 of the colour image, and its other channels keep their
    // bytes.
    ASSERT_EQ(1, zu_add_alpha(&grey, &colour));
    EXPECT_EQ(9, colour.at(0, 0, 3));
    EXPECT_EQ(8, colour.at(1, 0, 3));
    EXPECT_EQ(50, colour.at(1, 0, 0));

    Img rgb(1, 1, 3);
    rgb.at(0, 0, 0) = 1;
    rgb.at(0, 0, 1) = 2;
    rgb.at(0, 0, 2) = 3;
    Img bgra;
    // Three channels become four: the first and third are swapped and the fourth is set to 0.
    ASSERT_EQ(1, zu_inflate_image(&rgb, &bgra));
    EXPECT_EQ(3, bgra.at(0, 0, 0));
    EXPECT_EQ(2, bgra.at(0, 0, 1));
    EXPECT_EQ(1, bgra.at(0, 0, 2));
    EXPECT_EQ(0, bgra.at(0, 0, 3));
    // A four-channel source is refused.
    EXPECT_EQ(0, zu_inflate_image(&colour, &bgra));
}

TEST(ZuImageBorders, FillBorderSetsAFrame)
{
    Img img(6, 5, 1);
    ASSERT_EQ(1, zu_fill_border(&img, 2, 9));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            // A 2-wide frame in a 6 x 5 image leaves only columns 2-3 of row 2 inside.
            const bool frame = x < 2 || x >= 4 || y < 2 || y >= 3;
            EXPECT_EQ(frame ? 9 : 0, img.at(x, y)) << x << "," << y;
        }
    // A frame of width 0 is refused.
    EXPECT_EQ(0, zu_fill_border(&img, 0, 1));
    EXPECT_EQ(0, zu_fill_border(&img, 3, 1));  // 2n > height
}

// ---- thresholds and counting ----

TEST(ZuImageThreshold, TableSplitsAtTheThreshold)
{
    uint8_t t[256];
    // Entries below the level become 0 and the rest 255: level 26 splits between 25 and 26, level
    // 0 gives all 255 and level 256 gives all 0.
    ASSERT_EQ(1, zu_threshold_inittable(t, 256, 26));
    EXPECT_EQ(0, t[25]);
    EXPECT_EQ(255, t[26]);
    ASSERT_EQ(1, zu_threshold_inittable(t, 256, 0));
    EXPECT_EQ(255, t[0]);
    ASSERT_EQ(1, zu_threshold_inittable(t, 256, 256));
    EXPECT_EQ(0, t[255]);
    // A table of 255 entries is refused, and so is level 257.
    EXPECT_EQ(0, zu_threshold_inittable(t, 255, 10));
    EXPECT_EQ(0, zu_threshold_inittable(t, 256, 257));
}

TEST(ZuImageThreshold, GrayMapsThroughTheTableAndRefusesMismatches)
{
    uint8_t t[256];
    zu_threshold_inittable(t, 256, 100);
    Img src(3, 1, 1);
    src.at(0, 0) = 99;
    src.at(1, 0) = 100;
    src.at(2, 0) = 255;
    Img dst(3, 1, 1);
    ASSERT_EQ(1, zu_threshold_gray(t, 256, &src, &dst));
    EXPECT_EQ(0, dst.at(0, 0));
    EXPECT_EQ(255, dst.at(1, 0));
    EXPECT_EQ(255, dst.at(2, 0));
    Img wrong(4, 1, 1);
    // The widths differ, and a 128-entry table cannot cover every byte.
    EXPECT_EQ(0, zu_threshold_gray(t, 256, &src, &wrong));
    EXPECT_EQ(0, zu_threshold_gray(t, 128, &src, &dst));
}

// Every byte through every threshold level and through tables that are not
// thresholds, against the plain lookup loop; in place too.
TEST(ZuImageThreshold, GrayEqualsThePlainLookupForEveryTableShape)
{
    Img src(256, 3, 1);
    for (uint32_t x = 0; x < 256; ++x) {
        src.at(x, 0) = static_cast<uint8_t>(x);
        src.at(x, 1) = static_cast<uint8_t>(255 - x);
        // x * 37 + 11 cut to a byte scatters the values, so row 2 is not in order.
        src.at(x, 2) = static_cast<uint8_t>(x * 37 + 11);
    }
    std::vector<std::vector<uint8_t>> tables;
    // Levels 0 to 256 inclusive give 257 threshold tables, the all-255 and all-0 ones among them.
    for (uint32_t level = 0; level <= 256; ++level) {
        std::vector<uint8_t> t(256);
        zu_threshold_inittable(t.data(), 256, level);
        tables.push_back(t);
    }
    std::vector<uint8_t> identity(256), inverted(256, 255), notch(256, 255), soft(256, 0);
    for (uint32_t i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    inverted[0] = 0;
    // This leaves the inverted table at 255 for bytes up to 245 and 0 above them.
    for (uint32_t i = 0; i < 10; ++i)
        inverted[i] = 255, inverted[255 - i] = 0;
    notch[77] = 0;  // 255 with one hole: not a threshold
    for (uint32_t i = 128; i < 256; ++i)
        soft[i] = 254;  // a step to another value
    tables.insert(tables.end(), {identity, inverted, notch, soft});

    for (size_t k = 0; k < tables.size(); ++k) {
        const std::vector<uint8_t>& t = tables[k];
        Img dst(256, 3, 1);
        ASSERT_EQ(1, zu_threshold_gray(t.data(), 256, &src.im, &dst.im));
        Img inPlace(256, 3, 1);
        std::memcpy(inPlace.im.data, src.im.data, src.im.size);
        // Source and target are the same image, so each result must equal the lookup of the
        // original byte.
        ASSERT_EQ(1, zu_threshold_gray(t.data(), 256, &inPlace.im, &inPlace.im));
        for (uint32_t i = 0; i < src.im.size; ++i) {
            ASSERT_EQ(t[src.im.data[i]], dst.im.data[i]) << "table " << k << " byte " << i;
            ASSERT_EQ(t[src.im.data[i]], inPlace.im.data[i]) << "table " << k << " byte " << i;
        }
    }
}

TEST(ZuImageCount, CountsLevelsAtOrAboveValueInsideTheBox)
{
    Img img(4, 3, 1);
    std::memset(img.im.data, 255, img.im.size);
    img.at(0, 0) = 0;
    struct Case {
        zu_bbox box;
        uint32_t value;
        float share;
        uint32_t count;
    };
    // The 3 x 3 box at x 1 holds only 255s, so 9 of 9 are counted. The 2 x 2 corner box includes
    // the single 0, giving 3 of 4 = 0.75. Level 256 matches no byte. The refused boxes give -1 and
    // leave count at 1234.
    const Case cases[] = {
        {{1, 0, 3, 3}, 1, 1.0f, 9},
        {{0, 0, 2, 2}, 1, 0.75f, 3},
        {{0, 0, 4, 3}, 256, 0.0f, 0},
        {{0, 0, 5, 3}, 1, -1.0f, 1234},           // one wider than the image
        {{0, 0, 0, 3}, 1, -1.0f, 1234},           // empty box
        {{UINT32_MAX, 0, 2, 1}, 1, -1.0f, 1234},  // would wrap
        {{0, 1, 4, UINT32_MAX}, 1, -1.0f, 1234},
    };
    for (const Case& c : cases) {
        uint32_t count = 1234;
        EXPECT_FLOAT_EQ(c.share, zu_image_count(&c.box, &img, c.value, &count));
        EXPECT_EQ(c.count, count);
    }
    Img colour(4, 3, 4);
    uint32_t count = 5;
    const zu_bbox box = {0, 0, 1, 1};
    // A four-channel image and a null count pointer are both refused, and count keeps 5.
    EXPECT_FLOAT_EQ(-1.0f, zu_image_count(&box, &colour, 1, &count));
    EXPECT_FLOAT_EQ(-1.0f, zu_image_count(&box, &img, 1, nullptr));
    EXPECT_EQ(5u, count);
}

// ---- erosion and dilation ----

TEST(ZuImageMorphology, ErodingInPlaceRemovesALonePixelAndKeepsTheFrame)
{
    Img mask(8, 6, 1);
    for (uint32_t x = 0; x < 8; ++x) {
        mask.at(x, 0) = 255;
        mask.at(x, 5) = 255;
    }
    mask.at(0, 3) = 255;
    mask.at(7, 2) = 255;
    // (3, 3) is an inner pixel with no set neighbour, so erosion clears it; the outermost rows and
    // columns are not written.
    mask.at(3, 3) = 255;
    std::vector<uint8_t> before(mask.im.data, mask.im.data + mask.im.size);
    Img work(8, 6, 1);
    ASSERT_EQ(1, zu_erode_image(&mask, &mask, &work));
    EXPECT_EQ(0, mask.at(3, 3));
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            if (x == 0 || y == 0 || x == 7 || y == 5) {
                EXPECT_EQ(before[y * 8 + x], mask.at(x, y));
            }
        }
    }
}

TEST(ZuImageMorphology, DilatingALonePixelGivesABlock)
{
    Img mask(7, 7, 1);
    mask.at(3, 3) = 255;
    Img work(7, 7, 1);
    // A single set pixel in 7 x 7 grows to the 3 x 3 block around it, columns and rows 2-4.
    ASSERT_EQ(1, zu_dilate_image(&mask, &mask, &work));
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 7; ++x) {
            const bool in = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(in ? 255 : 0, mask.at(x, y)) << x << "," << y;
        }
}

// Every width from 1 to 21 (odd, multiples of 4 and 8, and the tails
// between), garbage in the work image, in place and into another target.
TEST(ZuImageMorphology, MatchesTheReferenceForEveryWidthWhateverTheWorkHeld)
{
    std::mt19937 rng(7);
    for (uint32_t w = 1; w <= 21; ++w) {
        for (uint32_t h : {1u, 2u, 3u, 4u, 5u, 9u}) {
            for (bool erode : {true, false}) {
                Img src(w, h, 1);
                // Dense masks for erosion, sparse ones for dilation.
                fillRandomMask(&src.im, rng, erode ? 80 : 20);
                Img work(w, h, 1);
                // Work and target start as random bytes, so any result that depends on their
                // earlier contents would differ from the reference.
                for (uint32_t i = 0; i < work.im.size; ++i)
                    work.im.data[i] = static_cast<uint8_t>(rng());
                Img target(w, h, 1);
                for (uint32_t i = 0; i < target.im.size; ++i)
                    target.im.data[i] = static_cast<uint8_t>(rng());
                const std::vector<uint8_t> targetBefore(target.im.data, target.im.data + target.im.size);
                const std::vector<uint8_t> srcBefore(src.im.data, src.im.data + src.im.size);
                const auto want = referenceMorph(&src.im, targetBefore, erode);
                ASSERT_EQ(1, erode ? zu_erode_image(&src, &target, &work) : zu_dilate_image(&src, &target, &work));
                ASSERT_EQ(want, std::vector<uint8_t>(target.im.data, target.im.data + target.im.size))
                    << "w=" << w << " h=" << h << " erode=" << erode;
                // The work image's inner rows hold the column pass.
                for (uint32_t y = 1; y + 1 < h; ++y) {
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint8_t a = src.at(x, y - 1), b = src.at(x, y), c = src.at(x, y + 1);
                        const uint8_t column = static_cast<uint8_t>(erode ? (a & b & c) : (a | b | c));
                        ASSERT_EQ(column, work.at(x, y)) << "w=" << w << " h=" << h << " at " << x << "," << y;
                    }
                }
                // In place: the frame keeps the source's values.
                const auto wantInPlace = referenceMorph(&src.im, srcBefore, erode);
                ASSERT_EQ(1, erode ? zu_erode_image(&src, &src, &work) : zu_dilate_image(&src, &src, &work));
                ASSERT_EQ(wantInPlace, std::vector<uint8_t>(src.im.data, src.im.data + src.im.size));
            }
        }
    }
}

// Frames tall enough that the row pass runs in several bands, wide enough
// for whole vector blocks, and the narrow frames whose rows are shorter than
// a block: in place and into another target, the frame columns kept.
TEST(ZuImageMorphology, MatchesTheReferenceOnTallAndWideFrames)
{
    struct Case {
        uint32_t w, h;
    };
    // Heights 64 to 130 and widths up to 320, plus widths 2 and 3, which have no inner column and
    // one inner column.
    const Case cases[] = {{3, 130}, {4, 66}, {17, 65}, {18, 64}, {33, 67}, {320, 240}, {47, 129}, {2, 70}};
    std::mt19937 rng(29);
    for (const Case& c : cases) {
        for (bool erode : {true, false}) {
            Img src(c.w, c.h, 1);
            fillRandomMask(&src.im, rng, erode ? 85 : 10);
            Img work(c.w, c.h, 1);
            Img target(c.w, c.h, 1);
            for (uint32_t i = 0; i < target.im.size; ++i)
                target.im.data[i] = static_cast<uint8_t>(rng());
            const std::vector<uint8_t> targetBefore(target.im.data, target.im.data + target.im.size);
            const std::vector<uint8_t> want = referenceMorph(&src.im, targetBefore, erode);
            // Both references are computed before any filtering, because the in-place call
            // overwrites src.
            const std::vector<uint8_t> wantInPlace =
                referenceMorph(&src.im, std::vector<uint8_t>(src.im.data, src.im.data + src.im.size), erode);
            ASSERT_EQ(1, erode ? zu_erode_image(&src, &target, &work) : zu_dilate_image(&src, &target, &work));
            ASSERT_EQ(want, std::vector<uint8_t>(target.im.data, target.im.data + target.im.size))
                << c.w << "x" << c.h << " erode=" << erode;
            ASSERT_EQ(1, erode ? zu_erode_image(&src, &src, &work) : zu_dilate_image(&src, &src, &work));
            ASSERT_EQ(wantInPlace, std::vector<uint8_t>(src.im.data, src.im.data + src.im.size))
                << c.w << "x" << c.h << " erode=" << erode << " in place";
        }
    }
}

TEST(ZuImageMorphology, RefusesMismatchedOrSharedImages)
{
    Img a(8, 8, 1), b(8, 8, 1), small(7, 8, 1), colour(8, 8, 4);
    // Refused: a work image that is the source, one image used in all three roles, a work image of
    // another width, a four-channel image, and a target of another width.
    EXPECT_EQ(0, zu_erode_image(&a, &b, &a));
    EXPECT_EQ(0, zu_erode_image(&a, &a, &a));
    EXPECT_EQ(0, zu_erode_image(&a, &b, &small));
    EXPECT_EQ(0, zu_dilate_image(&colour, &colour, &a));
    EXPECT_EQ(0, zu_dilate_image(&a, &small, &b));
}

TEST(ZuImageMorphology, BoxLimitedVariantsFilterOnlyInsideTheBox)
{
    std::mt19937 rng(11);
    for (bool erode : {true, false}) {
        Img src(12, 9, 1);
        fillRandomMask(&src.im, rng, 50);
        Img target(12, 9, 1);
        std::memset(target.im.data, 0x5A, target.im.size);
        // A box at x 2, y 1, 7 wide and 6 high covers columns 2-8 and rows 1-6; the work image has
        // the box's size.
        const zu_bbox box = {2, 1, 7, 6};
        Img work(7, 6, 1);
        ASSERT_EQ(1, erode ? zu_erode_image_roi(&src, &target, &work, &box)
                           : zu_dilate_image_roi(&src, &target, &work, &box));
        for (uint32_t y = 0; y < 9; ++y) {
            for (uint32_t x = 0; x < 12; ++x) {
                const bool inside = x >= 2 && x < 9 && y >= 1 && y < 7;
                uint8_t want = 0x5A;
                if (inside) {
                    // Inside the box, its top and bottom rows copy the source pixel, its left and
                    // right columns use only the vertical neighbours, and the other pixels use the
                    // full 3 x 3.
                    const bool rowEdge = y == 1 || y == 6;
                    const bool colEdge = x == 2 || x == 8;
                    uint8_t v = erode ? 0xFF : 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (rowEdge && (dy != 0 || dx != 0))
                                continue;
                            if (!rowEdge && colEdge && dx != 0)
                                continue;
                            const uint8_t s = src.at(x + dx, y + dy);
                            v = erode ? (v & s) : (v | s);
                        }
                    want = v;
                }
                ASSERT_EQ(want, target.at(x, y)) << x << "," << y << " erode=" << erode;
            }
        }
        Img wrongWork(6, 6, 1);
        // A work image one column narrower than the box is refused.
        EXPECT_EQ(0, zu_erode_image_roi(&src, &target, &wrongWork, &box));
        // A box starting at x 8 and 5 wide reaches column 12 of a 12-wide image.
        const zu_bbox outside = {8, 0, 5, 3};
        Img work2(5, 3, 1);
        EXPECT_EQ(0, zu_dilate_image_roi(&src, &target, &work2, &outside));
    }
}

// ---- Sobel ----

TEST(ZuImageSobel, StepFromDarkToBrightIsPositiveInX)
{
    Img img(5, 4, 1);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 3; x < 5; ++x)
            img.at(x, y) = 100;
    // Entries start at 7, 7, so cleared border entries show up as 0.
    std::vector<zu_magnitude> g(20, zu_magnitude{7, 7});
    ASSERT_EQ(1, zu_sobel_image(&img, g.data()));
    // At (2, 1) the left column reads 0 and the right 100, weighted 1, 2, 1: 4 * 100 = 400.
    EXPECT_EQ(400, g[1 * 5 + 2].x);
    EXPECT_EQ(0, g[1 * 5 + 2].y);
    EXPECT_EQ(400, g[2 * 5 + 3].x);
    EXPECT_EQ(0, g[1 * 5 + 1].x);
    EXPECT_EQ(0, g[0].x);  // border cleared
    EXPECT_EQ(0, g[4].y);
    Img flat(5, 2, 1);
    // A 5 x 2 image, which has no inner row, is refused.
    EXPECT_EQ(0, zu_sobel_image(&flat, g.data()));
}

TEST(ZuImageSobel, BrighterAboveIsPositiveInY)
{
    Img img(3, 3, 1);
    for (uint32_t x = 0; x < 3; ++x)
        img.at(x, 0) = 10;
    std::vector<zu_magnitude> g(9);
    ASSERT_EQ(1, zu_sobel_image(&img, g.data()));
    // The top row is brighter by 10: 10 * (1 + 2 + 1) = 40 at the centre, positive because above
    // minus below is positive.
    EXPECT_EQ(40, g[4].y);
    EXPECT_EQ(0, g[4].x);
}

// ---- files ----

TEST(ZuImageFiles, ColourPixelIsWrittenAsRedGreenBlueAndReadBack)
{
    Img img(2, 1, 4);
    const uint8_t px[] = {1, 2, 3, 99, 40, 50, 60, 7};
    std::memcpy(img.im.data, px, 8);
    const std::string base = tempPath("colour");
    // The base name gets .ppm for this four-channel image and .pgm for the one-channel image
    // below.
    ASSERT_EQ(1, zu_write_image(&img, base.c_str()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zutest::readFile(base + ".ppm", bytes));
    // Plain-text P3 writes channels 2, 1, 0 of each pixel, so bytes 1, 2, 3 come out as 3 2 1 and
    // channel 3 is dropped.
    EXPECT_EQ("P3\n2 1\n255\n3 2 1\n60 50 40\n", std::string(bytes.begin(), bytes.end()));
    Img back;
    ASSERT_EQ(1, zu_read_image(&back, (base + ".ppm").c_str()));
    ASSERT_EQ(4u, back.im.channels);
    // Reading back swaps the order again and fills channel 3 with 0.
    const uint8_t want[] = {1, 2, 3, 0, 40, 50, 60, 0};
    EXPECT_EQ(0, std::memcmp(want, back.im.data, 8));
}

TEST(ZuImageFiles, GreyImageRoundTrips)
{
    Img img(3, 2, 1);
    for (uint32_t i = 0; i < 6; ++i)
        img.im.data[i] = static_cast<uint8_t>(i * 40);
    const std::string base = tempPath("grey");
    ASSERT_EQ(1, zu_write_image(&img, base.c_str()));
    Img back;
    ASSERT_EQ(1, zu_read_image(&back, (base + ".pgm").c_str()));
    ASSERT_EQ(1u, back.im.channels);
    ASSERT_EQ(6u, back.im.size);
    EXPECT_EQ(0, std::memcmp(img.im.data, back.im.data, 6));
}

TEST(ZuImageFiles, RefusesBadOrHostileFilesAndKeepsTheImage)
{
    // All of these must be refused: empty text, binary P5, maximum values other than 255,
    // truncated data, a size that promises more data than the file holds, a width beyond 32 bits,
    // a negative width, a short colour pixel, a wrong magic and a non-numeric sample. The 1 x 1
    // image holding 42 must come through each refusal unchanged.
    const std::string cases[] = {
        "",
        "P5\n2 1\n255\n1\n2\n",
        "P2\n2 1\n254\n1\n2\n",
        "P2\n2 1\n1\n2\n",
        "P2\n2 2\n255\n1\n2\n3\n",          // truncated
        "P2\n65535 65535\n255\n1\n",        // promises far more than it holds
        "P3\n99999999999 1\n255\n1 2 3\n",  // beyond 32 bits
        "P2\n-2 1\n255\n1\n2\n",
        "P3\n1 1\n255\n1 2\n",
        "X2\n1 1\n255\n1\n",
        "P2\n1 1\n255\nabc\n",
    };
    int i = 0;
    for (const std::string& text : cases) {
        const std::string path = tempPath("bad" + std::to_string(i++) + ".pgm");
        writeText(path, text);
        Img img(1, 1, 1);
        img.at(0, 0) = 42;
        EXPECT_EQ(0, zu_read_image(&img, path.c_str())) << text;
        EXPECT_EQ(42, img.at(0, 0));
        EXPECT_EQ(1u, img.im.size);
    }
    Img img;
    // A missing file is refused too.
    EXPECT_EQ(0, zu_read_image(&img, tempPath("missing.pgm").c_str()));
}

TEST(ZuImageFiles, WriteRefusesOtherChannelCountsAndLongNames)
{
    Img two(1, 1, 2);
    // Two channels fit neither format, and a 300-character base name and a null name are refused
    // as well.
    EXPECT_EQ(0, zu_write_image(&two, tempPath("two").c_str()));
    Img one(1, 1, 1);
    EXPECT_EQ(0, zu_write_image(&one, std::string(300, 'a').c_str()));
    EXPECT_EQ(0, zu_write_image(&one, nullptr));
}

// ---- blob lists ----

TEST(ZuImageVertices, FreeingReleasesTheListAndNullsTheHead)
{
    zu_vertex* head = nullptr;
    zu_free_vertices(&head);
    EXPECT_EQ(nullptr, head);
    for (int i = 0; i < 3; ++i) {
        // These records come straight from zu_alloc, not from the vertex pool.
        auto* v = static_cast<zu_vertex*>(zu_alloc(1, sizeof(zu_vertex)));
        ASSERT_NE(nullptr, v);
        v->next = head;
        head = v;
    }
    zu_free_vertices(&head);  // LeakSanitizer checks the records went back
    EXPECT_EQ(nullptr, head);
    zu_free_vertices(nullptr);
}

TEST(ZuImageVertices, BoxFromVertexRefusesNegativeFields)
{
    struct Case {
        zu_vertex v;
        int ok;
    };
    // The first four vertex fields become box x, y, width and height, with 1 and 4 read back
    // below; a negative value in any of them is refused and the box keeps its 9s.
    const Case cases[] = {
        {{1, 2, 3, 4, 1.0f, nullptr}, 1},  {{-1, 2, 3, 4, 1.0f, nullptr}, 0}, {{1, -2, 3, 4, 1.0f, nullptr}, 0},
        {{1, 2, -3, 4, 1.0f, nullptr}, 0}, {{1, 2, 3, -4, 1.0f, nullptr}, 0},
    };
    for (const Case& c : cases) {
        zu_bbox box = {9, 9, 9, 9};
        EXPECT_EQ(c.ok, zu_vertex_bbox(&c.v, &box));
        if (c.ok) {
            EXPECT_EQ(1u, box.x);
            EXPECT_EQ(4u, box.height);
        } else {
            EXPECT_EQ(9u, box.x);
        }
    }
}
