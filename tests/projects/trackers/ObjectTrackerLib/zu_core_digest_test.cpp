// Pins what the whole detection core computes, frame by frame: the
// differencing result and the image it hands out, the background
// comparison, the thresholded and cleaned foreground mask, every byte of the
// background model after each update, the blob list and the tracker's
// objects (ids, states and boxes). Each quantity is folded into its own
// digest over every frame of a scene, so any change of any pixel, field or
// box on any frame changes the pinned value. Faster kernels must reproduce
// these digests exactly, on both architectures.
//
// Scenes: the recorded highway clip (a synthetic 320x240 scene when it is
// absent) in grey, and a small synthetic scene with moving blocks and
// lighting steps, run in the grey, colour and Lab modes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zu_alloc.h"
#include "zu_background.h"
#include "zu_blobs.h"
#include "zu_core_test_util.h"
#include "zu_detection.h"
#include "zu_object_list.h"
#include "zu_test_support.h"
#include "zu_tracker.h"
#include "zu_y4m.h"

using zucoretest::Image;

namespace {

// FNV-1a style folding of 32-bit values (taken as numbers, never as host
// bytes) and of bytes, so the digest is the same on every architecture.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void word(uint32_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    }
    void i32(int32_t v) { word(static_cast<uint32_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    void bytes(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void image(const zu_image& img)
    {
        word(img.width);
        word(img.height);
        word(img.channels);
        if (img.data != nullptr)
            bytes(img.data, img.size);
    }
};

struct Digests {
    Digest difference;        // the differencing result handed out (the pipeline's mDifference)
    Digest differencingWork;  // the work image zu_process leaves behind
    Digest likelihood;        // the background comparison's output and count
    Digest foreground;        // thresholded (or differenced) mask after opening and closing
    Digest model;             // every distribution field after each update
    Digest blobs;             // the blob list after the size filter and confidence rule
    Digest objects;           // tracker ids, states and boxes
    uint32_t frames = 0;
    uint32_t blobCount = 0;
    uint32_t objectSightings = 0;
    uint32_t lightingFrames = 0;
};

struct Expected {
    uint64_t difference, differencingWork, likelihood, foreground, model, blobs, objects;
};

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
    return text;
}

// Prints the digests as a table row, so a deliberate change can be pinned
// again by copying the line.
std::string row(const Digests& d)
{
    return "{" + hex(d.difference.h) + "u, " + hex(d.differencingWork.h) + "u, " + hex(d.likelihood.h) + "u, " +
           hex(d.foreground.h) + "u, " + hex(d.model.h) + "u, " + hex(d.blobs.h) + "u, " + hex(d.objects.h) + "u}";
}

void expectDigests(const Expected& e, const Digests& d)
{
    SCOPED_TRACE("actual " + row(d));
    EXPECT_EQ(hex(e.difference), hex(d.difference.h)) << "differencing result";
    EXPECT_EQ(hex(e.differencingWork), hex(d.differencingWork.h)) << "differencing work image";
    EXPECT_EQ(hex(e.likelihood), hex(d.likelihood.h)) << "background comparison";
    EXPECT_EQ(hex(e.foreground), hex(d.foreground.h)) << "foreground mask";
    EXPECT_EQ(hex(e.model), hex(d.model.h)) << "background model";
    EXPECT_EQ(hex(e.blobs), hex(d.blobs.h)) << "blob list";
    EXPECT_EQ(hex(e.objects), hex(d.objects.h)) << "tracked objects";
}

void digestModel(Digest& d, const zu_background& bg)
{
    const size_t n = static_cast<size_t>(bg.width) * bg.height;
    for (const zu_distribution* set : {bg.dist_a, bg.dist_b, bg.dist_c}) {
        if (set == nullptr)
            continue;
        for (size_t i = 0; i < n; ++i) {
            const zu_distribution& x = set[i];
            d.i32(x.mean);
            d.i32(x.mean_square);
            d.i32(x.deviation);
            d.i32(x.weight);
            d.i32(x.min_variance);
            d.i32(x.min_deviation);
            d.i32(x.inv_deviation);
            d.i32(x.unlearned);
        }
    }
}

void digestBox(Digest& d, const zu_bbox& b)
{
    d.word(b.x);
    d.word(b.y);
    d.word(b.width);
    d.word(b.height);
}

// The detection core run over a scene with every step busy on every frame:
// differencing; from frame `backgroundFrom` on, the background comparison
// in its place, with slower learning while more than a quarter of the frame
// departs (the camera pipeline would stop detecting then); the pipeline's
// cleaning and blob steps in mode 4 at the programs' minimum size; the
// procedural tracker; learning outside the tracked boxes on every frame
// (the pipeline learns at most every 501 ms once its warm-up is over).
class CoreRun {
public:
    CoreRun(uint32_t width, uint32_t height, uint32_t channels, int32_t colourMode)
        : mWidth(width),
          mHeight(height),
          mChannels(channels),
          mWork(width, height, 1),
          mDifference(width, height, 1),
          mLikelihood(width, height, 1),
          mForeground(width, height, 1),
          mMorph(width, height, 1),
          mFusedLikelihood(width, height, 1),
          mFusedForeground(width, height, 1)
    {
        EXPECT_EQ(1, zu_blobs_init_detector(ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &mDet));
        EXPECT_EQ(1, zu_background_init(&mBg, width, height, colourMode));
        EXPECT_EQ(1, zu_background_set_weight(&mBg, 0.1f));
        EXPECT_EQ(1, zu_object_list_init(&mObjects, 0));
        EXPECT_EQ(1, zu_threshold_inittable(mTable, 256, 26));
        mLearn.assign(static_cast<size_t>(width) * height, 255);
    }
    ~CoreRun()
    {
        zu_object_list_free(&mObjects);
        zu_background_deinit(&mBg);
        zu_detection_deinit(&mDet);
    }
    CoreRun(const CoreRun&) = delete;
    CoreRun& operator=(const CoreRun&) = delete;

    void step(const zu_image& frame, uint32_t index, uint32_t backgroundFrom, Digests& d)
    {
        ASSERT_EQ(1, zu_process(&frame, &mWork.img, &mDifference.img, &mDet));
        d.difference.image(mDifference.img);
        d.differencingWork.image(mWork.img);

        zu_image* fg = &mForeground.img;
        if (index < backgroundFrom) {
            ASSERT_EQ(1, zu_copy_image(&mWork.img, fg));
        } else {
            uint32_t count = 0;
            ASSERT_EQ(1, zu_background_compare(&mBg, &frame, nullptr, 0, &mLikelihood.img, &count));
            d.likelihood.image(mLikelihood.img);
            d.likelihood.word(count);
            ASSERT_EQ(1, zu_threshold_gray(mTable, 256, &mLikelihood.img, fg));
            // The one-pass form gives the same two images and count.
            uint32_t fusedCount = 0;
            ASSERT_EQ(1, zu_background_compare_threshold(&mBg, &frame, nullptr, mTable, &mFusedLikelihood.img,
                                                         &mFusedForeground.img, &fusedCount));
            ASSERT_EQ(count, fusedCount);
            ASSERT_EQ(0, std::memcmp(mLikelihood.img.data, mFusedLikelihood.img.data, mLikelihood.img.size));
            ASSERT_EQ(0, std::memcmp(fg->data, mFusedForeground.img.data, fg->size));
            const bool lighting = count > mWidth * mHeight / 4;
            d.lightingFrames += lighting;
            ASSERT_EQ(1, zu_background_set_weight(&mBg, lighting ? 0.01f : 0.1f));
        }
        ASSERT_EQ(1, zu_blobs_clean(fg, &mMorph.img, kMode, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT));
        d.foreground.image(*fg);

        zu_vertex* blobs = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(1,
                  zu_blobs_find(fg, &mDifference.img, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &mDet, &blobs, &count));
        d.blobs.word(count);
        for (const zu_vertex* b = blobs; b != nullptr; b = b->next) {
            d.blobs.i32(b->x);
            d.blobs.i32(b->y);
            d.blobs.i32(b->width);
            d.blobs.i32(b->height);
            d.blobs.f32(b->confidence);
        }
        d.blobCount += count;

        zu_tracker_frame in{};
        in.image = &frame;
        in.mask = fg;
        in.detections = blobs;
        in.detection_count = count;
        in.new_object_threshold = 0.5f;
        in.time = 100 * (index + 1);
        in.lost_time_limit = 1000;
        in.min_track_length = 2;
        in.always_update_histograms = 1;
        in.max_merges = 5;
        zu_tracker_process(&in, &mObjects);
        d.objects.word(mObjects.count);
        d.objects.word(mObjects.next_id);
        for (const zu_object* o = mObjects.live; o != nullptr; o = o->next) {
            d.objects.word(o->id);
            d.objects.word(o->flags);
            d.objects.word(o->merged);
            digestBox(d.objects, o->box);
            digestBox(d.objects, o->search_box);
            d.objects.word(o->lost_since);
            d.objects.word(o->updates);
            d.objects.f32(o->confidence);
            d.objects.f32(o->score);
            d.objects.f32(o->mean_width.value);
            d.objects.f32(o->mean_height.value);
            ++d.objectSightings;
        }

        // Learn outside the tracked boxes.
        std::memset(mLearn.data(), 255, mLearn.size());
        for (const zu_object* o = mObjects.live; o != nullptr; o = o->next) {
            const uint32_t x1 = o->box.x + o->box.width < mWidth ? o->box.x + o->box.width : mWidth;
            const uint32_t y1 = o->box.y + o->box.height < mHeight ? o->box.y + o->box.height : mHeight;
            for (uint32_t y = o->box.y; y < y1; ++y)
                if (o->box.x < x1)
                    std::memset(mLearn.data() + static_cast<size_t>(y) * mWidth + o->box.x, 0, x1 - o->box.x);
        }
        const zu_image* grey = mChannels == 1 ? &frame : nullptr;
        const zu_image* colour = mChannels == 4 ? &frame : nullptr;
        ASSERT_EQ(1, zu_background_update(&mBg, grey, colour, mLearn.data()));
        digestModel(d.model, mBg);
        zu_free_vertices(&blobs);
        ++d.frames;
    }

private:
    // Differencing and the background comparison both.
    static const int32_t kMode = ZU_BLOBS_MODE_BOTH;

    uint32_t mWidth, mHeight, mChannels;
    zu_detection mDet{};
    zu_background mBg{};
    zu_object_list mObjects{};
    uint8_t mTable[256];
    Image mWork, mDifference, mLikelihood, mForeground, mMorph, mFusedLikelihood, mFusedForeground;
    std::vector<uint8_t> mLearn;
};

// Moving blocks over a textured floor with a little fixed noise; the
// brightness steps by +45 at frame 40 and by -70 at frame 55. In 4-channel
// frames each byte gets its own tint.
void drawScene(Image& frame, uint32_t t, uint32_t seedShift)
{
    const uint32_t w = frame.img.width;
    const uint32_t h = frame.img.height;
    const uint32_t ch = frame.img.channels;
    const int light = t < 40 ? 0 : (t < 55 ? 45 : -25);
    uint32_t noise = 12345u + seedShift + t * 7919u;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int base =
                80 + static_cast<int>(((x / 8 + y / 8) % 2) * 30) + static_cast<int>((noise >> 28) % 5) - 2;
            for (uint32_t c = 0; c < ch; ++c) {
                int v = base + light + static_cast<int>(c) * 17;
                v = v < 0 ? 0 : (v > 255 ? 255 : v);
                frame.px(x, y)[c] = static_cast<uint8_t>(v);
            }
        }
    }
    const uint32_t phase = t % 50;
    const uint32_t offset = phase < 25 ? phase * 2 : (50 - phase) * 2;
    const uint32_t bw = w / 6;
    for (uint32_t b = 0; b < 3; ++b) {
        const uint32_t x0 = (b % 2 == 0 ? 4 + offset : w - bw - 4 - offset) % (w - bw);
        const uint32_t y0 = 6 + b * (h / 3);
        const uint32_t bh = h / 5;
        for (uint32_t y = y0; y < y0 + bh && y < h; ++y)
            for (uint32_t x = x0; x < x0 + bw; ++x)
                for (uint32_t c = 0; c < ch; ++c)
                    frame.px(x, y)[c] = static_cast<uint8_t>(b == 1 ? 20 + 30 * c : 230 - 40 * c);
    }
}

