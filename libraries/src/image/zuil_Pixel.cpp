/*
 * Per-pixel colour values and their conversions. Pixel's LUV and YUV conversions go through
 * toPixelRGB, so a pixel class needs only its RGB and grey conversions for those to work. PixelRGB
 * holds three bytes and converts to LUV, YUV, grey and HSV; PixelGray holds one byte and converts
 * to RGB by copying it into all three channels. The variadic mean and median setters read count
 * Pixel pointers, convert each one and combine the values channel by channel. Helpers clamp
 * floating-point results to bytes.
 */
#include "zuil_Pixel.h"

#include <cmath>
#include <cstdarg>
#include <vector>

#include "zu_conversion.h"
#include "zuml_Utility.h"

namespace zuil {

namespace {

// A channel byte from a single-precision value: 0 below 0, 255 from 255 on,
// else the integer part of x + 0.5.
uint8_t roundChannel(float x)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(x >= 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    // Adding 0.5 before truncating rounds halves upward; for example, 127.5 becomes 128.
    return static_cast<uint8_t>(static_cast<int>(x + 0.5f));
}

// A weighted channel: the fraction dropped, kept as its low byte; values
// outside the unsigned 32-bit range (and NaN) are held at its ends.
uint8_t weightedChannel(double v)
{
    if (!(v >= 0.0))
        return 0;
    // For example, weights 0.25 and 0.75 on 200 and 100 give 50 + 75 = 125.
    if (v >= 4294967295.0)
        return 0xFF;
    return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}

int shiftRight8(int v) { return v >> 8; }

// The count pointers behind count, each converted to RGB.
std::vector<PixelRGB> takeRGB(int count, va_list args)
{
    std::vector<PixelRGB> out;
    for (int i = 0; i < count; ++i) {
        // Each variadic argument must be a const Pixel*, and count must not exceed the number
        // passed.
        const Pixel* p = va_arg(args, const Pixel*);
        PixelRGB rgb;
        p->toPixelRGB(rgb);
        out.push_back(rgb);
    }
    return out;
}

std::vector<uint8_t> takeGray(int count, va_list args)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const Pixel* p = va_arg(args, const Pixel*);
        PixelGray g;
        p->toPixelGray(g);
        out.push_back(g.value);
    }
    return out;
}

}  // namespace

// ---- Pixel ----

Pixel::~Pixel() = default;

// Copies nothing; the derived operator= overloads below do the work.
Pixel& Pixel::operator=(const Pixel&) { return *this; }

void Pixel::toPixelLUV(PixelLUV& target) const
{
    PixelRGB rgb;
    toPixelRGB(rgb);
    rgb.toPixelLUV(target);
}

void Pixel::toPixelYUV(PixelYUV& target) const
{
    PixelRGB rgb;
    toPixelRGB(rgb);
    rgb.toPixelYUV(target);
}

// ---- PixelRGB ----

PixelRGB::PixelRGB() : red(0), green(0), blue(0) {}

PixelRGB::PixelRGB(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}

// Red is the low byte, then green, then blue, and the top byte is ignored; for example, 0x00112233
// gives red 0x33, green 0x22, blue 0x11.
PixelRGB::PixelRGB(uint32_t packed)
    : red(static_cast<uint8_t>(packed & 0xFFu)),
      green(static_cast<uint8_t>((packed >> 8) & 0xFFu)),
      blue(static_cast<uint8_t>((packed >> 16) & 0xFFu))
{
}

PixelRGB::PixelRGB(const PixelRGB& other) : Pixel(), red(other.red), green(other.green), blue(other.blue) {}

PixelRGB& PixelRGB::operator=(const PixelRGB& other)
{
    red = other.red;
    green = other.green;
    blue = other.blue;
    return *this;
}

PixelRGB::~PixelRGB() = default;

Pixel& PixelRGB::operator=(const Pixel& other)
{
    if (&other != this) {
        // Converted through a temporary, so any pixel type can be assigned.
        PixelRGB rgb;
        other.toPixelRGB(rgb);
        *this = rgb;
    }
    return *this;
}

void PixelRGB::toPixelRGB(PixelRGB& target) const { target = *this; }

