// Background model, its distributions and running averages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zu_background.h"
#include "zu_core_test_util.h"

using zucoretest::Image;

namespace {

// Eight by six gives 48 pixels; several tests expect exactly this count when every pixel of a
// compared frame departs from the model.
const uint32_t W = 8;
const uint32_t H = 6;

// Grey model (colour mode 0) with a mask that lets every pixel learn; each test starts from a
// freshly initialised model and TearDown releases it.
class GreyModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument is the colour mode; mode 0 takes one-channel frames in the grey slot
        // of update, and modes 1 and 2 take four-channel frames in the colour slot.
        ASSERT_EQ(1, zu_background_init(&bg, W, H, 0));
        // A mask byte of 255 lets that pixel's distribution learn;
        // MaskedPixelKeepsItsDistributionAndIsNotCounted clears one entry to freeze a pixel.
        mask.assign(W * H, 255);
    }
    void TearDown() override { zu_background_deinit(&bg); }

    void learn(uint8_t level)
    {
        Image frame(W, H, 1, level);
        // In grey mode the frame goes in the first image slot and the colour slot stays null;
        // RejectsMismatchedArguments shows that a null learn mask is refused.
        ASSERT_EQ(1, zu_background_update(&bg, &frame.img, nullptr, mask.data()));
    }
    // Compares a frame of one level; answers the count, output in out.
    uint32_t compare(uint8_t level, const zu_image* compareMask = nullptr)
    {
        Image frame(W, H, 1, level);
        // The count is seeded with a value no test expects, so a call that leaves it unwritten
        // cannot pass for a real answer.
        uint32_t count = 12345;
        EXPECT_EQ(1, zu_background_compare(&bg, &frame.img, compareMask, 0, &out.img, &count));
        return count;
    }

    zu_background bg{};
    std::vector<uint8_t> mask;
    // The output is pre-filled with 77, so a pixel left untouched can be told apart from one
    // written as 0; RejectsMismatchedArguments relies on this.
    Image out{W, H, 1, 77};
};

TEST_F(GreyModel, FreshModelComparesAsBackground)
{
    // With nothing learned, every distribution is still unlearned, and an unlearned distribution
    // scores full for any value, so even 200 is background.
    EXPECT_EQ(0u, compare(200));
    EXPECT_EQ(0u, out.countNonZero());
}

TEST_F(GreyModel, ConstantSceneNeverShowsForeground)
{
    learn(100);
    // After one sample of 100, a frame 150 levels away is still background.
    EXPECT_EQ(0u, compare(250));
    for (int i = 0; i < 10; ++i)
        learn(100);
    EXPECT_EQ(0u, compare(250));
    EXPECT_EQ(0u, out.countNonZero());
    // A constant scene has no variance: the deviation sits at the floor of 15 (the min_deviation
    // checked in SetWeightScalesBy128AndIgnoresOutOfRange) while the inverse deviation stays 0,
    // and with it no compared value scores as foreground.
    EXPECT_EQ(0, bg.dist_a[0].inv_deviation);
    EXPECT_EQ(15, bg.dist_a[0].deviation);
}

// Learning 100 then 200 with weight 12/128: mean 109, mean square 12812,
// variance 931, deviation 30, inverse deviation 42; 150 is 41 levels away:
// z = 1722, z >> 7 = 13, score 150, output 105.
TEST_F(GreyModel, WorkedExampleOfOneLearnedChange)
{
    learn(100);
    learn(200);
    // Every pixel learned the same two frames, so any index would do; 5 is arbitrary.
    const zu_distribution& d = bg.dist_a[5];
    // The second sample moves the mean by weight 12/128 of the 100-level step, 9.375, truncated to
    // 109.
    EXPECT_EQ(109, d.mean);
    EXPECT_EQ(12812, d.mean_square);
    EXPECT_EQ(30, d.deviation);
    // Inverse deviation is 1280 / deviation, as g_DivTable shows: 1280 / 30 = 42, so distance
    // times inverse deviation, shifted right by 7, counts tenths of a deviation.
    EXPECT_EQ(42, d.inv_deviation);
    EXPECT_EQ(0, d.unlearned);
    // All 48 pixels learned the same change, so all 48 show.
    EXPECT_EQ(W * H, compare(150));
    // The output is 255 minus the score, 255 - 150 = 105.
    EXPECT_EQ(105, out.at(3, 2));
    // At the mean the distance is 0, the table index 0 scores 255 and the output is 0.
    EXPECT_EQ(0u, compare(109));  // at the mean: background
}

