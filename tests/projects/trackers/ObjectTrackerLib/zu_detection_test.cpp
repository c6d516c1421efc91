// Frame differencing, its kernel and its image queues.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_core_test_util.h"
#include "zu_detection.h"

using zucoretest::Image;

namespace {

// Frame size of the fixture tests and of the queue-setter test; the model test picks its own
// sizes.
const uint32_t W = 24;
const uint32_t H = 20;

// A level that differs from the one two frames before by 100 or 200.
uint8_t level(int frame) { return static_cast<uint8_t>((frame % 3) * 100); }

// The pipeline's detector: sensitivity 0.5, 5 x 5 square, queue 4, skip 1.
class Differencing : public ::testing::Test {
protected:
    // Sensitivity 0.5 makes the change limit 42, as the model cases show. With skip 1 the first
    // mark comes at the third frame, and with queue 4 the first result comes with the fifth mark,
    // at frame index 6.
    void SetUp() override
    {
        ASSERT_EQ(1, zu_detection_init(0.5f, 5, 5, 0, 4, &det));
        ASSERT_EQ(1, zu_set_skip_imageq_len(1, &det));
    }
    // Tests that loop over cases call TearDown and SetUp by hand, so each case starts from a fresh
    // detector.
    void TearDown() override { zu_detection_deinit(&det); }

    // Runs one frame; answers the result.
    const Image& run(const Image& frame)
    {
        // Gives the work image the frame's width and height with one channel before each call; a
        // call that makes a result needs it.
        zu_ensure_image(&work.img, frame.img.width, frame.img.height, 1);
        // EXPECT rather than ASSERT, because an ASSERT cannot return the reference. zu_process
        // also resizes out to the frame, as the size-change test checks.
        EXPECT_EQ(1, zu_process(&frame.img, &work.img, &out.img, &det));
        // The reference is the fixture's own out, so each call overwrites what an earlier call
        // returned.
        return out;
    }

