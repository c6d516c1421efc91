// Colour and uniformity features of the objects of ObjectTracker.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "ObjectTracker.h"
#include "zutl_Double.h"

namespace {

// Histogram order of a features entry.
enum { kUpper = 0, kLower = 1, kRight = 2, kLeft = 3, kWhole = 4, kRegions = 5 };

// Eight bins for each of the three channels of every histogram. Then come the blend weight for a
// frame's histograms when an entry already holds five, the least share of the largest count a bin
// needs to be considered as secondary, and the least hue difference from the dominant bin that a
// secondary needs.
const uint32_t kBinsPerChannel = 8;
const float kHistogramWeight = 0.25f;
const float kSecondaryShare = 0.33f;
const float kSecondaryHueGap = 31.5f;

// The part of the box (x, y, width, height) that lies inside every image of
// the given sizes: first and last column and row, relative to the box's own
// corner. False when nothing is left.
bool clipToImages(const zuml::BoundingBox<int>& box, uint32_t width, uint32_t height, int64_t& firstColumn,
                  int64_t& endColumn, int64_t& firstRow, int64_t& endRow)
{
    // Offsets are relative to the box corner. For example, a box at x = -3 of width 10 over a
    // 5-pixel-wide image gives firstColumn 3 and endColumn min(10, 5 + 3) = 8: box columns 3..7,
    // which are image columns 0..4.
    const int64_t x = box.x;
    const int64_t y = box.y;
    firstColumn = x < 0 ? -x : 0;
    firstRow = y < 0 ? -y : 0;
    endColumn = std::min<int64_t>(box.width, static_cast<int64_t>(width) - x);
    endRow = std::min<int64_t>(box.height, static_cast<int64_t>(height) - y);
    return firstColumn < endColumn && firstRow < endRow;
}

zutl::String colourText(const zuml::ColorHistogram& histogram, uint32_t bin)
{
    // The packed colour's lowest byte is printed first, then the next two, as six lower-case hex
    // digits after '#'.
    uint32_t packed = 0;
    histogram.binToColor(bin, packed);
    return zutl::String::fromFormat("#%02x%02x%02x", packed & 0xFFu, (packed >> 8) & 0xFFu, (packed >> 16) & 0xFFu);
}

}  // namespace

void ObjectTracker::getAdvancedColors(const zuil::FlatImage<4>& colour, const zuil::FlatImage<1>& mask,
                                      const zuml::BoundingBox<int>& box, Object& object)
{
    std::vector<zuml::ColorHistogram> fresh(kRegions,
                                            zuml::ColorHistogram(kBinsPerChannel, kBinsPerChannel, kBinsPerChannel));
    // Only the part of the box inside both images is read; the halves stay
    // those of the whole box.
    const uint32_t width = std::min(colour.getWidth(), mask.getWidth());
    const uint32_t height = std::min(colour.getHeight(), mask.getHeight());
    int64_t firstColumn = 0, endColumn = 0, firstRow = 0, endRow = 0;
    if (!colour.empty() && !mask.empty() &&
        clipToImages(box, width, height, firstColumn, endColumn, firstRow, endRow)) {
        // The halves are taken from the full box size, not the clipped part, so a box clipped at
        // its top may fill only the lower histogram. Rows with i below halfHeight count as upper.
        const int64_t halfHeight = box.height >> 1;
        const int64_t halfWidth = box.width / 2;
        for (int64_t i = firstRow; i < endRow; ++i) {
            const int64_t row = box.y + i;
            const uint8_t* pixels = colour.mImage.data + static_cast<size_t>(row) * colour.getWidth() * 4;
            const uint8_t* maskRow = mask.mImage.data + static_cast<size_t>(row) * mask.getWidth();
            zuml::ColorHistogram& vertical = i < halfHeight ? fresh[kUpper] : fresh[kLower];
            for (int64_t j = firstColumn; j < endColumn; ++j) {
                const int64_t column = box.x + j;
                const uint8_t* p = pixels + column * 4;
                // Pixels outside the mask, and pixels whose first three bytes are all at most 16,
                // are left out of every histogram. The fourth byte of a pixel is never read.
                if (maskRow[column] == 0 || (p[0] <= 16 && p[1] <= 16 && p[2] <= 16))
                    continue;
                // Each kept pixel goes into one vertical half, one horizontal half and the
                // whole-box histogram, so the upper and lower counts together equal the whole
                // count. A column j equal to halfWidth counts as left.
                vertical.addColor(p[2], p[1], p[0], 1);
                (j > halfWidth ? fresh[kRight] : fresh[kLeft]).addColor(p[2], p[1], p[0], 1);
                fresh[kWhole].addColor(p[2], p[1], p[0], 1);
            }
        }
    }

    // An object with a non-empty merge list keeps its stored histograms unchanged this frame, so
    // colours gathered before the merge are not blended with the merged box.
    const bool merged = object.getMergeListSize() != 0;
    auto found = mFeatures.find(object.mId);
    if (found == mFeatures.end()) {
        // A new entry takes this frame's histograms as they are, with no averaging.
        found = mFeatures.emplace(object.mId, AdvancedFeatures()).first;
        found->second.histograms.swap(fresh);
    } else if (found->second.histograms.size() != kRegions) {
        // Also when merged: an entry made by the uniformity analysis alone
        // has nothing to keep, so it takes this frame's histograms.
        found->second.histograms.swap(fresh);
    } else if (!merged) {
        // Each of the five stored histograms is averaged with this frame's counterpart, using
        // kHistogramWeight.
        for (uint32_t r = 0; r < kRegions; ++r)
            found->second.histograms[r].average(fresh[r], kHistogramWeight);
    }
    const std::vector<zuml::ColorHistogram>& stored = found->second.histograms;
    // The attributes always come from the stored histograms, so a merged object keeps reporting
    // its colours from before the merge.
    object.setHistogram(stored[kWhole]);
    fillColors(stored[kUpper], "Upper Color", object);
    fillColors(stored[kLower], "Lower Color", object);
    fillColors(stored[kRight], "Right Color", object);
    fillColors(stored[kLeft], "Left Color", object);
    fillColors(stored[kWhole], "Overall Color", object);
}

