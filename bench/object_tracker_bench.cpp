// The object-tracking stage on 320x240 grey frames of the recorded highway
// clip (the Y plane of ../shared/data/highway.y4m; synthetic moving blocks
// when the file is absent), fed as the pipeline feeds it before its
// background model starts: frame differencing, closing and opening,
// connected components with the 5x5 kernel, the 5x11 size filter and the
// differencing confidence, then ObjectTracker with the programs' parameters.
// One iteration is one frame: the stage alone on prepared detections, and
// detection with the stage.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_alloc.h"
#include "zu_conncomp.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zutl_TimeStamp.h"

namespace {

const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

struct Clip {
  std::vector<std::vector<uint8_t>> frames;
  bool recorded = false;
};

// The luma planes of a 4:2:0 YUV4MPEG2 file of 320x240 frames.
bool readY4m(const std::string& path, Clip* clip) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return false;
  char line[512];
  bool ok = std::fgets(line, sizeof line, f) != nullptr && std::strncmp(line, "YUV4MPEG2 ", 10) == 0 &&
            std::strstr(line, " W320 ") != nullptr && std::strstr(line, " H240 ") != nullptr;
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  std::vector<uint8_t> chroma(luma / 2);
  while (ok && std::fgets(line, sizeof line, f) != nullptr && std::strncmp(line, "FRAME", 5) == 0) {
    std::vector<uint8_t> y(luma);
    if (std::fread(y.data(), 1, luma, f) != luma || std::fread(chroma.data(), 1, chroma.size(), f) != chroma.size())
      break;
    clip->frames.push_back(std::move(y));
  }
  std::fclose(f);
  return !clip->frames.empty();
}

// Blocks moving over a textured floor.
void synthesise(Clip* clip) {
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

const Clip& clip() {
  static const Clip loaded = [] {
    Clip c;
    c.recorded = readY4m(std::string(ZU_SHARED_DATA_DIR) + "/highway.y4m", &c);
    if (!c.recorded) {
      c.frames.clear();
      synthesise(&c);
    }
    return c;
  }();
  return loaded;
}

ObjectTrackerParams programParams() {
  ObjectTrackerParams p;
  p.advancedObjectFeatures = 0;
  p.invalidWindow = zutl::ElapsedTime(15000);
  p.deferTime = zutl::ElapsedTime(0);
  p.alwaysUpdateHistograms = 1;
  p.minTrackLength = 2;
  p.maxTrackMerges = 5;
  return p;
}

// The differencing pipeline's detection steps.
struct Detector {
  zu_detection det{};
  zuil::FlatImage<1> grey, work, foreground, difference;

  Detector() {
    zu_detection_init(0.5f, 5, 5, 0, 4, &det);
    zu_set_skip_imageq_len(1, &det);
    for (zuil::FlatImage<1>* img : {&grey, &work, &foreground, &difference})
      img->resize(kWidth, kHeight);
  }
  ~Detector() { zu_detection_deinit(&det); }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  // The blobs of one frame, kept by size and given their confidence.
  zu_vertex* detect(const std::vector<uint8_t>& luma, uint32_t* count) {
    std::memcpy(grey.mImage.data, luma.data(), grey.mImage.size);
    zu_process(&grey.mImage, &foreground.mImage, &difference.mImage, &det);
    zu_image* fg = &foreground.mImage;
    zu_dilate_image(fg, fg, &work.mImage);
    zu_erode_image(fg, fg, &work.mImage);
    zu_erode_image(fg, fg, &work.mImage);
    zu_dilate_image(fg, fg, &work.mImage);
    zu_vertex* blobs = nullptr;
    *count = 0;
    zu_conncomp_process(fg, 255, &det.conncomp, &det.kernel, &blobs, count);
    for (zu_vertex** link = &blobs; *link != nullptr;) {
      zu_vertex* blob = *link;
      if (blob->width < 5 || blob->height < 11) {
        *link = blob->next;
        zu_dealloc(blob);
        --*count;
        continue;
      }
      zu_bbox box;
      uint32_t changed = 0;
      const float share = zu_vertex_bbox(blob, &box) ? zu_image_count(&box, &difference.mImage, 1, &changed) : -1.f;
      blob->confidence = changed > 9 && share > 0.15f ? 1.f : 0.f;
      link = &blob->next;
    }
    return blobs;
  }
};

// Fills the frame as the pipeline does and hands it the detections.
void prepare(ProcessFrame& frame, const zu_image& grey, const zu_image& foreground, zu_vertex** detections,
             int64_t position) {
  frame.clear();
  frame.mResolution = zuvl::Resolution(kWidth, kHeight);
  frame.setImage("Native Image", grey, 2);
  frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)), zutl::ElapsedTime(position));
  frame.setImage("Processed Image", foreground, 2);
  frame.spliceUntracked(detections, "Moving", 0xFFFFFFFFu);
}

// The detections and foreground masks of the whole clip, made once.
struct Prepared {
  std::vector<std::vector<zu_vertex>> blobs;
  std::vector<zu_image> masks;
  Prepared() {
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
  ~Prepared() {
    for (zu_image& m : masks)
      zu_free_image(&m);
  }
  // A fresh list (owned by whoever takes it) of frame k's detections.
  zu_vertex* list(size_t k) const {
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

zu_image view(size_t k) {
  const std::vector<uint8_t>& y = clip().frames[k];
  zu_image img{};
  img.data = const_cast<uint8_t*>(y.data());
  img.width = kWidth;
  img.height = kHeight;
  img.channels = 1;
  img.size = kWidth * kHeight;
  return img;
}

void label(benchmark::State& state) {
  state.SetLabel(clip().recorded ? "highway.y4m" : "synthetic");
}

// The tracking stage alone: frame set-up and ObjectTracker::processFrame.
void BM_ObjectTrackerStage(benchmark::State& state) {
  static const Prepared prepared;
  ObjectTracker tracker;
  tracker.setParameters(ProcessParams(programParams()));
  ProcessFrame frame;
  const size_t frames = clip().frames.size();
  int64_t n = 0;
  uint64_t objects = 0;
  for (auto _ : state) {
    const size_t k = static_cast<size_t>(n) % frames;
    zu_vertex* detections = prepared.list(k);
    prepare(frame, view(k), prepared.masks[k], &detections, n * 100);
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
void BM_DetectionWithTrackingStage(benchmark::State& state) {
  Detector detector;
  ObjectTracker tracker;
  tracker.setParameters(ProcessParams(programParams()));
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
