/*
 * Implements the histogram. Counts live in mBins, and mTotal follows them: incrementBin, clear,
 * setBins and the operators update it step by step, while average and exclude rebuild it from the
 * new bins. getValue divides a count by that total, and intersectionWith and distanceTo compare
 * histograms through it. The binary form is split into histogramLength, writeHistogram,
 * readHistogram and adopt so a derived class can append its own fields. fromBin reads into locals
 * and adopts them only after the read succeeds, so a refused form throws and leaves the histogram
 * as it was.
 */
#include "zuml_Histogram.h"

#include <cmath>
#include <cstdint>

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zuml {

namespace {

const char* const kClass = "zuml::Histogram";

#define HISTOGRAM_THROW(text) ZU_THROW_HERE(kClass, (text))

// A blended share: rounded by adding 0.5 and truncating, held within the
// unsigned 32-bit range.
uint32_t roundShare(float v)
{
    const float r = v + 0.5f;
    // Written as a negated comparison so that NaN, as well as any negative result, gives 0.
    if (!(r >= 0.0f))
        return 0;
    // 4294967296 is 2^32; converting a float at or above it to uint32_t is undefined, so it is
    // clamped first. Example: v = 2.6 gives r = 3.1 and the result 3.
    if (r >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(r);
}

}  // namespace

Histogram::Histogram() : mTotal(0) {}

Histogram::Histogram(uint32_t bins) : mBins(bins, 0u), mTotal(0) {}

Histogram::Histogram(const Histogram& other) = default;

Histogram& Histogram::operator=(const Histogram& other) = default;

Histogram::~Histogram() = default;

void Histogram::setBins(uint32_t n)
{
    // Swapping with a fresh zero-filled vector replaces both the size and the contents in one
    // step; the old storage goes with the temporary.
    std::vector<uint32_t>(n, 0u).swap(mBins);
    mTotal = 0;
}

void Histogram::clear()
{
    for (uint32_t& b : mBins)
        b = 0;
    mTotal = 0;
}

void Histogram::incrementBin(uint32_t index, uint32_t n)
{
    if (mBins.empty())
        HISTOGRAM_THROW("incrementBin(...) - histogram points to no data");
    if (index >= mBins.size())
        HISTOGRAM_THROW("incrementBin(...) - invalid bin index ");
    mBins[index] += n;
    mTotal += n;
}

void Histogram::addValue(float x, uint32_t n)
{
    if (mBins.empty())
        HISTOGRAM_THROW("at(...) - histogram points to no data");
    if (!(x >= 0.0f && x < 1.0f))
        HISTOGRAM_THROW("at(...) - floating pt channel value(s) >= 1 or < 0");
    // The product is taken in double. Example: 10 bins and x = 0.37 give floor(3.7) = 3.
    // incrementBin still checks the index.
    const double bin = std::floor(static_cast<double>(mBins.size()) * static_cast<double>(x));
    incrementBin(static_cast<uint32_t>(bin), n);
}

uint32_t Histogram::getBinValue(uint32_t index) const
{
    if (index >= mBins.size())
        HISTOGRAM_THROW("getValue(...) - index out of bounds");
    return mBins[index];
}

float Histogram::getValue(uint32_t index) const
{
    if (index >= mBins.size())
        HISTOGRAM_THROW("getValue(...) - index out of bounds");
    if (mTotal == 0)
        return 0.0f;
    return static_cast<float>(mBins[index]) / static_cast<float>(mTotal);
}

void Histogram::getBinValues(std::multimap<uint32_t, uint32_t>& values) const
{
    values.clear();
    // The multimap orders the pairs by count; bins with equal counts keep ascending index order,
    // because insert places equal keys after the existing ones.
    for (uint32_t i = 0; i < mBins.size(); ++i)
        values.insert(std::make_pair(mBins[i], i));
}

void Histogram::nonZeroBins(uint32_t& n) const
{
    n = 0;
    for (uint32_t b : mBins)
        n += b != 0 ? 1 : 0;
}

uint32_t Histogram::getMaxBin() const
{
    if (mBins.empty())
        HISTOGRAM_THROW("getMaxBin(...) - histogram is NULL");
    // The comparison is strict, so on a tie the lowest index wins.
    uint32_t best = 0;
    for (uint32_t i = 1; i < mBins.size(); ++i)
        if (mBins[i] > mBins[best])
            best = i;
    return best;
}

float Histogram::inUsePercent() const
{
    if (mBins.empty())
        HISTOGRAM_THROW("incrementBin(...) - histogram points to no data");
    uint32_t used = 0;
    nonZeroBins(used);
    return static_cast<float>(used) / static_cast<float>(mBins.size());
}

float Histogram::intersectionWith(const Histogram& other) const
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("intersectionWith(...) - histogram dimensions are not the same");
    float sum = 0.0f;
    for (uint32_t i = 0; i < mBins.size(); ++i) {
        // Both histograms are compared by normalised values. Example: counts (2, 2) and (4, 0)
        // give values (0.5, 0.5) and (1, 0), so the minima sum to 0.5.
        const float a = getValue(i), b = other.getValue(i);
        sum += a < b ? a : b;
    }
    return sum;
}

float Histogram::distanceTo(const Histogram& other, DistMethod method) const
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("distanceTo(...) - histogram dimensions are not the same");
    // An empty histogram, or a method other than L1 or ChiSquare, answers 0 rather than throwing.
    if (mBins.empty() || (method != L1 && method != ChiSquare))
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < mBins.size(); ++i) {
        const float a = getValue(i), b = other.getValue(i);
        const float d = a - b;
        if (method == L1)
            sum += std::fabs(d);
        else
            sum += d * d / (a + b + 1.1920929e-7f);
    }
    // The halving keeps L1 between normalised histograms within 0..1. Example: (1, 0) against (0,
    // 1) sums to 2 and answers 1.
    return 0.5f * sum;
}