    zu_detection det{};
    Image work;
    Image out;
};

TEST_F(Differencing, FirstSixFramesGiveNoResultThenChangesShow)
{
    // Every frame differs from the one before by far more than the threshold.
    for (int t = 0; t < 8; ++t) {
        Image frame(W, H, 1, static_cast<uint8_t>(t % 2 == 0 ? 20 : 200));
        // The rectangle covers the whole frame, so the level is t * 30 and the fill value never
        // shows.
        frame.rect(0, 0, W, H, static_cast<uint8_t>(t * 30));
        const Image& result = run(frame);
        // Frames at index 0 to 5 come before the first result, so they stay at zero whatever they
        // hold.
        if (t < 6)
            EXPECT_EQ(0u, result.countNonZero()) << "frame " << t + 1;
        else
            EXPECT_GT(result.countNonZero(), 0u) << "frame " << t + 1;
    }
}

TEST_F(Differencing, StillSceneKeepsResultEmpty)
{
    // Identical frames never differ, so every mark is zero and so is every sum.
    Image frame(W, H, 1, 90);
    frame.rect(5, 5, 6, 6, 200);
    for (int t = 0; t < 20; ++t)
        EXPECT_EQ(0u, run(frame).countNonZero()) << "frame " << t;
}

// A block steps at frame t: compared with the frame two before, frames t and
// t + 1 are marked, and the four-mask history keeps them until t + 4.
TEST_F(Differencing, StepAboveThresholdIsForegroundForFiveFrames)
{
    struct Case {
        uint8_t step;
        bool marked;
    };
    // The limit is 42 and a change must exceed it, so 43 is marked and 42 is not.
    const Case cases[] = {{43, true}, {42, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Frame 10 lies after the first result at index 6, so the result is live when the block
        // steps.
        const int t = 10;
        for (int f = 0; f < t + 8; ++f) {
            Image frame(W, H, 1, 100);
            if (f >= t)
                frame.rect(6, 6, 8, 8, static_cast<uint8_t>(100 + c.step));
            const Image& result = run(frame);
            // Marks at t and t + 1 stay in the window of the last four marks up to frame t + 4.
            // The 8 x 8 block at 6..13, eroded by 3 x 3, keeps 7..12, so (9, 9) is inside.
            const bool inside = f >= t && f <= t + 4;
            EXPECT_EQ(c.marked && inside ? 255 : 0, result.at(9, 9)) << "step " << int(c.step) << " frame " << f;
            // Outside the window, every pixel of the result must be zero, not just the probed one.
            if (!(c.marked && inside)) {
                EXPECT_EQ(0u, result.countNonZero()) << "step " << int(c.step) << " frame " << f;
            }
        }
    }
}

TEST_F(Differencing, ErosionRemovesLonePixelAndKeepsCentreOfBlock)
{
    struct Case {
        uint32_t size;
        uint32_t expected;
    };
    // A 1 x 1 block is eroded away; a 3 x 3 block keeps only its centre, (11, 11).
    const Case cases[] = {{1, 0}, {3, 1}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const Image* last = nullptr;
        for (int f = 0; f < 10; ++f) {
            Image frame(W, H, 1, 50);
            // At frame 8 the block is new compared with frame 6; at frame 9, compared with frame
            // 7. Both are after the first result.
            if (f >= 8)
                frame.rect(10, 10, c.size, c.size, 250);
            // last points at the fixture's out, which outlives the loop.
            last = &run(frame);
        }
        EXPECT_EQ(c.expected, last->countNonZero()) << "block " << c.size;
        if (c.expected == 1) {
            EXPECT_EQ(255, last->at(11, 11));
        }
    }
}

TEST_F(Differencing, SensitivityOutOfRangeCountsEveryChange)
{
    for (float s : {1.5f, -0.1f, NAN}) {
        // Sensitivity is set straight on the record after init. Above 1, below 0 and NaN all give
        // limit 0, so a change of one level is marked.
        det.sensitivity = s;
        const Image* last = nullptr;
        for (int f = 0; f < 10; ++f) {
            Image frame(W, H, 1, 50);
            // A 5 x 5 block at 4..8 steps by one level from frame 8. After erosion 5..7 remains,
            // so (6, 6) is foreground.
            frame.rect(4, 4, 5, 5, static_cast<uint8_t>(50 + (f >= 8 ? 1 : 0)));
            last = &run(frame);
        }
        EXPECT_EQ(255, last->at(6, 6)) << "sensitivity " << s;
        // Restarts the history before the next sensitivity is tried.
        zu_detection_reset(&det);
    }
}

TEST_F(Differencing, FrameOfAnotherSizeRestartsHistory)
{
    for (int f = 0; f < 10; ++f) {
        Image frame(W, H, 1, level(f));
        run(frame);
    }
    // Level 0, 100, 200 in turn makes every frame differ from the one two before, so the result is
    // non-zero by frame 9.
    ASSERT_GT(out.countNonZero(), 0u);
    for (int f = 0; f < 6; ++f) {
        Image frame(W + 4, H, 1, level(f));
        const Image& result = run(frame);
        // The result takes the new width even while it is still all zero.
        EXPECT_EQ(W + 4, result.img.width);
        EXPECT_EQ(0u, result.countNonZero()) << "frame " << f;
    }
}

// Day and night switch: same size, other channel count. The history starts
// again and the work image (the pipeline's foreground in mode 2) is cleared.
TEST_F(Differencing, ChannelChangeRestartsHistoryAndClearsWork)
{
    for (int f = 0; f < 10; ++f) {
        Image frame(W, H, 4, level(f));
        run(frame);
    }
    ASSERT_GT(out.countNonZero(), 0u);
    // With four-channel frames the work image has been written by the erosion too.
    ASSERT_GT(work.countNonZero(), 0u);
    for (int f = 0; f < 6; ++f) {
        Image frame(W, H, 1, level(f));
        EXPECT_EQ(1, zu_process(&frame.img, &work.img, &out.img, &det));
        EXPECT_EQ(0u, out.countNonZero()) << "frame " << f;
        EXPECT_EQ(0u, work.countNonZero()) << "frame " << f;
    }
    // Frame index 6 of the new history is compared with index 4 (level 100). A change of 155 makes
    // the first result.
    Image frame(W, H, 1, 255);
    EXPECT_EQ(1, zu_process(&frame.img, &work.img, &out.img, &det));
    EXPECT_GT(out.countNonZero(), 0u);
}

// A plain model of the differencing, from its definition: frame k is
// compared with frame k - skip - 1; once queue-length marks are kept, a
// frame sums the last queue-length marks modulo 256, any marked pixel is
// foreground, and that is eroded once with a 3 x 3 square through the work
// image (work rows 1 .. h - 2 and'ed down the columns, then the result's
// inner pixels along the rows). Before that the result stays 0 and the
// work image untouched.
class DifferencingModel {
public:
    // Keeps every frame and every mark. result and work are one byte per pixel and start at zero,
    // as the detector's images do.
    DifferencingModel(uint32_t width, uint32_t height, uint32_t channels, uint32_t skip, uint32_t length,
                      uint32_t limit)
        : mWidth(width), mHeight(height), mChannels(channels), mSkip(skip), mLength(length), mLimit(limit)
    {
        result.assign(static_cast<size_t>(width) * height, 0);
        work.assign(result.size(), 0);
    }

    // Must be fed each frame before zu_process, because in the into-frame case zu_process
    // overwrites the frame.
    void step(const uint8_t* frame)
    {
        const size_t pixels = result.size();
        mFrames.emplace_back(frame, frame + pixels * mChannels);
        // Needs skip + 2 frames before the first mark; with skip 1, that is the third frame.
        if (mFrames.size() < mSkip + 2)
            return;
        // Index size - skip - 2 is frame k - skip - 1; with skip 1, the frame two before.
        const std::vector<uint8_t>& before = mFrames[mFrames.size() - mSkip - 2];
        std::vector<uint8_t> marks(pixels);
        for (size_t i = 0; i < pixels; ++i)
            marks[i] = changed(&before[i * mChannels], frame + i * mChannels) ? static_cast<uint8_t>(255 / mLength) : 0;
        mMarks.push_back(marks);
        // The result comes only once length + 1 marks exist, and it sums only the newest length of
        // them.
        if (mMarks.size() <= mLength)
            return;
        for (size_t i = 0; i < pixels; ++i) {
            uint32_t sum = 0;
            for (size_t m = mMarks.size() - mLength; m < mMarks.size(); ++m)
                sum += mMarks[m][i];
            // & 0xFF models the detector's wrapping byte sum.
            result[i] = (sum & 0xFF) != 0 ? 255 : 0;
        }
        // The erosion reads this copy, so the second pass never reads pixels it has already
        // written.
        const std::vector<uint8_t> thresholded = result;
        auto t = [&](uint32_t x, uint32_t y) { return thresholded[static_cast<size_t>(y) * mWidth + x]; };
        auto w = [&](uint32_t x, uint32_t y) { return work[static_cast<size_t>(y) * mWidth + x]; };
        // Only rows 1 to h - 2 of work are written; rows 0 and h - 1 keep what they held. Below
        // three rows nothing is written at all.
        for (uint32_t y = 1; y + 1 < mHeight; ++y)
            for (uint32_t x = 0; x < mWidth; ++x)
                work[static_cast<size_t>(y) * mWidth + x] = t(x, y - 1) & t(x, y) & t(x, y + 1);
        // Only inner pixels of the result are eroded; border pixels keep their thresholded value,
        // and images under three pixels wide or high are not eroded.
        for (uint32_t y = 1; y + 1 < mHeight; ++y)
            for (uint32_t x = 1; x + 1 < mWidth; ++x)
                result[static_cast<size_t>(y) * mWidth + x] = w(x - 1, y) & w(x, y) & w(x + 1, y);
    }

    std::vector<uint8_t> result;
    std::vector<uint8_t> work;

private:
    bool changed(const uint8_t* a, const uint8_t* b) const
    {
        // Grey pixels compare the absolute difference with the limit.
        if (mChannels == 1)
            return std::abs(a[0] - b[0]) > static_cast<int>(mLimit);
        // Colour pixels use the squared distance of the first three bytes against the squared
        // limit; a fourth byte is never read.
        int64_t distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += (a[c] - b[c]) * (a[c] - b[c]);
        return distance > static_cast<int64_t>(mLimit) * mLimit;
    }

    uint32_t mWidth, mHeight, mChannels, mSkip, mLength, mLimit;
    // Every frame is kept, so the oldest needed for any skip is always available.
    std::vector<std::vector<uint8_t>> mFrames;
    std::vector<std::vector<uint8_t>> mMarks;
};

TEST(DifferencingModel, EveryFrameMatchesThePlainModel)
{
    // Sizes around the 16-pixel blocks and below the 3 x 3 square; where the
    // result goes: its own image, nowhere (the record's result is read), or
    // into the frame itself (the frame is read before it is overwritten).
    enum Output { kOwn, kNone, kIntoFrame };
    struct Case {
        uint32_t width, height, channels;
        uint32_t skip, length;
        float sensitivity;
        uint32_t limit;  // the change a pixel must exceed
        Output output;
    };
    // Sensitivity 0.5 gives limit 42, 1.0 gives 10, 0.0 gives 75, and -1.0 or 2.0 give 0. Widths 1
    // and 2 and height 1 leave some or all of the erosion unwritten.
    const Case cases[] = {
        {16, 4, 1, 1, 4, 0.5f, 42, kOwn},    {17, 5, 1, 1, 4, 0.5f, 42, kOwn},
        {33, 7, 1, 2, 2, 1.0f, 10, kOwn},    {15, 9, 1, 1, 1, 0.0f, 75, kOwn},
        {1, 6, 1, 1, 2, 0.5f, 42, kOwn},     {2, 2, 1, 1, 2, 0.5f, 42, kOwn},
        {40, 1, 1, 1, 3, 0.5f, 42, kOwn},    {3, 3, 1, 1, 1, -1.0f, 0, kOwn},
        {19, 6, 1, 1, 4, 0.5f, 42, kNone},   {19, 6, 1, 1, 4, 0.5f, 42, kIntoFrame},
        {16, 4, 4, 1, 4, 0.5f, 42, kOwn},    {21, 5, 4, 2, 3, 1.0f, 10, kOwn},
        {5, 3, 4, 1, 1, 0.0f, 75, kOwn},     {18, 5, 4, 1, 2, 2.0f, 0, kNone},
        {300, 3, 1, 1, 200, 0.5f, 42, kOwn},  // mark 255 / 200 = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels << " skip " << c.skip
                                        << " queue " << c.length << " sensitivity " << c.sensitivity << " output "
                                        << c.output);
        zu_detection det{};
        ASSERT_EQ(1, zu_detection_init(c.sensitivity, 5, 5, 0, c.length, &det));
        ASSERT_EQ(1, zu_set_skip_imageq_len(c.skip, &det));
        DifferencingModel model(c.width, c.height, c.channels, c.skip, c.length, c.limit);
        // The work image lives across frames, as the model's does, so rows it skips must match
        // too.
        Image work(c.width, c.height, 1);
        Image out;
        uint32_t state = 12345;  // a fixed sequence, the same on every target
        // Unsigned arithmetic wraps the same way everywhere, so the sequence is reproducible.
        auto next = [&state]() { return (state = state * 1103515245u + 12345u) >> 16; };
        std::vector<uint8_t> levels(static_cast<size_t>(c.width) * c.height * c.channels);
        for (uint8_t& v : levels)
            v = static_cast<uint8_t>(next());
        // skip + 1 frames come before the first mark and length more before the first result, so
        // about nine frames have results.
        const uint32_t frames = c.skip + c.length + 10;
        for (uint32_t f = 0; f < frames; ++f) {
            // Steps of up to 60 levels, so that changes fall on both sides of
            // every limit.
            for (uint8_t& v : levels)
                v = static_cast<uint8_t>(v + static_cast<int>(next() % 121) - 60);
            Image frame(c.width, c.height, c.channels);
            std::memcpy(frame.img.data, levels.data(), levels.size());
            // The model copies the frame first, so the into-frame output cannot change what it
            // sees.
            model.step(frame.img.data);
            zu_image* output = c.output == kOwn ? &out.img : (c.output == kIntoFrame ? &frame.img : nullptr);
            ASSERT_EQ(1, zu_process(&frame.img, &work.img, output, &det)) << "frame " << f;
            // With no output image, the result is read from the detector's own result image.
            const zu_image& result = output != nullptr ? *output : det.result;
            ASSERT_EQ(c.width, result.width);
            ASSERT_EQ(c.height, result.height);
            ASSERT_EQ(1u, result.channels);
            EXPECT_EQ(model.result, std::vector<uint8_t>(result.data, result.data + result.size)) << "frame " << f;
            EXPECT_EQ(model.work, std::vector<uint8_t>(work.img.data, work.img.data + work.img.size)) << "frame " << f;
            // Whatever the output, the detector's own result must hold the same bytes.
            EXPECT_EQ(0, std::memcmp(det.result.data, result.data, result.size)) << "frame " << f;
        }
        zu_detection_deinit(&det);
    }
}

TEST(DifferenceMarks, ColourChangeComparesSquaredDistanceWithSquaredThreshold)
{
    struct Case {
        uint8_t change;
        uint8_t mark;
    };
    // 3 * 25^2 = 1875 > 42^2 = 1764; 3 * 24^2 = 1728 is not.
    const Case cases[] = {{25, 63}, {24, 0}};
    for (const Case& c : cases) {
        Image previous(4, 2, 4, 100);
        Image current(4, 2, 4, 100);
        // The fill of 7 shows that every unmarked pixel is written as 0.
        Image diff(4, 2, 1, 7);
        current.rectBgr(1, 1, 1, 1, static_cast<uint8_t>(100 + c.change), static_cast<uint8_t>(100 - c.change),
                        static_cast<uint8_t>(100 + c.change));
        current.px(2, 0)[3] = 0;  // the fourth byte never counts
        // The arguments after the images are the limit 42 and the mark 63 written for a changed
        // pixel.
        EXPECT_EQ(1, zu_threshold(&previous.img, &current.img, &diff.img, 42, 63));
        EXPECT_EQ(c.mark, diff.at(1, 1)) << "change " << int(c.change);
        EXPECT_EQ(c.mark != 0 ? 1u : 0u, diff.countNonZero());
        // After the call, previous holds every byte of current, the fourth byte included.
        EXPECT_EQ(0, std::memcmp(previous.img.data, current.img.data, current.img.size));
    }
}

TEST(DifferenceMarks, ThresholdRefusesMismatchedImages)
{
    Image previous(4, 2, 1);
    Image current(4, 3, 1);
    Image diff(4, 2, 1);
    // Heights 2 and 3 differ, so the call is refused.
    EXPECT_EQ(0, zu_threshold(&previous.img, &current.img, &diff.img, 10, 255));
    EXPECT_EQ(0, zu_threshold(nullptr, &current.img, &diff.img, 10, 255));
}

TEST(DifferenceMarks, CombineKeepsRunningSumModulo256)
{
    Image a(2, 2, 1, 63);
    Image b(2, 2, 1, 0);
    Image sum(2, 2, 1, 200);
    // With no image to subtract, a is added: 200 + 63 = 263 wraps to 7.
    EXPECT_EQ(1, zu_combine(&a.img, nullptr, &sum.img));
    EXPECT_EQ(7, sum.at(0, 0));  // 263 mod 256
    // Adds b (zero) and subtracts a: 7 - 63 wraps back to 200.
    EXPECT_EQ(1, zu_combine(&b.img, &a.img, &sum.img));
    EXPECT_EQ(200, sum.at(1, 1));
    EXPECT_EQ(static_cast<uint8_t>(10 - 63 + 255), zu_combine_val(10, 63, 255));
    EXPECT_EQ(1764, zu_square(42));
}

TEST(DifferencingSetup, RefusesQueueLengthZeroAndNullDetector)
{
    zu_detection det{};
    EXPECT_EQ(0, zu_detection_init(0.5f, 5, 5, 0, 0, &det));
    EXPECT_EQ(0, zu_detection_init(0.5f, 5, 5, 0, 4, nullptr));
    // Both getters answer UINT32_MAX for a null record.
    EXPECT_EQ(UINT32_MAX, zu_get_imageq_len(nullptr));
    EXPECT_EQ(UINT32_MAX, zu_get_skip_imageq_len(nullptr));
    zu_detection_deinit(&det);  // uninitialised: ignored
}

TEST(DifferencingSetup, QueueLengthSettersRestartHistory)
{
    zu_detection det{};
    ASSERT_EQ(1, zu_detection_init(0.5f, 5, 5, 0, 4, &det));
    Image work(W, H, 1);
    Image out;
    for (int f = 0; f < 10; ++f) {
        Image frame(W, H, 1, level(f));
        ASSERT_EQ(1, zu_process(&frame.img, &work.img, &out.img, &det));
    }
    ASSERT_GT(out.countNonZero(), 0u);
    // Setting the queue length keeps skip 1, and the history starts again.
    EXPECT_EQ(1, zu_set_imageq_len(2, &det));
    EXPECT_EQ(2u, zu_get_imageq_len(&det));
    EXPECT_EQ(1u, zu_get_skip_imageq_len(&det));
    // Queue 2, skip 1: the first result comes with the third difference, at
    // the fifth frame of the new history.
    for (int f = 0; f < 5; ++f) {
        Image frame(W, H, 1, level(f));
        ASSERT_EQ(1, zu_process(&frame.img, &work.img, &out.img, &det));
        EXPECT_EQ(f == 4, out.countNonZero() > 0) << "frame " << f;
    }
    EXPECT_EQ(1, zu_set_skip_imageq_len(3, &det));
    EXPECT_EQ(3u, zu_get_skip_imageq_len(&det));
    // Skip 0 is refused.
    EXPECT_EQ(0, zu_set_skip_imageq_len(0, &det));
    zu_detection_deinit(&det);
}

TEST(DifferencingSetup, FailsWithoutUsableInputOrWork)
{
    zu_detection det{};
    ASSERT_EQ(1, zu_detection_init(0.5f, 5, 5, 0, 1, &det));
    Image grey3(W, H, 3);
    Image work(W, H, 1);
    // Three-channel input is refused; one and four channels are accepted elsewhere.
    EXPECT_EQ(0, zu_process(&grey3.img, &work.img, nullptr, &det));
    EXPECT_EQ(0, zu_process(nullptr, &work.img, nullptr, &det));
    // Queue 1, skip 1: the third frame makes a result and needs the work image.
    Image frame(W, H, 1);
    EXPECT_EQ(1, zu_process(&frame.img, nullptr, nullptr, &det));
    EXPECT_EQ(1, zu_process(&frame.img, nullptr, nullptr, &det));
    EXPECT_EQ(1, zu_process(&frame.img, nullptr, nullptr, &det));
    // The fourth call is the first that needs the work image, and without one it fails. The next
    // call, given the work image, succeeds.
    EXPECT_EQ(0, zu_process(&frame.img, nullptr, nullptr, &det));
    EXPECT_EQ(1, zu_process(&frame.img, &work.img, nullptr, &det));
    zu_detection_deinit(&det);
}

TEST(DifferencingSetup, InitFailuresReportAndLeaveNothingBehind)
{
    zu_detection det{};
    testing::internal::CaptureStdout();
    // Makes the next allocation fail, which here is the connected-components graph.
    zu_alloc_fail_next(1);
    EXPECT_EQ(0, zu_detection_init(0.5f, 5, 5, 0, 4, &det));
    zu_alloc_fail_next(0);
    // A kernel of width 0 makes init fail after the allocations have succeeded.
    EXPECT_EQ(0, zu_detection_init(0.5f, 0, 5, 0, 4, &det));  // no kernel of width 0
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("zu_conncomp_init(...) - Unable to allocate memory for g_pGraph.\n"));
    EXPECT_NE(std::string::npos, printed.find("zu_detection_init(...) - Unable to initialize connected components.\n"));
    EXPECT_NE(std::string::npos, printed.find("zu_detection_init(...) - Unable to initialize kernel.\n"));
    // After either failure the record is marked uninitialised and its graph pointer is null.
    EXPECT_EQ(0, det.initialised);
    EXPECT_EQ(nullptr, det.conncomp.graph);  // released again (the leak checker watches too)
}