// A calm pixel only starts to show once a change of enough contrast has
// been learned over it; a small one leaves it background.
TEST_F(GreyModel, SmallLearnedChangeKeepsPixelCalm)
{
    struct Case {
        uint8_t learned;
        bool shows;
    };
    // Both cases follow 50 samples of 100 with one sample of the learned level and then compare
    // against 160, so only the contrast of the learned change differs.
    const Case cases[] = {{120, false}, {160, true}};
    for (const Case& c : cases) {
        // Calling TearDown and SetUp by hand gives each case a fresh model; the framework's own
        // TearDown at the end runs deinit once more, which ModelLifeCycle shows is harmless.
        TearDown();
        SetUp();
        for (int i = 0; i < 50; ++i)
            learn(100);
        learn(c.learned);
        EXPECT_EQ(c.shows, compare(160) != 0) << "learned " << int(c.learned);
    }
}

TEST_F(GreyModel, MaskedPixelKeepsItsDistributionAndIsNotCounted)
{
    learn(100);
    // Only pixel 3 is frozen for the second sample, so it keeps the single sample of 100 and, like
    // a constant pixel, never shows.
    mask[3] = 0;
    learn(200);
    EXPECT_EQ(100, bg.dist_a[3].mean);
    EXPECT_EQ(109, bg.dist_a[4].mean);
    // The compare mask is separate from the learn mask: a zero here leaves pixel 4's output at 0
    // and keeps it out of the count even though it learned the change.
    Image compareMask(W, H, 1, 255);
    compareMask.img.data[4] = 0;
    // 48 pixels minus the calm pixel 3 and the masked pixel 4 gives 46.
    EXPECT_EQ(W * H - 2, compare(150, &compareMask.img));  // pixel 3 calm, pixel 4 masked
    EXPECT_EQ(0, out.img.data[3]);
    EXPECT_EQ(0, out.img.data[4]);
    EXPECT_EQ(105, out.img.data[5]);
}

TEST_F(GreyModel, FrameOfAnotherSizeResizesAndIsTheFirstSample)
{
    learn(100);
    learn(200);
    Image frame(W + 2, H, 1, 60);
    // The learn mask must match the new frame size, so a wider mask replaces the fixture's.
    std::vector<uint8_t> wide(static_cast<size_t>(W + 2) * H, 255);
    ASSERT_EQ(1, zu_background_update(&bg, &frame.img, nullptr, wide.data()));
    EXPECT_EQ(W + 2, bg.width);
    // After the resize no earlier sample is kept: the mean is the new frame's 60, the pixel counts
    // as learned, and with one sample there is no inverse deviation yet.
    EXPECT_EQ(60, bg.dist_a[0].mean);
    EXPECT_EQ(0, bg.dist_a[0].unlearned);
    EXPECT_EQ(0, bg.dist_a[0].inv_deviation);
    EXPECT_EQ(12, bg.dist_a[0].weight);  // the stored weight applies to the new pixels
}