void Histogram::average(const Histogram& other, float weight)
{
    if (mBins.empty() || other.mBins.empty())
        HISTOGRAM_THROW("average(...) - histogram points to no data");
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("operator+(...) - histogram dimensions are not the same");
    if (!(weight >= 0.0f && weight < 1.0f))
        HISTOGRAM_THROW("average(...) - weight value(s) >= 1 or < 0");
    // The total is rebuilt from the rounded bins because rounding can make it differ from the
    // blend of the two totals.
    mTotal = 0;
    for (uint32_t i = 0; i < mBins.size(); ++i) {
        // Example: a count of 10, another count of 20 and weight 0.25 give 7.5 + 0.5 = 8 and 5 +
        // 0.5 = 5.5, which truncates to 5, so the bin becomes 13.
        const uint32_t p = roundShare(static_cast<float>(mBins[i]) * (1.0f - weight));
        const uint32_t q = roundShare(static_cast<float>(other.mBins[i]) * weight);
        mBins[i] = p + q;
        mTotal += p + q;
    }
}

void Histogram::exclude(Histogram& other)
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("exclude(...) - histogram dimensions are not the same");
    mTotal = 0;
    other.mTotal = 0;
    for (uint32_t i = 0; i < mBins.size(); ++i) {
        // The counts are widened to int64_t so the differences cannot wrap.
        const int64_t a = mBins[i];
        const int64_t b = other.mBins[i];
        const int64_t a2 = a - b > 0 ? a - b : 0;
        // Example: a = 5 and b = 3 give a2 = 2, then b2 = 3 - 2 = 1. With a = 3 and b = 5, a2 = 0
        // and b2 = 5.
        const int64_t b2 = b - a2 > 0 ? b - a2 : 0;
        mBins[i] = static_cast<uint32_t>(a2);
        other.mBins[i] = static_cast<uint32_t>(b2);
    }
    // Both totals are summed again from the changed bins.
    for (uint32_t b : mBins)
        mTotal += b;
    for (uint32_t b : other.mBins)
        other.mTotal += b;
}

Histogram Histogram::operator+(const Histogram& other) const
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("operator+(...) - histogram dimensions are not the same");
    // The result starts as a copy of this histogram, so it keeps the bin count; the totals are
    // added alongside the bins.
    Histogram sum(*this);
    for (uint32_t i = 0; i < sum.mBins.size(); ++i)
        sum.mBins[i] += other.mBins[i];
    sum.mTotal += other.mTotal;
    return sum;
}

Histogram& Histogram::operator+=(const Histogram& other)
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("operator+=(...) - histogram dimensions are not the same");
    for (uint32_t i = 0; i < mBins.size(); ++i)
        mBins[i] += other.mBins[i];
    mTotal += other.mTotal;
    return *this;
}

Histogram Histogram::operator-(const Histogram& other) const
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("operator-(...) - histogram dimensions are not the same");
    // This is checked before the copy, so a refused subtraction builds no result.
    if (mTotal < other.mTotal)
        HISTOGRAM_THROW("operator-(...) - lhs histogram has less values that rhs");
    Histogram difference(*this);
    difference -= other;
    return difference;
}

