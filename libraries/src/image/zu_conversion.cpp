#include "zu_conversion.h"

#include <cmath>

namespace {

uint8_t unitToByte(float x)
{
    const float v = x * 255.0f;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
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
    if (red == green && green == blue) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return 1;
    }
    *saturation = 1.0f - mn / mx;
    const float span = mx - mn;
    float h;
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
    const float h = hue / 60.0f;
    const float fi = std::floor(h);
    const float f = h - fi;
    const float s = saturation;
    const float v = value;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    float r = v, g = v, b = v;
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
