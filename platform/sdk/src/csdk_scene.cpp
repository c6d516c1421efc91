/*
 * Builds a repeatable synthetic video scene once and then renders frames from it on demand. The
 * constructor draws from one seeded generator in a fixed order: background shading and jitter, two
 * chroma tints, the noise table, then each object's blocks. Reordering or adding draws changes
 * every scene for a given seed. frame() adds brightness and per-row noise to the background and
 * copies its chroma, then calls drawObject() for each object in spec order, so later objects cover
 * earlier ones.
 */
#include "csdk_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace csdksim {

namespace {

const size_t kNoiseLength = 1u << 16;

// Small deterministic generator (SplitMix64): the scene looks the same on
// every machine and every run.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
};

// Seeds a fresh generator from a and b and returns its first value, giving a repeatable hash of
// the pair that derives separate streams from the scene seed.
uint64_t mix(uint64_t a, uint64_t b) { return Random(a * 0x9E3779B97F4A7C15ull ^ b).next(); }

inline uint8_t clampByte(int v) { return static_cast<uint8_t>(std::min(std::max(v, 0), 255)); }

// Values of a coarse random grid, interpolated: smooth shading for the
// background.
std::vector<int> smoothField(Random& rnd, int w, int h, int cell, int amplitude)
{
    // Bilinear interpolation between grid points cell pixels apart; two extra grid columns and
    // rows keep gx + 1 and gy + 1 inside at the last pixel. With cell 32, x = 40 gives gx = 1 and
    // fx = 8, so top = a*24 + b*8, and dividing by 32*32 keeps the result within ±amplitude.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<int> grid(static_cast<size_t>(gw) * gh);
    for (int& g : grid)
        g = rnd.range(-amplitude, amplitude);
    std::vector<int> field(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const int gy = y / cell, fy = y % cell;
        for (int x = 0; x < w; ++x) {
            const int gx = x / cell, fx = x % cell;
            const int a = grid[gy * gw + gx], b = grid[gy * gw + gx + 1];
            const int c = grid[(gy + 1) * gw + gx], d = grid[(gy + 1) * gw + gx + 1];
            const int top = a * (cell - fx) + b * fx, bottom = c * (cell - fx) + d * fx;
            field[static_cast<size_t>(y) * w + x] = (top * (cell - fy) + bottom * fy) / (cell * cell);
        }
    }
    return field;
}

// U,V pairs assigned to objects by index, repeating after five.
const uint8_t kObjectColours[][2] = {{96, 168}, {168, 100}, {100, 96}, {156, 172}, {120, 80}};

}  // namespace

SceneSource::SceneSource(const SceneSpec& spec) : mSpec(spec)
{
    // Rounded to the nearest frame, at least 1; a length of 10 at 30/1 gives floor(300.5) = 300.
    const double frames = std::floor(spec.length * spec.fpsNum / spec.fpsDen + 0.5);
    mCount = std::max<int64_t>(1, static_cast<int64_t>(frames));

    const int w = spec.width, h = spec.height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    Random rnd(mix(spec.seed, 1));

    const std::vector<int> shade = smoothField(rnd, w, h, 32, 40);
    mBgY.resize(static_cast<size_t>(w) * h);
    // Luma is a vertical gradient from 80 up to just under 130, plus shading within ±40 and jitter
    // within ±10, clamped to a byte.
    for (int y = 0; y < h; ++y) {
        const int base = 80 + 50 * y / h;  // lighter towards the bottom, like a road
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            mBgY[i] = clampByte(base + shade[i] + rnd.range(-10, 10));
        }
    }
    const std::vector<int> tintU = smoothField(rnd, cw, ch, 16, 10);
    const std::vector<int> tintV = smoothField(rnd, cw, ch, 16, 10);
    mBgU.resize(static_cast<size_t>(cw) * ch);
    mBgV.resize(mBgU.size());
    for (size_t i = 0; i < mBgU.size(); ++i) {
        mBgU[i] = clampByte(124 + tintU[i]);
        mBgV[i] = clampByte(130 + tintV[i]);
    }

    // The w extra values repeat the table's start, so reading w values from any offset below
    // kNoiseLength stays in bounds.
    mNoise.resize(kNoiseLength + static_cast<size_t>(w));
    for (size_t i = 0; i < kNoiseLength; ++i)
        mNoise[i] = static_cast<int8_t>(rnd.range(-spec.noise, spec.noise));
    for (size_t i = 0; i < static_cast<size_t>(w); ++i)
        mNoise[kNoiseLength + i] = mNoise[i];

    // Each object: 4x4 blocks of strongly varying grey, one colour.
    for (size_t k = 0; k < spec.objects.size(); ++k) {
        const ObjectSpec& o = spec.objects[k];
        Texture t;
        t.y.resize(static_cast<size_t>(o.width) * o.height);
        // Both block counts round up so partial 4x4 blocks at the right and bottom edges still get
        // a grey.
        const int bw = (o.width + 3) / 4;
        std::vector<uint8_t> blocks(static_cast<size_t>(bw) * ((o.height + 3) / 4));
        for (uint8_t& b : blocks)
            b = static_cast<uint8_t>(rnd.range(20, 235));
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                t.y[static_cast<size_t>(y) * o.width + x] = blocks[(y / 4) * bw + x / 4];
        t.u = kObjectColours[k % 5][0];
        t.v = kObjectColours[k % 5][1];
        mTextures.push_back(t);
    }
}

