// What the pipeline allocates per frame once warmed up, on a synthetic scene
// of three blocks circling for 20 s, tracked all the way: the images stored
// in the frame cost nothing, the rest does not grow with the length of the
// objects' tracks, and once tracks and timing records are full a frame
// allocates nothing. Its own program: it replaces the global operator new
// to count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "SimpleTracker.h"
#include "zu_alloc.h"
#include "zu_heap_counter.h"
#include "zu_pipeline_test_util.h"

namespace {

const uint32_t kW = 320;
const uint32_t kH = 240;

// Block i at frame n: 14 x 14, circling its own centre once every 10 s.
void blockAt(uint32_t i, uint32_t n, uint32_t& x, uint32_t& y)
{
    const double angle = 6.283185307179586 * (n / 100.0 + i / 3.0);
    x = static_cast<uint32_t>(60 + 95 * i + std::lround(40 * std::cos(angle)));
    y = static_cast<uint32_t>(110 + std::lround(60 * std::sin(angle)));
}

struct Counts {
    double heap;  // operator new per frame
    double core;  // zu_alloc per frame
};

TEST(SimpleTrackerAllocation, PerFrameAllocationsDoNotGrowWithTrackLength)
{
    // Frame differencing alone (mode 2) follows these blocks without a
    // break for the whole run; the per-object copies are the same in every
    // mode.
    zutest::PipelineScene scene(kW, kH, ZU_BLOBS_MODE_DIFFERENCING);
    ASSERT_TRUE(scene.configure());
    std::vector<uint32_t> heapPerFrame;
    std::vector<uint32_t> corePerFrame;
    std::vector<uint32_t> coreHeapPerFrame;
    std::vector<uint32_t> objects;        // how many of the ids 1 to 3 are tracked
    std::vector<std::set<uint32_t>> ids;  // the frame's object ids
    for (uint32_t n = 0; n <= 200; ++n) {
        scene.fill(110);
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t x = 0, y = 0;
            blockAt(i, n, x, y);
            scene.rect(x, y, 14, 14, 230);
        }
        // The timing records keep 1000 samples, and only a full record
        // reuses its oldest sample's entry: from frame 175 on they are
        // capped at what they hold, as if 1000 frames had passed.
        if (n == 175)
            SimpleTrackerProbe::capTimingSamples(scene.tracker);
        const uint64_t heap = zutest::heapAllocations();
        const uint64_t core = zu_alloc_count();
        const uint64_t coreHeap = zu_heap_count();
        ASSERT_TRUE(scene.step(n * 100)) << scene.tracker.mLastError;
        heapPerFrame.push_back(static_cast<uint32_t>(zutest::heapAllocations() - heap));
        corePerFrame.push_back(static_cast<uint32_t>(zu_alloc_count() - core));
        coreHeapPerFrame.push_back(static_cast<uint32_t>(zu_heap_count() - coreHeap));
        uint32_t tracked = 0;
        for (uint32_t id = 1; id <= 3; ++id)
            tracked += zutest::stateOf(scene.frame, id) == 3 ? 1 : 0;
        objects.push_back(tracked);
        std::set<uint32_t> present;
        for (const auto& entry : scene.frame.getObjects())
            present.insert(entry.second.mId);
        ids.push_back(present);
        if (getenv("ZU_DEBUG_ALLOC")) {
            printf("%u: heap %u core %u:", n, heapPerFrame.back(), corePerFrame.back());
            for (const auto& e : scene.frame.getObjects())
                printf(" %u/%d/%lld", e.second.mId, e.second.mState,
                       static_cast<long long>(e.second.age().mMilliseconds));
            printf("\n");
        }
    }
    // The three blocks keep their ids throughout.
    for (uint32_t n = 10; n <= 200; ++n)
        ASSERT_EQ(3u, objects[n]) << "frame " << n;
    auto mean = [](const std::vector<uint32_t>& v, uint32_t from, uint32_t to) {
        double sum = 0;
        for (uint32_t n = from; n < to; ++n)
            sum += v[n];
        return sum / (to - from);
    };
    // Objects about 1 s old (tracks growing) and 15 s old (tracks full).
    const Counts young{mean(heapPerFrame, 16, 24), mean(corePerFrame, 16, 24)};
    const Counts old{mean(heapPerFrame, 165, 174), mean(corePerFrame, 165, 174)};
    printf("heap requests per frame: %.1f with objects 1 s old, %.1f with objects 15 s old\n", young.heap, old.heap);
    printf("detection core allocations per frame: %.1f and %.1f\n", young.core, old.core);
    // A growing track adds one node per object to each copy of it; a full
    // one adds none, so the old objects may cost less but never more.
    EXPECT_LE(old.heap, young.heap);
    EXPECT_LT(old.heap, 40.0);
    // What is left with full tracks is one timing sample per timed step (5
    // in mode 2 on a detecting frame); once those records are full too, a
    // frame that holds just the three old blocks, as the frame before did,
    // makes no heap request at all: not for its attributes, its detections'
    // entry, the objects' copies, the valid times, the frame rate nor the
    // debug image names. (A frame with a short-lived extra object pays for
    // its entries and its growing track.)
    EXPECT_LE(old.heap, 5.0);
    const std::set<uint32_t> blocks = {1, 2, 3};
    uint32_t steadyFrames = 0;
    for (uint32_t n = 176; n <= 200; ++n) {
        if (ids[n] != blocks || ids[n - 1] != blocks)
            continue;
        ++steadyFrames;
        EXPECT_EQ(0u, heapPerFrame[n]) << "frame " << n;
        EXPECT_EQ(0u, coreHeapPerFrame[n]) << "frame " << n;
    }
    printf("with full timing records: %u frames holding just the three blocks, none allocating\n", steadyFrames);
    EXPECT_GE(steadyFrames, 5u);
}

TEST(SimpleTrackerAllocation, StoringTheFrameImagesAllocatesNothing)
{
    zutest::PipelineScene scene(kW, kH);
    ASSERT_TRUE(scene.configure());
    scene.learn(6000);
    // Past the warm-up "Processed Image" is stored on every detecting frame.
    scene.fill(110);
    scene.rect(40, 40, 16, 16, 230);
    ASSERT_TRUE(scene.step(6100));
    ASSERT_TRUE(scene.frame.isImageSet("Processed Image", 2));
    const uint8_t* processed = scene.frame.getMultiImage("Processed Image").getFlatGray().mImage.data;
    const uint8_t* native = scene.frame.getMultiImage("Native Image").getFlatGray().mImage.data;
    for (uint32_t p = 6200; p < 7000; p += 100) {
        scene.rect(40 + (p - 6100) / 50, 40, 16, 16, 230);
        ASSERT_TRUE(scene.step(p));
        ASSERT_TRUE(scene.frame.isImageSet("Processed Image", 2));
        EXPECT_EQ(processed, scene.frame.getMultiImage("Processed Image").getFlatGray().mImage.data) << p;
        EXPECT_EQ(native, scene.frame.getMultiImage("Native Image").getFlatGray().mImage.data) << p;
    }
}

}  // namespace
