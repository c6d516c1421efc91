/*
 * Tests how the SVM classifier turns object tracks into training samples. It checks the length and
 * age limits, trimming and outlier removal of frames, the ten-tile montage strip, the bounded
 * sample list, background frame counting and the grid cell table. The first tests call
 * SvmClassifier directly on hand-built DataUnit tracks. The CollectingFrames fixture drives the
 * whole SvmClassification stage with scripted frames, so samples come from objects leaving the
 * scene or merging. A ManualLogicClock fixes the wall time, so sample timestamps can be compared
 * exactly.
 */
#include "SvmClassifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SvmClassification.h"
#include "zu_svm_test_util.h"
#include "zutl_LogicClock.h"

namespace {

// Wall-clock milliseconds given to the manual clocks; samples must carry this time in whole
// seconds.
const int64_t kWallMs = 1700000000250;

// A four-channel patch of width x height whose every byte is value.
zuil::FlatImage<4> patch(uint32_t width, uint32_t height, uint8_t value)
{
    // resize both sizes the image and fills every channel with value, so the first byte of a patch
    // identifies it.
    zuil::FlatImage<4> p;
    p.resize(width, height, value);
    return p;
}

// A track of count frames: patches (16 x 24 unless given) whose bytes count
// the frames from 1, feature records whose feature 2 is 100, an age in
// milliseconds.
DataUnit track(size_t count, int64_t ageMs, uint32_t width = 16, uint32_t height = 24)
{
    DataUnit data;
    for (size_t i = 0; i < count; ++i) {
        // Bytes start at 1 so that 0 can mean an empty montage tile in the checks below.
        data.patches.push_back(patch(width, height, static_cast<uint8_t>(i + 1)));
        ObjectFeatures f;
        f.mScalar[1] = 100;
        // The histogram entry records the frame's index, so the first surviving record shows how
        // many frames were trimmed from the front.
        f.mHistogram[0] = static_cast<int32_t>(i);
        data.features.push_back(f);
    }
    data.age = zutl::ElapsedTime(ageMs);
    return data;
}

// The first byte of tile number k of a montage of tile width mw.
uint8_t tileByte(const zuil::FlatImage<4>& montage, uint32_t mw, uint32_t k, uint32_t row = 30)
{
    // Pixels have 4 bytes and tiles are mw wide with a 2-pixel gap, so tile k starts at column k *
    // (mw + 2); row 30 is mid-height of the 60-pixel strip.
    return montage.mImage.data[(static_cast<size_t>(row) * montage.getWidth() + k * (mw + 2)) * 4];
}

TEST(SvmClassifierCollection, TracksBecomeSamplesWhenLongEnough)
{
    zutl::ManualLogicClock clock(0, kWallMs);
    struct Case {
        const char* what;
        size_t frames;
        int64_t ageMs;
        bool answer;
        size_t records;  // in the sample; 0: no sample
    };
    // The cases fit these limits: more than 10 frames and an age over 1000 ms give a sample, and
    // frames / 20 (rounded down) are trimmed at each end, e.g. 40 → 2 and 19 → 0. insertData
    // answers true even when it makes no sample.
    const Case cases[] = {
        {"40 frames over 3 s: 2 trimmed at each end", 40, 3000, true, 36},
        {"19 frames: nothing trimmed", 19, 3000, true, 19},
        {"11 frames just over 1 s", 11, 1001, true, 11},
        {"10 frames", 10, 3000, true, 0},
        {"exactly 1 s", 40, 1000, true, 0},
        {"no frame", 0, 3000, true, 0},
    };
    for (const Case& c : cases) {
        SvmClassifier classifier;
        DataUnit data = track(c.frames, c.ageMs);
        EXPECT_EQ(c.answer, classifier.insertData(7, data, false)) << c.what;
        const zusl::List<TrainingData> samples = classifier.extractTrainingData();
        ASSERT_EQ(c.records != 0 ? 1u : 0u, samples.size()) << c.what;
        if (c.records == 0)
            continue;
        const TrainingData& s = samples.front();
        zusl::List<ObjectFeatures> records;
        s.features.peek(records);
        EXPECT_EQ(c.records, records.size()) << c.what;
        // insertData trims the caller's DataUnit itself, not just the copy in the sample.
        EXPECT_EQ(c.records, data.features.size()) << c.what;
        EXPECT_EQ(c.records, data.patches.size()) << c.what;
        // With 40 frames and 36 records, (40 - 36) / 2 = 2, so the first record kept is frame
        // index 2.
        EXPECT_EQ(static_cast<int32_t>((c.frames - c.records) / 2), records.front().mHistogram[0]) << c.what;
        EXPECT_EQ(0, s.label.getValue());
        EXPECT_EQ("", s.className);
        EXPECT_EQ("", s.text);
        EXPECT_EQ(0u, s.image.getBinLength() - 4u);  // no JPEG encoder: an empty picture
        EXPECT_EQ(zutl::TimeStamp::systemTime(), s.time);
        EXPECT_EQ(kWallMs / 1000, s.time.getSeconds());
        // Patches of 16 x 24 are 40 wide at height 60.
        EXPECT_EQ(420u, data.montage.getWidth()) << c.what;
        EXPECT_EQ(60u, data.montage.getHeight()) << c.what;
        // extractTrainingData hands over the list and leaves the classifier's own list empty.
        EXPECT_TRUE(classifier.getTrainingData().empty());
    }
}

TEST(SvmClassifierCollection, CleaningDropsFramesThatLookUnlikeTheTrack)
{
    // Feature 2 is 100 in 16 frames (median 100, half 50); 4 frames at 151
    // and 49 lie beyond it, one at 150 does not.
    DataUnit data = track(21, 3000);
    // Starting at index 0 and stepping 3 each time marks frames 4, 7, 10, 13 and 16 (indices 3 to
    // 15); the last gets 150.
    auto f = data.features.begin();
    const int32_t odd[] = {151, 49, 151, 49, 150};
    for (int32_t v : odd) {
        std::advance(f, 3);
        f->mScalar[1] = v;
    }
    SvmClassifier classifier;
    // sanitizeData returns how many frames are left: 21 - 4 = 17. Values must lie within median ±
    // half the median, [50, 150], so 150 stays.
    EXPECT_EQ(17, classifier.sanitizeData(data));
    ASSERT_EQ(17u, data.patches.size());
    // The patches of frames 4, 7, 10 and 13 (bytes 4, 7, 10, 13) went too.
    std::vector<uint8_t> left;
    for (const zuil::FlatImage<4>& p : data.patches)
        left.push_back(p.mImage.data[0]);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21}), left);

    // Fewer than five frames left: no sample, and false.
    DataUnit scattered = track(12, 3000);
    // Sorted, the values are five 5s, four 100s and three 1000s; the 6th and 7th are both 100.
    // Only the four 100s lie within [50, 150], which is below five frames.
    const int32_t spread[] = {100, 5, 1000, 100, 5, 5, 1000, 100, 5, 1000, 100, 5};  // median 100
    const int32_t* v = spread;
    for (ObjectFeatures& r : scattered.features)
        r.mScalar[1] = *v++;
    EXPECT_FALSE(classifier.insertData(3, scattered, false));
    EXPECT_TRUE(classifier.getTrainingData().empty());

    // A background track without records gives no sample (and no median).
    DataUnit empty;
    empty.patches.push_back(patch(8, 8, 1));
    empty.patches.push_back(patch(8, 8, 2));
    // Background insertion with patches but no feature records still yields false.
    EXPECT_FALSE(classifier.insertData(0, empty, true));
    EXPECT_EQ(0, classifier.sanitizeData(empty));
    EXPECT_TRUE(classifier.getTrainingData().empty());
}

