// The procedural detection core on the grey frames of a recorded clip at its
// own size (ZU_BENCH_CLIP, default the highway clip; synthetic moving blocks
// at 320x240 when that is absent): frame differencing, background comparison
// and update, the pipeline's cleaning and blob steps (zu_blobs: morphology,
// connected components, size filter and confidence, in mode 4 at the
// programs' minimum size), the tracker, each on its own and all together.
// One iteration is one frame. The whole core also reports its heap requests
// per frame and its heap high-water mark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zu_alloc.h"
#include "zu_background.h"
#include "zu_blobs.h"
#include "zu_bench_clip.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zu_object_list.h"
#include "zu_tracker.h"

namespace {

using zubench::Clip;
using zubench::kHeight;
using zubench::kWidth;

const size_t kMaxFrames = 150;

// Moving blocks over a textured, slightly noisy floor.
void synthesise(Clip* clip)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (size_t t = 0; t < 100; ++t) {
        std::vector<uint8_t> y(static_cast<size_t>(kWidth) * kHeight);
        for (uint32_t r = 0; r < kHeight; ++r)
            for (uint32_t c = 0; c < kWidth; ++c)
                y[r * kWidth + c] = static_cast<uint8_t>(90 + ((c / 16 + r / 16) % 2) * 30 + noise(rng));
        for (int b = 0; b < 5; ++b) {
            const uint32_t x0 = static_cast<uint32_t>((t * (2 + b) + 40 * b) % (kWidth - 40));
            const uint32_t y0 = static_cast<uint32_t>(20 + 40 * b);
            for (uint32_t r = y0; r < y0 + 18; ++r)
                for (uint32_t c = x0; c < x0 + 30; ++c)
                    y[r * kWidth + c] = static_cast<uint8_t>(b % 2 ? 230 : 15);
        }
        clip->frames.push_back(std::move(y));
    }
}

const Clip& clip()
{
    static const Clip loaded = zubench::loadClip(kMaxFrames, synthesise);
    return loaded;
}

// A view of a clip frame, taken round the clip (not owned: never freed).
zu_image view(size_t index) { return zubench::frameView(clip(), index % clip().frames.size()); }

// The detection core with every step on every frame. Unlike the pipeline
// it learns the background on every frame (the pipeline learns at most
// every 501 ms after its 5 s warm-up; BM_SimpleTrackerClip runs that).
struct Core {
    static const int32_t kMode = ZU_BLOBS_MODE_BOTH;

    zu_detection det{};
    zu_background bg{};
    zu_object_list objects{};
    uint8_t table[256];
    zu_image work{}, moving{}, likelihood{}, foreground{}, morph{};
    std::vector<uint8_t> learnMask;
    uint32_t time = 0;

    uint32_t width = clip().width;
    uint32_t height = clip().height;

