// The object-tracking stage on the grey frames of a recorded clip at its own
// size (ZU_BENCH_CLIP, default the highway clip; synthetic moving blocks at
// 320x240 when that is absent), fed as the pipeline feeds it before its
// background model starts: frame differencing, the pipeline's cleaning and
// blob steps (zu_blobs) in mode 4 at the programs' minimum size, then
// ObjectTracker with the programs' parameters.
// One iteration is one frame: the stage alone on prepared detections, and
// detection with the stage.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_alloc.h"
#include "zu_bench_clip.h"
#include "zu_blobs.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zutl_TimeStamp.h"

namespace {

using zubench::Clip;
using zubench::kHeight;
using zubench::kWidth;

// Blocks moving over a textured floor.
void synthesise(Clip* clip)
{
    uint32_t seed = 7;
    for (size_t t = 0; t < 150; ++t) {
        std::vector<uint8_t> y(static_cast<size_t>(kWidth) * kHeight);
        for (uint32_t r = 0; r < kHeight; ++r)
            for (uint32_t c = 0; c < kWidth; ++c) {
                seed = seed * 1103515245u + 12345u;
                y[r * kWidth + c] = static_cast<uint8_t>(100 + ((c / 8 + r / 8) % 2) * 20 + (seed >> 16) % 5);
            }
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t x0 = static_cast<uint32_t>((t * (2 + b) + 60 * b) % (kWidth - 40));
            const uint32_t y0 = 30 + 50 * b;
            for (uint32_t r = y0; r < y0 + 32; ++r)
                for (uint32_t c = x0; c < x0 + 24; ++c)
                    y[r * kWidth + c] = static_cast<uint8_t>(((c / 4 + r / 4) % 2) != 0 ? 200 : 30);
        }
        clip->frames.push_back(std::move(y));
    }
}

const Clip& clip()
{
    static const Clip loaded = zubench::loadClip(0, synthesise);
    return loaded;
}

// The differencing pipeline's detection steps.
struct Detector {
    zu_detection det{};
    zuil::FlatImage<1> grey, work, foreground, difference;

    Detector()
    {
        zu_blobs_init_detector(ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &det);
        for (zuil::FlatImage<1>* img : {&grey, &work, &foreground, &difference})
            img->resize(clip().width, clip().height);
    }
    ~Detector() { zu_detection_deinit(&det); }
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    // The blobs of one frame, kept by size and given their confidence.
    zu_vertex* detect(const std::vector<uint8_t>& luma, uint32_t* count)
    {
        std::memcpy(grey.mImage.data, luma.data(), grey.mImage.size);
        zu_process(&grey.mImage, &foreground.mImage, &difference.mImage, &det);
        zu_image* fg = &foreground.mImage;
        const int32_t mode = ZU_BLOBS_MODE_BOTH;  // the programs' mode, in its differencing phase
        zu_blobs_clean(fg, &work.mImage, mode, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT);
        zu_vertex* blobs = nullptr;
        zu_blobs_find(fg, &difference.mImage, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &det, &blobs, count);
        return blobs;
    }
};

// Fills the frame as the pipeline does and hands it the detections.
void prepare(ProcessFrame& frame, const zu_image& grey, const zu_image& foreground, zu_vertex** detections,
             int64_t position)
{
    frame.clear();
    frame.mResolution = zuvl::Resolution(static_cast<int32_t>(clip().width), static_cast<int32_t>(clip().height));
    frame.setImage("Native Image", grey, 2);
    frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)), zutl::ElapsedTime(position));
    frame.setImage("Processed Image", foreground, 2);
    frame.spliceUntracked(detections, "Moving", 0xFFFFFFFFu);
}

// The detections and foreground masks of the whole clip, made once.
struct Prepared {
    std::vector<std::vector<zu_vertex>> blobs;
    std::vector<zu_image> masks;
    Prepared()
    {
        Detector detector;
        for (const std::vector<uint8_t>& luma : clip().frames) {
            uint32_t count = 0;
            zu_vertex* list = detector.detect(luma, &count);
            std::vector<zu_vertex> copy;
            for (const zu_vertex* v = list; v != nullptr; v = v->next)
                copy.push_back(*v);
            zu_free_vertices(&list);
            blobs.push_back(copy);
            zu_image mask{};
            zu_copy_image(&detector.foreground.mImage, &mask);
            masks.push_back(mask);
        }
    }
    ~Prepared()
    {
        for (zu_image& m : masks)
            zu_free_image(&m);
    }
    // A fresh list (owned by whoever takes it) of frame k's detections.
    zu_vertex* list(size_t k) const
    {
        zu_vertex* head = nullptr;
        for (auto v = blobs[k].rbegin(); v != blobs[k].rend(); ++v) {
            zu_vertex* record = static_cast<zu_vertex*>(zu_alloc(1, sizeof(zu_vertex)));
            *record = *v;
            record->next = head;
            head = record;
        }
        return head;
    }
};

void label(benchmark::State& state) { zubench::labelSource(state, clip()); }

// The tracking stage alone: frame set-up and ObjectTracker::processFrame.
void BM_ObjectTrackerStage(benchmark::State& state)
{
    static const Prepared prepared;
    ObjectTracker tracker;
    tracker.setParameters(ProcessParams(ObjectTrackerParams::programDefaults()));
    ProcessFrame frame;
    const size_t frames = clip().frames.size();
    int64_t n = 0;
    uint64_t objects = 0;
    for (auto _ : state) {
        const size_t k = static_cast<size_t>(n) % frames;
        zu_vertex* detections = prepared.list(k);
        prepare(frame, zubench::frameView(clip(), k), prepared.masks[k], &detections, n * 100);
        tracker.processFrame(frame);
        objects += frame.getObjects().size();
        ++n;
    }
    state.counters["objects/frame"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
    label(state);
}
BENCHMARK(BM_ObjectTrackerStage);

// Detection and tracking of one frame, as the pipeline runs them in its
// first five seconds.
void BM_DetectionWithTrackingStage(benchmark::State& state)
{
    Detector detector;
    ObjectTracker tracker;
    tracker.setParameters(ProcessParams(ObjectTrackerParams::programDefaults()));
    ProcessFrame frame;
    const size_t frames = clip().frames.size();
    int64_t n = 0;
    uint64_t blobs = 0;
    for (auto _ : state) {
        const size_t k = static_cast<size_t>(n) % frames;
        uint32_t count = 0;
        zu_vertex* detections = detector.detect(clip().frames[k], &count);
        blobs += count;
        prepare(frame, detector.grey.mImage, detector.foreground.mImage, &detections, n * 100);
        tracker.processFrame(frame);
        ++n;
    }
    state.counters["blobs/frame"] = benchmark::Counter(static_cast<double>(blobs), benchmark::Counter::kAvgIterations);
    label(state);
}
BENCHMARK(BM_DetectionWithTrackingStage);

}  // namespace