Histogram& Histogram::operator-=(const Histogram& other)
{
    if (mBins.size() != other.mBins.size())
        HISTOGRAM_THROW("operator-=(...) - histogram dimensions are not the same");
    if (mTotal < other.mTotal)
        HISTOGRAM_THROW("operator-(...) - lhs histogram has less values that rhs");
    // When the totals are equal, every bin is set to 0 rather than subtracted; otherwise each bin
    // is subtracted as unsigned, wrapping where the other bin is larger.
    const bool equalTotals = mTotal == other.mTotal;
    mTotal -= other.mTotal;
    for (uint32_t i = 0; i < mBins.size(); ++i)
        mBins[i] = equalTotals ? 0u : mBins[i] - other.mBins[i];
    return *this;
}

uint32_t Histogram::getTypeId() const { return zusl::TypeIds::Histogram; }

std::string Histogram::getTypeName() const { return "Histogram"; }

std::string Histogram::toXML() const { return toXML("Histogram"); }

std::string Histogram::toXML(const char*) const { throw zutl::Exception("Histogram::toXML( ) - not implemented"); }

bool Histogram::fromXML(const char*) { throw zutl::Exception("Histrogram::fromXML( ) - not implemented"); }

uint32_t Histogram::histogramLength() const
{
    // Bin indices are written as u16, hence the cap.
    if (mBins.size() > kMaxStoredBins)
        HISTOGRAM_THROW("toBin(...) - more than 65535 bins have no binary form");
    uint32_t n = 0;
    nonZeroBins(n);
    // Example: 3 non-zero bins need 8 + 3 * 6 = 26 bytes.
    return 8 + 6 * n;
}

uint32_t Histogram::writeHistogram(unsigned char* out) const
{
    const uint32_t length = histogramLength();
    zusl::putU32(out, static_cast<uint32_t>(mBins.size()));
    // The non-zero count is recovered from the length rather than counted a second time.
    zusl::putU32(out + 4, (length - 8) / 6);
    unsigned char* p = out + 8;
    for (uint32_t i = 0; i < mBins.size(); ++i) {
        if (mBins[i] == 0)
            continue;
        zusl::putU16(p, static_cast<uint16_t>(i));
        zusl::putU32(p + 2, mBins[i]);
        p += 6;
    }
    return length;
}

uint32_t Histogram::readHistogram(const unsigned char* data, uint32_t length, std::vector<uint32_t>& bins,
                                  uint32_t& total)
{
    if (data == nullptr || length < 8)
        throw zutl::Exception(zusl::kFromBinFailed);
    const uint32_t count = zusl::getU32(data);
    const uint32_t n = zusl::getU32(data + 4);
    // length - 8 cannot wrap because length < 8 was refused above. The multiplication is done in
    // 64 bits so that a large n cannot overflow past the bound.
    if (count > kMaxStoredBins || static_cast<uint64_t>(n) * 6 > length - 8)
        throw zutl::Exception(zusl::kFromBinFailed);
    std::vector<uint32_t> read(count, 0u);
    uint32_t sum = 0;
    const unsigned char* p = data + 8;
    for (uint32_t k = 0; k < n; ++k, p += 6) {
        const uint32_t index = zusl::getU16(p);
        if (index >= count)
            throw zutl::Exception(zusl::kFromBinFailed);
        const uint32_t value = zusl::getU32(p + 2);
        read[index] = value;
        sum += value;
    }
    // The outputs are replaced only after every entry has passed its checks, so a throw leaves
    // bins and total untouched.
    bins.swap(read);
    total = sum;
    // Answers the bytes consumed, which may be fewer than length; a derived reader continues from
    // there.
    return 8 + 6 * n;
}

void Histogram::adopt(std::vector<uint32_t>& bins, uint32_t total)
{
    // After the swap, the caller's vector holds the previous bins.
    mBins.swap(bins);
    mTotal = total;
}

uint32_t Histogram::getBinLength() const { return histogramLength(); }

uint32_t Histogram::toBin(unsigned char* out) const { return writeHistogram(out); }

uint32_t Histogram::fromBin(const unsigned char* data, uint32_t length)
{
    std::vector<uint32_t> bins;
    uint32_t total = 0;
    const uint32_t used = readHistogram(data, length, bins, total);
    adopt(bins, total);
    return used;
}

}  // namespace zuml