    Core()
    {
        zu_blobs_init_detector(ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &det);
        zu_background_init(&bg, width, height, 0);
        zu_object_list_init(&objects, 0);
        zu_threshold_inittable(table, 256, 26);  // sensitivity 0.5
        for (zu_image* img : {&work, &moving, &likelihood, &foreground, &morph})
            zu_ensure_image(img, width, height, 1);
        learnMask.assign(static_cast<size_t>(width) * height, 255);
    }
    ~Core()
    {
        for (zu_image* img : {&work, &moving, &likelihood, &foreground, &morph})
            zu_free_image(img);
        zu_object_list_free(&objects);
        zu_background_deinit(&bg);
        zu_detection_deinit(&det);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    void differencing(const zu_image& frame) { zu_process(&frame, &work, &moving, &det); }
    void compare(const zu_image& frame)
    {
        uint32_t count = 0;
        zu_background_compare_threshold(&bg, &frame, nullptr, table, &likelihood, &foreground, &count);
    }
    // The pipeline's cleaning of the mask, into the foreground (a copy of
    // the mask first when it is another image).
    void morphology(const zu_image& mask)
    {
        if (mask.data != foreground.data)
            std::memcpy(foreground.data, mask.data, foreground.size);
        zu_blobs_clean(&foreground, &morph, kMode, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT);
    }
    // The blobs the pipeline keeps, with their confidence.
    uint32_t components(zu_vertex** list)
    {
        uint32_t count = 0;
        zu_blobs_find(&foreground, &moving, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &det, list, &count);
        return count;
    }
    void track(zu_vertex* list, uint32_t count, const zu_image& frame)
    {
        zu_tracker_frame in{};
        in.image = &frame;
        in.detections = list;
        in.detection_count = count;
        in.new_object_threshold = 0.5f;
        in.time = (time += 100);
        in.min_track_length = 2;
        in.always_update_histograms = 1;
        in.max_merges = 5;
        zu_tracker_process(&in, &objects);
    }
    // Learns outside the tracked boxes.
    void update(const zu_image& frame)
    {
        std::memset(learnMask.data(), 255, learnMask.size());
        for (const zu_object* o = objects.live; o != nullptr; o = o->next) {
            const uint32_t x1 = o->box.x + o->box.width < width ? o->box.x + o->box.width : width;
            const uint32_t y1 = o->box.y + o->box.height < height ? o->box.y + o->box.height : height;
            for (uint32_t y = o->box.y; y < y1; ++y)
                if (o->box.x < x1)
                    std::memset(learnMask.data() + static_cast<size_t>(y) * width + o->box.x, 0, x1 - o->box.x);
        }
        zu_background_update(&bg, &frame, nullptr, learnMask.data());
    }
    uint32_t whole(const zu_image& frame)
    {
        differencing(frame);
        compare(frame);
        morphology(foreground);
        zu_vertex* list = nullptr;
        const uint32_t count = components(&list);
        track(list, count, frame);
        update(frame);
        zu_free_vertices(&list);
        return count;
    }
    // One pass over the clip so the model has learned the scene.
    void warmUp()
    {
        for (size_t i = 0; i < clip().frames.size(); ++i)
            whole(view(i));
    }
};

void label(benchmark::State& state) { zubench::labelSource(state, clip()); }

void BM_Differencing(benchmark::State& state)
{
    Core core;
    size_t i = 0;
    for (int k = 0; k < 10; ++k)
        core.differencing(view(i++));
    for (auto _ : state) {
        core.differencing(view(i++));
        benchmark::DoNotOptimize(core.moving.data);
    }
    label(state);
}
BENCHMARK(BM_Differencing);

void BM_BackgroundCompare(benchmark::State& state)
{
    Core core;
    core.warmUp();
    size_t i = 0;
    for (auto _ : state) {
        core.compare(view(i++));
        benchmark::DoNotOptimize(core.foreground.data);
    }
    label(state);
}
BENCHMARK(BM_BackgroundCompare);

void BM_BackgroundUpdate(benchmark::State& state)
{
    Core core;
    core.warmUp();
    size_t i = 0;
    for (auto _ : state) {
        const zu_image frame = view(i++);
        zu_background_update(&core.bg, &frame, nullptr, core.learnMask.data());
        benchmark::DoNotOptimize(core.bg.dist_a);
    }
    label(state);
}
BENCHMARK(BM_BackgroundUpdate);

// Foreground masks of the clip, made once by the whole core.
struct Masks {
    std::vector<zu_image> masks;
    Masks()
    {
        Core core;
        core.warmUp();
        for (size_t i = 0; i < clip().frames.size(); ++i) {
            core.differencing(view(i));
            core.compare(view(i));
            zu_image copy{};
            zu_copy_image(&core.foreground, &copy);
            masks.push_back(copy);
            core.update(view(i));
        }
    }
    ~Masks()
    {
        for (zu_image& m : masks)
            zu_free_image(&m);
    }
};

void BM_MorphologyAndComponents(benchmark::State& state)
{
    static const Masks masks;
    Core core;
    size_t i = 0;
    uint64_t blobs = 0;
    for (auto _ : state) {
        core.morphology(masks.masks[i++ % masks.masks.size()]);
        zu_vertex* list = nullptr;
        blobs += core.components(&list);
        zu_free_vertices(&list);
    }
    state.counters["blobs/frame"] = benchmark::Counter(static_cast<double>(blobs), benchmark::Counter::kAvgIterations);
    label(state);
}
BENCHMARK(BM_MorphologyAndComponents);

// Detection lists of the clip, made once by the whole core.
struct DetectionLists {
    std::vector<zu_vertex*> lists;
    std::vector<uint32_t> counts;
    DetectionLists()
    {
        Core core;
        core.warmUp();
        for (size_t i = 0; i < clip().frames.size(); ++i) {
            core.differencing(view(i));
            core.compare(view(i));
            core.morphology(core.foreground);
            zu_vertex* list = nullptr;
            counts.push_back(core.components(&list));
            lists.push_back(list);
            core.track(list, counts.back(), view(i));
            core.update(view(i));
        }
    }
    ~DetectionLists()
    {
        for (zu_vertex*& l : lists)
            zu_free_vertices(&l);
    }
};

void BM_Tracker(benchmark::State& state)
{
    static const DetectionLists detections;
    Core core;
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % detections.lists.size();
        core.track(detections.lists[k], detections.counts[k], view(k));
        benchmark::DoNotOptimize(core.objects.live);
    }
    state.counters["objects"] = static_cast<double>(core.objects.count);
    label(state);
}
BENCHMARK(BM_Tracker);

// What the background model's size alone costs: one pass over the learned
// model of the clip that reads the fields the comparison reads, and one that
// also writes the two the learning always writes. No step can pass over the
// model faster; these are the floors of the comparison and the update.
template <typename Pass>
void modelFloor(benchmark::State& state, Pass pass)
{
    Core core;
    core.warmUp();
    const uint32_t n = core.width * core.height;
    for (auto _ : state) {
        pass(core.bg.dist_a, n);
        benchmark::ClobberMemory();
    }
    label(state);
}

void BM_ModelReadFloor(benchmark::State& state)
{
    modelFloor(state, [](const zu_distribution* d, uint32_t n) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i)
            sum += static_cast<uint32_t>(d[i].mean + d[i].inv_deviation + d[i].unlearned);
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_ModelReadFloor);

void BM_ModelReadWriteFloor(benchmark::State& state)
{
    modelFloor(state, [](zu_distribution* d, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            d[i].mean ^= 1;
            d[i].mean_square ^= 1;
        }
        benchmark::DoNotOptimize(d);
    });
}
BENCHMARK(BM_ModelReadWriteFloor);

// Every step of the core on every frame, learning included.
void BM_WholeCore(benchmark::State& state)
{
    zu_heap_reset_peak();
    const uint64_t heldBefore = zu_heap_bytes();
    Core core;
    core.warmUp();
    size_t i = 0;
    uint64_t blobs = 0;
    const uint64_t heapRequests = zu_heap_count();
    for (auto _ : state)
        blobs += core.whole(view(i++));
    state.counters["blobs/frame"] = benchmark::Counter(static_cast<double>(blobs), benchmark::Counter::kAvgIterations);
    state.counters["heap requests/frame"] =
        benchmark::Counter(static_cast<double>(zu_heap_count() - heapRequests), benchmark::Counter::kAvgIterations);
    state.counters["core heap peak bytes"] = static_cast<double>(zu_heap_peak() - heldBefore);
    label(state);
}
BENCHMARK(BM_WholeCore);

}  // namespace