TEST(SvmClassifierCollection, MontageTilesSpreadOverTheTrack)
{
    SvmClassifier classifier;
    struct Case {
        const char* what;
        size_t patches;
        std::vector<uint8_t> tiles;  // patch bytes shown by tiles 0, 1, ...
    };
    const Case cases[] = {
        {"36 patches: ten tiles, the eleventh does not fit", 36, {1, 5, 8, 12, 15, 19, 23, 26, 30, 33}},
        {"3 patches: each in turn", 3, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"10 patches", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        zusl::List<zuil::FlatImage<4>> patches;
        for (size_t i = 0; i < c.patches; ++i)
            patches.push_back(patch(12, 18, static_cast<uint8_t>(i + 1)));
        zuil::FlatImage<4> montage;
        ASSERT_TRUE(classifier.createMontage(montage, patches, 0, 0)) << c.what;
        ASSERT_EQ(420u, montage.getWidth());
        ASSERT_EQ(60u, montage.getHeight());
        for (uint32_t k = 0; k < 10; ++k) {
            EXPECT_EQ(c.tiles[k], tileByte(montage, 40, k)) << c.what << " tile " << k;
            EXPECT_EQ(c.tiles[k], tileByte(montage, 40, k, 59)) << c.what << " tile " << k;
            // Column 40 of each tile is the first gap pixel, which stays 0.
            EXPECT_EQ(0, montage.mImage.data[(30 * montage.getWidth() + k * 42 + 40) * 4]) << "gap " << k;
        }
    }

    // Widths at height 60 are rounded and their median sizes the tiles.
    zusl::List<zuil::FlatImage<4>> two;
    // At height 60, 20 x 40 becomes 30 wide and 30 x 60 stays 30, so the median is 30 and the
    // strip is 10 * 32 = 320 wide.
    two.push_back(patch(20, 40, 1));
    two.push_back(patch(30, 60, 2));
    zuil::FlatImage<4> montage;
    ASSERT_TRUE(classifier.createMontage(montage, two, 0, 0));
    EXPECT_EQ(320u, montage.getWidth());
    EXPECT_EQ(1, tileByte(montage, 30, 0));
    EXPECT_EQ(2, tileByte(montage, 30, 1));
    // Column 61 is the last pixel of tile 1 (32 + 29); column 64 starts tile 2, which has no
    // patch.
    EXPECT_EQ(2, montage.mImage.data[(30 * 320 + 32 + 29) * 4]);
    EXPECT_EQ(0, montage.mImage.data[(30 * 320 + 64) * 4]);

    zusl::List<zuil::FlatImage<4>> small;
    small.push_back(patch(10, 7, 1));
    small.push_back(patch(10, 7, 1));
    ASSERT_TRUE(classifier.createMontage(montage, small, 0, 0));
    // 10 * 60 / 7 = 85.71 rounds to 86, plus a 2-pixel gap for each of the ten tiles.
    EXPECT_EQ(10u * 86u + 20u, montage.getWidth());  // 85.71 rounds to 86

    zusl::List<zuil::FlatImage<4>> one;
    one.push_back(patch(10, 10, 1));
    // A single patch or none is too few for a montage.
    EXPECT_FALSE(classifier.createMontage(montage, one, 0, 0));
    EXPECT_FALSE(classifier.createMontage(montage, zusl::List<zuil::FlatImage<4>>(), 0, 0));
    // Patches without pixels have no width at height 60: no strip.
    EXPECT_FALSE(classifier.createMontage(montage, zusl::List<zuil::FlatImage<4>>(2), 0, 0));
}

TEST(SvmClassifierCollection, SampleListIsBounded)
{
    zutl::ManualLogicClock clock(0, kWallMs);
    zutest::MemoryLogger logger;
    SvmClassifier classifier;
    classifier.mLogger = &logger;
    // Slim patches keep the montages small.
    DataUnit data;
    // kMaxSamples + 2 insertions; the last two find the list full.
    for (size_t i = 0; i <= SvmClassifier::kMaxSamples + 1; ++i) {
        // Reassigned each time because insertData trims data in place. A 1 x 60 patch keeps the
        // montage at 10 * 3 = 30 pixels.
        data = track(11, 2000, 1, 60);
        classifier.insertData(1, data, false);
    }
    EXPECT_EQ(SvmClassifier::kMaxSamples, classifier.getTrainingData().size());
    // The message is logged once, not once for each dropped sample.
    EXPECT_EQ(1u, logger.count("Training data full (1000 samples): further samples are dropped"));

    EXPECT_EQ(SvmClassifier::kMaxSamples, classifier.extractTrainingData().size());
    data = track(11, 2000);
    // Extraction empties the list, so a new sample is accepted again.
    EXPECT_TRUE(classifier.insertData(1, data, false));
    EXPECT_EQ(1u, classifier.getTrainingData().size());
}

TEST(SvmClassifierCollection, BackgroundCollectionCountsThirteenFrames)
{
    SvmClassifier classifier;
    zu_image grey{};
    // A 40 x 30 single-channel image filled with 90 serves as the native frame.
    zu_resize_image(&grey, 40, 30, 1, 90);
    ProcessFrame frame;
    frame.setImage("Native Image", grey, 2);
    zu_free_image(&grey);

    classifier.startBkgCollection();
    EXPECT_TRUE(classifier.isCollectingBackground());
    ASSERT_EQ(24u, classifier.getBackgroundSlots().size());
    // process returns true but does not count frames passed with false.
    EXPECT_TRUE(classifier.process(frame, false));  // not collecting: not counted
    EXPECT_EQ(0u, classifier.getBackgroundFrameCount());
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(classifier.process(frame, true));
    EXPECT_TRUE(classifier.isCollectingBackground());
    // The 13th counted frame ends collection and clears the 24 slots.
    EXPECT_TRUE(classifier.process(frame, true));
    EXPECT_FALSE(classifier.isCollectingBackground());
    EXPECT_TRUE(classifier.getBackgroundSlots().empty());
    EXPECT_EQ(13u, classifier.getBackgroundFrameCount());
    EXPECT_TRUE(classifier.getTrainingData().empty());  // nothing fills the slots

    classifier.startBkgCollection();
    // Starting straight after a finished collection does not restart it; stopBkgCollection resets
    // the count, and only then does start take effect.
    EXPECT_FALSE(classifier.isCollectingBackground());
    classifier.stopBkgCollection();
    EXPECT_EQ(0u, classifier.getBackgroundFrameCount());
    classifier.startBkgCollection();
    EXPECT_TRUE(classifier.isCollectingBackground());
    // With empty slots this adds no training data.
    classifier.insertBkgPatchesToTrainData();
    EXPECT_TRUE(classifier.getTrainingData().empty());
}

TEST(SvmClassifierCollection, GridCellsShareTwoByTwoBlocks)
{
    SvmClassifier classifier;
    classifier.initGridIndices(5, 3);
    // Four rows of six entries: each 2 x 2 block shares one cell number, numbered across and then
    // down.
    const std::vector<std::vector<uint32_t>> expected = {
        {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2}, {3, 3, 4, 4, 5, 5}, {3, 3, 4, 4, 5, 5}};
    EXPECT_EQ(expected, classifier.getGridIndices());
    classifier.initGridIndices(0, 0);
    EXPECT_TRUE(classifier.getGridIndices().empty());
}

// Scripted frames: a colour "Native Image" with a textured square, the
// "Processed Image" mask around each object, the objects of the frame.
class CollectingFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        zu_image grey{};
        // Stripes fill the box at (20, 16), 40 x 30, inside a 96 x 72 grey image.
        zutest::paintStripes(grey, 96, 72, zuml::BoundingBox<int>(20, 16, 40, 30), true);
        zu_resize_image(&colour, 96, 72, 4, 0);
        // Each grey byte is copied to all four channels.
        for (size_t i = 0; i < static_cast<size_t>(96 * 72); ++i)
            for (size_t ch = 0; ch < 4; ++ch)
                colour.data[4 * i + ch] = grey.data[i];
        zu_free_image(&grey);
    }
    void TearDown() override { zu_free_image(&colour); }

    void run(const std::vector<Object>& objects, int64_t position)
    {
        // Clearing first keeps the objects and images of the previous call out of this frame.
        frame.clear();
        frame.setBGRY("Native Image", colour);
        zu_image mask{};
        zu_resize_image(&mask, colour.width, colour.height, 1, 0);
        for (const Object& object : objects) {
            zuml::BoundingBox<int> box;
            object.newest(box);
            // The mask marks each object's newest box grown by 3 pixels on every side, clipped to
            // the image.
            for (int y = box.y - 3; y < box.y + box.height + 3; ++y)
                for (int x = box.x - 3; x < box.x + box.width + 3; ++x)
                    if (x >= 0 && y >= 0 && x < 96 && y < 72)
                        mask.data[static_cast<size_t>(y) * 96 + static_cast<uint32_t>(x)] = 255;
            // Objects are keyed by their id.
            frame.getObjects()[zutl::Integer(static_cast<int32_t>(object.mId))] = object;
        }
        frame.setImage("Processed Image", mask, 2);
        zu_free_image(&mask);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        // Every scripted frame must be accepted by the stage.
        ASSERT_TRUE(stage.processFrame(frame));
    }

    // Frame i of an object seen since frame 0, every 100 ms.
    static Object at(uint32_t id, int i, const zuml::BoundingBox<int>& box = zuml::BoundingBox<int>(23, 19, 34, 24))
    {
        // Timestamps 100 * i ms apart, so after frame i the object is 100 * i ms old.
        return zutest::movingObject(id, box, 100 * i);
    }

    zu_image colour{};
    ProcessFrame frame;
    SvmClassification stage;
};

