#include "AssetRemoved.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zu_asset_scene.h"
#include "zu_rule_test_util.h"

namespace {

using zutest::Asset;
using zutest::AssetFrame;

// The asset square in pixels: a 64 x 64 box, 4 x 4 tiles of 16.
AssetRemoved detectorFor(const zuml::Polygon2D<float>& region, int64_t removalMs = 0)
{
    AssetRemoved detector;
    detector.mRegion = region;
    detector.mRemovalTime = zutl::ElapsedTime(removalMs);
    return detector;
}

const zuml::Polygon2D<float> kSquare = zutest::polygon({{96, 96}, {160, 96}, {160, 160}, {96, 160}});

// Feeds n frames of the asset, 100 ms apart from start; answers the last result.
int learn(AssetRemoved& detector, int n, int64_t start = 100, uint32_t channels = 1)
{
    AssetFrame present(Asset::Present, channels);
    AssetFrame grey(Asset::Present, 1);
    int result = -1;
    float confidence = 0;
    for (int k = 0; k < n; ++k) {
        const zutl::ElapsedTime at(start + 100 * k);
        result = channels == 4 ? detector.process(at, grey.record, present.record, confidence)
                               : detector.process(at, present.record, confidence);
    }
    return result;
}

int feed(AssetRemoved& detector, Asset asset, int64_t at, float* confidence = nullptr)
{
    AssetFrame frame(asset, 1);
    float c = 0;
    const int result = detector.process(zutl::ElapsedTime(at), frame.record, c);
    if (confidence)
        *confidence = c;
    return result;
}

TEST(AssetRemoved, LearnsThenReportsARemoval)
{
    AssetRemoved detector = detectorFor(kSquare);
    AssetFrame present(Asset::Present, 1);
    float confidence = 0;
    // The first frame builds the grid and stores the references.
    EXPECT_EQ(1, detector.process(zutl::ElapsedTime(100), present.record, confidence));
    EXPECT_EQ(16u, detector.mSubRegions.size());
    EXPECT_EQ(64u, detector.mAssetBox.width);
    EXPECT_EQ(96u, detector.mAssetBox.x);
    EXPECT_EQ(1, learn(detector, 12, 200));
    // Removal time 0: the first changed frame reports. A textured asset taken
    // from a flat wall gives flat edge samples against learned references.
    EXPECT_EQ(2, feed(detector, Asset::Removed, 1500, &confidence));
    EXPECT_GT(confidence, 0.5f);
    EXPECT_EQ(0u, detector.mStatusText.find("Confidences:  Edge "));
    EXPECT_EQ(2, feed(detector, Asset::Removed, 1600));
    // Put back: restored, and the detector learns anew.
    EXPECT_EQ(3, feed(detector, Asset::Present, 1700, &confidence));
    EXPECT_GT(confidence, 0.8f);
    EXPECT_EQ(1, feed(detector, Asset::Present, 1800));
    EXPECT_EQ(0u, detector.mSubRegions.front().mFrameCount - 1);
}

TEST(AssetRemoved, TheRemovalTimeIsHeldExactlyAcrossTheClockWrap)
{
    const int64_t starts[] = {5000, 0xFFFFF000LL};
    for (const int64_t start : starts) {
        AssetRemoved detector = detectorFor(kSquare, 2000);
        learn(detector, 12, start - 1300);
        const auto at = [&](int64_t ms) { return static_cast<int64_t>(static_cast<uint32_t>(start + ms)); };
        EXPECT_EQ(1, feed(detector, Asset::Removed, at(0)));
        EXPECT_TRUE(detector.isChangePending());
        EXPECT_EQ(1, feed(detector, Asset::Removed, at(1999))) << start;
        EXPECT_EQ(2, feed(detector, Asset::Removed, at(2000))) << start;
        EXPECT_EQ(2, feed(detector, Asset::Removed, at(2100))) << start;
    }
}

TEST(AssetRemoved, ARestoreCanFollowADifferenceThatNeverLasted)
{
    AssetRemoved detector = detectorFor(kSquare, 60000);
    learn(detector, 12);
    EXPECT_EQ(1, feed(detector, Asset::Removed, 2000));
    EXPECT_EQ(3, feed(detector, Asset::Present, 2100));
    EXPECT_FALSE(detector.isChangePending());
}

TEST(AssetRemoved, DayAndNightReseedInsteadOfThrowing)
{
    AssetRemoved detector = detectorFor(kSquare, 60000);
    EXPECT_EQ(1, learn(detector, 12, 100, 4));
    EXPECT_EQ(48u, detector.mSubRegions.front().mValueHistogram.getBinCount());
    AssetFrame removedGrey(Asset::Removed, 1);
    AssetFrame removedColour(Asset::Removed, 4);
    float c = 0;
    EXPECT_EQ(1, detector.process(zutl::ElapsedTime(2000), removedGrey.record, removedColour.record, c));
    ASSERT_TRUE(detector.isChangePending());
    // Grey now: the value references are re-seeded (16 bins) and the frame
    // cancels the pending difference.
    float confidence = 0;
    AssetFrame grey(Asset::Removed, 1);
    EXPECT_NO_THROW(EXPECT_EQ(1, detector.process(zutl::ElapsedTime(2100), grey.record, confidence)));
    EXPECT_FALSE(detector.isChangePending());
    EXPECT_EQ(16u, detector.mSubRegions.front().mValueHistogram.getBinCount());
}

TEST(AssetRemoved, TilesWithoutMaskedPixelsAreLeftOut)
{
    // A triangle over the square's box: its upper-right tiles hold no
    // masked pixel; the decision still comes.
    AssetRemoved detector = detectorFor(zutest::polygon({{96, 96}, {96, 160}, {160, 160}}));
    learn(detector, 12);
    EXPECT_EQ(16u, detector.mSubRegions.size());
    EXPECT_EQ(2, feed(detector, Asset::Removed, 2000));

    // A flat region never gets edge references: no decision, ever.
    AssetRemoved flat = detectorFor(zutest::polygon({{10, 10}, {80, 10}, {80, 80}, {10, 80}}));
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(1, feed(flat, Asset::Removed, 100 * (k + 1)));
}

TEST(AssetRemoved, Failures)
{
    struct Case {
        const char* what;
        zuml::Polygon2D<float> region;
        uint32_t channels;
        const char* status;
    };
    const Case cases[] = {
        {"two points", zutest::polygon({{1, 1}, {50, 50}}), 1, "Invalid asset region"},
        {"a box below 16 pixels", zutest::polygon({{10, 10}, {25, 10}, {25, 80}}), 1, "Invalid asset region"},
        {"wholly off the frame", zutest::polygon({{-90, -90}, {-10, -90}, {-10, -10}}), 1, "Invalid asset region"},
        {"a colour frame as grey", kSquare, 4, "Invalid image"},
    };
    for (const Case& c : cases) {
        AssetRemoved detector = detectorFor(c.region);
        AssetFrame frame(Asset::Present, c.channels);
        float confidence = 1;
        EXPECT_EQ(0, detector.process(zutl::ElapsedTime(100), frame.record, confidence)) << c.what;
        EXPECT_EQ(c.status, detector.mStatusText) << c.what;
        EXPECT_EQ(0.0f, confidence) << c.what;
    }
    AssetRemoved detector = detectorFor(kSquare);
    float confidence = 0;
    EXPECT_EQ(0, detector.process(zutl::ElapsedTime(1), zu_image(), confidence));
    EXPECT_EQ("Invalid image", detector.mStatusText);

    // A region reaching past the frame is clipped before it is measured.
    AssetRemoved wide = detectorFor(zutest::polygon({{200, 100}, {5000, 100}, {5000, 5000}, {200, 5000}}));
    AssetFrame frame(Asset::Present, 1);
    EXPECT_EQ(1, wide.process(zutl::ElapsedTime(1), frame.record, confidence));
    EXPECT_EQ(200u, wide.mAssetBox.x);
    EXPECT_EQ(119u, wide.mAssetBox.width);
    EXPECT_EQ(139u, wide.mAssetBox.height);
}

TEST(AssetRemoved, ImagesOfAnotherSizeAreNotRead)
{
    AssetRemoved detector = detectorFor(kSquare);
    learn(detector, 1);
    AssetFrame small(Asset::Present, 1, 100, 80);
    zuml::Histogram histogram(16);
    histogram.incrementBin(3);
    detector.fillHistogram(histogram, detector.mSubRegions.back().mBox, small.record);
    EXPECT_EQ(0u, histogram.getTotal());
    // A colour frame of another size than the grey one is not used.
    AssetFrame grey(Asset::Present, 1);
    AssetFrame colour(Asset::Present, 4, 160, 120);
    float confidence = 0;
    EXPECT_EQ(1, detector.process(zutl::ElapsedTime(200), grey.record, colour.record, confidence));
    EXPECT_EQ(16u, detector.mSubRegions.front().mValueHistogram.getBinCount());
}

TEST(AssetRemoved, SettingsCopiesAndStats)
{
    AssetRemoved detector;
    const struct {
        float value;
        bool accepted;
    } cases[] = {
        {0.0f, true}, {1.0f, true}, {1.5f, false}, {-0.1f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        detector.mSensitivity = 0.5f;
        EXPECT_EQ(c.accepted, detector.setSensitivity(c.value)) << c.value;
        EXPECT_EQ(c.accepted ? c.value : 0.5f, detector.mSensitivity) << c.value;
    }

    AssetRemoved learned = detectorFor(kSquare, 3000);
    learned.setSensitivity(0.7f);
    learn(learned, 12);
    const AssetRemoved copy(learned);
    EXPECT_EQ(0.7f, copy.mSensitivity);
    EXPECT_EQ(3000, copy.mRemovalTime.mMilliseconds);
    EXPECT_EQ(4u, copy.mRegion.size());
    EXPECT_TRUE(copy.mSubRegions.empty());
    EXPECT_FALSE(zu_image_valid(&copy.mMaskImage));

    EXPECT_EQ("", learned.dumpStats());
    for (int k = 0; k < 14; ++k)
        learned.mStats["frame"].addSample(k);
    EXPECT_EQ("frame -- mean: 11.5, median: 11.5\n", learned.dumpStats());
    EXPECT_TRUE(learned.mStats.empty());
}

}  // namespace
