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

// A still 40 x 40 asset at x 140..179, y 100..139 of a 320 x 240 grey
// frame, on a background with a fixed fine texture and a little sensor
// noise that changes from frame to frame, as a camera gives it. The asset is
// either textured (4 x 4 blocks of strongly varying grey) or plain.
class StillAssetScene {
public:
    enum Kind { Textured, Plain };

    explicit StillAssetScene(Kind kind) : mPixels(kWidth * kHeight), mFrameIndex(0)
    {
        for (int asset = 0; asset < 2; ++asset) {
            std::vector<int>& scene = mScenes[asset];
            scene.resize(kWidth * kHeight);
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    int v = 80 + static_cast<int>(50 * y / kHeight) + spread(hash(1, x, y), 10);
                    if (asset == 1 && x >= 140 && x < 180 && y >= 100 && y < 140)
                        v = kind == Plain ? 160 : 20 + static_cast<int>(hash(2, x / 4, y / 4) % 216);
                    scene[y * kWidth + x] = v;
                }
            }
        }
        mNoise.resize(kNoiseLength + kWidth);
        for (size_t i = 0; i < mNoise.size(); ++i)
            mNoise[i] = spread(hash(3, i, 0), 3);
        mRecord.data = mPixels.data();
        mRecord.width = kWidth;
        mRecord.height = kHeight;
        mRecord.channels = 1;
        mRecord.size = static_cast<uint32_t>(mPixels.size());
    }

    // The next frame, with the asset or without it; each row takes its noise
    // from its own place in the noise table.
    const zu_image& frame(bool withAsset)
    {
        ++mFrameIndex;
        const std::vector<int>& scene = mScenes[withAsset ? 1 : 0];
        for (uint32_t y = 0; y < kHeight; ++y) {
            const int* noise = mNoise.data() + hash(4 + mFrameIndex, y, 0) % kNoiseLength;
            for (uint32_t x = 0; x < kWidth; ++x) {
                const int v = scene[y * kWidth + x] + noise[x];
                mPixels[y * kWidth + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        return mRecord;
    }

private:
    static const uint32_t kWidth = 320;
    static const uint32_t kHeight = 240;
    static const uint32_t kNoiseLength = 4096;

    static uint64_t hash(uint64_t seed, uint64_t x, uint64_t y)
    {
        uint64_t z = seed * 0x9E3779B97F4A7C15ull ^ (x << 20) ^ (y << 40) ^ x ^ (y << 9);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in -a..a.
    static int spread(uint64_t h, int a) { return static_cast<int>(h % static_cast<uint64_t>(2 * a + 1)) - a; }

    std::vector<int> mScenes[2];
    std::vector<int> mNoise;
    std::vector<uint8_t> mPixels;
    zu_image mRecord{};
    uint64_t mFrameIndex;
};

// The zone compares its tiles with equal weight, so the tiles that the asset
// never covered still look the same once it is gone and hold the zone's
// similarity up: a textured asset that fills a third of the zone is not seen
// at the middle sensitivity, while the same asset in a zone drawn round it
// is. A plain asset shows no edges of its own: it is seen only by its
// outline, when the zone takes in a margin round it.
TEST(AssetRemoved, ARemovalCountsByTheShareOfTheZoneTheAssetFilled)
{
    // The shipped zone: the middle of the frame, 80 x 60 pixels at 320 x 240.
    const zuml::Polygon2D<float> shipped =
        zutest::polygon({{0.375f, 0.375f}, {0.625f, 0.375f}, {0.625f, 0.625f}, {0.375f, 0.625f}});
    const zuml::Polygon2D<float> roundIt = zutest::polygon({{140, 100}, {180, 100}, {180, 140}, {140, 140}});
    const zuml::Polygon2D<float> withMargin = zutest::polygon({{130, 95}, {190, 95}, {190, 145}, {130, 145}});
    struct Case {
        const char* what;
        StillAssetScene::Kind asset;
        const zuml::Polygon2D<float>* zone;
        float sensitivity;
        bool removal;
    };
    const Case cases[] = {
        {"textured, shipped zone", StillAssetScene::Textured, &shipped, 0.5f, false},
        {"textured, shipped zone, higher sensitivity", StillAssetScene::Textured, &shipped, 0.6f, true},
        {"textured, zone drawn round it", StillAssetScene::Textured, &roundIt, 0.5f, true},
        {"plain, zone drawn round it", StillAssetScene::Plain, &roundIt, 0.5f, false},
        {"plain, zone drawn round it, higher sensitivity", StillAssetScene::Plain, &roundIt, 0.6f, false},
        {"plain, zone with a margin round it", StillAssetScene::Plain, &withMargin, 0.5f, true},
    };
    for (const Case& c : cases) {
        AssetRemoved detector = detectorFor(*c.zone);
        ASSERT_TRUE(detector.setSensitivity(c.sensitivity));
        StillAssetScene scene(c.asset);
        float confidence = 0;
        int64_t at = 0;
        // Learned over the first 12 frames, then compared.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(1, detector.process(zutl::ElapsedTime(at += 100), scene.frame(true), confidence)) << c.what;
        bool removed = false;
        for (int k = 0; k < 10; ++k)
            removed = detector.process(zutl::ElapsedTime(at += 100), scene.frame(false), confidence) == 2 || removed;
        EXPECT_EQ(c.removal, removed) << c.what;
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
