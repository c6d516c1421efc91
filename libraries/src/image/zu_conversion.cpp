/*
 * Converts colours between red-green-blue bytes and hue, saturation and value floats. It also
 * converts a camera frame, a full-size luma plane followed by interleaved chroma pairs, into a
 * 4-channel image. The frame path reads each 2 x 2 block's pair once through chromaTerms, which
 * turns it into three fixed-point offsets. putPixel then adds those offsets to each of the block's
 * four luma bytes, clamping to 0..255 and keeping luma itself as the fourth byte. The HSV pair
 * checks only pointers and signs, while the frame conversion checks nothing and relies on the
 * caller's sizes.
 */
#include "zu_conversion.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t unitToByte(float x)
{
    const float v = x * 255.0f;
    // The negated comparison sends NaN as well as negative and zero products to 0; the cast then
    // truncates, so 0.5 becomes 127.5 and then 127.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}

// Clamps the sums of luma and chroma terms, which can fall below 0 or rise above 255.
uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

// Luma plus the pair's terms, as blue, green, red, luma.
inline void putPixel(uint8_t* __restrict out, int32_t y, int32_t tB, int32_t tG, int32_t tR)
{
    out[0] = clampByte(y + tB);
    out[1] = clampByte(y - tG);
    out[2] = clampByte(y + tR);
    out[3] = static_cast<uint8_t>(y);
}

// One pair's terms, U first (10-bit fixed-point weights of the analogue
// conversion; the shifts are arithmetic, that is floor, on both compilers we
// build with).
struct ChromaTerms {
    int32_t tB, tG, tR;
};

inline ChromaTerms chromaTerms(const uint8_t* pair)
{
    // Centres both bytes on 0. A U byte of 200 gives u = 72 and a blue term of (2081 * 72) >> 10 =
    // 149832 >> 10 = 146; a U byte of 127 gives u = -1 and a blue term of -3, because the shift
    // floors.
    const int32_t u = static_cast<int32_t>(pair[0]) - 128;
    const int32_t v = static_cast<int32_t>(pair[1]) - 128;
    return ChromaTerms{(2081 * u) >> 10, (404 * u + 594 * v) >> 10, (1167 * v) >> 10};
}

}  // namespace

int zu_rgb_to_hsv(uint8_t red, uint8_t green, uint8_t blue, float* hue, float* saturation, float* value)
{
    if (hue == nullptr || saturation == nullptr || value == nullptr)
        return 0;
    const float r = red / 255.0f;
    const float g = green / 255.0f;
    const float b = blue / 255.0f;
    const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *value = mx;
    // Grey is tested on the bytes, which also covers black, where mx is 0 and 1 - mn / mx would
    // divide by zero.
    if (red == green && green == blue) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return 1;
    }
    *saturation = 1.0f - mn / mx;
    const float span = mx - mn;
    float h;
    // Ties go to red, then green. For red 255, green 0, blue 128, span is 1 and h = 60 * (0 -
    // 0.502) = -30.1; since green < blue, 360 is added, giving about 329.9.
    if (red >= green && red >= blue) {
        h = 60.0f * (g - b) / span;
        if (green < blue)
            h += 360.0f;
    } else if (green > red && green >= blue) {
        h = 60.0f * (b - r) / span + 120.0f;
    } else {
        h = 60.0f * (r - g) / span + 240.0f;
    }
    *hue = h;
    return 1;
}

int zu_hsv_to_rgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (red == nullptr || green == nullptr || blue == nullptr)
        return 0;
    if (hue < 0.0f || saturation < 0.0f || value < 0.0f)
        return 0;
    // Splits hue into a sector fi and a fraction f. For hue 90, saturation 1 and value 1, h is
    // 1.5, fi is 1 and f is 0.5, so q is 0.5 and the result is red 127, green 255, blue 0.
    const float h = hue / 60.0f;
    const float fi = std::floor(h);
    const float f = h - fi;
    const float s = saturation;
    const float v = value;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    float r = v, g = v, b = v;
    // A hue of exactly 360 gives sector 6, which is treated as sector 0.
    if (fi == 0.0f || fi == 6.0f) {
        r = v;
        g = t;
        b = p;
    } else if (fi == 1.0f) {
        r = q;
        g = v;
        b = p;
    } else if (fi == 2.0f) {
        r = p;
        g = v;
        b = t;
    } else if (fi == 3.0f) {
        r = p;
        g = q;
        b = v;
    } else if (fi == 4.0f) {
        r = t;
        g = p;
        b = v;
    } else if (fi == 5.0f) {
        r = v;
        g = p;
        b = q;
    }
    *red = unitToByte(r);
    *green = unitToByte(g);
    *blue = unitToByte(b);
    return 1;
}

bool convertYUV420_NV21toARGB8888(const uint8_t* frame, zu_image& image)
{
    const uint32_t w = image.width;
    const uint32_t h = image.height;
    // Each pair is 2 bytes and there is one per column pair, rounded up: width 5 gives rows of 6
    // bytes, and the pair for column 4 sits at offset 4.
    const uint64_t chromaRow = 2ull * ((w + 1) / 2);
    // Chroma rows start right after the width * height luma bytes.
    const uint8_t* chroma = frame + static_cast<uint64_t>(w) * h;
    for (uint32_t by = 0; by < h; by += 2) {
        // Chroma row by / 2 serves image rows by and by + 1.
        const uint8_t* __restrict pairs = chroma + (by / 2) * chromaRow;
        const uint8_t* __restrict y0 = frame + static_cast<uint64_t>(by) * w;
        uint8_t* __restrict out0 = image.data + static_cast<uint64_t>(by) * w * 4;
        // The last row of an odd height has its block's pair to itself.
        const bool twoRows = by + 1 < h;
        // With no second row, y1 and out1 point at row by, so the second pair of writes repeats
        // the first with the same values.
        const uint8_t* __restrict y1 = twoRows ? y0 + w : y0;
        uint8_t* __restrict out1 = twoRows ? out0 + static_cast<uint64_t>(w) * 4 : out0;
        uint32_t bx = 0;
        for (; bx + 1 < w; bx += 2) {
            const ChromaTerms t = chromaTerms(pairs + bx);
            putPixel(out0 + bx * 4, y0[bx], t.tB, t.tG, t.tR);
            putPixel(out0 + bx * 4 + 4, y0[bx + 1], t.tB, t.tG, t.tR);
            putPixel(out1 + bx * 4, y1[bx], t.tB, t.tG, t.tR);
            putPixel(out1 + bx * 4 + 4, y1[bx + 1], t.tB, t.tG, t.tR);
        }
        if (bx < w) {
            // The last column of an odd width.
            const ChromaTerms t = chromaTerms(pairs + bx);
            putPixel(out0 + bx * 4, y0[bx], t.tB, t.tG, t.tR);
            putPixel(out1 + bx * 4, y1[bx], t.tB, t.tG, t.tR);
        }
    }
    return true;
}
