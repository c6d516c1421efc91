// The whole detection core on a scene with a fixed set of moving blobs:
// once warmed up, the per-frame path requests nothing but the blob records
// of connected components and the records of new objects, and those come
// from the free lists: no request reaches the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zu_alloc.h"
#include "zu_background.h"
#include "zu_blobs.h"
#include "zu_core_test_util.h"
#include "zu_detection.h"
#include "zu_object_list.h"
#include "zu_tracker.h"

using zucoretest::Image;

namespace {

const uint32_t W = 160;
const uint32_t H = 120;

// Three blocks gliding back and forth over a textured floor.
void drawScene(Image& frame, int t)
{
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            frame.img.data[y * W + x] = static_cast<uint8_t>(60 + ((x / 8 + y / 8) % 2) * 20);
    const int phase = t % 60;
    const int offset = phase < 30 ? phase * 2 : (60 - phase) * 2;
    frame.rect(15 + offset, 15, 16, 12, 220);
    frame.rect(90 - offset, 50, 14, 14, 10);
    frame.rect(30 + offset / 2, 85, 20, 10, 240);
}

struct Counter {
    uint64_t start = zu_alloc_count();
    uint64_t take()
    {
        const uint64_t now = zu_alloc_count();
        const uint64_t made = now - start;
        start = now;
        return made;
    }
};

TEST(SteadyState, PerFrameWorkAllocatesOnlyBlobsAndNewObjects)
{
    zu_detection det{};
    ASSERT_EQ(1, zu_blobs_init_detector(ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &det));
    zu_background bg{};
    ASSERT_EQ(1, zu_background_init(&bg, W, H, 0));
    zu_object_list objects{};
    ASSERT_EQ(1, zu_object_list_init(&objects, 0));
    uint8_t table[256];
    ASSERT_EQ(1, zu_threshold_inittable(table, 256, 26));

    Image frame(W, H, 1);
    Image work(W, H, 1);
    Image moving(W, H, 1);
    Image likelihood(W, H, 1);
    Image foreground(W, H, 1);
    Image morph(W, H, 1);
    std::vector<uint8_t> learnMask(W * H);

    uint64_t differencing = 0, background = 0, morphology = 0, components = 0, tracker = 0;
    uint64_t blobs = 0, newObjects = 0, framesWithBlobs = 0;
    Counter counter;
    uint64_t heapAtWarm = 0;
    const int warmUp = 80;
    for (int t = 0; t < warmUp + 120; ++t) {
        const bool measured = t >= warmUp;
        if (t == warmUp)
            heapAtWarm = zu_heap_count();
        drawScene(frame, t);
        counter.take();

        ASSERT_EQ(1, zu_process(&frame.img, &work.img, &moving.img, &det));
        if (measured)
            differencing += counter.take();

        uint32_t count = 0;
        ASSERT_EQ(1, zu_background_compare(&bg, &frame.img, nullptr, 0, &likelihood.img, &count));
        ASSERT_EQ(1, zu_threshold_gray(table, 256, &likelihood.img, &foreground.img));
        if (measured)
            background += counter.take();

        ASSERT_EQ(1, zu_blobs_clean(&foreground.img, &morph.img, ZU_BLOBS_MODE_BOTH, ZU_BLOBS_MIN_WIDTH,
                                    ZU_BLOBS_MIN_HEIGHT));
        if (measured)
            morphology += counter.take();

        // Labelling alone, without the size filter, so that every record it
        // makes is counted as a blob.
        zu_vertex* list = nullptr;
        uint32_t found = 0;
        ASSERT_EQ(1, zu_conncomp_process(&foreground.img, 255, &det.conncomp, &det.kernel, &list, &found));
        if (measured) {
            components += counter.take();
            blobs += found;
            framesWithBlobs += found != 0;
        }

        zu_tracker_frame in{};
        in.image = &frame.img;
        in.detections = list;
        in.detection_count = found;
        in.new_object_threshold = 0.5f;
        in.time = static_cast<uint32_t>(t * 100);
        in.min_track_length = 2;
        in.always_update_histograms = 1;
        in.max_merges = 5;
        const uint32_t idsBefore = objects.next_id;
        zu_tracker_process(&in, &objects);
        if (measured) {
            tracker += counter.take();
            newObjects += objects.next_id - idsBefore;
        }

        // Learn everywhere but under the tracked boxes, as the pipeline does.
        std::memset(learnMask.data(), 255, learnMask.size());
        for (zu_object* o = objects.live; o != nullptr; o = o->next)
            for (uint32_t y = o->box.y; y < o->box.y + o->box.height && y < H; ++y)
                for (uint32_t x = o->box.x; x < o->box.x + o->box.width && x < W; ++x)
                    learnMask[y * W + x] = 0;
        ASSERT_EQ(1, zu_background_update(&bg, &frame.img, nullptr, learnMask.data()));
        if (measured)
            background += counter.take();
        zu_free_vertices(&list);
    }

    EXPECT_GT(framesWithBlobs, 100u);  // the scene really keeps producing blobs
    EXPECT_GT(objects.count, 0u);
    EXPECT_EQ(0u, differencing);
    EXPECT_EQ(0u, background);
    EXPECT_EQ(0u, morphology);
    EXPECT_EQ(blobs, components);
    EXPECT_LE(tracker, newObjects);
    EXPECT_EQ(heapAtWarm, zu_heap_count());

    zu_object_list_free(&objects);
    zu_background_deinit(&bg);
    zu_detection_deinit(&det);
}

}  // namespace
