#include "zu_blobs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zu_core_test_util.h"

using zucoretest::Image;

namespace {

// A detector set up as the pipeline sets it up, freed at the end.
struct Detector {
    zu_detection det{};
    explicit Detector(uint32_t minWidth = ZU_BLOBS_MIN_WIDTH, uint32_t minHeight = ZU_BLOBS_MIN_HEIGHT)
    {
        EXPECT_EQ(1, zu_blobs_init_detector(minWidth, minHeight, &det));
    }
    ~Detector() { zu_detection_deinit(&det); }
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;
};

struct Blob {
    int32_t x, y, width, height;
    float confidence;
    bool operator==(const Blob& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && confidence == o.confidence;
    }
};

std::ostream& operator<<(std::ostream& out, const Blob& b)
{
    return out << "{" << b.x << "," << b.y << " " << b.width << "x" << b.height << " " << b.confidence << "}";
}

// The blobs of the mask, checking that the count matches the list.
std::vector<Blob> find(const Image& mask, const zu_image* difference, uint32_t minWidth, uint32_t minHeight,
                       Detector& detector)
{
    zu_vertex* list = nullptr;
    uint32_t count = 12345;
    EXPECT_EQ(1, zu_blobs_find(&mask.img, difference, minWidth, minHeight, &detector.det, &list, &count));
    std::vector<Blob> out;
    for (const zu_vertex* v = list; v != nullptr; v = v->next)
        out.push_back({v->x, v->y, v->width, v->height, v->confidence});
    EXPECT_EQ(out.size(), count);
    zu_free_vertices(&list);
    return out;
}

TEST(Blobs, DetectorTakesTheLargeKernelOnlyAboveTheSmallSize)
{
    struct Case {
        uint32_t minWidth, minHeight, kernel;
    };
    const Case cases[] = {{5, 11, 5}, {11, 11, 5}, {0, 0, 5}, {12, 5, 11}, {5, 12, 11}};
    for (const Case& c : cases) {
        Detector d(c.minWidth, c.minHeight);
        EXPECT_EQ(c.kernel, d.det.kernel.width) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(c.kernel, d.det.kernel.height);
        EXPECT_EQ(0.5f, d.det.sensitivity);
        EXPECT_EQ(4u, zu_get_imageq_len(&d.det));
        EXPECT_EQ(1u, zu_get_skip_imageq_len(&d.det));
    }
}

// Two fixtures tell the three orders apart: two 1-pixel lines one column
// apart survive only when the mask is closed before it is opened (into one
// 3 x 20 bar); two 4-pixel bars one column apart merge into one 9 x 20 bar
// whenever the mask is closed at all, and stay apart when it is only opened.
TEST(Blobs, CleaningOrderFollowsTheModeAndTheMinimumSize)
{
    struct Case {
        int32_t mode;
        uint32_t minWidth, minHeight;
        uint32_t linesLeft, barsLeft;  // foreground pixels after cleaning
    };
    const Case cases[] = {
        {ZU_BLOBS_MODE_DIFFERENCING, 5, 11, 0, 160},  // opening only
        {ZU_BLOBS_MODE_NONE, 5, 11, 0, 160},          // modes below differencing as differencing
        {ZU_BLOBS_MODE_BOTH, 5, 11, 60, 180},         // closing, then opening
        {ZU_BLOBS_MODE_BACKGROUND, 11, 11, 60, 180},  // at the small size still
        {ZU_BLOBS_MODE_BOTH, 12, 11, 0, 180},         // opening, then closing
        {ZU_BLOBS_MODE_BACKGROUND, 5, 12, 0, 180},
        {ZU_BLOBS_MODE_DIFFERENCING, 12, 12, 0, 160},  // differencing alone ignores the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " min " << c.minWidth << "x" << c.minHeight);
        Image lines(40, 40, 1), bars(40, 40, 1), work(40, 40, 1);
        lines.rect(18, 10, 1, 20, 255);
        lines.rect(20, 10, 1, 20, 255);
        bars.rect(10, 10, 4, 20, 255);
        bars.rect(15, 10, 4, 20, 255);
        ASSERT_EQ(1, zu_blobs_clean(&lines.img, &work.img, c.mode, c.minWidth, c.minHeight));
        ASSERT_EQ(1, zu_blobs_clean(&bars.img, &work.img, c.mode, c.minWidth, c.minHeight));
        EXPECT_EQ(c.linesLeft, lines.countNonZero());
        EXPECT_EQ(c.barsLeft, bars.countNonZero());
        // The gap between the lines (or the bars) is closed or left.
        EXPECT_EQ(c.linesLeft != 0 ? 255 : 0, lines.at(19, 20));
        EXPECT_EQ(c.barsLeft == 180 ? 255 : 0, bars.at(14, 20));
    }
}

TEST(Blobs, CleaningFailsForAMaskWithoutPixels)
{
    Image work(8, 8, 1);
    zu_image empty{};
    EXPECT_EQ(0, zu_blobs_clean(&empty, &work.img, ZU_BLOBS_MODE_BOTH, 5, 11));
    EXPECT_EQ(0, zu_blobs_clean(&empty, &work.img, ZU_BLOBS_MODE_DIFFERENCING, 5, 11));
}

// Blob sizes are inclusive extents: a block of w x h pixels is a blob of
// (w - 1) x (h - 1).
TEST(Blobs, SizeFilterKeepsBlobsFromTheMinimumOn)
{
    struct Case {
        uint32_t blockWidth, blockHeight;  // pixels
        uint32_t minWidth, minHeight;
        bool kept;
    };
    const Case cases[] = {
        {6, 12, 5, 11, true},    // exactly the minimum
        {5, 12, 5, 11, false},   // one column short
        {6, 11, 5, 11, false},   // one row short
        {21, 6, 11, 11, false},  // 20 x 5 against 11 x 11
        {12, 12, 11, 11, true},  // 11 x 11
        {1, 1, 0, 0, true},      // a single pixel passes a zero minimum
        {30, 30, 40, 1, false},  // too narrow whatever its height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.blockWidth << "x" << c.blockHeight << " pixels, min " << c.minWidth << "x" << c.minHeight);
        Detector detector;
        Image mask(48, 48, 1);
        mask.rect(8, 8, c.blockWidth, c.blockHeight, 255);
        const std::vector<Blob> blobs = find(mask, nullptr, c.minWidth, c.minHeight, detector);
        if (c.kept) {
            const Blob expected{8, 8, static_cast<int32_t>(c.blockWidth) - 1, static_cast<int32_t>(c.blockHeight) - 1,
                                1.0f};
            EXPECT_EQ(std::vector<Blob>{expected}, blobs);
        } else {
            EXPECT_TRUE(blobs.empty());
        }
    }
}

TEST(Blobs, DroppedBlobsLeaveTheOthersInListOrder)
{
    Detector detector;
    Image mask(64, 48, 1);
    mask.rect(2, 2, 3, 3, 255);      // too small
    mask.rect(10, 2, 8, 14, 255);    // kept
    mask.rect(30, 2, 20, 4, 255);    // too low
    mask.rect(30, 20, 10, 20, 255);  // kept
    mask.rect(2, 40, 2, 2, 255);     // too small
    const std::vector<Blob> all = find(mask, nullptr, 0, 0, detector);
    ASSERT_EQ(5u, all.size());
    std::vector<Blob> expected;
    for (const Blob& b : all)
        if (b.width >= 5 && b.height >= 11)
            expected.push_back(b);
    ASSERT_EQ(2u, expected.size());
    EXPECT_EQ(expected, find(mask, nullptr, 5, 11, detector));
}

// The box of a 6 x 12 block is 5 x 11 = 55 pixels, that of an 11 x 11 block
// 10 x 10 = 100.
TEST(Blobs, ConfidenceNeedsMoreThanNineChangedPixelsCoveringMoreThanAShareOfTheBox)
{
    struct Case {
        uint32_t blockWidth, blockHeight;
        uint32_t changed;  // difference pixels at the top of the box, row by row
        float confidence;
    };
    const Case cases[] = {
        {6, 12, 9, 0.0f},                         // 9 of 55: share enough, count not
        {6, 12, 10, 1.0f},                        // 10 of 55
        {11, 11, 15, 0.0f},                       // 15 of 100: the share is not above 0.15
        {11, 11, 16, 1.0f},                       // 16 of 100
        {11, 11, 0, 0.0f},  {30, 30, 100, 0.0f},  // 100 of 841
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blockWidth << "x" << c.blockHeight << ", " << c.changed << " changed");
        Detector detector;
        Image mask(48, 48, 1), difference(48, 48, 1);
        mask.rect(8, 8, c.blockWidth, c.blockHeight, 255);
        const uint32_t boxWidth = c.blockWidth - 1;
        for (uint32_t i = 0; i < c.changed; ++i)
            *difference.px(8 + i % boxWidth, 8 + i / boxWidth) = 255;
        // Changes outside the box count for nothing.
        difference.rect(0, 0, 48, 4, 255);
        const std::vector<Blob> blobs = find(mask, &difference.img, 5, 10, detector);
        ASSERT_EQ(1u, blobs.size());
        EXPECT_EQ(c.confidence, blobs[0].confidence);
        // Without a difference image every blob is certain.
        EXPECT_EQ(1.0f, find(mask, nullptr, 5, 10, detector)[0].confidence);
    }
}

TEST(Blobs, FindingFailsWithoutAMaskOrDetectorAndHandsOutNothing)
{
    Detector detector;
    Image mask(16, 16, 1);
    mask.rect(2, 2, 8, 8, 255);
    zu_image empty{};
    struct Case {
        const zu_image* mask;
        zu_detection* det;
    };
    const Case cases[] = {{&empty, &detector.det}, {&mask.img, nullptr}};
    for (const Case& c : cases) {
        zu_vertex* list = nullptr;
        uint32_t count = 7;
        EXPECT_EQ(0, zu_blobs_find(c.mask, nullptr, 0, 0, c.det, &list, &count));
        EXPECT_EQ(nullptr, list);
        EXPECT_EQ(0u, count);
    }
}

}  // namespace