TEST_F(GreyModel, SetWeightScalesBy128AndIgnoresOutOfRange)
{
    struct Case {
        float weight;
        int32_t expected;
    };
    // The stored weight is the float times 128, truncated: 0.01 gives 1.28 and so 1, and 0.1 gives
    // 12.8 and so 12; 1.5 and -0.5 lie outside 0..1, so the previous integer weight (12, then 128)
    // is kept.
    const Case cases[] = {{0.01f, 1}, {0.1f, 12}, {1.5f, 12}, {1.0f, 128}, {-0.5f, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(1, zu_background_set_weight(&bg, c.weight));
        EXPECT_EQ(c.expected, bg.dist_a[7].weight) << c.weight;
        EXPECT_EQ(c.weight, bg.weight);
        // The floors do not depend on the weight: the minimum variance 225 is the square of the
        // minimum deviation 15.
        EXPECT_EQ(15, bg.dist_a[7].min_deviation);
        EXPECT_EQ(225, bg.dist_a[7].min_variance);
    }
}

TEST_F(GreyModel, ResetRegionComparesAsBackgroundUntilLearnedAgain)
{
    learn(100);
    learn(200);
    // The box starts at column 2, row 1 and is 3 wide and 2 high, so it covers columns 2 to 4 and
    // rows 1 to 2, six pixels.
    const zu_bbox box{2, 1, 3, 2};
    zu_background_reset_region(&bg, &box);
    // The six reset pixels compare as background, so 48 - 6 = 42 show.
    EXPECT_EQ(W * H - 6, compare(150));
    EXPECT_EQ(0, out.at(2, 1));
    EXPECT_EQ(0, out.at(4, 2));
    // Column 5 lies just right of the box and keeps its learned distribution.
    EXPECT_EQ(105, out.at(5, 2));
    // Two new samples are needed before the reset pixels can show again, as with a fresh model in
    // WorkedExampleOfOneLearnedChange.
    learn(100);
    learn(200);
    compare(150);
    EXPECT_EQ(105, out.at(2, 1));  // the kept inverse deviation applies again
}

TEST_F(GreyModel, RegionBoundsCannotWrap)
{
    // A box exactly the model's size is valid; moving it one column right makes it reach past the
    // width.
    const zu_bbox inside{0, 0, W, H};
    const zu_bbox wide{1, 0, W, H};
    // x + width overflows 32 bits and would wrap to a small sum, so a plain bounds check on the
    // sum would pass it; the model must refuse it.
    const zu_bbox wrapping{UINT32_MAX - 1, 0, 5, 1};
    EXPECT_EQ(1, zu_background_valid_region(&bg, &inside));
    EXPECT_EQ(0, zu_background_valid_region(&bg, &wide));
    EXPECT_EQ(0, zu_background_valid_region(&bg, &wrapping));
    EXPECT_EQ(0, zu_background_valid_region(nullptr, &inside));
    // A refused box must not write anything; under the sanitizers a write outside the buffers
    // would fail the test.
    zu_background_reset_region(&bg, &wrapping);  // ignored, no write outside
}

TEST_F(GreyModel, RejectsMismatchedArguments)
{
    // A four-channel frame, a frame one row short, a 3 x 3 frame and a matching frame, used to
    // break one argument at a time.
    Image colour(W, H, 4);
    Image small(W, H - 1, 1);
    Image tiny(3, 3, 1);
    Image frame(W, H, 1);
    uint32_t count = 9;
    EXPECT_EQ(0, zu_background_update(&bg, &frame.img, nullptr, nullptr));
    EXPECT_EQ(0, zu_background_update(&bg, &colour.img, nullptr, mask.data()));
    // A frame of another size is otherwise taken by resizing
    // (FrameOfAnotherSizeResizesAndIsTheFirstSample), yet a 3 x 3 frame is refused.
    EXPECT_EQ(0, zu_background_update(&bg, &tiny.img, nullptr, mask.data()));
    // A grey model refuses a frame passed in the colour slot.
    EXPECT_EQ(0, zu_background_update(&bg, nullptr, &colour.img, mask.data()));
    EXPECT_EQ(0, zu_background_compare(&bg, &small.img, nullptr, 0, &out.img, &count));
    EXPECT_EQ(0, zu_background_compare(&bg, &colour.img, nullptr, 0, &out.img, &count));
    // A compare mask, like the output, must match the frame size.
    EXPECT_EQ(0, zu_background_compare(&bg, &frame.img, &small.img, 0, &out.img, &count));
    EXPECT_EQ(0, zu_background_compare(&bg, &frame.img, nullptr, 0, &small.img, &count));
    EXPECT_EQ(0, zu_background_compare(&bg, &frame.img, nullptr, 0, &out.img, nullptr));
    // None of the refused comparisons writes the count.
    EXPECT_EQ(9u, count);
    EXPECT_EQ(77, out.at(0, 0));  // a refused comparison writes nothing
}

// Colour mode 1: a pixel that departs only in byte 2, by many deviations,
// gives 255 - (255 + 255 + 0) / 3 = 85.
TEST(ColourModel, OneChannelFarOffGivesEightyFive)
{
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 1));
    std::vector<uint8_t> mask(W * H, 255);
    // Every channel learns 0 and then 60, the same two-sample pattern as the grey worked example.
    Image frame(W, H, 4, 0);
    ASSERT_EQ(1, zu_background_update(&bg, nullptr, &frame.img, mask.data()));
    frame.fill(60);
    ASSERT_EQ(1, zu_background_update(&bg, nullptr, &frame.img, mask.data()));
    // Each channel: mean 5, variance 312, deviation 17, inverse deviation 75.
    EXPECT_EQ(5, bg.dist_c[0].mean);
    EXPECT_EQ(75, bg.dist_c[0].inv_deviation);
    Image probe(W, H, 4, 5);
    // Only pixel (0, 0) departs, with 255 in byte 2; the other channels sit at the mean 5.
    probe.rectBgr(0, 0, 1, 1, 5, 5, 255);
    Image out(W, H, 1);
    uint32_t count = 0;
    ASSERT_EQ(1, zu_background_compare(&bg, &probe.img, nullptr, 0, &out.img, &count));
    // A distance of 250 times 75, shifted right by 7, is index 146, beyond the score table, so
    // that channel scores 0; the two others score 255, and g_AvgTable[510] is 170, so the output
    // is 255 - 170 = 85.
    EXPECT_EQ(85, out.at(0, 0));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(1u, out.countNonZero());
    zu_background_deinit(&bg);
}