void ObjectTracker::fillColors(const zuml::ColorHistogram& histogram, const zutl::String& name, Object& object) const
{
    const uint32_t dominant = histogram.getMaxBin();
    object.setAttribute(name, colourText(histogram, dominant));
    object.setAttribute(name + " Percentage", zutl::String::fromFloat(histogram.getValue(dominant), 6));

    const zutl::String secondary = name + " (Secondary)";
    const zutl::String secondaryShare = secondary + " Percentage";
    std::multimap<uint32_t, uint32_t> byCount;
    histogram.getBinValues(byCount);
    // Bins are walked from the largest count down. An empty or all-zero histogram skips the search
    // and leaves both secondary attributes empty.
    if (!byCount.empty() && byCount.rbegin()->first != 0) {
        const float largest = static_cast<float>(byCount.rbegin()->first);
        float dominantHue = 0.f, saturation = 0.f, value = 0.f;
        histogram.binToHSV(dominant, dominantHue, saturation, value);
        auto entry = byCount.rbegin();
        for (++entry; entry != byCount.rend(); ++entry) {
            // Counts are visited in descending order, so once one falls below a third of the
            // largest, none after it can pass. For example, with a largest count of 90, a bin of
            // 30 still passes and a bin of 29 ends the search.
            if (static_cast<float>(entry->first) / largest < kSecondaryShare)
                break;
            float hue = 0.f;
            histogram.binToHSV(entry->second, hue, saturation, value);
            // The first bin whose count is high enough and whose hue differs from the dominant hue
            // by more than kSecondaryHueGap becomes the secondary colour. Hues are compared by
            // plain absolute difference.
            if (std::fabs(dominantHue - hue) > kSecondaryHueGap) {
                object.setAttribute(secondary, colourText(histogram, entry->second));
                object.setAttribute(secondaryShare, zutl::String::fromFloat(histogram.getValue(entry->second), 6));
                return;
            }
        }
    }
    // When no bin qualifies, both secondary attributes are set to empty strings rather than left
    // out.
    object.setAttribute(secondary, zutl::String());
    object.setAttribute(secondaryShare, zutl::String());
}

void ObjectTracker::getAdvancedObjectFeatures(const zuil::FlatImage<1>& grey, const zuml::BoundingBox<int>& box,
                                              Object& object)
{
    // Grey levels of the part of the box inside the image.
    double sd = 0.0;
    int64_t firstColumn = 0, endColumn = 0, firstRow = 0, endRow = 0;
    if (!grey.empty() &&
        clipToImages(box, grey.getWidth(), grey.getHeight(), firstColumn, endColumn, firstRow, endRow)) {
        // Computes the population standard deviation over the clipped pixels: one pass for the
        // mean, a second for the squared differences. n is at least 1 because clipping succeeded.
        const double n = static_cast<double>((endColumn - firstColumn) * (endRow - firstRow));
        uint64_t sum = 0;
        for (int64_t i = firstRow; i < endRow; ++i) {
            const uint8_t* row = grey.mImage.data + static_cast<size_t>(box.y + i) * grey.getWidth();
            for (int64_t j = firstColumn; j < endColumn; ++j)
                sum += row[box.x + j];
        }
        const double mean = static_cast<double>(sum) / n;
        double squares = 0.0;
        for (int64_t i = firstRow; i < endRow; ++i) {
            const uint8_t* row = grey.mImage.data + static_cast<size_t>(box.y + i) * grey.getWidth();
            for (int64_t j = firstColumn; j < endColumn; ++j) {
                const double d = mean - row[box.x + j];
                squares += d * d;
            }
        }
        sd = std::sqrt(squares / n);
    }

    auto found = mFeatures.find(object.mId);
    if (found == mFeatures.end()) {
        found = mFeatures.emplace(object.mId, AdvancedFeatures()).first;
        // A new entry starts the running average at this frame's spread; later frames go through
        // update. An entry made here has no histograms, so getAdvancedColors later replaces them
        // whole.
        found->second.uniformity.setValue(static_cast<float>(sd));
    } else {
        found->second.uniformity.update(static_cast<float>(sd));
    }
    // The smoothed spread is mapped so that a spread of 0 gives 1 and larger spreads give lower
    // values. For example, a spread of 51 gives (255 - 51) / 255 = 0.8.
    const double uniformity = (255.0 - found->second.uniformity.getValue()) / 255.0;
    object.setAttribute("Object Uniformity", zutl::Double(uniformity).toString(6));
}