TEST_F(CollectingFrames, ObjectsLeavingTheSceneBecomeSamples)
{
    zutl::ManualLogicClock clock(0, kWallMs);
    stage.enable(true);
    // Without this call tracks gather no patches (see the end of this test).
    ASSERT_TRUE(stage.startDataCollection(0));
    // Object 1 stays 40 frames, object 2 only 10 (too short); then both go.
    for (int i = 1; i <= 40; ++i) {
        std::vector<Object> objects = {at(1, i)};
        if (i <= 10)
            objects.push_back(at(2, i, zuml::BoundingBox<int>(60, 40, 20, 20)));
        run(objects, 100 * i);
    }
    const DataUnit& data = stage.getClassifier().getObjectInfos().at(1).data;
    EXPECT_EQ(40u, data.patches.size());
    // Patches keep the box size, 34 x 24.
    EXPECT_EQ(34u, data.patches.front().getWidth());
    EXPECT_EQ(24u, data.patches.front().getHeight());
    EXPECT_EQ(4000, data.age.mMilliseconds);
    // An empty frame means both objects left: object 1 (40 frames, 4000 ms) gives a sample of 36
    // records, while object 2 (10 frames) gives none.
    run({}, 4100);

    const zusl::List<TrainingData> samples = stage.queryTrainingData();
    ASSERT_EQ(1u, samples.size());
    zusl::List<ObjectFeatures> records;
    samples.front().features.peek(records);
    EXPECT_EQ(36u, records.size());
    EXPECT_EQ(0, samples.front().label.getValue());
    EXPECT_EQ("", samples.front().className);
    EXPECT_EQ(kWallMs / 1000, samples.front().time.getSeconds());
    // queryTrainingData drains the list, and the left objects' records are dropped.
    EXPECT_TRUE(stage.queryTrainingData().empty());
    EXPECT_TRUE(stage.getClassifier().getObjectInfos().empty());

    // Without collection the same track gives nothing.
    ASSERT_TRUE(stage.stopDataCollection());
    for (int i = 1; i <= 20; ++i)
        run({at(1, i)}, 100 * i);
    // The object is still tracked after stopping, but no patches are stored.
    EXPECT_TRUE(stage.getClassifier().getObjectInfos().at(1).data.patches.empty());
    run({}, 2100);
    EXPECT_TRUE(stage.queryTrainingData().empty());
}

