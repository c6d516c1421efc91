// The synthetic scene, judged by image statistics as a detector would see it.
#include <cmath>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;

struct Diff {
    // Largest absolute luma difference over all pixels.
    int maxAbs = 0;
    size_t changed = 0;  // pixels whose luma changed by more than 30
    double cx = 0;       // mean column of the changed pixels
    double spread = 0;   // standard deviation of the new luma there
};

// Looks only at the first w*h bytes (the luma) of each frame. a is the earlier frame, and the
// spread is taken from b's values at the changed pixels.
Diff lumaDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t w, size_t h)
{
    Diff d;
    double sx = 0, sum = 0, sum2 = 0;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const int v = std::abs(int(a[y * w + x]) - int(b[y * w + x]));
            d.maxAbs = std::max(d.maxAbs, v);
            if (v > 30) {
                ++d.changed;
                sx += static_cast<double>(x);
                sum += b[y * w + x];
                sum2 += double(b[y * w + x]) * b[y * w + x];
            }
        }
    }
    if (d.changed) {
        const double n = static_cast<double>(d.changed);
        d.cx = sx / n;
        // Variance as E[x²] − E[x]², clamped at 0 because rounding can make it slightly negative.
        d.spread = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    }
    return d;
}

// n is w*h, so the mean covers the luma plane only.
double meanLuma(const std::vector<uint8_t>& f, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += f[i];
    return s / static_cast<double>(n);
}

// Frames 0..count-1 of the current scene (unpaced).
std::vector<std::vector<uint8_t>> frames(int count)
{
    std::vector<std::vector<uint8_t>> out;
    // The first frame comes from the new handle, each further one from a refresh. A failed refresh
    // ends the loop early, so fewer than count frames can come back.
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    if (!f)
        return out;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && csdk_refresh_vframe(f) != 0)
            break;
        const uint8_t* p = csdk_vframe_ptr(f);
        out.emplace_back(p, p + csdk_vframe_size(f));
    }
    csdk_free_vframe(f);
    return out;
}

TEST_F(KitTest, DefaultSceneIsStillForASecondThenATexturedObjectCrosses)
{
    start();
    const size_t w = 320, h = 240;
    const std::vector<std::vector<uint8_t>> f = frames(40);
    ASSERT_EQ(40u, f.size());
    for (int i = 1; i < 10; ++i) {
        const Diff d = lumaDiff(f[i - 1], f[i], w, h);
        // Frames 1 to 9 differ from their predecessor by at most 12, which is only noise.
        EXPECT_LE(d.maxAbs, 12) << "frame " << i << ": sensor noise only";
    }
    // From 1 s on something moves: many strongly changed pixels, textured,
    // and their centre travels across the frame.
    double firstX = -1, lastX = -1;
    int moving = 0;
    for (int i = 12; i < 40; ++i) {
        const Diff d = lumaDiff(f[i - 1], f[i], w, h);
        // Pairs with fewer than 100 strongly changed pixels are not counted as motion.
        if (d.changed < 100)
            continue;
        ++moving;
        EXPECT_GT(d.spread, 20.0) << "frame " << i << ": the object is textured";
        if (firstX < 0)
            firstX = d.cx;
        lastX = d.cx;
    }
    EXPECT_GE(moving, 20);
    // Between the first and last moving pairs, the centre of the changes moves more than 150 of
    // the 320 columns.
    EXPECT_GT(lastX - firstX, 150.0) << "the object crosses most of the frame";
}

