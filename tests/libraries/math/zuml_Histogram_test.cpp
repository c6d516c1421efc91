/*
 * Checks zuml::Histogram, an array of bin counts with a running total. The binary form is a bin
 * count, a count of index/value pairs, and one pair for each non-zero bin. The tests check that
 * form byte by byte, and check that damaged forms are refused while the existing bins stay. They
 * also cover index checks, normalized values, distances, blending, exclusion and bin-by-bin
 * arithmetic. Many errors are matched by their exact located message.
 */
#include "zuml_Histogram.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zu_test_support.h"
#include "zuml_test_util.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

using zuml::Histogram;
using zumltest::binOf;
using zumltest::put32;
using zutest::raisedText;

namespace {

// A located message of this class with the given text.
bool located(const std::string& message, const std::string& text)
{
    // The message must contain the file tag and end exactly with the tail. Any extra text after
    // the given text makes the match fail.
    const std::string tail = "): zuml::Histogram::" + text;
    return message.find("zuml_Histogram (") != std::string::npos && message.size() >= tail.size() &&
           message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds a histogram with one bin per entry and adds each non-zero count through incrementBin,
// which also updates the total.
Histogram withCounts(const std::vector<uint32_t>& counts)
{
    Histogram h(static_cast<uint32_t>(counts.size()));
    for (uint32_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0)
            h.incrementBin(i, counts[i]);
    return h;
}

std::vector<uint32_t> countsOf(const Histogram& h)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < h.getBinCount(); ++i)
        out.push_back(h.getBinValue(i));
    return out;
}

// Writes the low byte first, which the expected bytes below depend on.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

TEST(HistogramTest, WritesNonZeroBinsAndReadsThemBack)
{
    const Histogram h = withCounts({0, 3, 0, 5});
    EXPECT_EQ(8u, h.getTotal());
    const std::vector<uint8_t> bytes = binOf(h);
    // Expected bytes: 4 bins, 2 pairs, then index 1 with count 3 and index 3 with count 5. Zero
    // bins are left out, giving 4 + 4 + 6 + 6 = 20 bytes.
    std::vector<uint8_t> expected;
    put32(expected, 4);
    put32(expected, 2);
    put16(expected, 1);
    put32(expected, 3);
    put16(expected, 3);
    put32(expected, 5);
    EXPECT_EQ(expected, bytes);
    ZU_EXPECT_GOLDEN("zuml_Histogram_0305.bin", bytes);

    // The histogram starts with 9 bins, so the read must replace the bin count as well as the
    // values.
    Histogram back(9);
    EXPECT_EQ(20u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 0, 5}), countsOf(back));
    EXPECT_EQ(8u, back.getTotal());
}

TEST(HistogramTest, RefusesHostileFormsAndKeepsItsBins)
{
    // Index 4 in a 4-bin histogram is one past the last bin.
    std::vector<uint8_t> badIndex;
    put32(badIndex, 4);
    put32(badIndex, 1);
    put16(badIndex, 4);
    put32(badIndex, 1);
    std::vector<uint8_t> tooManyBins;
    // 65536 bins cannot all be reached by a 16-bit index.
    put32(tooManyBins, 65536);
    put32(tooManyBins, 0);
    // Two pairs are announced, but only the first one is present.
    std::vector<uint8_t> pairsCut;
    put32(pairsCut, 4);
    put32(pairsCut, 2);
    put16(pairsCut, 1);
    put32(pairsCut, 1);
    // A pair count of 0xFFFFFFFF, at six bytes per pair, is far beyond any 32-bit length. It must
    // still be refused.
    std::vector<uint8_t> pairsOverflow;
    put32(pairsOverflow, 4);
    put32(pairsOverflow, 0xFFFFFFFFu);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"short header", {4, 0, 0, 0, 1}},
                          {"index at the bin count", badIndex},
                          {"more than 65535 bins", tooManyBins},
                          {"pairs cut", pairsCut},
                          {"pair count overflows", pairsOverflow}};
    // Each case starts from bins {1, 2}. After the refused read it must still have those bins and
    // a total of 3.
    for (const Case& c : cases) {
        Histogram h = withCounts({1, 2});
        EXPECT_EQ(zusl::kFromBinFailed,
                  raisedText([&] { h.fromBin(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())); }))
            << c.name;
        EXPECT_EQ((std::vector<uint32_t>{1, 2}), countsOf(h)) << c.name;
        EXPECT_EQ(3u, h.getTotal()) << c.name;
    }
}

TEST(HistogramTest, MoreThan65535BinsHaveNoBinaryForm)
{
    // 65536 bins have no binary form, so both getBinLength and toBin throw. 65535 empty bins need
    // only the 8-byte header.
    const Histogram big(65536);
    EXPECT_TRUE(
        located(raisedText([&] { big.getBinLength(); }), "toBin(...) - more than 65535 bins have no binary form"));
    std::vector<uint8_t> out(16);
    EXPECT_THROW(big.toBin(out.data()), zutl::Exception);
    EXPECT_EQ(8u, Histogram(65535).getBinLength());
}