TEST_F(CollectingFrames, MergedObjectsAreSampledOnceAndAgainWhenTheyLeave)
{
    stage.enable(true);
    ASSERT_TRUE(stage.startDataCollection(0));
    for (int i = 1; i <= 20; ++i)
        run({at(1, i)}, 100 * i);
    for (int i = 21; i <= 25; ++i) {
        Object merged = at(1, i);
        zusl::List<zutl::Integer> ids;
        ids.push_back(zutl::Integer(9));
        // Adding a box with another id (9) makes object 1 a merged object in frames 21 to 25.
        merged.insert(zuml::BoundingBox<int>(23, 19, 34, 24), ids,
                      zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(1000000 + 100 * i + 1)));
        run({merged}, 100 * i);
    }
    const ObjectInfo& info = stage.getClassifier().getObjectInfos().at(1);
    EXPECT_TRUE(info.sampleTaken);
    // The sample was taken when the merge began: the 20 frames were trimmed by 1 at each end.
    EXPECT_EQ(18u, info.data.patches.size());  // trimmed by 1 at each end, no patch while merged
    // The montage of 34 x 24 patches (85 wide at height 60).
    EXPECT_EQ(870u, info.data.montage.getWidth());
    EXPECT_EQ(60u, info.data.montage.getHeight());
    EXPECT_EQ(1u, stage.getClassifier().getTrainingData().size());
    run({}, 2600);
    // Leaving after the merge adds a second sample.
    EXPECT_EQ(2u, stage.queryTrainingData().size());
}