TEST(Kernel, EvenSizesGrowAndEllipseLeavesCornersOut)
{
    zu_kernel k{};
    // Width and height 4 grow to 5, so the kernel has a centre cell with two cells on each side.
    ASSERT_EQ(1, zu_init_kernel(&k, 4, 4, 0));
    EXPECT_EQ(5u, k.width);
    EXPECT_EQ(5u, k.height);
    EXPECT_EQ(2u, k.half_width);
    EXPECT_EQ(2u, k.half_height);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(0, k.cells[i]);
    zu_free_kernel(&k);

    // Shape 1 marks cells outside the ellipse with -1; in a 5 x 5 kernel only the four corners
    // fall outside.
    ASSERT_EQ(1, zu_init_kernel(&k, 5, 5, 1));
    std::vector<int> outside;
    for (int i = 0; i < 25; ++i)
        if (k.cells[i] == -1)
            outside.push_back(i);
    EXPECT_EQ((std::vector<int>{0, 4, 20, 24}), outside);
    zu_free_kernel(&k);
    EXPECT_EQ(nullptr, k.cells);
    EXPECT_EQ(0, zu_init_kernel(&k, 0, 5, 0));
    EXPECT_EQ(0, zu_init_kernel(nullptr, 5, 5, 0));
}

TEST(ImageQueue, LengthOneHandsOutThePreviousRecord)
{
    zu_image_queue q{};
    ASSERT_EQ(1, zu_init_queue(&q, 1));
    zu_image a{}, b{}, c{};
    // dropped starts non-null to show the first push sets it to nullptr.
    zu_image* dropped = &a;
    ASSERT_EQ(1, zu_push_queue(&q, &a, &dropped));
    EXPECT_EQ(nullptr, dropped);
    EXPECT_EQ(1u, zu_size_queue(&q));
    ASSERT_EQ(1, zu_push_queue(&q, &b, &dropped));
    // With length 1, each push hands back the record pushed before it.
    EXPECT_EQ(&a, dropped);
    ASSERT_EQ(1, zu_push_queue(&q, &c, &dropped));
    EXPECT_EQ(&b, dropped);
    EXPECT_EQ(1u, zu_size_queue(&q));
    for (zu_image** s = q.begin; s != q.end; ++s)
        *s = nullptr;  // stack records: not the queue's to free
    zu_deinit_queue(&q);
    EXPECT_EQ(nullptr, q.begin);
}

TEST(ImageQueue, HoldsLengthRecordsAndHandsOutTheOldest)
{
    zu_image_queue q{};
    ASSERT_EQ(1, zu_init_queue(&q, 3));
    zu_image records[5] = {};
    std::vector<zu_image*> out;
    for (zu_image& r : records) {
        zu_image* dropped = nullptr;
        ASSERT_EQ(1, zu_push_queue(&q, &r, &dropped));
        out.push_back(dropped);
    }
    // The first three pushes fill the queue; each later push hands out the oldest record.
    EXPECT_EQ((std::vector<zu_image*>{nullptr, nullptr, nullptr, &records[0], &records[1]}), out);
    EXPECT_EQ(3u, zu_size_queue(&q));
    for (zu_image** s = q.begin; s != q.end; ++s)
        *s = nullptr;  // stack records: not the queue's to free
    zu_deinit_queue(&q);
    // Length 0 is refused.
    EXPECT_EQ(0, zu_init_queue(&q, 0));
}

}  // namespace
