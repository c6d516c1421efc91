/*
 * Converts images between three forms: flat byte records (zu_image) of 1, 3 or 4 channels, pixel
 * images of PixelRGB or PixelGray, and the typed image classes reached through ImageBase.
 * Record-to-record conversions run either through intoTarget, when the channel count changes, or
 * through eachColorPixel, when a colour pixel is rewritten in place with the same shape;
 * four-channel records are read as blue, green, red and a fourth byte. A null buffer or a wrong
 * channel count is raised through ZU_THROW_HERE, while a failed allocation or resize returns
 * false. The generic convert overloads switch on getTypeId, confirm the type with dynamic_cast,
 * and raise "Conversion not defined." for any pair they do not list.
 */
#include "zuil_Conversion.h"

#include <cmath>
#include <cstring>

#include "zu_conversion.h"
#include "zuil_MultiImage.h"
#include "zutl_Exception.h"
#include "zutl_String.h"

namespace zuil {

namespace {

// Passed with each error text to ZU_THROW_HERE, so every error raised here carries this class
// name.
const char* const kClass = "zuil::Conversion";

#define CONVERSION_THROW(text) ZU_THROW_HERE(kClass, (text))

// The product is taken in 64 bits, so large images do not wrap in 32-bit arithmetic: 70000 x 70000
// is 4.9e9, which is past the uint32 range.
size_t pixelCount(const zu_image& img) { return static_cast<size_t>(static_cast<uint64_t>(img.width) * img.height); }

// A byte from a single-precision value: 0 below 0, 255 from 255 on, else the
// integer part of x + 0.5.
inline uint8_t roundByte(float x)
{
    // Written as !(x >= 0) so that NaN also maps to 0 and never reaches the float-to-int cast. For
    // example, 127.4 rounds to 127 and 254.6 rounds to 255.
    if (!(x >= 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(x + 0.5f));
}

// Runs a conversion whose target has another channel count than its source;
// when both are one record the result is built aside and then takes the
// record's place.
template <class Body>
bool intoTarget(const zu_image& source, zu_image& target, uint32_t channels, Body body)
{
    // When source and target are the same record, writing in place would change the channel count
    // while the pixels are still being read. The result is built in a fresh record, the old buffer
    // is freed, and target takes over fresh's buffer.
    if (&source == &target) {
        zu_image fresh{};
        if (!zu_init_image(&fresh, source.width, source.height, channels))
            return false;
        body(source, fresh);
        zu_free_image(&target);
        target = fresh;
        return true;
    }
    // When the records are different, target is fitted to the source's width and height with the
    // new channel count before body writes its pixels.
    if (!zu_ensure_image(&target, source.width, source.height, channels))
        return false;
    body(source, target);
    return true;
}

void checkColorSource(const zu_image& source, const char* nullText, const char* channelText)
{
    if (source.data == nullptr)
        CONVERSION_THROW(nullText);
    if (source.channels != 3 && source.channels != 4)
        CONVERSION_THROW(channelText);
}

// ---- Lab helpers (single precision) ----

const float kThird = 1.0f / 3.0f;

// The threshold picks the branch: inputs above it take the cube root, smaller inputs take the
// straight line, and labF(1) is 1.
inline float labF(float t) { return t > 0.008856f ? std::pow(t, kThird) : 7.787f * t + 0.13793103f; }

inline uint8_t labL(float y)
{
    // Gives L already scaled to a byte and clamped by roundByte: y = 1 gives 295.8 - 40.8 = 255,
    // and y = 0 gives 0.
    return y > 0.008856f ? roundByte(295.8f * std::pow(y, kThird) - 40.8f) : roundByte(2303.415f * y);
}

// Undoes labF branch by branch: it cubes above the threshold, where labF took a cube root, and
// inverts the straight line below it, so labG(labF(t)) gives back t.
inline float labG(float t) { return t > 0.20689656f ? t * t * t : t * 0.12841855f - 0.017712904f; }

// ---- flattening with a box ----

// The span [start, start + length) clipped to [0, limit): a start left of 0
// moves to 0 and shortens the length by as much, a start beyond the limit
// moves onto it; a span that reaches the limit ends there, and one left
// with no length is empty.
void clipSpan(int64_t start, int64_t length, int64_t limit, int64_t& first, int64_t& count)
{
    int64_t len;
    // Examples with limit 100: start -3 and length 10 give first 0 and count 7; start 95 and
    // length 10 give count 5; start 120 gives first 100 and count 0.
    if (start < 0) {
        first = 0;
        len = length + start;
    } else {
        first = start < limit ? start : limit;
        len = length;
    }
    // A length that is zero or negative after the left clip gives count 0, never a negative count.
    if (first + len < limit)
        count = len > 0 ? len : 0;
    else
        count = limit - first;
}

template <class P, class Put>
bool flattenBox(const Image<P>& source, const zuml::BoundingBox<int>& box, zu_image& target, uint32_t channels, Put put)
{
    // The box is clipped to the source on each axis, so every at() call below stays inside the
    // image.
    int64_t x0, w, y0, h;
    clipSpan(box.x, box.width, source.getWidth(), x0, w);
    clipSpan(box.y, box.height, source.getHeight(), y0, h);
    const uint32_t tw = static_cast<uint32_t>(w);
    const uint32_t th = static_cast<uint32_t>(h);
    // A target that already has the clipped shape and channel count keeps its buffer and is
    // overwritten; any other target is remade with zu_init_image.
    if (target.width != tw || target.height != th || target.channels != channels || target.data == nullptr) {
        if (!zu_init_image(&target, tw, th, channels))
            return false;
    }
    uint8_t* out = target.data;
    // Box rows are written back to back, so the target's row stride is the clipped width times
    // channels.
    for (int64_t y = y0; y < y0 + h; ++y) {
        for (int64_t x = x0; x < x0 + w; ++x) {
            put(source.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), out);
            out += channels;
        }
    }
    return true;
}

// Re-makes a record target for w x h x channels when its size or channel
// count differs.
bool fitRecord(zu_image& target, uint32_t width, uint32_t height, uint32_t channels)
{
    // Turns zu_ensure_image's nonzero success status into a bool.
    return zu_ensure_image(&target, width, height, channels) != 0;
}

template <class P>
bool fitPixels(Image<P>& target, uint32_t width, uint32_t height)
{
    // The target is resized only when its size differs; every pixel is written afterwards either
    // way.
    if (target.getWidth() == width && target.getHeight() == height)
        return true;
    return target.resize(width, height);
}

// Runs a same-shape conversion of a 3- or 4-channel record: put writes the
// three converted bytes of each pixel, a fourth byte is carried over as it
// is. The fourth byte is read before put writes, so that source and target
// may be one record.
template <class Put>
bool eachColorPixel(const zu_image& source, zu_image& target, const char* nullText, const char* channelText, Put put)
{
    // The source checks raise before the target is touched, so a bad source leaves the target
    // unchanged.
    checkColorSource(source, nullText, channelText);
    if (!fitRecord(target, source.width, source.height, source.channels))
        return false;
    const size_t n = pixelCount(source);
    const size_t c = source.channels;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = source.data + c * i;
        // A three-channel pixel has no fourth byte, so the 0 here is a placeholder and is never
        // stored.
        const uint8_t x = c == 4 ? p[3] : 0;
        uint8_t* o = target.data + c * i;
        // Each put below reads all three source bytes into locals before it writes any output
        // byte. An in-place call depends on that order: a put that wrote o[0] before reading p[1]
        // would read its own output.
        put(p, o);
        if (c == 4)
            o[3] = x;
    }
    return true;
}

// Declared noreturn, so the switch defaults that end in it need no return statement.
[[noreturn]] void notDefined() { CONVERSION_THROW("Conversion not defined."); }

}  // namespace

