// The pipeline's phases on scripted grey frames with the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimpleTracker.h"
#include "zu_alloc.h"
#include "zu_pipeline_test_util.h"

namespace {

using zutest::isFailure;
using zutest::PipelineScene;

// 80 x 60 gives 4800 pixels, the denominator of share.
const uint32_t kW = 80;
const uint32_t kH = 60;

// Formats count / 4800 to six decimals, the form the foreground-pixels attribute is compared in.
// The quotient is taken in float and then widened, so 10 gives "0.002083" and 168 gives
// "0.035000".
std::string share(uint32_t count)
{
    return zutl::String::fromFormat("%.6f", static_cast<double>(static_cast<float>(count) / (kW * kH)));
}

// A frame whose input does not fit is refused before any phase runs: no scene-change attribute is
// set, and the object tracker records no sample.
TEST(SimpleTrackerPipeline, RefusesAFrameWithoutTheInputLayout)
{
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.fill(120);
    scene.clock.setTick(0);
    scene.frame.clear();
    zu_image grey{};
    // A one-channel image, while the process call below asks for colour.
    zu_resize_image(&grey, kW, kH, 1, 120);
    scene.frame.setImage("Native Image", grey, 2);
    zu_free_image(&grey);
    zusl::List<Event> events;
    // Grey frame, colour asked: nothing happens.
    EXPECT_FALSE(scene.tracker.process(scene.frame, true, events));
    EXPECT_TRUE(isFailure(scene.tracker.mLastError, "Invalid Input Image"));
    EXPECT_EQ("", scene.frame.getAttribute("scene-change"));
    EXPECT_EQ(0u, SimpleTrackerProbe::samples(scene.tracker, "ObjectTracker::processFrame"));
    // No native image at all, and a valid name without pixels.
    scene.frame.clear();
    EXPECT_FALSE(scene.tracker.process(scene.frame, false, events));
    EXPECT_TRUE(isFailure(scene.tracker.mLastError, "Invalid Input Image"));
    zu_image empty{};
    empty.channels = 1;
    // A name with a one-channel layout but no pixels is refused as well.
    scene.frame.setImage("Native Image", empty, 2);
    EXPECT_FALSE(scene.tracker.process(scene.frame, false, events));
    EXPECT_TRUE(isFailure(scene.tracker.mLastError, "Invalid Input Image"));
}

// While differencing, foreground-pixels reads share(10) whatever the picture shows, and no
// comparison runs.
TEST(SimpleTrackerPipeline, DifferencesUntilFiveSecondsThenCompares)
{
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.learn(4000);
    EXPECT_EQ(share(10), scene.attribute("foreground-pixels"));
    EXPECT_EQ("false", scene.attribute("scene-change"));
    EXPECT_EQ(0u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_compare"));

    scene.fill(100);
    scene.rect(20, 20, 12, 14, 250);
    // At exactly 5000 ms the pipeline is still differencing; comparison starts with the first
    // frame past it, at 5001 ms.
    ASSERT_TRUE(scene.step(5000));
    EXPECT_EQ(share(10), scene.attribute("foreground-pixels"));  // still differencing
    EXPECT_EQ(0u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_compare"));
    ASSERT_TRUE(scene.step(5001));
    EXPECT_EQ(1u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_compare"));
    // The comparison counts the bright block and nothing of the background.
    EXPECT_EQ(share(12 * 14), scene.attribute("foreground-pixels"));
    const std::vector<zu_vertex> blobs = scene.detections();
    ASSERT_EQ(1u, blobs.size());
    EXPECT_EQ(20, blobs[0].x);
    EXPECT_EQ(20, blobs[0].y);
    // The frame carries the foreground the blobs came from.
    EXPECT_TRUE(scene.frame.isImageSet("Processed Image", 2));
}

TEST(SimpleTrackerPipeline, LightingChangeStopsDetectionForFiveSecondsAfterTheLastChangedFrame)
{
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.learn(6000);
    ASSERT_FALSE(SimpleTrackerProbe::lightingChange(scene.tracker));

    scene.fill(250);  // the whole picture brightens
    ASSERT_TRUE(scene.step(6100));
    EXPECT_EQ("false", scene.attribute("scene-change"));  // the state at the start of the frame
    EXPECT_EQ(1u, scene.logger.count("Max foreground pixel count exceeded ..."));
    EXPECT_TRUE(scene.detections().empty());
    EXPECT_FALSE(scene.frame.isImageSet("Processed Image", 0));
    // During the change the background learns with weight 0.01; after it, with 0.1.
    EXPECT_FLOAT_EQ(0.01f, SimpleTrackerProbe::background(scene.tracker).weight);
    ASSERT_TRUE(scene.step(6200));  // still above: the countdown restarts
    EXPECT_EQ(1u, scene.logger.count("Max foreground pixel count exceeded ..."));

    // Back to the learned picture with a bright block that would be detected.
    for (uint32_t p = 6300; p < 6200 + 5000; p += 100) {
        scene.fill((p / 100) % 2 == 0 ? 100 : 140);
        scene.rect(50, 30, 12, 14, 250);
        ASSERT_TRUE(scene.step(p));
        EXPECT_EQ("true", scene.attribute("scene-change")) << p;
        EXPECT_TRUE(scene.detections().empty()) << p;
    }
    EXPECT_EQ(0u, scene.logger.count("Lighting change finished ... "));
    scene.fill(100);
    scene.rect(20, 20, 12, 14, 250);  // a block where the model learned no change
    // 11200 ms is exactly 5000 ms after 6200, so the change ends on this frame: the end is logged
    // once, the weight is back to 0.1 and the block is detected.
    ASSERT_TRUE(scene.step(6200 + 5000));
    EXPECT_EQ(1u, scene.logger.count("Lighting change finished ... "));
    EXPECT_EQ("false", scene.attribute("scene-change"));
    EXPECT_FLOAT_EQ(0.1f, SimpleTrackerProbe::background(scene.tracker).weight);
    EXPECT_EQ(1u, scene.detections().size());
}

TEST(SimpleTrackerPipeline, AShareEqualToTheSceneThresholdIsNoLightingChange)
{
    // Scene sensitivity 1 gives the threshold 0.25: 1200 of 4800 pixels.
    for (uint32_t rows : {20u, 21u}) {
        PipelineScene scene(kW, kH);
        scene.params.sceneSensitivity = 1.0f;
        ASSERT_TRUE(scene.configure());
        scene.learn(6000);
        scene.fill(100);
        scene.rect(0, 0, 60, rows, 250);  // 1200 or 1260 pixels
        ASSERT_TRUE(scene.step(6100));
        // Only a share above the threshold counts as a change: 1200 pixels equals it and the block
        // is detected, while 1260 exceeds it and detection stops.
        EXPECT_EQ(rows == 21, SimpleTrackerProbe::lightingChange(scene.tracker)) << rows;
        EXPECT_EQ(rows == 20, !scene.detections().empty()) << rows;
    }
}

TEST(SimpleTrackerPipeline, BackgroundLearnsEveryFrameUntilFiveSecondsThenEvery501Ms)
{
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.learn(4900);
    // One update for each frame from 0 to 4900 ms at 100 ms spacing: 50 in all.
    EXPECT_EQ(50u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_update"));
    EXPECT_EQ(4900u, SimpleTrackerProbe::lastUpdate(scene.tracker));
    scene.fill(120);
    // After 5000 ms an update needs at least 501 ms since the last one. 5400 and 5500 are 400 and
    // 500 ms after 5000 and skip, 5501 learns, 6000 is 499 ms after it and skips, and 6002 learns.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {5000, 5000}, {5400, 5000}, {5500, 5000}, {5501, 5501}, {6000, 5501}, {6002, 6002},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(scene.step(c.first));
        EXPECT_EQ(c.second, SimpleTrackerProbe::lastUpdate(scene.tracker)) << c.first;
    }
}

TEST(SimpleTrackerPipeline, SizeFilterKeepsBlobsOfTheMinimumSize)
{
    // The boxes of the labelling are read one pixel short, so a block of
    // n + 1 pixels gives a box of n.
    struct Case {
        uint32_t w;
        uint32_t h;
        bool kept;
    };
    // With a minimum of 11, a block must be at least 12 pixels each way: 12 x 12 and 13 x 12 are
    // kept, and each of the others falls short on one side.
    const Case cases[] = {{12, 12, true}, {21, 6, false}, {11, 30, false}, {30, 11, false}, {13, 12, true}};
    for (const Case& c : cases) {
        PipelineScene scene(kW, kH, ZU_BLOBS_MODE_BACKGROUND);
        scene.params.minWidth = 11;
        scene.params.minHeight = 11;
        ASSERT_TRUE(scene.configure());
        scene.learn(5000);
        scene.fill(100);
        scene.rect(30, 20, c.w, c.h, 250);
        ASSERT_TRUE(scene.step(5100));
        const std::vector<zu_vertex> blobs = scene.detections();
        ASSERT_EQ(c.kept ? 1u : 0u, blobs.size()) << c.w << "x" << c.h;
        if (c.kept) {
            // The reported width is the block's width less one: 11 or 12.
            EXPECT_EQ(static_cast<int32_t>(c.w) - 1, blobs[0].width);
            EXPECT_EQ(1.0f, blobs[0].confidence);  // mode 3
        }
    }
}

TEST(SimpleTrackerPipeline, DifferencingModeGivesConfidenceFromTheDifference)
{
    PipelineScene scene(kW, kH, ZU_BLOBS_MODE_DIFFERENCING);
    ASSERT_TRUE(scene.configure());
    EXPECT_FALSE(SimpleTrackerProbe::background(scene.tracker).initialised);
    bool sawConfident = false;
    for (uint32_t i = 0; i < 12; ++i) {
        scene.fill(100);
        // A 14 x 14 block moves 4 pixels right each 100 ms frame, so differencing sees change at
        // its edges.
        scene.rect(5 + 4 * i, 20, 14, 14, 250);
        ASSERT_TRUE(scene.step(100 * i)) << scene.tracker.mLastError;
        EXPECT_EQ(share(10), scene.attribute("foreground-pixels"));
        for (const zu_vertex& blob : scene.detections()) {
            zu_bbox box;
            ASSERT_TRUE(zu_vertex_bbox(&blob, &box));
            uint32_t changed = 0;
            const float part = zu_image_count(&box, &SimpleTrackerProbe::difference(scene.tracker), 1, &changed);
            // Recomputes the confidence from the box: 1 when more than 9 pixels of the difference
            // image inside it changed and they make over 0.15 of it, otherwise 0.
            EXPECT_EQ(changed > 9 && part > 0.15f ? 1.0f : 0.0f, blob.confidence);
            sawConfident = sawConfident || blob.confidence == 1.0f;
        }
    }
    // At least one blob must take the 1.0 branch, so the check is not met by zeros alone.
    EXPECT_TRUE(sawConfident);
    // Mode 2 stores no foreground of its own and keeps no background.
    EXPECT_FALSE(scene.frame.isImageSet("Processed Image", 0));
    EXPECT_EQ(0u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_update"));
}

TEST(SimpleTrackerPipeline, UpdateMaskHidesGrownBoxesOfMovingLiveObjects)
{
    SimpleTracker tracker(nullptr, 0, false);
    ObjectMap objects;
    // Each object gets one box, at 1000 ms, and is keyed by its id.
    auto add = [&](uint32_t id, const char* className, int32_t state, zuml::BoundingBox<int> box) {
        Object o(className);
        o.mId = id;
        o.mState = state;
        o.insert(box, zusl::List<zutl::Integer>(), zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(1000)));
        objects.insert(zutl::Integer(static_cast<int32_t>(id)), o);
    };
    add(1, "Moving", 3, zuml::BoundingBox<int>(10, 10, 4, 4));    // 5..18
    add(2, "Moving", 1, zuml::BoundingBox<int>(-3, 30, 2, 2));    // clipped at the left
    add(3, "Moving", 5, zuml::BoundingBox<int>(36, 26, 10, 10));  // past the corner
    add(4, "Moving", 0, zuml::BoundingBox<int>(25, 0, 2, 2));     // removed: learns
    add(5, "Moving", -1, zuml::BoundingBox<int>(25, 10, 2, 2));   // deferred: learns
    add(6, "Static", 3, zuml::BoundingBox<int>(25, 20, 2, 2));    // other class: learns
    add(7, "Moving", 3, zuml::BoundingBox<int>(10, 10, 4, 4));    // same box again
    zu_image mask{};
    // The mask starts at 7 everywhere, so every pixel checked below was written by updateMask.
    zu_resize_image(&mask, 40, 32, 1, 7);
    tracker.updateMask(objects, mask);
    // Hidden areas are the boxes grown by 5 pixels on each side and clipped to the 40 x 32 mask.
    // (-3,30,2,2) grows to x -8..3 and y 25..36, and (36,26,10,10) covers everything from (31,21)
    // on. States 0 and -1 and the Static object leave their pixels at 255, and object 7 repeats
    // object 1's area.
    auto hidden = [&](int x, int y) {
        const bool h = x >= 5 && x < 19 && y >= 5 && y < 19;
        const bool left = x < 4 && y >= 25 && y < 37;
        const bool corner = x >= 31 && y >= 21;
        return h || left || corner;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(hidden(x, y) ? 0 : 255, mask.data[y * 40 + x]) << x << "," << y;
    zu_free_image(&mask);
}

TEST(SimpleTrackerPipeline, BackgroundLearnsAroundTheObjectsOfTheFrameItLearnsOn)
{
    // A block moving through a learned scene: each learning frame masks the
    // grown boxes of the tracker's objects of that very frame.
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.learn(5000);
    uint32_t checked = 0;
    // With the last learning at 5000 ms and 501 ms needed between updates, the background learns
    // at 5600, 6200, 6800 and 7400 ms. That makes four frames, of which at least three must hide
    // pixels.
    for (uint32_t p = 5100; p <= 7500; p += 100) {
        scene.fill(120);
        // x = 10 + (p - 5100) / 40 in whole pixels: 12 at 5200 ms and 70 at 7500 ms.
        scene.rect(10 + (p - 5100) / 40, 30, 16, 16, 240);
        ASSERT_TRUE(scene.step(p)) << scene.tracker.mLastError;
        // Only frames on which the background learned are compared.
        if (SimpleTrackerProbe::lastUpdate(scene.tracker) != p)
            continue;
        ObjectMap expected;
        for (const auto& entry : scene.frame.getObjects())
            expected.insert(entry.first, entry.second);
        zu_image mask{};
        zu_resize_image(&mask, kW, kH, 1, 0);
        scene.tracker.updateMask(expected, mask);
        const zu_image& used = SimpleTrackerProbe::updateMask(scene.tracker);
        ASSERT_EQ(mask.size, used.size);
        // The tracker's own mask must match one built from the objects the frame carries.
        EXPECT_EQ(0, std::memcmp(mask.data, used.data, mask.size)) << p;
        uint32_t hidden = 0;
        for (uint32_t i = 0; i < mask.size; ++i)
            hidden += mask.data[i] == 0;
        checked += hidden > 0;
        zu_free_image(&mask);
    }
    EXPECT_GE(checked, 3u);
}

TEST(SimpleTrackerPipeline, FailedBackgroundUpdateIsLoggedAndTheFrameStillCounts)
{
    PipelineScene scene(kW, kH, ZU_BLOBS_MODE_BACKGROUND);
    ASSERT_TRUE(scene.configure());
    scene.fill(120);
    // The first frame builds the model in grey and learns it.
    ASSERT_TRUE(scene.step(0));
    // A colour frame: the model is built anew in colour; with no memory it
    // stays empty and the update cannot learn.
    zu_image colour{};
    zu_resize_image(&colour, kW, kH, 4, 120);
    scene.frame.clear();
    scene.frame.setImage("Native Image", colour, 1);
    zu_free_image(&colour);
    scene.frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(100)), zutl::ElapsedTime(100));
    // Allocations fail while the guard lives, and its destructor resets the count to 0, so
    // allocation works again once process returns.
    struct NoMemory {
        NoMemory() { zu_alloc_fail_next(1000000); }
        ~NoMemory() { zu_alloc_fail_next(0); }
    };
    bool processed = false;
    {
        NoMemory guard;
        processed = scene.tracker.process(scene.frame, true, scene.events);
    }
    // The failed update does not fail the frame: process still returns true.
    EXPECT_TRUE(processed);
    EXPECT_TRUE(isFailure(scene.tracker.mLastError, "Background Update Failed"));
    EXPECT_EQ(1u, scene.logger.count("ERR  Background Update Failed: SimpleTracker ("));
    EXPECT_EQ("", scene.attribute("processing-frame-rate"));  // the frame ended there
}

TEST(SimpleTrackerPipeline, SizeAndLayoutChangesRebuildTheModel)
{
    PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    // Grey frames up to 200 ms build the model once.
    scene.learn(200);
    EXPECT_EQ(1u, scene.logger.count("Now processing in grayscale mode"));
    EXPECT_EQ(1u, scene.logger.count("Initialization done ..."));
    EXPECT_EQ(kW, SimpleTrackerProbe::background(scene.tracker).width);

    // A colour frame of another size.
    zu_image colour{};
    zu_resize_image(&colour, 40, 30, 4, 90);
    scene.frame.clear();
    scene.frame.setImage("Native Image", colour, 1);
    // At 6000 ms, past the five-second learning phase.
    scene.frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(6000)), zutl::ElapsedTime(6000));
    zusl::List<Event> events;
    ASSERT_TRUE(scene.tracker.process(scene.frame, true, events)) << scene.tracker.mLastError;
    zu_free_image(&colour);
    EXPECT_EQ(1u, scene.logger.count("Now processing in color mode"));
    EXPECT_EQ(2u, scene.logger.count("Initialization done ..."));
    // The rebuilt model takes the new frame's width and is in colour.
    EXPECT_EQ(40u, SimpleTrackerProbe::background(scene.tracker).width);
    EXPECT_EQ(1, SimpleTrackerProbe::background(scene.tracker).colour_mode);
    EXPECT_EQ(1u, SimpleTrackerProbe::samples(scene.tracker, "zu_background_compare"));  // at once
    EXPECT_EQ(40u, SimpleTrackerProbe::foreground(scene.tracker).width);
}

}  // namespace
