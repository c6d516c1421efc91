// The whole per-frame pipeline (SimpleTracker::process) over every frame of
// the recorded highway clip (../shared/data/highway.y4m; synthetic moving
// blocks when it is absent), with the programs' parameters (mode 4,
// sensitivity 0.5, scene sensitivity 0.5, minimum 5x11), one NewObject rule
// on the near carriageway, no client and no models. Frame n is at n x 100 ms.
// This is the benchmark whose background learns as the programs' does
// (BM_WholeCore learns on every frame).
//
// One iteration runs the whole clip through a new pipeline; the time counted
// is that of the frames of the phase asked for: all, the first 5 s (frame
// differencing, the background learning every frame) or the rest (the
// background comparison, learning at most every 501 ms). ns_per_frame is
// the mean over the phase's frames. heap_per_frame counts the requests that
// reach the global operator new, core_per_frame those of the detection
// core's allocator, both over the frames after the first 50.
// Grey runs on the clip's luma at its own size; colour on the clip scaled to 176x144
// and turned into BGRA by the imaging library.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Activity.h"
#include "EventSpyFactory.h"
#include "ProcessFrame.h"
#include "SimpleTracker.h"
#include "zu_alloc.h"
#include "zu_bench_clip.h"
#include "zu_heap_counter.h"
#include "zu_image.h"
#include "zuil_Conversion.h"
#include "zuil_MultiImage.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"

namespace {

using zubench::Clip;

// Blocks moving over a textured floor.
void synthesise(Clip* clip)
{
    uint32_t seed = 11;
    for (size_t t = 0; t < 299; ++t) {
        std::vector<uint8_t> y(static_cast<size_t>(zubench::kWidth) * zubench::kHeight);
        for (uint32_t r = 0; r < zubench::kHeight; ++r)
            for (uint32_t c = 0; c < zubench::kWidth; ++c) {
                seed = seed * 1103515245u + 12345u;
                y[r * zubench::kWidth + c] = static_cast<uint8_t>(90 + (c * 5 + r * 3) % 29 + (seed >> 28));
            }
        for (uint32_t b = 0; b < 3; ++b) {
            const uint32_t x0 = static_cast<uint32_t>((t * (4 + 2 * b) + 40 * b) % (zubench::kWidth - 30));
            const uint32_t y0 = 130 + 30 * b;
            for (uint32_t r = y0; r < y0 + 18 && r < zubench::kHeight; ++r)
                for (uint32_t c = x0; c < x0 + 30; ++c)
                    y[r * zubench::kWidth + c] = static_cast<uint8_t>(210 - 60 * b);
        }
        clip->frames.push_back(std::move(y));
    }
}

const Clip& clip()
{
    static const Clip c = zubench::loadClip(0, synthesise);
    return c;
}

// The clip's frames as the pipeline's input: grey at the clip's size, or
// colour 176x144 BGRA.
std::vector<zu_image> inputs(bool colour)
{
    std::vector<zu_image> out;
    for (size_t k = 0; k < clip().frames.size(); ++k) {
        const zu_image grey = zubench::frameView(clip(), k);
        zu_image image{};
        if (!colour) {
            zu_copy_image(&grey, &image);
        } else {
            zu_image small{};
            zu_init_image(&small, 176, 144, 1);
            zu_scale_image(&grey, &small);
            zuil::gray2color(small, image);
            zu_free_image(&small);
        }
        out.push_back(image);
    }
    return out;
}

enum Phase { kAll = 0, kWarmUp = 1, kBackground = 2 };

void BM_SimpleTrackerClip(benchmark::State& state)
{
    const Phase phase = static_cast<Phase>(state.range(0));
    const bool colour = state.range(1) != 0;
    std::vector<zu_image> frames = inputs(colour);
    zutl::ManualLogicClock clock(0, 0);
    uint64_t timedFrames = 0;
    uint64_t heap = 0;
    uint64_t core = 0;
    uint64_t countedFrames = 0;
    for (auto _ : state) {
        SimpleTracker tracker(nullptr, 0, false);
        SimpleTracker::Params params;
        params.mode = ZU_BLOBS_MODE_BOTH;
        Activity rule("", "", Activity::NewObject, 1, 10);
        zuml::Polygon2D<float> zone;
        zone.addVertex(0.45f, 0.45f);
        zone.addVertex(0.95f, 0.45f);
        zone.addVertex(0.95f, 0.95f);
        zone.addVertex(0.45f, 0.95f);
        rule.mZones.push_back(zone);
        params.spies.push_back(EventSpyFactory(&rule));
        tracker.setParameters(params);
        ProcessFrame frame;
        zusl::List<Event> events;
        double seconds = 0;
        for (size_t n = 0; n < frames.size(); ++n) {
            const uint32_t position = static_cast<uint32_t>(n * 100);
            const bool timed = phase == kAll || (phase == kWarmUp ? position <= 5000 : position > 5000);
            clock.setTick(position);
            clock.setWallMilliseconds(position);
            const uint64_t heapBefore = zutest::heapAllocations();
            const uint64_t coreBefore = zu_alloc_count();
            const auto start = std::chrono::steady_clock::now();
            frame.clear();
            frame.mResolution =
                zuvl::Resolution(static_cast<int32_t>(frames[n].width), static_cast<int32_t>(frames[n].height));
            frame.setImage("Native Image", frames[n], colour ? zuil::MultiImage::FlatRGB : zuil::MultiImage::FlatGray);
            frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                                  zutl::ElapsedTime(position));
            events.clear();
            if (!tracker.process(frame, colour, events)) {
                state.SkipWithError(tracker.mLastError.c_str());
                break;
            }
            const auto stop = std::chrono::steady_clock::now();
            if (timed) {
                seconds += std::chrono::duration<double>(stop - start).count();
                ++timedFrames;
            }
            if (n >= 50 && timed) {
                heap += zutest::heapAllocations() - heapBefore;
                core += zu_alloc_count() - coreBefore;
                ++countedFrames;
            }
        }
        state.SetIterationTime(seconds);
    }
    for (zu_image& image : frames)
        zu_free_image(&image);
    if (timedFrames > 0) {
        state.counters["frames"] = static_cast<double>(timedFrames) / static_cast<double>(state.iterations());
        state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(timedFrames),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    if (countedFrames > 0) {
        state.counters["heap_per_frame"] = static_cast<double>(heap) / static_cast<double>(countedFrames);
        state.counters["core_per_frame"] = static_cast<double>(core) / static_cast<double>(countedFrames);
    }
    state.SetLabel(clip().name + (colour
                                      ? std::string(" colour 176x144")
                                      : " grey " + std::to_string(clip().width) + "x" + std::to_string(clip().height)));
}

BENCHMARK(BM_SimpleTrackerClip)
    ->ArgNames({"phase", "colour"})
    ->Args({kAll, 0})
    ->Args({kWarmUp, 0})
    ->Args({kBackground, 0})
    ->Args({kAll, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