// ---- between records ----

bool color2gray(const zu_image& source, zu_image& target)
{
    // This check accepts three or four channels, whatever its message text says.
    checkColorSource(source, "color2gray( ... ) - NULL buffer", "color2gray( ... ) - input image should be 4 channels");
    return intoTarget(source, target, 1, [](const zu_image& s, zu_image& t) {
        const size_t n = pixelCount(s);
        const uint8_t* in = s.data;
        uint8_t* out = t.data;
        if (s.channels == 4) {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = in + 4 * i;
                // Four-channel weights are 11, 59 and 30 on bytes 0, 1 and 2, truncated by integer
                // division: blue 0, green 0, red 255 gives 7650 / 100 = 76.
                out[i] = static_cast<uint8_t>((11u * p[0] + 59u * p[1] + 30u * p[2]) / 100u);
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = in + 3 * i;
                // Three-channel pixels weight byte 0 by 30 and byte 2 by 11, the reverse order of
                // the four-channel branch.
                out[i] = static_cast<uint8_t>((30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u);
            }
        }
    });
}

bool gray2color(const zu_image& source, zu_image& target)
{
    // Only the buffer is checked; any channel count is accepted.
    if (source.data == nullptr)
        CONVERSION_THROW("gray2color( ... ) - NULL buffer");
    return intoTarget(source, target, 4, [](const zu_image& s, zu_image& t) {
        const size_t n = pixelCount(s);
        const uint8_t* in = s.data;
        uint8_t* out = t.data;
        // A source of zero or one channel is read one byte per pixel.
        if (s.channels <= 1) {
            // One 32-bit store per pixel: g in the three colour bytes, 255 in the
            // fourth, in the host's byte order.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            const uint32_t opaque = 0xFF000000u, spread = 0x00010101u;
#else
      // On a big-endian host, g = 0x40 gives 0x40404000 | 0xFF, which is stored as the bytes 40 40
      // 40 FF.
      const uint32_t opaque = 0x000000FFu, spread = 0x01010100u;
#endif
            for (size_t i = 0; i < n; ++i) {
                // Example on a little-endian host: g = 0x40 gives 0x00404040 | 0xFF000000 =
                // 0xFF404040, stored as the bytes 40 40 40 FF. Since g * spread is at most
                // 0xFFFFFF, it never reaches the fourth byte.
                const uint32_t pixel = opaque | static_cast<uint32_t>(in[i]) * spread;
                std::memcpy(out + 4 * i, &pixel, 4);
            }
        } else {
            const size_t stride = s.channels;
            for (size_t i = 0; i < n; ++i) {
                // For a multi-channel source, the first byte of each pixel is used as the grey
                // level.
                const uint8_t g = in[i * stride];
                uint8_t* p = out + 4 * i;
                p[0] = g;
                p[1] = g;
                p[2] = g;
                p[3] = 255;
            }
        }
    });
}

