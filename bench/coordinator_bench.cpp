// The whole frame loop, Coordinator::process, on the kit stand-in fed with the
// recorded highway clip (../shared/data/highway.y4m, looped; the kit's
// synthetic scene when it is absent) at 320x240 with pacing off, with the
// programs' parameters (mode 4, sensitivity 0.5, scene sensitivity 0.5,
// minimum 5x11) and one NewObject rule on the near carriageway; or, to show
// what the loop itself costs, with mode 0 and no rule (no foreground, no
// rule: the pipeline does almost nothing). No logger, no client, no models.
//
// Each iteration runs the loop twice on a fresh kit session, stopping it
// after 101 and after 301 frames (the kit fails the next refresh, and the
// pause seam asks for a stop), so that start-up costs cancel out:
// heap_per_frame is the marginal count of requests reaching the global
// operator new per frame over frames 102..301, core_per_frame that of the
// detection core's allocator reaching the heap (image and record buffers).
// fps is the loop's rate over the longer run; the frame positions follow the
// real clock, so its first 5 s are frame differencing only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Activity.h"
#include "AnalyticsProgram.h"
#include "Coordinator.h"
#include "EventSpyFactory.h"
#include "KitStart.h"
#include "zu_alloc.h"
#include "zu_heap_counter.h"

namespace {

struct LoopRun {
    uint64_t heap = 0;
    uint64_t core = 0;
    double seconds = 0;
    bool ok = false;
};

LoopRun runLoop(const std::string& clip, int frames, bool pipeline, int session)
{
    if (!clip.empty())
        setenv("CSDK_SIM_SOURCE", clip.c_str(), 1);
    setenv("CSDK_SIM_PACE", "0", 1);
    setenv("CSDK_SIM_END", "loop", 1);
    setenv("CSDK_SIM_RESOLUTIONS", "320x240", 1);
    // The refresh after the last wanted frame fails; the pause then stops.
    setenv("CSDK_SIM_REFRESH_FAIL", std::to_string(frames + 1).c_str(), 1);
    setenv("CSDK_SIM_SESSION", ("coordinator-bench-" + std::to_string(session)).c_str(), 1);
    fillProgramKitSettings("MotionWarden", "/dev/null");
    Coordinator::clearRequests();

    SimpleTracker::Params params;
    Activity rule("", "", Activity::NewObject, 0, 5);
    if (pipeline) {
        params.mode = ZU_BLOBS_MODE_BOTH;
        zuml::Polygon2D<float> zone;
        zone.addVertex(0.45f, 0.45f);
        zone.addVertex(0.95f, 0.45f);
        zone.addVertex(0.95f, 0.95f);
        zone.addVertex(0.45f, 0.95f);
        rule.mZones.push_back(zone);
        rule.mMaxWidth = 1.0f;
        rule.mMaxHeight = 1.0f;
        params.spies.push_back(EventSpyFactory(&rule));
    }
    LoopRun run;
    Coordinator coordinator(0, nullptr, alarmPayload("MotionWarden"));
    coordinator.setPause([](uint32_t) { Coordinator::requestStop(); });
    if (!coordinator.initialize(zuvl::Resolution(320, 240)))
        return run;
    const uint64_t heap = zutest::heapAllocations();
    const uint64_t core = zu_heap_count();
    const auto start = std::chrono::steady_clock::now();
    run.ok = coordinator.process(params) == Coordinator::kStop;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.heap = zutest::heapAllocations() - heap;
    run.core = zu_heap_count() - core;
    return run;
}

void BM_CoordinatorProcess(benchmark::State& state)
{
    const bool pipeline = state.range(0) != 0;
    const char* dir = ZU_SHARED_DATA_DIR;
    std::string clip = std::string(dir) + "/highway.y4m";
    if (FILE* f = fopen(clip.c_str(), "rb"))
        fclose(f);
    else
        clip.clear();
    static int session = 0;
    double heap = 0, core = 0, frames = 0, seconds = 0;
    for (auto _ : state) {
        const LoopRun shortRun = runLoop(clip, 101, pipeline, ++session);
        const LoopRun longRun = runLoop(clip, 301, pipeline, ++session);
        if (!shortRun.ok || !longRun.ok) {
            state.SkipWithError("the frame loop did not run");
            break;
        }
        heap += static_cast<double>(longRun.heap) - static_cast<double>(shortRun.heap);
        core += static_cast<double>(longRun.core) - static_cast<double>(shortRun.core);
        frames += 301;
        seconds += longRun.seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["heap_per_frame"] = heap / n / 200.0;
    state.counters["core_per_frame"] = core / n / 200.0;
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
    state.SetLabel(std::string(clip.empty() ? "synthetic scene" : "highway.y4m") +
                   (pipeline ? " grey 320x240, mode 4, one rule" : " grey 320x240, mode 0, no rule"));
}

BENCHMARK(BM_CoordinatorProcess)->ArgNames({"pipeline"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
