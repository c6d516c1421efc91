// zuml::ColorHistogram: a histogram of colour cells. Each of three 8-bit
// channels is quantised to its own number of bits b0, b1, b2 (0 to 8); the
// cell of a colour (c0, c1, c2) is
//   ((c0 >> (8 - b0)) & m0) | ((c1 >> (8 - b1)) & m1) << b0
//     | ((c2 >> (8 - b2)) & m2) << (b0 + b1),   mi = 2^bi - 1,
// so channel 0 holds the low bits (taken as red where channels are colours).
// Masks and shifts are derived from the bits by the constructors, fromBin
// and initialize (setBins and ensureBins change only the bits).
//
// Binary form: the histogram form followed by b0, b1, b2 as u32. The reader
// also refuses bit counts above 8 and cells (2^(b0+b1+b2)) beyond the bin
// count, leaving the histogram unchanged. Type id 605, "ColorHistogram".
// A value: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zu_histogram.h"
#include "zuml_Histogram.h"

namespace zuml {

class ColorHistogram : public Histogram {
public:
    // 3 bits per channel: 512 bins.
    ColorHistogram();
    // p * q * r bins; each channel's bits are the position of the highest set
    // bit of its count (0 for 0 and 1). Counts of 512 and more (9 bits)
    // throw.
    ColorHistogram(uint32_t p, uint32_t q, uint32_t r);
    // The detection core's 64-cell histogram: 2 bits per channel, its counts
    // and total.
    explicit ColorHistogram(const zu_histogram& source);
    ColorHistogram(const ColorHistogram& other);
    ColorHistogram& operator=(const ColorHistogram& other);
    ~ColorHistogram() override;

    // Masks and shifts from the three bit counts.
    void initialize();
    using Histogram::setBins;
    // Bits as the constructor sets them and p * q * r zero bins.
    void setBins(uint32_t p, uint32_t q, uint32_t r);
    // setBins when any resulting bit count differs from the stored one.
    void ensureBins(uint32_t p, uint32_t q, uint32_t r);

    uint32_t getBits(int channel) const { return mBits[channel]; }
    uint32_t getBin(uint8_t c0, uint8_t c1, uint8_t c2) const;
    void addColor(uint8_t c0, uint8_t c1, uint8_t c2, uint32_t n = 1);
    using Histogram::getValue;
    float getValue(uint8_t c0, uint8_t c1, uint8_t c2) const;
    // The cell centre packed as c0 | c1 << 8 | c2 << 16.
    void binToColor(uint32_t index, uint32_t& packed) const;
    // The cell centre (channel 0 red, 1 green, 2 blue) as hue in degrees,
    // saturation and value 0..1.
    void binToHSV(uint32_t index, float& hue, float& saturation, float& value) const;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

private:
    static uint32_t bitsOf(uint32_t count);
    void setBits(uint32_t p, uint32_t q, uint32_t r);
    uint32_t centre(uint32_t index, int channel) const;

    uint32_t mBits[3];
    uint32_t mMask[3];
    uint32_t mShift2;
    uint32_t mLevelShift[3];
};

}  // namespace zuml