bool bgr2yuv(const zu_image& source, zu_image& target)
{
    return eachColorPixel(source, target, "bgr2yuv( ... ) - NULL src buffer",
                          "bgr2yuv( ... ) - input image should be either 3 OR 4 channels",
                          [](const uint8_t* p, uint8_t* o) {
                              // Fixed-point arithmetic: the coefficients are in 256ths, adding 128
                              // rounds before the shift, and & 0xFF keeps a byte. Black gives 16,
                              // 128, 128; white gives Y = (220 * 255 + 128) >> 8 = 219, plus 16,
                              // which is 235.
                              const int B = p[0], G = p[1], R = p[2];
                              o[0] = static_cast<uint8_t>((((66 * R + 129 * G + 25 * B + 128) >> 8) + 16) & 0xFF);
                              o[1] = static_cast<uint8_t>((((112 * B - 38 * R - 74 * G + 128) >> 8) + 128) & 0xFF);
                              o[2] = static_cast<uint8_t>((((112 * R - 18 * B - 94 * G + 128) >> 8) + 128) & 0xFF);
                          });
}

bool bgr2hsv(const zu_image& source, zu_image& target)
{
    return eachColorPixel(source, target, "bgr2hsv( ... ) - NULL src buffer",
                          "bgr2hsv( ... ) - input image should be either 3 OR 4 channels",
                          [](const uint8_t* p, uint8_t* o) {
                              const uint8_t B = p[0], G = p[1], R = p[2];
                              float h = 0.0f, s = 0.0f, v = 0.0f;
                              zu_rgb_to_hsv(R, G, B, &h, &s, &v);
                              // The hue is scaled from 0..360 to a byte, so a hue of 180 gives
                              // 127.5, which rounds to 128. roundByte clamps any h, s or v that
                              // falls outside the range.
                              o[0] = roundByte(h / 360.0f * 255.0f);
                              o[1] = roundByte(255.0f * s);
                              o[2] = roundByte(255.0f * v);
                          });
}