TEST(HistogramTest, ValuesAreNormalisedAndIndicesChecked)
{
    const Histogram h = withCounts({0, 3, 0, 5});
    // 3 / 8 = 0.375, because values are divided by the total.
    EXPECT_FLOAT_EQ(0.375f, h.getValue(1));
    EXPECT_TRUE(located(raisedText([&] { h.getValue(4); }), "getValue(...) - index out of bounds"));
    // getBinValue reports an out-of-range index with getValue's message.
    EXPECT_TRUE(located(raisedText([&] { h.getBinValue(4); }), "getValue(...) - index out of bounds"));
    // An empty histogram has a total of 0, and its values read as 0.
    EXPECT_EQ(0.0f, Histogram(3).getValue(0));
    // getMaxBin returns the index of the largest count, not the count itself: bin 3 holds 5.
    EXPECT_EQ(3u, h.getMaxBin());
    // 2 of the 4 bins are non-zero, giving 0.5.
    EXPECT_FLOAT_EQ(0.5f, h.inUsePercent());
    uint32_t n = 0;
    h.nonZeroBins(n);
    EXPECT_EQ(2u, n);
    // The multimap maps each count to its bin index and keeps zero bins too, so it has 4 entries.
    // The smallest key leads to bin 0, and the largest count, 5, to bin 3.
    std::multimap<uint32_t, uint32_t> byCount;
    h.getBinValues(byCount);
    ASSERT_EQ(4u, byCount.size());
    EXPECT_EQ(0u, byCount.begin()->second);
    EXPECT_EQ(3u, byCount.rbegin()->second);
}

TEST(HistogramTest, EmptyHistogramReportsMissingData)
{
    Histogram none;
    // With no bins, several calls fail with another function's message: addValue reports at(...)
    // and inUsePercent reports incrementBin(...).
    EXPECT_TRUE(
        located(raisedText([&] { none.incrementBin(0, 1); }), "incrementBin(...) - histogram points to no data"));
    EXPECT_TRUE(located(raisedText([&] { none.addValue(0.5f, 1); }), "at(...) - histogram points to no data"));
    EXPECT_TRUE(located(raisedText([&] { none.getMaxBin(); }), "getMaxBin(...) - histogram is NULL"));
    EXPECT_TRUE(located(raisedText([&] { none.inUsePercent(); }), "incrementBin(...) - histogram points to no data"));
    Histogram h(2);
    EXPECT_TRUE(located(raisedText([&] { h.incrementBin(2, 1); }), "incrementBin(...) - invalid bin index "));
}

TEST(HistogramTest, AddValueFindsTheBinOfAFraction)
{
    Histogram h(10);
    // 0.999 in 10 bins falls in bin 9. 1.0 would fall in bin 10 and is refused like a negative
    // value, and both refusals leave the total at 2.
    h.addValue(0.999f, 2);
    EXPECT_EQ(2u, h.getBinValue(9));
    EXPECT_TRUE(
        located(raisedText([&] { h.addValue(1.0f, 1); }), "at(...) - floating pt channel value(s) >= 1 or < 0"));
    EXPECT_THROW(h.addValue(-0.1f, 1), zutl::Exception);
    EXPECT_EQ(2u, h.getTotal());
}

TEST(HistogramTest, DistancesAndIntersection)
{
    const Histogram a = withCounts({1, 0});
    const Histogram b = withCounts({0, 1});
    // Two histograms that share no bins give an L1 distance of 1, and chi-square comes just below
    // 1.
    EXPECT_FLOAT_EQ(1.0f, a.distanceTo(b, Histogram::L1));
    const float chi = a.distanceTo(b, Histogram::ChiSquare);
    EXPECT_LT(chi, 1.0f);
    EXPECT_GT(chi, 0.9999f);
    // A method value outside the two named methods gives 0.
    EXPECT_EQ(0.0f, a.distanceTo(b, static_cast<Histogram::DistMethod>(2)));
    EXPECT_EQ(0.0f, a.intersectionWith(b));
    EXPECT_FLOAT_EQ(1.0f, a.intersectionWith(a));
    const Histogram three(3);
    EXPECT_TRUE(located(raisedText([&] { a.distanceTo(three, Histogram::L1); }),
                        "distanceTo(...) - histogram dimensions are not the same"));
    EXPECT_TRUE(located(raisedText([&] { a.intersectionWith(three); }),
                        "intersectionWith(...) - histogram dimensions are not the same"));
    // Two empty histograms are 0 apart and do not throw.
    EXPECT_EQ(0.0f, Histogram().distanceTo(Histogram(), Histogram::L1));
}