Digests runSynthetic(uint32_t width, uint32_t height, uint32_t channels, int32_t colourMode, uint32_t frames)
{
    Digests d;
    CoreRun run(width, height, channels, colourMode);
    Image frame(width, height, channels);
    for (uint32_t t = 0; t < frames; ++t) {
        drawScene(frame, t, width);
        run.step(frame.img, t, 20, d);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return d;
}

struct SceneCase {
    const char* name;
    uint32_t width, height, channels;
    int32_t colourMode;
    uint32_t frames;
    Expected expected;
};

const SceneCase kScenes[] = {
    {"grey",
     96,
     72,
     1,
     0,
     80,
     {0x3a89eed28c06ac22u, 0x4229710f0e4dda8du, 0x8f6aa53147b32a09u, 0x6696a9ec992c1968u, 0x20ccd10e333fb0f7u,
      0x02fdd229375a8a55u, 0x9aa5c418b0535437u}},
    {"colour",
     96,
     72,
     4,
     1,
     80,
     {0x9d2eb69d95f9bdc1u, 0x98f098283994ad0du, 0x2c3c7166cf7a285cu, 0x2a5c40d50222faf1u, 0x06bc93074c382ee3u,
      0x7863a886cc87ad02u, 0x8287912337ae3292u}},
    {"lab",
     96,
     72,
     4,
     2,
     80,
     {0x9d2eb69d95f9bdc1u, 0x98f098283994ad0du, 0xfd5675db27effd67u, 0xd2b129b097d5d491u, 0x6b9f57e99cf0c4edu,
      0x95c901d172535853u, 0xc7e0b08f05add8e1u}},
};

// The fallback for the clip when it is absent: the same kind of scene at the
// clip's size in grey.
const SceneCase kClipFallback = {"clip-sized grey",
                                 320,
                                 240,
                                 1,
                                 0,
                                 60,
                                 {0xb1b9a71f9dd2b14au, 0x3727ee2ef82039c6u, 0xe5b92c7c16a0bfccu, 0x1f4248c9841b017fu,
                                  0xb87c1a16d7a16d62u, 0x582202a3d1074020u, 0x570ccd67e40236e7u}};

// Pinned from the current core on the recorded clip (all 299 frames).
const Expected kHighway = {0x05fcf2190d1dbae9u, 0xc768075e2ae21be6u, 0x285174584093b9fau, 0xccf1f88f633f0764u,
                           0xc096517a973d7b59u, 0xf310b9417fef3f23u, 0xf7db2c3add3240f0u};

TEST(CoreDigest, SyntheticScenesInEveryColourModeStayPinned)
{
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.name);
        const Digests d = runSynthetic(c.width, c.height, c.channels, c.colourMode, c.frames);
        ASSERT_EQ(c.frames, d.frames);
        // The scene must exercise the blob and tracker paths.
        EXPECT_GT(d.blobCount, c.frames / 2);
        EXPECT_GT(d.objectSightings, c.frames / 2);
        EXPECT_GT(d.lightingFrames, 0u);
        expectDigests(c.expected, d);
    }
}