bool hsv2bgr(const zu_image& source, zu_image& target)
{
    return eachColorPixel(source, target, "hsv2bgr( ... ) - NULL src buffer",
                          "hsv2bgr( ... ) - input image should be either 3 OR 4 channels",
                          [](const uint8_t* p, uint8_t* o) {
                              // This reverses bgr2hsv's byte scaling: a hue byte of 128 becomes
                              // about 180.7 degrees. zu_hsv_to_rgb's red, green and blue are
                              // stored back in blue, green, red order.
                              const float h = p[0] / 255.0f * 360.0f;
                              const float s = p[1] / 255.0f;
                              const float v = p[2] / 255.0f;
                              uint8_t r = 0, g = 0, b = 0;
                              zu_hsv_to_rgb(h, s, v, &r, &g, &b);
                              o[0] = b;
                              o[1] = g;
                              o[2] = r;
                          });
}

bool bgr2lab(const zu_image& source, zu_image& target)
{
    return eachColorPixel(source, target, "bgr2lab( ... ) - NULL src buffer",
                          "bgr2lab( ... ) - input image should be either 3 OR 4 channels",
                          [](const uint8_t* p, uint8_t* o) {
                              const float scale = 0.003921569f;
                              // 255 * scale is about 1.0, so each channel becomes a fraction of
                              // full scale.
                              const float B = p[0] * scale, G = p[1] * scale, R = p[2] * scale;
                              float X = 0.412453f * R + 0.35758f * G + 0.180423f * B;
                              const float Y = 0.212671f * R + 0.71516f * G + 0.072169f * B;
                              float Z = 0.019334f * R + 0.119193f * G + 0.950227f * B;
                              // X and Z are rescaled before labF; Y is used as computed.
                              X = X * 1.0521265f;
                              Z = Z * 0.9184811f;
                              const float fx = labF(X), fy = labF(Y), fz = labF(Z);
                              o[0] = labL(Y);
                              // a and b are centred on 128, so equal fx, fy and fz give 128 in
                              // both bytes.
                              o[1] = roundByte((fx - fy) * 500.0f + 128.0f);
                              o[2] = roundByte((fy - fz) * 200.0f + 128.0f);
                          });
}

bool lab2bgr(const zu_image& source, zu_image& target)
{
    return eachColorPixel(source, target, "lab2bgr( ... ) - NULL src buffer",
                          "lab2bgr( ... ) - input image should be either 3 OR 4 channels",
                          [](const uint8_t* p, uint8_t* o) {
                              const float L = p[0], a = p[1], b = p[2];
                              // fy is rebuilt from the L byte, and fx and fz are rebuilt from a
                              // and b measured around 127. All three pass through labG and then a
                              // linear map back to blue, green and red.
                              const float fy = (L * 0.39215687f + 16.0f) * 0.00862069f;
                              const float fx = (a - 127.0f) * 0.002f + fy;
                              const float fz = (b - 127.0f) * -0.005f + fy;
                              const float X = labG(fx) * 0.950455f;
                              const float Y = labG(fy);
                              const float Z = labG(fz) * 1.088753f;
                              const float blue = 0.055648f * X - 0.204043f * Y + 1.057311f * Z;
                              const float green = -0.969256f * X + 1.875992f * Y + 0.041556f * Z;
                              const float red = 3.240479f * X - 1.53715f * Y - 0.498535f * Z;
                              // Negative or oversized channel values are clamped to 0 or 255 by
                              // roundByte.
                              o[0] = roundByte(blue * 255.0f);
                              o[1] = roundByte(green * 255.0f);
                              o[2] = roundByte(red * 255.0f);
                          });
}

bool gray2lab(const zu_image& source, zu_image& target)
{
    if (source.data == nullptr)
        CONVERSION_THROW("gray2lab( ... ) - NULL gray buffer");
    if (source.channels != 1)
        CONVERSION_THROW("gray2lab( ... ) - input image should be 1 channel");
    return intoTarget(source, target, 4, [](const zu_image& s, zu_image& t) {
        // One L byte per grey level.
        uint8_t table[256];
        for (int g = 0; g < 256; ++g)
            table[g] = labL(static_cast<float>(g) / 255.0f);
        const size_t n = pixelCount(s);
        for (size_t i = 0; i < n; ++i) {
            uint8_t* o = t.data + 4 * i;
            // The grey source is one byte per pixel, so its pixel index is also its byte index.
            o[0] = table[s.data[i]];
            o[1] = 0;
            o[2] = 0;
            o[3] = 255;
        }
    });
}

