/*
 * Counts colours in bins indexed by the top mBits[c] bits of each of three 8-bit channels: channel
 * 0 takes the low index bits, channel 1 the bits above it, and channel 2 the bits above both.
 * initialize derives the masks and shifts from mBits, so it has to run after mBits changes before
 * getBin or centre are used. binToColor and binToHSV map a bin back to the middle of its colour
 * range. The binary form appends three u32 bit counts to the base histogram's data, and both XML
 * calls throw.
 */
#include "zuml_ColorHistogram.h"

#include <vector>

#include "zu_conversion.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuml {

namespace {

// Bits in one 8-bit channel.
const uint32_t kMaxBits = 8;

}  // namespace

// 512 bins with 3 bits per channel, 8 x 8 x 8.
ColorHistogram::ColorHistogram() : Histogram(512), mBits{3, 3, 3} { initialize(); }

// Per-channel counts become bit counts rounded down, so 6 bins give 2 bits, while the base gets p
// * q * r bins.
ColorHistogram::ColorHistogram(uint32_t p, uint32_t q, uint32_t r) : mBits{0, 0, 0}
{
    setBins(p, q, r);
    initialize();
}

// The copied cells are read with 2 bits per channel.
ColorHistogram::ColorHistogram(const zu_histogram& source) : Histogram(ZU_HISTOGRAM_CELLS), mBits{2, 2, 2}
{
    for (uint32_t i = 0; i < ZU_HISTOGRAM_CELLS; ++i)
        mBins[i] = source.counts[i];
    mTotal = source.total;
    initialize();
}

ColorHistogram::ColorHistogram(const ColorHistogram& other) : Histogram(other)
{
    for (int c = 0; c < 3; ++c) {
        mBits[c] = other.mBits[c];
        mMask[c] = other.mMask[c];
        mLevelShift[c] = other.mLevelShift[c];
    }
    mShift2 = other.mShift2;
}

ColorHistogram& ColorHistogram::operator=(const ColorHistogram& other)
{
    if (this != &other) {
        Histogram::operator=(other);
        for (int c = 0; c < 3; ++c) {
            mBits[c] = other.mBits[c];
            mMask[c] = other.mMask[c];
            mLevelShift[c] = other.mLevelShift[c];
        }
        mShift2 = other.mShift2;
    }
    return *this;
}

ColorHistogram::~ColorHistogram() = default;

// Floor of log2: 8 gives 3, 6 gives 2, and 0 or 1 give 0.
uint32_t ColorHistogram::bitsOf(uint32_t count)
{
    uint32_t bits = 0;
    while (count > 1) {
        count >>= 1;
        ++bits;
    }
    return bits;
}

void ColorHistogram::initialize()
{
    for (int c = 0; c < 3; ++c) {
        // Example for 3 bits: mask 7 and level shift 5, so a channel value keeps its top 3 bits.
        mMask[c] = (1u << mBits[c]) - 1u;
        mLevelShift[c] = kMaxBits - mBits[c];
    }
    mShift2 = mBits[0] + mBits[1];
}

void ColorHistogram::setBits(uint32_t p, uint32_t q, uint32_t r)
{
    // All three are checked before any is stored, so a throw leaves mBits unchanged.
    const uint32_t bits[3] = {bitsOf(p), bitsOf(q), bitsOf(r)};
    // More than 8 bits would make the level shifts negative.
    if (bits[0] > kMaxBits || bits[1] > kMaxBits || bits[2] > kMaxBits)
        ZU_THROW_HERE("zuml::Histogram", "setBins(...) - more than 8 bits per channel");
    for (int c = 0; c < 3; ++c)
        mBits[c] = bits[c];
}

void ColorHistogram::setBins(uint32_t p, uint32_t q, uint32_t r)
{
    setBits(p, q, r);
    Histogram::setBins(p * q * r);
}

void ColorHistogram::ensureBins(uint32_t p, uint32_t q, uint32_t r)
{
    // Compares bit counts, not bin counts: after the default constructor, (9, 8, 8) still matches
    // 3 bits each and changes nothing.
    if (bitsOf(p) != mBits[0] || bitsOf(q) != mBits[1] || bitsOf(r) != mBits[2])
        setBins(p, q, r);
}

