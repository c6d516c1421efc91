// Single pixels as polymorphic values: zuil::Pixel is the abstract base,
// zuil::PixelRGB (red, green, blue) and zuil::PixelGray (one grey level) the
// two forms that convert into each other and into YUV and LUV, and that form
// the mean, the median and the weighted average of several pixels.
// zuil::PixelYUV and zuil::PixelLUV are plain results of the conversions.
//
// setMean and setMedian take a count followed by that many pointers to
// zuil::Pixel (C variable arguments); every pointer must be valid.
// Values: one thread at a time.
#pragma once

#include <cstdint>

namespace zuil {

class PixelRGB;
class PixelGray;

struct PixelYUV {
    uint8_t y;
    uint8_t u;
    uint8_t v;
};

struct PixelLUV {
    double l;
    double u;
    double v;
};

class Pixel {
public:
    virtual ~Pixel();
    // Takes the other's colour in this pixel's form (nothing at this level).
    virtual Pixel& operator=(const Pixel& other);
    virtual void toPixelRGB(PixelRGB& target) const = 0;
    // Through toPixelRGB and the RGB form.
    virtual void toPixelLUV(PixelLUV& target) const;
    virtual void toPixelYUV(PixelYUV& target) const;
    virtual void toPixelGray(PixelGray& target) const = 0;
    virtual void setMean(int count, ...) = 0;
    virtual void setMedian(int count, ...) = 0;
    virtual void setWeightedAverage(const Pixel& first, const Pixel& second, double weight) = 0;

protected:
    Pixel() = default;
    Pixel(const Pixel&) = default;
};

class PixelRGB : public Pixel {
public:
    PixelRGB();
    PixelRGB(uint8_t red, uint8_t green, uint8_t blue);
    // red = bits 0-7, green = bits 8-15, blue = bits 16-23.
    explicit PixelRGB(uint32_t packed);
    PixelRGB(const PixelRGB& other);
    PixelRGB& operator=(const PixelRGB& other);
    ~PixelRGB() override;

    Pixel& operator=(const Pixel& other) override;
    void toPixelRGB(PixelRGB& target) const override;
    void toPixelLUV(PixelLUV& target) const override;
    void toPixelYUV(PixelYUV& target) const override;
    // (30 red + 59 green + 11 blue) / 100.
    void toPixelGray(PixelGray& target) const override;

    // Hue in degrees, saturation and value 0..1.
    void getHSV(float& hue, float& saturation, float& value) const;
    void fromHSV(float hue, float saturation, float value);

    // Each channel the sum of the four shifted right by 2.
    void setMean(const PixelRGB& first, const PixelRGB& second, const PixelRGB& third, const PixelRGB& fourth);
    // Each channel sum / count of the pixels taken as RGB; a count of 0 or
    // less leaves the pixel unchanged.
    void setMean(int count, ...) override;
    // Each channel the median of the pixels taken as RGB; throws for a count
    // of 0 or less.
    void setMedian(int count, ...) override;
    void setWeightedAverage(const Pixel& first, const Pixel& second, double weight) override;
    // Each channel first * weight + second * (1 - weight), fraction dropped.
    void setWeightedAverage(const PixelRGB& first, const PixelRGB& second, double weight);

    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class PixelGray : public Pixel {
public:
    PixelGray();
    explicit PixelGray(uint8_t value);
    PixelGray(const PixelGray& other);
    PixelGray& operator=(const PixelGray& other);
    ~PixelGray() override;

    Pixel& operator=(const Pixel& other) override;
    void toPixelRGB(PixelRGB& target) const override;
    void toPixelGray(PixelGray& target) const override;
    // value = sum / count of the pixels taken as grey; a count of 0 or less
    // leaves the pixel unchanged.
    void setMean(int count, ...) override;
    // The median of the pixels taken as grey; throws for a count of 0 or less.
    void setMedian(int count, ...) override;
    void setWeightedAverage(const Pixel& first, const Pixel& second, double weight) override;
    void setWeightedAverage(const PixelGray& first, const PixelGray& second, double weight);

    uint8_t value;
};

}  // namespace zuil
