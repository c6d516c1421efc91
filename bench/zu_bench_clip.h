// The grey frames the detection benchmarks run on: the Y planes of a
// recorded clip at its own size — the file named by the environment variable
// ZU_BENCH_CLIP, else the shared highway clip (../shared/data/highway.y4m) —
// or, only when no clip was named and the highway clip is absent, frames the
// benchmark synthesises at 320x240. A named clip that cannot be read ends
// the program with an error. The label of a run says which clip or scene ran.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "zu_image.h"
#include "zu_y4m.h"

namespace zubench {

// The size of the synthetic scenes.
const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

struct Clip {
    std::vector<std::vector<uint8_t>> frames;
    uint32_t width = kWidth;
    uint32_t height = kHeight;
    std::string name = "synthetic";
};

// At most maxFrames (0: all) frames of the clip, else the frames
// synthesise() makes at kWidth x kHeight.
inline Clip loadClip(size_t maxFrames, void (*synthesise)(Clip*))
{
    Clip clip;
    const char* named = std::getenv("ZU_BENCH_CLIP");
    const bool chosen = named != nullptr && named[0] != '\0';
    const std::string path = chosen ? std::string(named) : std::string(ZU_SHARED_DATA_DIR) + "/highway.y4m";
    zutest::LumaClip luma;
    std::string error;
    if (zutest::readLumaClip(path, luma, maxFrames, &error) && !luma.frames.empty()) {
        clip.frames = std::move(luma.frames);
        clip.width = luma.width;
        clip.height = luma.height;
        const size_t slash = path.find_last_of('/');
        clip.name = slash == std::string::npos ? path : path.substr(slash + 1);
        return clip;
    }
    if (chosen) {
        std::fprintf(stderr, "ZU_BENCH_CLIP: cannot read %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    synthesise(&clip);
    return clip;
}

// A view of frame k as an image record (not owned: never freed).
inline zu_image frameView(const Clip& clip, size_t k)
{
    const std::vector<uint8_t>& y = clip.frames[k];
    zu_image img{};
    img.data = const_cast<uint8_t*>(y.data());
    img.width = clip.width;
    img.height = clip.height;
    img.channels = 1;
    img.size = clip.width * clip.height;
    return img;
}

inline void labelSource(benchmark::State& state, const Clip& clip)
{
    state.SetLabel(clip.name + " " + std::to_string(clip.width) + "x" + std::to_string(clip.height));
}

}  // namespace zubench