TEST_F(CollectingFrames, SmallBoxesAreCutAboutTenPixelsAndTracksAreBounded)
{
    stage.enable(true);
    ASSERT_TRUE(stage.startDataCollection(0));
    // A 20 x 5 box becomes a 10 x 9 patch about its centre (the features
    // come from the box grown by 3 pixels).
    const size_t frames = SvmClassifier::kMaxTrackFrames + 5;
    for (size_t i = 1; i <= frames; ++i) {
        Object o = at(4, static_cast<int>(i), zuml::BoundingBox<int>(30, 30, 20, 5));
        run({o}, 100 * static_cast<int64_t>(i));
    }
    const ObjectInfo& info = stage.getClassifier().getObjectInfos().at(4);
    ASSERT_FALSE(info.data.patches.empty());
    EXPECT_EQ(10u, info.data.patches.front().getWidth());
    EXPECT_EQ(9u, info.data.patches.front().getHeight());
    EXPECT_EQ(SvmClassifier::kMaxTrackFrames, info.data.patches.size());
    EXPECT_EQ(SvmClassifier::kMaxTrackFrames, info.data.features.size());
    // The age covers only the kept frames, 100 ms each.
    EXPECT_EQ(100 * static_cast<int64_t>(SvmClassifier::kMaxTrackFrames), info.data.age.mMilliseconds);
}

}  // namespace