void PixelRGB::toPixelLUV(PixelLUV& target) const
{
    // Channels are linearised with exponent 2.2 before the weighted sums.
    const double r = std::pow(red / 255.0, 2.2);
    const double g = std::pow(green / 255.0, 2.2);
    const double b = std::pow(blue / 255.0, 2.2);
    const double X = 0.606734 * r + 0.173564 * g + 0.200112 * b;
    const double Y = 0.298839 * r + 0.586811 * g + 0.11435 * b;
    const double Z = 0.0661196 * g + 1.11491 * b;
    // L uses a cube root above the threshold and a straight line below it.
    const double L = Y > 0.008856451679035631 ? 116.0 * std::cbrt(Y) - 16.0 : 903.2962962962963 * Y;
    const double d = X + 15.0 * Y + 3.0 * Z;
    // Black gives d = 0, and u and v then come out as 0 because L is 0 too.
    const double up = d == 0.0 ? 0.0 : 4.0 * X / d;
    const double vp = d == 0.0 ? 0.0 : 9.0 * Y / d;
    target.l = L;
    target.u = 13.0 * L * (up - 0.20086768463857516);
    target.v = 13.0 * L * (vp - 0.46098294635590625);
}

void PixelRGB::toPixelYUV(PixelYUV& target) const
{
    const int r = red, g = green, b = blue;
    // Integer weighted sums, shifted right by 8 and offset. For example, black gives y = (128 >>
    // 8) + 16 = 16 and u = v = 128.
    target.y = static_cast<uint8_t>((shiftRight8(66 * r + 129 * g + 25 * b + 128) + 16) & 0xFF);
    target.u = static_cast<uint8_t>((shiftRight8(112 * b - 38 * r - 74 * g + 128) + 128) & 0xFF);
    target.v = static_cast<uint8_t>((shiftRight8(112 * r - 94 * g - 18 * b + 128) + 128) & 0xFF);
}

void PixelRGB::toPixelGray(PixelGray& target) const
{
    // The weights add to 100, so white gives 25500 / 100 = 255.
    target.value = static_cast<uint8_t>((30 * red + 59 * green + 11 * blue) / 100);
}

void PixelRGB::getHSV(float& hue, float& saturation, float& value) const
{
    zu_rgb_to_hsv(red, green, blue, &hue, &saturation, &value);
}

void PixelRGB::fromHSV(float hue, float saturation, float value)
{
    // Without saturation, every channel is the value scaled to a byte.
    if (saturation == 0.0f) {
        red = green = blue = roundChannel(value * 255.0f);
        return;
    }
    const float h = hue / 60.0f;
    const float fi = std::floor(h);
    const float f = h - fi;
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    // The sector as an integer only where it is one of 0..4; anything else
    // (5, 6 for a hue of 360, and out-of-range hues) takes the last case.
    const int i = (fi >= 0.0f && fi <= 4.0f) ? static_cast<int>(fi) : 5;
    float r, g, b;
    switch (i) {
    case 0:
        r = value;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = value;
        b = p;
        break;
    case 2:
        r = p;
        g = value;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = value;
        break;
    case 4:
        r = t;
        g = p;
        b = value;
        break;
    default:
        r = value;
        g = p;
        b = q;
        break;
    }
    red = roundChannel(r * 255.0f);
    green = roundChannel(g * 255.0f);
    blue = roundChannel(b * 255.0f);
}

void PixelRGB::setMean(const PixelRGB& first, const PixelRGB& second, const PixelRGB& third, const PixelRGB& fourth)
{
    // The four-pixel mean adds each channel in int and truncates through the shift.
    red = static_cast<uint8_t>((first.red + second.red + third.red + fourth.red) >> 2);
    green = static_cast<uint8_t>((first.green + second.green + third.green + fourth.green) >> 2);
    blue = static_cast<uint8_t>((first.blue + second.blue + third.blue + fourth.blue) >> 2);
}