bool lab2gray(const zu_image& source, zu_image& target)
{
    checkColorSource(source, "lab2gray( ... ) - NULL src buffer",
                     "lab2gray( ... ) - input image should be either 3 OR 4 channels");
    return intoTarget(source, target, 1, [](const zu_image& s, zu_image& t) {
        const size_t n = pixelCount(s);
        const size_t c = s.channels;
        // Takes each pixel's first byte, the L byte written by bgr2lab, as the grey level.
        for (size_t i = 0; i < n; ++i)
            t.data[i] = s.data[c * i];
    });
}

// ---- between pixel images and records ----

bool flattenColor(const Image<PixelRGB>& source, zu_image& target)
{
    if (!fitRecord(target, source.getWidth(), source.getHeight(), 4))
        return false;
    const uint32_t n = source.getPixelCount();
    // The loop is bounded by both counts, so a pixel image whose getPixelCount differs from width
    // x height cannot run past the record.
    for (uint32_t i = 0; i < n && i < pixelCount(target); ++i) {
        const PixelRGB& p = source[i];
        uint8_t* o = target.data + 4 * static_cast<size_t>(i);
        o[0] = p.blue;
        o[1] = p.green;
        o[2] = p.red;
        o[3] = 255;
    }
    return true;
}

bool flattenGray(const Image<PixelGray>& source, zu_image& target)
{
    if (!fitRecord(target, source.getWidth(), source.getHeight(), 1))
        return false;
    const uint32_t n = source.getPixelCount();
    for (uint32_t i = 0; i < n && i < pixelCount(target); ++i)
        target.data[i] = source[i].value;
    return true;
}

bool flattenColor(const Image<PixelRGB>& source, const zuml::BoundingBox<int>& box, zu_image& target)
{
    // The box is clipped to the image by flattenBox; each copied pixel becomes blue, green, red
    // and 255.
    return flattenBox(source, box, target, 4, [](const PixelRGB& p, uint8_t* o) {
        o[0] = p.blue;
        o[1] = p.green;
        o[2] = p.red;
        o[3] = 255;
    });
}

bool flattenGray(const Image<PixelGray>& source, const zuml::BoundingBox<int>& box, zu_image& target)
{
    return flattenBox(source, box, target, 1, [](const PixelGray& p, uint8_t* o) { o[0] = p.value; });
}

bool inflateColor(const zu_image& source, Image<PixelRGB>& target)
{
    // Only four-channel records are accepted; their fourth byte is dropped.
    if (source.data == nullptr)
        CONVERSION_THROW("inflateColor( ... ) - NULL buffer");
    if (source.channels != 4)
        CONVERSION_THROW("inflateColor( ... ) - Invalid Channels");
    if (!fitPixels(target, source.width, source.height))
        return false;
    const size_t n = pixelCount(source);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = source.data + 4 * i;
        PixelRGB& o = target[static_cast<uint32_t>(i)];
        o.red = p[2];
        o.green = p[1];
        o.blue = p[0];
    }
    return true;
}

bool inflateGray(const zu_image& source, Image<PixelGray>& target)
{
    if (source.data == nullptr)
        CONVERSION_THROW("inflateGray( ... ) - NULL buffer");
    if (source.channels != 1)
        CONVERSION_THROW("inflateGray( ... ) - Invalid Channels");
    if (!fitPixels(target, source.width, source.height))
        return false;
    const size_t n = pixelCount(source);
    for (size_t i = 0; i < n; ++i)
        target[static_cast<uint32_t>(i)].value = source.data[i];
    return true;
}