TEST(HistogramTest, AverageBlendsWithRounding)
{
    Histogram h = withCounts({3, 4});
    const Histogram other = withCounts({10, 0});
    // Each bin becomes (1 - w) * own + w * other, with each part rounded on its own. Weight 0
    // keeps the bins.
    h.average(other, 0.0f);
    EXPECT_EQ((std::vector<uint32_t>{3, 4}), countsOf(h));
    EXPECT_EQ(7u, h.getTotal());
    h.average(other, 0.25f);  // 2.25 + 2.5 -> 2 + 3; 3 + 0
    EXPECT_EQ((std::vector<uint32_t>{5, 3}), countsOf(h));
    EXPECT_EQ(8u, h.getTotal());
    // The weight must be at least 0 and below 1. A refused average, for any of these three
    // reasons, leaves bins {5, 3}.
    EXPECT_TRUE(located(raisedText([&] { h.average(other, 1.0f); }), "average(...) - weight value(s) >= 1 or < 0"));
    // A size mismatch is reported with operator+'s message.
    EXPECT_TRUE(located(raisedText([&] { h.average(Histogram(3), 0.5f); }),
                        "operator+(...) - histogram dimensions are not the same"));
    EXPECT_TRUE(
        located(raisedText([&] { h.average(Histogram(), 0.5f); }), "average(...) - histogram points to no data"));
    EXPECT_EQ((std::vector<uint32_t>{5, 3}), countsOf(h));
}

TEST(HistogramTest, ExcludeRemovesTheCommonPart)
{
    Histogram a = withCounts({5, 1, 0});
    Histogram b = withCounts({2, 4, 3});
    // a first becomes max(a - b, 0), which is {3, 0, 0}. Then b loses the new a: 2 - 3 is clamped
    // to 0, and 4 and 3 stay.
    a.exclude(b);
    // Own bins first; the other's are reduced by the new own bins.
    EXPECT_EQ((std::vector<uint32_t>{3, 0, 0}), countsOf(a));
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 3}), countsOf(b));
    EXPECT_EQ(3u, a.getTotal());
    EXPECT_EQ(7u, b.getTotal());
}

TEST(HistogramTest, ArithmeticBinByBin)
{
    const Histogram a = withCounts({5, 1});
    const Histogram b = withCounts({1, 5});
    const Histogram sum = a + b;
    EXPECT_EQ((std::vector<uint32_t>{6, 6}), countsOf(sum));
    // The total of a sum is recomputed from the summed bins.
    EXPECT_EQ(12u, sum.getTotal());
    // Equal totals give all-zero bins even when the bins differ.
    const Histogram zero = a - b;
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), countsOf(zero));
    Histogram c = sum;
    // {6, 6} minus {5, 1} gives {1, 5}, with a total of 6.
    c -= a;
    EXPECT_EQ((std::vector<uint32_t>{1, 5}), countsOf(c));
    EXPECT_EQ(6u, c.getTotal());
    // Adding a histogram to itself doubles every bin.
    c += c;
    EXPECT_EQ((std::vector<uint32_t>{2, 10}), countsOf(c));
    const Histogram small = withCounts({1, 0});
    // small has a total of 1 and a has a total of 6, so the smaller left side is refused.
    EXPECT_TRUE(located(raisedText([&] { small - a; }), "operator-(...) - lhs histogram has less values that rhs"));
    Histogram s = small;
    EXPECT_TRUE(located(raisedText([&] { s -= a; }), "operator-(...) - lhs histogram has less values that rhs"));
    EXPECT_TRUE(
        located(raisedText([&] { s -= Histogram(1); }), "operator-=(...) - histogram dimensions are not the same"));
    EXPECT_TRUE(
        located(raisedText([&] { s += Histogram(1); }), "operator+=(...) - histogram dimensions are not the same"));
    EXPECT_TRUE(
        located(raisedText([&] { s + Histogram(1); }), "operator+(...) - histogram dimensions are not the same"));
    EXPECT_TRUE(
        located(raisedText([&] { s - Histogram(1); }), "operator-(...) - histogram dimensions are not the same"));
}

TEST(HistogramTest, CopiesAndSelfAssignmentKeepTheValue)
{
    Histogram h = withCounts({1, 2, 3});
    Histogram& alias = h;
    h = alias;
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), countsOf(h));
    EXPECT_EQ(6u, h.getTotal());
    // clear sets every count and the total to 0 but keeps the 3 bins.
    h.clear();
    EXPECT_EQ(0u, h.getTotal());
    EXPECT_EQ(3u, h.getBinCount());
}

TEST(HistogramTest, HasNoXmlForm)
{
    Histogram h;
    // The type id is fixed at 604, and both XML calls throw.
    EXPECT_EQ(604u, h.getTypeId());
    EXPECT_EQ("Histogram", h.getTypeName());
    EXPECT_EQ("Histogram::toXML( ) - not implemented", raisedText([&] { h.toXML(); }));
    EXPECT_EQ("Histrogram::fromXML( ) - not implemented", raisedText([&] { h.fromXML(""); }));
}

}  // namespace