TEST(CoreDigest, HighwayClipStaysPinned)
{
    const std::string path = zutest::sharedDataFile("highway.y4m");
    zutest::LumaClip clip;
    std::string error;
    if (path.empty() || !zutest::readLumaClip(path, clip, 0, &error)) {
        // No clip here: the clip-sized synthetic scene stands in.
        const Digests d = runSynthetic(kClipFallback.width, kClipFallback.height, 1, 0, kClipFallback.frames);
        ASSERT_EQ(kClipFallback.frames, d.frames);
        expectDigests(kClipFallback.expected, d);
        return;
    }
    ASSERT_EQ(320u, clip.width);
    ASSERT_EQ(240u, clip.height);
    Digests d;
    CoreRun run(clip.width, clip.height, 1, 0);
    for (size_t t = 0; t < clip.frames.size(); ++t) {
        zu_image frame{};
        frame.data = clip.frames[t].data();
        frame.width = clip.width;
        frame.height = clip.height;
        frame.channels = 1;
        frame.size = clip.width * clip.height;
        // Background comparison from 5 s on (frames are 100 ms apart).
        run.step(frame, static_cast<uint32_t>(t), 50, d);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(d.blobCount, 100u);
    expectDigests(kHighway, d);
}

TEST(CoreDigest, ClipSizedSyntheticSceneStaysPinned)
{
    // Always run, so the stand-in of the clip test stays pinned where the clip
    // is present too.
    const Digests d = runSynthetic(kClipFallback.width, kClipFallback.height, 1, 0, kClipFallback.frames);
    ASSERT_EQ(kClipFallback.frames, d.frames);
    EXPECT_GT(d.blobCount, kClipFallback.frames / 2);
    expectDigests(kClipFallback.expected, d);
}

}  // namespace