bool gray2color(const zu_image& source, Image<PixelRGB>& target)
{
    if (source.data == nullptr)
        CONVERSION_THROW("gray2color( ... ) - NULL buffer");
    if (!fitPixels(target, source.width, source.height))
        return false;
    const size_t n = pixelCount(source);
    // A stride of at least 1 keeps a zero-channel record moving one byte per pixel.
    const size_t stride = source.channels > 1 ? source.channels : 1;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t g = source.data[i * stride];
        PixelRGB& o = target[static_cast<uint32_t>(i)];
        o.red = g;
        o.green = g;
        o.blue = g;
    }
    return true;
}

bool color2gray(const Image<PixelRGB>& source, zu_image& target)
{
    if (!fitRecord(target, source.getWidth(), source.getHeight(), 1))
        return false;
    const uint32_t n = source.getPixelCount();
    for (uint32_t i = 0; i < n && i < pixelCount(target); ++i) {
        const PixelRGB& p = source[i];
        // This uses the same 30/59/11 weights as the record version, with integer truncation.
        target.data[i] = static_cast<uint8_t>((30u * p.red + 59u * p.green + 11u * p.blue) / 100u);
    }
    return true;
}

bool color2gray(const Image<PixelRGB>& source, Image<PixelGray>& target)
{
    // Both are compared as ImageBase objects; if they are the same object, the function returns
    // true and changes nothing.
    if (&static_cast<const ImageBase&>(source) == &static_cast<const ImageBase&>(target))
        return true;
    if (!fitPixels(target, source.getWidth(), source.getHeight()))
        return false;
    // The copy runs over the smaller pixel count, so a resize that leaves target smaller cannot be
    // overrun.
    const uint32_t n =
        source.getPixelCount() < target.getPixelCount() ? source.getPixelCount() : target.getPixelCount();
    for (uint32_t i = 0; i < n; ++i) {
        const PixelRGB& p = source[i];
        target[i].value = static_cast<uint8_t>((30u * p.red + 59u * p.green + 11u * p.blue) / 100u);
    }
    return true;
}

bool color2gray(const zu_image& source, Image<PixelGray>& target)
{
    if (source.data == nullptr)
        CONVERSION_THROW("color2gray( ... ) - NULL buffer");
    if (source.channels != 4)
        CONVERSION_THROW("color2gray( ... ) - bgra image should be 4 channels");
    if (!fitPixels(target, source.width, source.height))
        return false;
    const size_t n = pixelCount(source);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = source.data + 4 * i;
        // The float product is truncated toward zero by the cast, not rounded.
        const float g = static_cast<float>(30 * p[2] + 59 * p[1] + 11 * p[0]) * 0.01f;
        target[static_cast<uint32_t>(i)].value = static_cast<uint8_t>(g);
    }
    return true;
}

// ---- generic ----

namespace {

template <class T>
const T* as(const ImageBase& image)
{
    // Returns null when the object is not a T, so a type id that does not match the real class is
    // caught here.
    return dynamic_cast<const T*>(&image);
}

// Hands the source to step when it really is a T and answers true; a failed
// cast answers false. The step's own answer is not passed on.
template <class T, class Step>
bool whenSourceIs(const ImageBase& source, Step step)
{
    const T* typed = as<T>(source);
    if (typed == nullptr)
        return false;
    step(*typed);
    return true;
}

// The target takes a copy of a source that really is a T.
template <class T>
bool assignFrom(const ImageBase& source, T& target)
{
    return whenSourceIs<T>(source, [&target](const T& typed) { target = typed; });
}

// A flat source of 4 or 1 channels handed to the matching step (true); any
// other flat image answers false.
template <class FromColor, class FromGray>
bool fromFlatSource(const ImageBase& source, FromColor fromColor, FromGray fromGray)
{
    // FlatImage<4> is tried before FlatImage<1>; any other flat image, such as one with three
    // channels, answers false.
    if (const FlatImage<4>* f4 = as<FlatImage<4>>(source)) {
        fromColor(f4->mImage);
        return true;
    }
    if (const FlatImage<1>* f1 = as<FlatImage<1>>(source)) {
        fromGray(f1->mImage);
        return true;
    }
    return false;
}

// A multi-image handed to one step: a colour target is made from the flat
// colour form when the image holds it, a grey target from the flat grey form
// when it holds that; otherwise from the other form.
template <class FromColor, class FromGray>
bool fromMultiSource(const ImageBase& source, bool colorTarget, FromColor fromColor, FromGray fromGray)
{
    return whenSourceIs<MultiImage>(source, [&](const MultiImage& m) {
        const bool useColor =
            colorTarget ? (m.getTypes() & MultiImage::FlatRGB) != 0 : (m.getTypes() & MultiImage::FlatGray) == 0;
        if (useColor)
            fromColor(m.getFlatColor().mImage);
        else
            fromGray(m.getFlatGray().mImage);
    });
}

}  // namespace