// Comparison and threshold in one call give what the two calls give, in
// every colour mode, for threshold tables of every kind and for a table
// that is no threshold; wrong arguments of either step write nothing.
TEST(CompareThreshold, EqualsCompareThenThreshold)
{
    const uint32_t w = 13, h = 7;  // 91 pixels: a tail after the blocks of four
    std::vector<uint8_t> learnMask(w * h, 255);
    // Pixel 5 never learns, so its distribution stays unlearned in every mode and the combined
    // call must treat it the same way.
    learnMask[5] = 0;
    for (int32_t mode : {0, 1, 2}) {
        const uint32_t channels = mode == 0 ? 1 : 4;
        zu_background bg{};
        ASSERT_EQ(1, zu_background_init(&bg, w, h, mode));
        Image frame(w, h, channels);
        for (uint32_t step = 0; step < 6; ++step) {
            for (uint32_t i = 0; i < frame.img.size; ++i)
                frame.img.data[i] = static_cast<uint8_t>((i * 37 + step * step * 71) % 256);
            ASSERT_EQ(1, zu_background_update(&bg, mode == 0 ? &frame.img : nullptr, mode == 0 ? nullptr : &frame.img,
                                              learnMask.data()));
        }
        Image probe(w, h, channels);
        for (uint32_t i = 0; i < probe.img.size; ++i)
            probe.img.data[i] = static_cast<uint8_t>((i * 53) % 256);
        Image compareMask(w, h, 1, 255);
        compareMask.rect(2, 2, 3, 3, 0);
        for (const zu_image* m :
             {static_cast<const zu_image*>(nullptr), static_cast<const zu_image*>(&compareMask.img)}) {
            // Level -1 selects the reversed table below; 0 and 256 are the ends of the level range
            // and 26 and 200 lie between.
            for (int32_t level : {-1, 0, 1, 26, 200, 256}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " level " << level << (m ? " masked" : ""));
                uint8_t table[256];
                if (level >= 0) {
                    ASSERT_EQ(1, zu_threshold_inittable(table, 256, static_cast<uint32_t>(level)));
                } else {
                    for (int i = 0; i < 256; ++i)
                        table[i] = static_cast<uint8_t>(255 - i);  // no threshold table
                }
                // Each image starts with a different fill, so a pixel left unwritten by one path
                // and written by the other shows up in the memcmp.
                Image twoOut(w, h, 1, 1), twoFg(w, h, 1, 2), oneOut(w, h, 1, 3), oneFg(w, h, 1, 4);
                uint32_t twoCount = 0, oneCount = 0;
                ASSERT_EQ(1, zu_background_compare(&bg, &probe.img, m, 0, &twoOut.img, &twoCount));
                ASSERT_EQ(1, zu_threshold_gray(table, 256, &twoOut.img, &twoFg.img));
                ASSERT_EQ(
                    1, zu_background_compare_threshold(&bg, &probe.img, m, table, &oneOut.img, &oneFg.img, &oneCount));
                EXPECT_EQ(twoCount, oneCount);
                EXPECT_EQ(0, std::memcmp(twoOut.img.data, oneOut.img.data, w * h));
                EXPECT_EQ(0, std::memcmp(twoFg.img.data, oneFg.img.data, w * h));
            }
        }
        // Refusals: no table, a foreground of another size or shared with the output.
        uint8_t table[256];
        ASSERT_EQ(1, zu_threshold_inittable(table, 256, 26));
        Image out(w, h, 1, 9), fg(w, h, 1, 9), small(w - 1, h, 1, 9);
        uint32_t count = 77;
        // A null table is refused.
        EXPECT_EQ(0, zu_background_compare_threshold(&bg, &probe.img, nullptr, nullptr, &out.img, &fg.img, &count));
        EXPECT_EQ(0, zu_background_compare_threshold(&bg, &probe.img, nullptr, table, &out.img, &small.img, &count));
        // The foreground image may not be the output image itself.
        EXPECT_EQ(0, zu_background_compare_threshold(&bg, &probe.img, nullptr, table, &out.img, &out.img, &count));
        EXPECT_EQ(0, zu_background_compare_threshold(&bg, &probe.img, nullptr, table, &small.img, &fg.img, &count));
        EXPECT_EQ(77u, count);
        // The fill of 9 is still in every output pixel, so none of the refusals wrote anything.
        EXPECT_EQ(w * h, out.countNonZero());
        EXPECT_EQ(9, out.at(0, 0));
        EXPECT_EQ(9, fg.at(0, 0));
        zu_background_deinit(&bg);
    }
}