const int8_t* SceneSource::noiseRow(uint64_t index, int row) const
{
    // The offset depends only on seed, frame index and row, so a frame renders identically each
    // time; objects use the same row pointer and so carry the background's noise.
    return mNoise.data() + mix(mix(mSpec.seed, index + 2), static_cast<uint64_t>(row)) % kNoiseLength;
}

bool SceneSource::frame(uint64_t index, Planes& out)
{
    if (index >= static_cast<uint64_t>(mCount))
        return false;
    if (out.width != mSpec.width || out.height != mSpec.height)
        return false;
    // Bias is the sum of every Brightness change already reached, so steps accumulate and persist.
    const double t = static_cast<double>(index) * mSpec.fpsDen / mSpec.fpsNum;
    int bias = 0;
    for (const TimedChange& c : mSpec.changes)
        if (c.kind == TimedChange::Brightness && c.time <= t)
            bias += c.value;

    const int w = mSpec.width, h = mSpec.height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* bg = mBgY.data() + static_cast<size_t>(y) * w;
        const int8_t* nz = noiseRow(index, y);
        uint8_t* dst = out.y.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            dst[x] = clampByte(bg[x] + bias + nz[x]);
    }
    // Chroma gets no bias or noise; objects then overwrite their own samples.
    std::memcpy(out.u.data(), mBgU.data(), mBgU.size());
    std::memcpy(out.v.data(), mBgV.data(), mBgV.size());
    for (size_t k = 0; k < mSpec.objects.size(); ++k)
        drawObject(mSpec.objects[k], mTextures[k], t, bias, index, out);
    return true;
}

void SceneSource::drawObject(const ObjectSpec& o, const Texture& tex, double t, int bias, uint64_t index,
                             Planes& out) const
{
    if (t < o.start)
        return;
    double phase = t - o.start;
    // With repeat > 0 the crossing restarts every repeat seconds; once it is over, nothing is
    // drawn until the next restart.
    if (o.repeat > 0)
        phase = std::fmod(phase, o.repeat);
    const double dx = o.x1 - o.x0, dy = o.y1 - o.y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double dist = phase * o.speed;
    if (dist > length)
        return;  // this crossing is over
    // The object is centred on the point dist along the line, rounded. From x 0 to 100 at speed
    // 20, phase 2 gives dist 40, and width 10 puts left at 35. A zero-length path keeps it at the
    // start.
    const double f = length > 0 ? dist / length : 0;
    const int left = static_cast<int>(std::floor(o.x0 + dx * f - o.width / 2.0 + 0.5));
    const int top = static_cast<int>(std::floor(o.y0 + dy * f - o.height / 2.0 + 0.5));
    const int x0 = std::max(left, 0), x1 = std::min(left + o.width, out.width);
    const int y0 = std::max(top, 0), y1 = std::min(top + o.height, out.height);
    if (x0 >= x1 || y0 >= y1)
        return;

    for (int y = y0; y < y1; ++y) {
        // Texture and noise pointers skip the clipped part so texture and frame stay aligned.
        const uint8_t* src = tex.y.data() + static_cast<size_t>(y - top) * o.width + (x0 - left);
        const int8_t* nz = noiseRow(index, y) + x0;
        uint8_t* dst = out.y.data() + static_cast<size_t>(y) * out.width + x0;
        for (int x = 0; x < x1 - x0; ++x)
            dst[x] = clampByte(src[x] + bias + nz[x]);
    }
    const int cw = out.chromaWidth();
    // Every chroma sample covering a drawn luma row or column takes the object's colour; luma rows
    // 3 to 5 give chroma rows 1 and 2.
    for (int cy = y0 / 2; cy <= (y1 - 1) / 2; ++cy) {
        uint8_t* u = out.u.data() + static_cast<size_t>(cy) * cw;
        uint8_t* v = out.v.data() + static_cast<size_t>(cy) * cw;
        for (int cx = x0 / 2; cx <= (x1 - 1) / 2; ++cx) {
            u[cx] = tex.u;
            v[cx] = tex.v;
        }
    }
}

}  // namespace csdksim