bool convert(const ImageBase& source, FlatImage<4>& target)
{
    // The results of the copy and the conversion are dropped, so a true from this overload means
    // the source was dispatched, not that the copy succeeded.
    const auto fromColor = [&target](const zu_image& color) { zu_copy_image(&color, &target.mImage); };
    const auto fromGray = [&target](const zu_image& gray) { gray2color(gray, target.mImage); };
    switch (source.getTypeId()) {
    case zusl::TypeIds::MultiImage:
        return whenSourceIs<MultiImage>(source, [&](const MultiImage& m) {
            // A multi-image is tried as flat colour first, then through its JPEG form, and
            // otherwise from its flat grey form.
            if ((m.getTypes() & MultiImage::FlatRGB) != 0)
                fromColor(m.getFlatColor().mImage);
            else if ((m.getTypes() & MultiImage::JPEG) != 0)
                convert(static_cast<const ImageJPEG&>(m), target);
            else
                fromGray(m.getFlatGray().mImage);
        });
    case zusl::TypeIds::ImageJPEG: {
        const ImageJPEG* j = as<ImageJPEG>(source);
        // The JPEG decodes itself into a four-channel record.
        return j != nullptr && j->toFlatImage(target.mImage, 4);
    }
    case zusl::TypeIds::ImageRGB:
        return whenSourceIs<Image<PixelRGB>>(source,
                                             [&target](const Image<PixelRGB>& p) { flattenColor(p, target.mImage); });
    case zusl::TypeIds::FlatImage:
        return fromFlatSource(source, fromColor, fromGray);
    case zusl::TypeIds::ImagePNG: {
        const ImagePNG* png = as<ImagePNG>(source);
        if (png == nullptr)
            return false;
        // toFlatImage is called on a local copy because the source is held const.
        ImagePNG copy(*png);
        return copy.toFlatImage(target.mImage, 4);
    }
    default:
        // notDefined raises, so control never leaves the switch without a value.
        notDefined();
    }
}

bool convert(const ImageBase& source, FlatImage<1>& target)
{
    // color2gray raises on a null buffer or a channel count other than 3 or 4.
    const auto fromColor = [&target](const zu_image& color) { color2gray(color, target.mImage); };
    const auto fromGray = [&target](const zu_image& gray) { zu_copy_image(&gray, &target.mImage); };
    switch (source.getTypeId()) {
    case zusl::TypeIds::MultiImage:
        return fromMultiSource(source, false, fromColor, fromGray);
    case zusl::TypeIds::ImageJPEG: {
        const ImageJPEG* j = as<ImageJPEG>(source);
        return j != nullptr && j->toFlatImage(target.mImage, 1);
    }
    case zusl::TypeIds::ImageRGB:
        return whenSourceIs<Image<PixelRGB>>(source,
                                             [&target](const Image<PixelRGB>& p) { color2gray(p, target.mImage); });
    case zusl::TypeIds::FlatImage:
        return fromFlatSource(source, fromColor, fromGray);
    default:
        notDefined();
    }
}

bool convert(const ImageBase& source, ImageJPEG& target)
{
    switch (source.getTypeId()) {
    case zusl::TypeIds::MultiImage: {
        const MultiImage* m = as<MultiImage>(source);
        // The multi-image produces the JPEG itself through toJPEG.
        return m != nullptr && m->toJPEG(target);
    }
    case zusl::TypeIds::ImageJPEG:
        return assignFrom(source, target);
    case zusl::TypeIds::ImageRGB: {
        const Image<PixelRGB>* p = as<Image<PixelRGB>>(source);
        return p != nullptr && target.fromPixelImage(*p);
    }
    case zusl::TypeIds::FlatImage: {
        if (const FlatImage<4>* f4 = as<FlatImage<4>>(source))
            return target.fromFlatImage(f4->mImage);
        if (const FlatImage<1>* f1 = as<FlatImage<1>>(source))
            return target.fromFlatImage(f1->mImage);
        // A flat source with a channel count other than 4 or 1 is not encoded, and the call
        // returns false.
        return false;
    }
    default:
        notDefined();
    }
}