// One release routine: deinit, init and resize never leak or free twice,
// whatever the colour mode (the sanitizers watch this test).
TEST(ModelLifeCycle, ModeChangesAndRepeatedCallsNeitherLeakNorDoubleFree)
{
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 1));
    // Colour mode 1 holds the B distributions in addition to the grey ones.
    ASSERT_NE(nullptr, bg.dist_b);
    // Re-initialising as grey without a deinit must release the colour buffers first.
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 0));  // colour to grey without deinit
    EXPECT_EQ(nullptr, bg.dist_b);
    EXPECT_EQ(nullptr, bg.dist_c);
    zu_background_deinit(&bg);
    // A second deinit on an already released model must not free anything again.
    zu_background_deinit(&bg);
    EXPECT_EQ(0, bg.initialised);
    EXPECT_EQ(0u, bg.width);
    EXPECT_EQ(0u, bg.height);
    // Deinit clears size and state but leaves the colour mode in place.
    EXPECT_EQ(0, bg.colour_mode);  // kept
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 2));
    // Colour mode 2 uses a minimum deviation of 5 for the B channel, not the 15 of grey.
    EXPECT_EQ(5, bg.dist_b[0].min_deviation);
    // Release goes by the buffers the model holds, not by the mode field, so changing the mode by
    // hand leaves no leak.
    bg.colour_mode = 0;  // a mode changed behind the model's back still releases B and C
    zu_background_deinit(&bg);
    EXPECT_EQ(nullptr, bg.dist_b);
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 1));
    ASSERT_EQ(1, zu_background_resize(&bg, W * 2, H));
    // Resizing keeps the weight, 0.1 being the model's starting weight.
    EXPECT_EQ(0.1f, bg.weight);
    // W * H + 1 lies past the old buffer, so it reads one of the pixels added by the resize.
    EXPECT_EQ(255, bg.dist_c[W * H + 1].unlearned);  // new buffers start unlearned
    // A zero height is refused and leaves the model uninitialised.
    EXPECT_EQ(0, zu_background_resize(&bg, 0, H));
    EXPECT_EQ(0, bg.initialised);
    // Only colour modes 0 to 2 are accepted here; 3 is refused.
    EXPECT_EQ(0, zu_background_init(&bg, W, H, 3));
    zu_background_deinit(&bg);
}

TEST(ModelLifeCycle, DeinitKeepsModeWeightAndEdgeFlag)
{
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 1));
    zu_background_set_weight(&bg, 0.01f);
    bg.edge_learning = 1;
    zu_background_deinit(&bg);
    EXPECT_EQ(1, bg.colour_mode);
    // The weight read back is the one set before deinit, so a model set up again starts with it.
    EXPECT_EQ(0.01f, bg.weight);
    EXPECT_EQ(1, bg.edge_learning);
}