TEST_F(KitTest, ScriptedSceneFollowsItsDescription)
{
    setKitVar("SCENE",
              "size=64x48;fps=10;length=3;noise=0;brightness=1,40;daynight=1.5,2;"
              "object=8x8,8,24,56,24,40,0.5");
    start();
    // Day at start; night once the 30 frames have covered 3 s of scene time, past the change at
    // 1.5 s.
    ASSERT_EQ(CSDK_DAY, csdk_get_daynight_mode(csdk.daynight));
    const std::vector<std::vector<uint8_t>> f = frames(30);
    ASSERT_EQ(30u, f.size());
    // 64*48*3/2 = 4608, the same as frameSize(64, 48).
    EXPECT_EQ(64u * 48 * 3 / 2, f[0].size());
    EXPECT_EQ(0, lumaDiff(f[0], f[4], 64, 48).maxAbs) << "no noise, nothing moves before 0.5 s";
    EXPECT_GT(lumaDiff(f[5], f[6], 64, 48).changed, 0u) << "the object moves from 0.5 s";
    // The object is gone after its crossing (48 px at 40 px/s); the brightness
    // step of 1 s shows then as a shift of the mean.
    EXPECT_NEAR(40.0, meanLuma(f[25], 64 * 48) - meanLuma(f[2], 64 * 48), 3.0);
    EXPECT_EQ(CSDK_NIGHT, csdk_get_daynight_mode(csdk.daynight));
}

TEST_F(KitTest, SceneLengthEndsTheStream)
{
    setKitVar("SCENE", "size=16x8;fps=10;length=0.5");
    setKitVar("END", "fail");
    start();
    // length=0.5 at 10 fps gives 5 frames. With END=fail, the refresh after the last frame fails,
    // so frames() stops at 5.
    EXPECT_EQ(5u, frames(10).size());
}

TEST_F(KitTest, MalformedSceneIsRefusedWithItsItem)
{
    struct Case {
        const char* scene;
        const char* mentions;
    };
    const Case cases[] = {
        {"size=0x10", "size"},
        {"size=5000x10", "size"},
        {"fps=0", "fps"},
        {"fps=10/0", "fps"},
        {"length=-1", "length"},
        {"noise=100", "noise"},
        {"object=8x8,1,2,3", "object"},
        {"object=8x8,1,2,3,4,0", "object"},
        {"brightness=1", "brightness"},
        {"daynight=x,2", "daynight"},
        {"ircut=1,2", "ircut"},
        {"colour=red", "colour"},
        {"size", "key=value"},
        // Four textures of 4096x4096 fill the 64 MiB that all objects may hold.
        {"object=4096x4096,0,0,1,1,1;object=4096x4096,0,0,1,1,1;object=4096x4096,0,0,1,1,1;"
         "object=4096x4096,0,0,1,1,1;object=1x1,0,0,1,1,1",
         "64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        setKitVar("SCENE", c.scene);
        const int rc = csdk_init();
        EXPECT_EQ(CSDK_ERR_CONFIG, rc);
        if (rc == 0)
            csdk_deinit();
        // The refusal text must mention the item it rejects, and it is printed when it does not.
        EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), c.mentions)) << csdk_strerr(rc);
    }
}

TEST_F(KitTest, VideoFileTakesOnlyTimedStateChangesFromTheScene)
{
    // An 8x4 video of 10 frames at 10 fps.
    setKitVar("SOURCE", csdktest::numberedY4m(zutest::makeTempDir(), 8, 4, 10, "10:1"));
    setKitVar("SCENE", "daynight=0.3,2");
    start();
    EXPECT_EQ(5u, frames(5).size());
    // The timed day/night change at 0.3 s still applies to a video source: 5 frames span 0.5 s.
    EXPECT_EQ(CSDK_NIGHT, csdk_get_daynight_mode(csdk.daynight));
    stop();
    // An object item needs the synthetic scene, so alongside a video source the whole SCENE
    // variable is refused.
    setKitVar("SCENE", "daynight=0.3,2;object=8x8,0,0,10,10,5");
    const int rc = csdk_init();
    EXPECT_EQ(CSDK_ERR_CONFIG, rc);
    if (rc == 0)
        csdk_deinit();
    EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), "CSDK_SIM_SCENE")) << csdk_strerr(rc);
}

}  // namespace