void PixelRGB::setMean(int count, ...)
{
    // A count of 0 or less leaves the pixel unchanged.
    if (count <= 0)
        return;
    va_list args;
    va_start(args, count);
    const std::vector<PixelRGB> pixels = takeRGB(count, args);
    va_end(args);
    uint64_t r = 0, g = 0, b = 0;
    for (const PixelRGB& p : pixels) {
        r += p.red;
        g += p.green;
        b += p.blue;
    }
    const uint64_t n = static_cast<uint64_t>(count);
    // Integer division truncates; for example, reds 1, 2, 2 give 5 / 3 = 1.
    red = static_cast<uint8_t>(r / n);
    green = static_cast<uint8_t>(g / n);
    blue = static_cast<uint8_t>(b / n);
}

void PixelRGB::setMedian(int count, ...)
{
    // The median is taken channel by channel, so the result need not equal any one input pixel. A
    // count of 0 or less passes empty vectors.
    std::vector<uint8_t> r, g, b;
    if (count > 0) {
        va_list args;
        va_start(args, count);
        const std::vector<PixelRGB> pixels = takeRGB(count, args);
        va_end(args);
        for (const PixelRGB& p : pixels) {
            r.push_back(p.red);
            g.push_back(p.green);
            b.push_back(p.blue);
        }
    }
    const uint8_t mr = zuml::median(r);
    const uint8_t mg = zuml::median(g);
    const uint8_t mb = zuml::median(b);
    red = mr;
    green = mg;
    blue = mb;
}

void PixelRGB::setWeightedAverage(const Pixel& first, const Pixel& second, double weight)
{
    PixelRGB a, b;
    first.toPixelRGB(a);
    second.toPixelRGB(b);
    setWeightedAverage(a, b, weight);
}

void PixelRGB::setWeightedAverage(const PixelRGB& first, const PixelRGB& second, double weight)
{
    // weight applies to first and 1 - weight to second; each result is computed before any channel
    // is stored.
    const double rest = 1.0 - weight;
    const uint8_t r = weightedChannel(first.red * weight + second.red * rest);
    const uint8_t g = weightedChannel(first.green * weight + second.green * rest);
    const uint8_t b = weightedChannel(first.blue * weight + second.blue * rest);
    red = r;
    green = g;
    blue = b;
}

// ---- PixelGray ----

PixelGray::PixelGray() : value(0) {}

PixelGray::PixelGray(uint8_t v) : value(v) {}

PixelGray::PixelGray(const PixelGray& other) : Pixel(), value(other.value) {}

PixelGray& PixelGray::operator=(const PixelGray& other)
{
    value = other.value;
    return *this;
}

PixelGray::~PixelGray() = default;

Pixel& PixelGray::operator=(const Pixel& other)
{
    if (&other != this) {
        PixelGray g;
        other.toPixelGray(g);
        value = g.value;
    }
    return *this;
}

void PixelGray::toPixelRGB(PixelRGB& target) const
{
    // Grey becomes an RGB pixel with the same byte in all three channels.
    target.red = value;
    target.green = value;
    target.blue = value;
}

void PixelGray::toPixelGray(PixelGray& target) const { target.value = value; }

void PixelGray::setMean(int count, ...)
{
    // A count of 0 or less leaves the value unchanged; otherwise the sum is kept in 64 bits and
    // truncated by the division.
    if (count <= 0)
        return;
    va_list args;
    va_start(args, count);
    const std::vector<uint8_t> values = takeGray(count, args);
    va_end(args);
    uint64_t sum = 0;
    for (uint8_t v : values)
        sum += v;
    value = static_cast<uint8_t>(sum / static_cast<uint64_t>(count));
}

void PixelGray::setMedian(int count, ...)
{
    std::vector<uint8_t> values;
    if (count > 0) {
        va_list args;
        va_start(args, count);
        values = takeGray(count, args);
        va_end(args);
    }
    value = zuml::median(values);
}

void PixelGray::setWeightedAverage(const Pixel& first, const Pixel& second, double weight)
{
    PixelGray a, b;
    first.toPixelGray(a);
    second.toPixelGray(b);
    setWeightedAverage(a, b, weight);
}

void PixelGray::setWeightedAverage(const PixelGray& first, const PixelGray& second, double weight)
{
    // The same weighting as PixelRGB applies, on the single byte.
    value = weightedChannel(first.value * weight + second.value * (1.0 - weight));
}

}  // namespace zuil