TEST(Distribution, TablesMatchTheirDefinitions)
{
    zu_distribution_init();
    struct Case {
        int index;
        int score;
    };
    // The score is 255 * 100 / index², capped at 255 and truncated: index 11 gives 210.7 and so
    // 210, index 20 gives 63.75 and so 63, and every index up to 10 (one deviation) stays at 255.
    const Case cases[] = {{0, 255}, {10, 255}, {11, 210}, {12, 177}, {15, 113}, {20, 63}, {30, 28}, {50, 10}, {99, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.score, g_CompTable[c.index]) << c.index;
    // g_DivTable[i] is 1280 / i, with index 0 given the same 1280 as index 1 so there is no
    // division by zero.
    EXPECT_EQ(1280, g_DivTable[0]);
    EXPECT_EQ(1280, g_DivTable[1]);
    EXPECT_EQ(42, g_DivTable[30]);
    EXPECT_EQ(1, g_DivTable[1279]);
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, 4, 4, 0));
    // g_AvgTable[i] is i / 3 truncated, turning a sum of three channel scores into their mean; it
    // is checked only after a model is initialised.
    EXPECT_EQ(0, g_AvgTable[2]);
    EXPECT_EQ(170, g_AvgTable[510]);
    EXPECT_EQ(255, g_AvgTable[765]);
    zu_background_deinit(&bg);
}

TEST(Distribution, ScoreFallsOffWithDistanceAndUnlearnedAlwaysFits)
{
    zu_distribution_init();
    zu_distribution d{};
    zu_distribution_reset(&d);
    // A reset distribution is unlearned and fits any value with the full score.
    EXPECT_EQ(255u, zu_distribution_score(&d, 0));
    d.unlearned = 0;
    d.mean = 100;
    d.inv_deviation = 1280;  // deviation 1
    // With inverse deviation 1280, a distance of 1 is 1280 >> 7 = 10, table index 10, still 255.
    EXPECT_EQ(255u, zu_distribution_score(&d, 101));
    // A distance of 10 gives index 100, which lies beyond the last table entry and scores 0.
    EXPECT_EQ(0u, zu_distribution_score(&d, 110));  // 10 deviations
    EXPECT_EQ(3u, zu_distribution_score(&d, 109));  // 9 deviations: 255 / 81
    // A zero minimum deviation and a weight above 1 are refused.
    EXPECT_EQ(0, zu_distribution_set_min_stdev(&d, 0));
    EXPECT_EQ(0, zu_distribution_set_weight(&d, 1.5f));
    EXPECT_EQ(0, zu_distribution_reset(nullptr));
}

TEST(RunningAverage, FirstSampleIsTheValueThenBlends)
{
    zu_running_avg avg{};
    EXPECT_EQ(1, zu_running_avg_reset(&avg, 0.25f));
    zu_running_avg_sample(&avg, 8.0f);
    EXPECT_EQ(8.0f, avg.value);
    zu_running_avg_sample(&avg, 0.0f);
    // With weight 0.25 the new value is 0.25 * 0 + 0.75 * 8 = 6.
    EXPECT_EQ(6.0f, avg.value);
    EXPECT_EQ(0, zu_running_avg_set_weight(&avg, 2.0f));
    // A refused weight leaves the old one in place.
    EXPECT_EQ(0.25f, avg.weight);
    EXPECT_EQ(0, zu_running_avg_reset(&avg, -1.0f));
    // Even a refused reset clears the value and the initialised flag.
    EXPECT_EQ(0.0f, avg.value);
    EXPECT_EQ(0, avg.initialised);
}

uint32_t g_now = 0;
// The clock the edge-learning test installs; g_now stands in for the time, counted so that 2 s is
// 2000.
uint32_t fakeClock() { return g_now; }