uint32_t ColorHistogram::getBin(uint8_t c0, uint8_t c1, uint8_t c2) const
{
    // For 3 bits each, colour (200, 100, 50) gives levels 6, 3 and 1, so the bin is 6 | 3 << 3 | 1
    // << 6 = 94.
    return ((static_cast<uint32_t>(c0) >> mLevelShift[0]) & mMask[0]) |
           (((static_cast<uint32_t>(c1) >> mLevelShift[1]) & mMask[1]) << mBits[0]) |
           (((static_cast<uint32_t>(c2) >> mLevelShift[2]) & mMask[2]) << mShift2);
}

void ColorHistogram::addColor(uint8_t c0, uint8_t c1, uint8_t c2, uint32_t n) { incrementBin(getBin(c0, c1, c2), n); }

float ColorHistogram::getValue(uint8_t c0, uint8_t c1, uint8_t c2) const
{
    return Histogram::getValue(getBin(c0, c1, c2));
}

// The guards keep shift counts below 32, where a 32-bit shift would be undefined.
uint32_t ColorHistogram::centre(uint32_t index, int channel) const
{
    uint32_t level;
    if (channel == 0)
        level = index & mMask[0];
    else if (channel == 1)
        level = (index >> mBits[0]) & mMask[1];
    else
        level = mShift2 < 32 ? index >> mShift2 : 0;
    const uint32_t shift = kMaxBits - mBits[channel];
    // Adds half a bin's width. For 3 bits, level 6 gives 192 + 16 = 208.
    return (shift < 32 ? level << shift : 0) + (128u >> mBits[channel]);
}

void ColorHistogram::binToColor(uint32_t index, uint32_t& packed) const
{
    // Channel 0 goes in bits 0-7, channel 1 in bits 8-15 and channel 2 in bits 16-23.
    packed = centre(index, 0) | centre(index, 1) << 8 | centre(index, 2) << 16;
}

void ColorHistogram::binToHSV(uint32_t index, float& hue, float& saturation, float& value) const
{
    zu_rgb_to_hsv(static_cast<uint8_t>(centre(index, 0)), static_cast<uint8_t>(centre(index, 1)),
                  static_cast<uint8_t>(centre(index, 2)), &hue, &saturation, &value);
}

uint32_t ColorHistogram::getTypeId() const { return zusl::TypeIds::ColorHistogram; }

std::string ColorHistogram::getTypeName() const { return "ColorHistogram"; }

std::string ColorHistogram::toXML() const { return toXML("ColorHistogram"); }

std::string ColorHistogram::toXML(const char*) const
{
    throw zutl::Exception("ColorHistogram::toXML( ) - not implemented");
}

bool ColorHistogram::fromXML(const char*) { throw zutl::Exception("ColorHistogram::fromXML( ) - not implemented"); }

// 12 bytes for the three u32 bit counts.
uint32_t ColorHistogram::getBinLength() const { return histogramLength() + 12; }

uint32_t ColorHistogram::toBin(unsigned char* out) const
{
    const uint32_t used = writeHistogram(out);
    for (int c = 0; c < 3; ++c)
        zusl::putU32(out + used + 4 * c, mBits[c]);
    return used + 12;
}

uint32_t ColorHistogram::fromBin(const unsigned char* data, uint32_t length)
{
    std::vector<uint32_t> bins;
    uint32_t total = 0;
    const uint32_t used = readHistogram(data, length, bins, total);
    // Needs 12 more bytes after the histogram data.
    if (length - used < 12)
        throw zutl::Exception(zusl::kFromBinFailed);
    uint32_t bits[3];
    for (int c = 0; c < 3; ++c) {
        bits[c] = zusl::getU32(data + used + 4 * c);
        if (bits[c] > kMaxBits)
            throw zutl::Exception(zusl::kFromBinFailed);
    }
    // Every cell index must name a bin.
    if ((static_cast<uint64_t>(1) << (bits[0] + bits[1] + bits[2])) > bins.size())
        throw zutl::Exception(zusl::kFromBinFailed);
    // The histogram and mBits change only after every check has passed.
    adopt(bins, total);
    for (int c = 0; c < 3; ++c)
        mBits[c] = bits[c];
    // Rebuilds the masks and shifts for the bit counts just read.
    initialize();
    return used + 12;
}

}  // namespace zuml
