// zuml::Histogram: a serialisable histogram of unsigned 32-bit bin counts
// with a running total, normalised values (count / total), distances,
// blending and bin-by-bin arithmetic. Subtraction wraps as unsigned
// arithmetic does.
//
// Binary form (little-endian, packed): u32 bin count, u32 number n of
// non-zero bins, then n pairs of u16 bin index (ascending) and u32 count;
// 8 + 6n bytes. The total is not written: reading sets it to the sum of the
// counts read. Bin indices are 16 bits, so a histogram of more than 65535
// bins has no binary form (getBinLength and toBin throw). The reader bounds
// everything by the bytes given and refuses bin counts above 65535 and bin
// indices outside the bins; it leaves the histogram unchanged when it
// refuses. No XML form. Type id 604, type name "Histogram".
//
// Errors throw zutl::Exception, located under "zuml::Histogram"; every check
// is made before anything changes. A value: one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zusl_Serializable.h"

namespace zuml {

class Histogram : public zusl::Serializable {
public:
    enum DistMethod { L1 = 0, ChiSquare = 1 };
    static constexpr uint32_t kMaxStoredBins = 65535;

    Histogram();
    explicit Histogram(uint32_t bins);
    Histogram(const Histogram& other);
    Histogram& operator=(const Histogram& other);
    ~Histogram() override;

    // n zero bins, total 0.
    void setBins(uint32_t n);
    // Every bin and the total 0.
    void clear();
    uint32_t getBinCount() const { return static_cast<uint32_t>(mBins.size()); }
    uint32_t getTotal() const { return mTotal; }

    void incrementBin(uint32_t index, uint32_t n = 1);
    // Adds n to bin floor(bin count * x) for a fraction x in [0, 1).
    void addValue(float x, uint32_t n = 1);
    uint32_t getBinValue(uint32_t index) const;
    // count / total, 0 for a total of 0.
    float getValue(uint32_t index) const;
    // (count, index) for every bin, emptied first.
    void getBinValues(std::multimap<uint32_t, uint32_t>& values) const;
    void nonZeroBins(uint32_t& n) const;
    uint32_t getMaxBin() const;
    // Share of non-zero bins as a fraction.
    float inUsePercent() const;
    float intersectionWith(const Histogram& other) const;
    float distanceTo(const Histogram& other, DistMethod method) const;
    // Blends other in with weight w in [0, 1).
    void average(const Histogram& other, float weight);
    // Removes the part common to both; other changes too.
    void exclude(Histogram& other);

    Histogram operator+(const Histogram& other) const;
    Histogram& operator+=(const Histogram& other);
    Histogram operator-(const Histogram& other) const;
    Histogram& operator-=(const Histogram& other);

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

protected:
    // The histogram form's length and reading, shared with the colour
    // histogram (which appends its own fields).
    uint32_t histogramLength() const;
    uint32_t writeHistogram(unsigned char* out) const;
    // Reads the form into bins and total without touching this histogram;
    // throws when the form is refused. Answers the bytes used.
    static uint32_t readHistogram(const unsigned char* data, uint32_t length, std::vector<uint32_t>& bins,
                                  uint32_t& total);
    void adopt(std::vector<uint32_t>& bins, uint32_t total);

    std::vector<uint32_t> mBins;
    uint32_t mTotal;
};

}  // namespace zuml