// Installs a clock for one test and puts the real one back however the test
// ends (a failed assertion returns from the test body early).
struct ClockGuard {
    explicit ClockGuard(uint32_t (*clock)()) { zu_background_set_clock(clock); }
    // Passing null puts the model's own clock back.
    ~ClockGuard() { zu_background_set_clock(nullptr); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

// Dormant edge learning: strong edges set a direction; weak ones forget it
// after 2 s without a strong edge.
TEST(EdgeLearning, StrongEdgesLearnDirectionAndFadeAfterTwoSeconds)
{
    const ClockGuard clock(fakeClock);
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, 8, 8, 0));
    bg.edge_learning = 1;
    std::vector<uint8_t> mask(64, 255);
    Image edge(8, 8, 1, 0);
    // Columns 4 to 7 are bright, so the step from dark to bright lies between columns 3 and 4.
    edge.rect(4, 0, 4, 8, 200);  // vertical step dark to bright: direction 1
    g_now = 10000;
    ASSERT_EQ(1, zu_background_update(&bg, &edge.img, nullptr, mask.data()));
    // Pixel (4, 3) sits on the step and learns direction 1, stamped with the clock time.
    EXPECT_EQ(1.0f, bg.edge_avgs[3 * 8 + 4].value);
    EXPECT_EQ(10000u, bg.edge_times[3 * 8 + 4]);
    EXPECT_EQ(1, zu_background_check_region(&bg, 10, 4, 3, 2));
    EXPECT_EQ(0, zu_background_check_region(&bg, 90, 4, 3, 2));
    Image flat(8, 8, 1, 0);
    g_now = 11000;
    ASSERT_EQ(1, zu_background_update(&bg, &flat.img, nullptr, mask.data()));
    // 1000 after the strong edge, a flat frame leaves the learned direction unchanged.
    EXPECT_EQ(1.0f, bg.edge_avgs[3 * 8 + 4].value);
    g_now = 12001;
    ASSERT_EQ(1, zu_background_update(&bg, &flat.img, nullptr, mask.data()));
    // 2001 after the strong edge, more than 2000 have passed, so the direction is forgotten.
    EXPECT_EQ(0.0f, bg.edge_avgs[3 * 8 + 4].value);
    zu_background_deinit(&bg);
}

// The dormant edge buffers cost nothing until edge learning is used, and
// then behave as if they had been there from the start.
TEST(EdgeLearning, BuffersAreMadeOnlyWhenEdgeLearningIsUsed)
{
    const uint64_t held = zu_heap_bytes();
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, 320, 240, 0));
    EXPECT_EQ(nullptr, bg.edge_avgs);
    EXPECT_EQ(nullptr, bg.edge_times);
    // Initialising a grey model adds one distribution per pixel to the heap count and nothing for
    // edges.
    EXPECT_EQ(held + 320u * 240u * sizeof(zu_distribution), zu_heap_bytes());
    // Without edge buffers the region check fails rather than reading them.
    EXPECT_EQ(0, zu_background_check_region(&bg, 10, 4, 3, 2));
    std::vector<uint8_t> mask(320 * 240, 255);
    Image grey(320, 240, 1, 90);
    const uint64_t withFrame = zu_heap_bytes();
    ASSERT_EQ(1, zu_background_update(&bg, &grey.img, nullptr, mask.data()));
    EXPECT_EQ(nullptr, bg.edge_avgs);
    // An update with edge learning off adds nothing to the heap.
    EXPECT_EQ(withFrame, zu_heap_bytes());

    struct Case {
        const char* name;
        std::vector<float> weights;  // set after init, in order
        float expected;              // the edge averages' weight once learning starts
    };
    // The edge averages are made with the model's last accepted weight; an out-of-range weight,
    // however often tried, leaves the last one in force.
    const Case cases[] = {
        {"initial weight", {}, 0.1f},
        {"later weight", {0.01f}, 0.01f},
        {"out of range keeps the last one", {0.3f, 1.5f}, 0.3f},
        {"twice out of range", {0.3f, -1.0f, 2.0f}, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zu_background edges{};
        ASSERT_EQ(1, zu_background_init(&edges, 8, 8, 0));
        for (float w : c.weights)
            ASSERT_EQ(1, zu_background_set_weight(&edges, w));
        edges.edge_learning = 1;
        Image flat(8, 8, 1, 0);
        std::vector<uint8_t> all(64, 255);
        ASSERT_EQ(1, zu_background_update(&edges, &flat.img, nullptr, all.data()));
        ASSERT_NE(nullptr, edges.edge_avgs);
        // The complement is 1 minus the weight, kept next to it.
        EXPECT_EQ(c.expected, edges.edge_avgs[9].weight);
        EXPECT_EQ(1.0f - c.expected, edges.edge_avgs[9].complement);
        zu_background_deinit(&edges);
    }
    zu_background_deinit(&bg);
    EXPECT_EQ(held + grey.img.size, zu_heap_bytes());  // only the frame is left
}