bool convert(const ImageBase& source, ImagePNG& target)
{
    switch (source.getTypeId()) {
    case zusl::TypeIds::FlatImage: {
        // An empty text map is passed, so the PNG gets no text entries from this path.
        const zusl::StringMap<zutl::String> noText;
        if (const FlatImage<4>* f4 = as<FlatImage<4>>(source))
            return target.fromFlatImage(f4->mImage, noText);
        if (const FlatImage<3>* f3 = as<FlatImage<3>>(source))
            return target.fromFlatImage(f3->mImage, noText);
        if (const FlatImage<1>* f1 = as<FlatImage<1>>(source))
            return target.fromFlatImage(f1->mImage, noText);
        return false;
    }
    case zusl::TypeIds::ImagePNG:
        return assignFrom(source, target);
    default:
        notDefined();
    }
}

bool convert(const ImageBase& source, Image<PixelRGB>& target)
{
    // inflateColor raises on a record that does not have four channels.
    const auto fromColor = [&target](const zu_image& color) { inflateColor(color, target); };
    const auto fromGray = [&target](const zu_image& gray) { gray2color(gray, target); };
    switch (source.getTypeId()) {
    case zusl::TypeIds::MultiImage:
        return fromMultiSource(source, true, fromColor, fromGray);
    case zusl::TypeIds::ImageJPEG: {
        const ImageJPEG* j = as<ImageJPEG>(source);
        return j != nullptr && j->toPixelImage(target);
    }
    case zusl::TypeIds::ImageRGB:
        return assignFrom(source, target);
    case zusl::TypeIds::FlatImage:
        return fromFlatSource(source, fromColor, fromGray);
    default:
        notDefined();
    }
}

bool convert(const ImageBase& source, Image<PixelGray>& target)
{
    // The record-to-grey-image color2gray used here accepts only four-channel records.
    const auto fromColor = [&target](const zu_image& color) { color2gray(color, target); };
    const auto fromGray = [&target](const zu_image& gray) { inflateGray(gray, target); };
    switch (source.getTypeId()) {
    case zusl::TypeIds::MultiImage:
        return fromMultiSource(source, false, fromColor, fromGray);
    case zusl::TypeIds::ImageJPEG: {
        const ImageJPEG* j = as<ImageJPEG>(source);
        return j != nullptr && j->toPixelImage(target);
    }
    case zusl::TypeIds::ImageRGB:
        return whenSourceIs<Image<PixelRGB>>(source, [&target](const Image<PixelRGB>& p) { color2gray(p, target); });
    case zusl::TypeIds::FlatImage:
        return fromFlatSource(source, fromColor, fromGray);
    default:
        notDefined();
    }
}

bool convert(const ImageBase& source, ImageBase& target)
{
    // Dispatch is on the target's type id, confirmed by dynamic_cast; a failed cast answers false.
    switch (target.getTypeId()) {
    case zusl::TypeIds::ImageJPEG: {
        ImageJPEG* j = dynamic_cast<ImageJPEG*>(&target);
        return j != nullptr && convert(source, *j);
    }
    case zusl::TypeIds::ImageRGB: {
        Image<PixelRGB>* p = dynamic_cast<Image<PixelRGB>*>(&target);
        return p != nullptr && convert(source, *p);
    }
    case zusl::TypeIds::FlatImage: {
        if (FlatImage<4>* f4 = dynamic_cast<FlatImage<4>*>(&target))
            return convert(source, *f4);
        if (FlatImage<1>* f1 = dynamic_cast<FlatImage<1>*>(&target))
            return convert(source, *f1);
        // A flat target that is neither FlatImage<4> nor FlatImage<1> raises, rather than
        // returning false.
        notDefined();
    }
    case zusl::TypeIds::ImagePNG: {
        ImagePNG* png = dynamic_cast<ImagePNG*>(&target);
        return png != nullptr && convert(source, *png);
    }
    default:
        notDefined();
    }
}

}  // namespace zuil
