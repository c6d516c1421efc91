// The 320x240 grey frames the detection benchmarks run on: the Y planes of
// the recorded highway clip (../shared/data/highway.y4m), or frames the
// benchmark synthesises when that file is absent, unreadable or of another
// size. The label of a run says which.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zu_image.h"
#include "zu_y4m.h"

namespace zubench {

const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

struct Clip {
  std::vector<std::vector<uint8_t>> frames;
  bool recorded = false;
};

// At most maxFrames (0: all) frames of the recorded clip, else the frames
// synthesise() makes.
inline Clip loadClip(size_t maxFrames, void (*synthesise)(Clip*)) {
  Clip clip;
  zutest::LumaClip luma;
  std::string error;
  if (zutest::readLumaClip(std::string(ZU_SHARED_DATA_DIR) + "/highway.y4m", luma, maxFrames, &error) &&
      luma.width == kWidth && luma.height == kHeight) {
    clip.frames = std::move(luma.frames);
    clip.recorded = true;
  } else {
    synthesise(&clip);
  }
  return clip;
}

// A view of frame k as an image record (not owned: never freed).
inline zu_image frameView(const Clip& clip, size_t k) {
  const std::vector<uint8_t>& y = clip.frames[k];
  zu_image img{};
  img.data = const_cast<uint8_t*>(y.data());
  img.width = kWidth;
  img.height = kHeight;
  img.channels = 1;
  img.size = kWidth * kHeight;
  return img;
}

inline void labelSource(benchmark::State& state, const Clip& clip) {
  state.SetLabel(clip.recorded ? "highway.y4m" : "synthetic");
}

}  // namespace zubench