TEST(ColourStatistics, VarMeanAndGreyConversion)
{
    const uint8_t bytes[] = {1, 3, 5, 7};
    float variance = 0, mean = 0;
    ASSERT_EQ(1, zu_background_varmean(bytes, 4, &variance, &mean));
    EXPECT_EQ(4.0f, mean);
    // The variance divides by the count: (9 + 1 + 1 + 9) / 4 = 5.
    EXPECT_EQ(5.0f, variance);
    // An empty sample is refused.
    EXPECT_EQ(0, zu_background_varmean(bytes, 0, &variance, &mean));
    EXPECT_EQ(6.25f, zu_background_square(2.5f));

    Image colour(2, 1, 4);
    colour.rectBgr(0, 0, 1, 1, 100, 0, 0);
    colour.rectBgr(1, 0, 1, 1, 10, 20, 30);
    Image grey(2, 1, 1);
    ASSERT_EQ(1, zu_background_rgb_to_gray(&colour.img, &grey.img));
    // The weights are 11, 59 and 30 hundredths for bytes 0, 1 and 2: 100 * 11 / 100 gives 11 here.
    EXPECT_EQ(11, grey.at(0, 0));
    // (110 + 1180 + 900) / 100 = 21.9, truncated to 21.
    EXPECT_EQ((110 + 1180 + 900) / 100, grey.at(1, 0));

    Image uniform(8, 8, 4, 80);
    const zu_bbox box{0, 0, 8, 8};
    EXPECT_EQ(1, zu_background_check_varmean(&uniform.img, &box, 0));
    EXPECT_EQ(1, zu_background_check_varmean(&uniform.img, &box, 2));
    Image dark(8, 8, 4, 20);
    EXPECT_EQ(0, zu_background_check_varmean(&dark.img, &box, 0));
    const zu_bbox outside{4, 4, 8, 8};
    // A box from (4, 4) that is 8 wide runs past the 8 x 8 image and is refused.
    EXPECT_EQ(0, zu_background_check_varmean(&uniform.img, &outside, 0));
    float result = -1;
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, 8, 8, 1));
    Image greyFrame(8, 8, 1, 80);
    EXPECT_EQ(1, zu_background_is_background(&bg, &uniform.img, &greyFrame.img, nullptr, &box, 1, 0, &result));
    // A uniform frame matching the grey frame reads as fully background.
    EXPECT_EQ(1.0f, result);
    zu_background_deinit(&bg);
}

TEST(Shadows, DarkerPixelOfTheSameHueReadsAsShadow)
{
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, 4, 4, 1));
    std::vector<uint8_t> mask(16, 255);
    Image bright(4, 4, 4, 200);
    ASSERT_EQ(1, zu_background_update(&bg, nullptr, &bright.img, mask.data()));
    Image frame(4, 4, 4, 200);
    frame.rectBgr(0, 0, 1, 1, 100, 104, 100);  // nearly the same hue, half as bright
    frame.rectBgr(1, 0, 1, 1, 100, 180, 60);   // not below all three means
    frame.rectBgr(2, 0, 1, 1, 40, 100, 160);   // darker, but another hue
    Image out(4, 4, 1);
    ASSERT_EQ(1, zu_background_compare_shadows(&bg, &frame.img, nullptr, &out.img));
    // Ratios 0.5, 0.52, 0.5: tolerance 0.0507, distance 0.02: (1 - 0.02 / 0.0507) * 255.
    EXPECT_NEAR(154, out.at(0, 0), 1);
    // Pixels that do not read as shadow give 255.
    EXPECT_EQ(255, out.at(1, 0));
    // Pixel 2 is darker in every byte, but its byte ratios 0.2, 0.5 and 0.8 are far apart, so it
    // reads as no shadow.
    EXPECT_EQ(255, out.at(2, 0));
    // (2, 2) is unchanged from the learned frame and also gives 255.
    EXPECT_EQ(255, out.at(2, 2));
    zu_background bgGrey{};
    ASSERT_EQ(1, zu_background_init(&bgGrey, 4, 4, 0));
    // Shadow comparison needs a colour model; a grey model refuses it.
    EXPECT_EQ(0, zu_background_compare_shadows(&bgGrey, &frame.img, nullptr, &out.img));
    zu_background_deinit(&bgGrey);
    zu_background_deinit(&bg);
}

}  // namespace
