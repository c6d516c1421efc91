/*
 * Detects that an asset has left a polygon region by comparing each frame's tiles with learned
 * reference histograms. resize turns the region into a frame-sized mask image, a clipped asset
 * box, a gradient buffer and a row-major grid of tiles. process calls resize whenever the frame
 * size differs from the mask image, or when reset has freed the mask image. Per frame, process
 * crops the grey frame to the asset box and runs Sobel into mGradients. The two fillHistogram
 * overloads then sample each tile's masked values and edge orientations, which compareAndUpdate
 * scores against the tile's references and blends into them. A weighted mean score held below
 * mSensitivity for mRemovalTime reports a removal, and a later score above 0.8 reports a restore
 * and resets learning.
 */
#include "AssetRemoved.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "FrameEventSpy.h"
#include "zu_geometry.h"
#include "zutl_Exception.h"

namespace {

// Degrees per radian, whole, over 10: edge angles times this give the bins.
const unsigned int g_nRad2Deg = 57 / 10;

const uint32_t kColourBins = 48;
const uint32_t kGreyBins = 16;
const uint32_t kEdgeBins = 10;

int64_t clamp64(int64_t v, int64_t low, int64_t high) { return v < low ? low : (v > high ? high : v); }

std::string numberText(double v)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a '.' whatever the program's global locale is.
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

// A fresh sample of n bins, reusing the histogram's storage.
void freshSample(zuml::Histogram& sample, uint32_t bins)
{
    // Rebins only when the count changes, for example from 48 to 16 when colour stops arriving;
    // otherwise clearing keeps the same storage.
    if (sample.getBinCount() != bins)
        sample.setBins(bins);
    else
        sample.clear();
}

}  // namespace

AssetRemoved::AssetRemoved()
    : mSensitivity(0.5f),
      mAssetBox(),
      mChangeStart(0),
      mRemovalTime(0),
      mMask(0),
      mMaskImage(),
      mCropImage(),
      mChangePending(false),
      mValueSample(kColourBins),
      mEdgeSample(kEdgeBins)
{
}

// Starts from the default members, so the assignment below copies only the settings, and the copy
// holds no learned histograms, grid or images.
AssetRemoved::AssetRemoved(const AssetRemoved& other) : AssetRemoved() { *this = other; }

AssetRemoved& AssetRemoved::operator=(const AssetRemoved& other)
{
    if (this == &other)
        return *this;
    mSensitivity = other.mSensitivity;
    mRegion = other.mRegion;
    mRemovalTime = other.mRemovalTime;
    mChangeStart = zutl::ElapsedTime(0);
    // reset frees the mask image, so the next process call finds it invalid and rebuilds mask, box
    // and grid for this copy.
    reset();
    return *this;
}

AssetRemoved::~AssetRemoved()
{
    // Both images are owned by the detector; mGradients and the histograms release their own
    // storage.
    zu_free_image(&mMaskImage);
    zu_free_image(&mCropImage);
}

bool AssetRemoved::setSensitivity(float sensitivity)
{
    // The negated test also turns away NaN, which fails both comparisons.
    if (!(sensitivity >= 0.0f && sensitivity <= 1.0f))
        return false;
    mSensitivity = sensitivity;
    return true;
}

void AssetRemoved::reset()
{
    // Tiles and their boxes stay and only what they learned is dropped; a frame count of 0 brings
    // back the learning threshold of 0.
    for (SubRegion& tile : mSubRegions) {
        tile.mValueHistogram.clear();
        tile.mEdgeHistogram.clear();
        tile.mFrameCount = 0;
    }
    mStatusText = "";
    mChangeStart = zutl::ElapsedTime(0);
    mChangePending = false;
    // Freeing the mask image is what makes process call resize on the next frame.
    zu_free_image(&mMaskImage);
}

zu_bbox AssetRemoved::assetBoxOf(const zuml::Polygon2D<int>& pixels, unsigned int width, unsigned int height)
{
    const int64_t w = FrameEventSpy::pixelSide(width);
    const int64_t h = FrameEventSpy::pixelSide(height);
    // The polygon's box, clipped to the frame before it is measured.
    int64_t minX = pixels[0].x, maxX = pixels[0].x, minY = pixels[0].y, maxY = pixels[0].y;
    // Precondition: the polygon has a vertex, since pixels[0] seeds the extremes.
    for (const zuml::Point2D<int>& p : pixels.getVertices()) {
        minX = p.x < minX ? p.x : minX;
        maxX = p.x > maxX ? p.x : maxX;
        minY = p.y < minY ? p.y : minY;
        maxY = p.y > maxY ? p.y : maxY;
    }
    // Clamped to 0..pixelSide so a region partly off the frame still yields a non-negative width
    // and height; a region wholly off one side collapses to width or height 0.
    minX = clamp64(minX, 0, w);
    maxX = clamp64(maxX, 0, w);
    minY = clamp64(minY, 0, h);
    maxY = clamp64(maxY, 0, h);
    zu_bbox box;
    box.x = static_cast<uint32_t>(minX);
    box.y = static_cast<uint32_t>(minY);
    box.width = static_cast<uint32_t>(maxX - minX);
    box.height = static_cast<uint32_t>(maxY - minY);
    zu_bbox_restrict(&box, width, height);
    return box;
}

AssetRemoved::Grid AssetRemoved::gridOf(const zu_bbox& assetBox)
{
    Grid grid;
    // Aims at 4 x 4 tiles, but no tile side goes below kMinTileSide. Example: a 100 x 40 box gives
    // 25 x 10, raised to 25 x 16, so 4 columns and 40 / 16 = 2 rows, and the bottom 8 rows of the
    // box lie in no tile. A box under 16 pixels wide gives 0 columns.
    grid.tileWidth = assetBox.width / 4;
    grid.tileHeight = assetBox.height / 4;
    grid.tileWidth = grid.tileWidth < kMinTileSide ? kMinTileSide : grid.tileWidth;
    grid.tileHeight = grid.tileHeight < kMinTileSide ? kMinTileSide : grid.tileHeight;
    grid.columns = assetBox.width / grid.tileWidth;
    grid.rows = assetBox.height / grid.tileHeight;
    return grid;
}

bool AssetRemoved::givesArea(const zuml::Polygon2D<float>& region, unsigned int width, unsigned int height)
{
    if (!region.isValid() || width == 0 || height == 0)
        return false;
    const zuml::Polygon2D<int> pixels =
        FrameEventSpy::pixelShape(region, FrameEventSpy::pixelSide(width), FrameEventSpy::pixelSide(height));
    const Grid grid = gridOf(assetBoxOf(pixels, width, height));
    // Uses the same box and grid that resize builds, so true here means process will have at least
    // one tile.
    return grid.columns != 0 && grid.rows != 0;
}

void AssetRemoved::resize(unsigned int width, unsigned int height)
{
    // An invalid region empties mask, grid and box and leaves a 0 x 0 mask image, so process fails
    // before it reads them.
    if (!mRegion.isValid()) {
        mMask.clear();
        mSubRegions.clear();
        zu_resize_image(&mMaskImage, 0, 0, 1, 0);
        mAssetBox = zu_bbox();
        return;
    }
    // A zero size keeps the previous mask and grid.
    if (width == 0 || height == 0)
        return;
    const int w = FrameEventSpy::pixelSide(width);
    const int h = FrameEventSpy::pixelSide(height);
    const zuml::Polygon2D<int> pixels = FrameEventSpy::pixelShape(mRegion, w, h);

    // Painted inside the frame only.
    mMask.clear();
    // Cells get the value 1, the value the spy's hasOverlap tests against; the bounding box limits
    // painting to the frame.
    mMask.addPolygon(pixels, 1, zuml::BoundingBox<int>(0, 0, w, h));
    zu_resize_image(&mMaskImage, width, height, 1, 0);
    if (mMask.hasCells() && zu_image_valid(&mMaskImage)) {
        // Mask cells are copied into the frame-sized mask image as 255 or 0, offset by the mask's
        // origin so that image row top + j matches mask row j.
        const int64_t left = mMask.getOrigin().x;
        const int64_t top = mMask.getOrigin().y;
        for (uint32_t j = 0; j < mMask.getHeight(); ++j) {
            uint8_t* row = mMaskImage.data + static_cast<size_t>(top + j) * width;
            for (uint32_t i = 0; i < mMask.getWidth(); ++i)
                row[left + i] = mMask.getValue(left + i, top + j) != 0 ? 255 : 0;
        }
    }

    mAssetBox = assetBoxOf(pixels, width, height);

    // Inside the frame, so within width x height samples.
    const size_t samples = static_cast<size_t>(mAssetBox.width) * mAssetBox.height;
    // One Sobel sample per asset-box pixel, written row-major with stride mAssetBox.width by
    // process and read the same way by the gradient fillHistogram.
    mGradients.assign(samples, zu_magnitude());

    mSubRegions.clear();
    const Grid grid = gridOf(mAssetBox);
    // Tile (r, c) sits at index r * columns + c. The tiles cover columns * tileWidth by rows *
    // tileHeight from the box's corner, which can leave a strip uncovered.
    mSubRegions.resize(static_cast<size_t>(grid.rows) * grid.columns);
    for (uint32_t r = 0; r < grid.rows; ++r) {
        for (uint32_t c = 0; c < grid.columns; ++c) {
            zu_bbox tile = {mAssetBox.x + c * grid.tileWidth, mAssetBox.y + r * grid.tileHeight, grid.tileWidth,
                            grid.tileHeight};
            zu_bbox_restrict(&tile, width, height);
            // A tile clipped to nothing becomes an empty box; its sample stays empty, so process
            // skips it.
            if (tile.width == 0 || tile.height == 0)
                tile = zu_bbox();
            mSubRegions[static_cast<size_t>(r) * grid.columns + c].mBox = tile;
        }
    }
}

void AssetRemoved::fillHistogram(zuml::Histogram& histogram, const zu_bbox& box, const zu_image& image)
{
    // An unusable image returns before clear, so the histogram keeps what it held; in process,
    // freshSample has already cleared it.
    if (!zu_image_valid(&image) || (image.channels != 1 && image.channels != 4))
        return;
    histogram.clear();
    // Only images of the mask's size are read: the mask indexes them.
    if (image.width != mMaskImage.width || image.height != mMaskImage.height || !zu_image_valid(&mMaskImage))
        return;
    const uint64_t right = static_cast<uint64_t>(box.x) + box.width;
    const uint64_t bottom = static_cast<uint64_t>(box.y) + box.height;
    if (right > image.width || bottom > image.height)
        return;
    const bool colour = image.channels == 4;
    // The bin count must cover the layout: 48 bins for colour, 16 for grey.
    if (histogram.getBinCount() < (colour ? kColourBins : kGreyBins))
        return;
    for (uint32_t y = box.y; y < bottom; ++y) {
        const uint8_t* mask = mMaskImage.data + static_cast<size_t>(y) * image.width;
        const uint8_t* row = image.data + static_cast<size_t>(y) * image.width * image.channels;
        for (uint32_t x = box.x; x < right; ++x) {
            if (mask[x] == 0)
                continue;
            if (colour) {
                const uint8_t* p = row + static_cast<size_t>(x) * 4;
                // Each masked colour pixel adds three counts, each from value / 16: channel 2 to
                // bins 32..47, channel 1 to 16..31 and channel 0 to 0..15. Example: bytes (200,
                // 100, 50) at indices 0..2 give bins 12, 22 and 35. A grey value of 255 gives bin
                // 15.
                histogram.incrementBin(32 + p[2] / 16);
                histogram.incrementBin(16 + p[1] / 16);
                histogram.incrementBin(p[0] / 16);
            } else {
                histogram.incrementBin(row[x] / 16);
            }
        }
    }
}

void AssetRemoved::fillHistogram(zuml::Histogram& histogram, const zu_bbox& box, const zu_magnitude* gradients)
{
    // Unlike the image overload, this one does not clear, so its counts add to what the histogram
    // holds.
    if (!gradients || histogram.getBinCount() < kEdgeBins)
        return;
    // The box must lie inside the asset box, whose samples the array holds.
    if (box.x < mAssetBox.x || box.y < mAssetBox.y ||
        static_cast<uint64_t>(box.x) + box.width > static_cast<uint64_t>(mAssetBox.x) + mAssetBox.width ||
        static_cast<uint64_t>(box.y) + box.height > static_cast<uint64_t>(mAssetBox.y) + mAssetBox.height)
        return;
    // Offsets of the tile within the asset box; the test above ensures the box lies inside it.
    const uint32_t dx = box.x - mAssetBox.x;
    const uint32_t dy = box.y - mAssetBox.y;
    for (uint32_t r = 0; r < box.height; ++r) {
        const zu_magnitude* sample = gradients + static_cast<size_t>(dy + r) * mAssetBox.width + dx;
        for (uint32_t c = 0; c < box.width; ++c) {
            const uint32_t a = static_cast<uint32_t>(std::abs(static_cast<int64_t>(sample[c].x)));
            const uint32_t b = static_cast<uint32_t>(std::abs(static_cast<int64_t>(sample[c].y)));
            // s is |x| + |y|. Up to 99 the sample goes to bin 0. Above that, the first-quadrant
            // angle of (a, b) times g_nRad2Deg (57 / 10, which is 5 in integer arithmetic) plus 1
            // picks a bin of 1 or more, capped at 9. The bin and s go to incrementBin together.
            const uint32_t s = a + b;
            uint32_t bin = 0;
            if (s > 99) {
                bin = static_cast<uint32_t>(zu_fast_atan_quad1(a, b) * static_cast<float>(g_nRad2Deg)) + 1;
                bin = bin > 9 ? 9 : bin;
            }
            histogram.incrementBin(bin, s);
        }
    }
}

float AssetRemoved::compareAndUpdate(zuml::Histogram& reference, const zuml::Histogram& sample, float threshold)
{
    // An empty reference, or one of another size (colour against grey
    // after a day and night switch), takes the sample as it is.
    if (reference.getTotal() == 0 || reference.getBinCount() != sample.getBinCount()) {
        reference = sample;
        return -1.0f;
    }
    // Similarity is 1 minus the L1 distance, so identical histograms give 1.
    const float similarity = 1.0f - reference.distanceTo(sample, zuml::Histogram::L1);
    // Only samples at least as similar as the threshold are blended in, at weight 0.1, so once the
    // threshold is 0.85 a changed scene does not overwrite the reference.
    if (threshold <= similarity)
        reference.average(sample, 0.1f);
    return similarity;
}

int AssetRemoved::process(const zutl::ElapsedTime& time, const zu_image& grey, float& confidence)
{
    const zu_image none = zu_image();
    return process(time, grey, none, confidence);
}

int AssetRemoved::process(const zutl::ElapsedTime& time, const zu_image& grey, const zu_image& colour,
                          float& confidence)
{
    // confidence stays 0 on every answer except Removed and Restored.
    confidence = 0.0f;
    if (!mRegion.isValid()) {
        mStatusText = "Invalid asset region";
        return Failed;
    }
    if (!zu_image_valid(&grey) || grey.channels != 1) {
        mStatusText = "Invalid image";
        return Failed;
    }
    // Resizing here covers both a new frame size and a mask image freed by reset or by a copy.
    if (grey.width != mMaskImage.width || grey.height != mMaskImage.height || !zu_image_valid(&mMaskImage))
        resize(grey.width, grey.height);
    if (mAssetBox.width > grey.width || mAssetBox.height > grey.height) {
        mStatusText = zutl::String::fromFormat("Invalid image dimensions(%ux%u) Asset (%ux%u)", grey.width, grey.height,
                                               mAssetBox.width, mAssetBox.height);
        return Failed;
    }
    // An empty grid, such as a box under 16 pixels each way, also reports an invalid region.
    if (mSubRegions.empty()) {
        mStatusText = "Invalid asset region";
        return Failed;
    }

    // Colour only of the grey frame's size.
    const bool useColour =
        zu_image_valid(&colour) && colour.channels == 4 && colour.width == grey.width && colour.height == grey.height;
    // Crop and Sobel run once per frame over the asset box; each tile is then read from
    // mGradients.
    zu_ensure_image(&mCropImage, mAssetBox.width, mAssetBox.height, 1);
    zu_crop_image(&grey, mAssetBox.x, mAssetBox.y, &mCropImage);
    zu_sobel_image(&mCropImage, mGradients.data());

    double valueSum = 0.0;
    double edgeSum = 0.0;
    uint32_t valueCount = 0;
    uint32_t edgeCount = 0;
    for (SubRegion& tile : mSubRegions) {
        // For a tile's first 11 counted frames the threshold is 0, so any sample with a similarity
        // of 0 or more blends into the references; from the 12th frame on, only samples with
        // similarity 0.85 or more do.
        const float threshold = tile.mFrameCount >= 11 ? 0.85f : 0.0f;
        // The bin count follows the layer used this frame; a switch between colour and grey makes
        // compareAndUpdate re-seed the value reference.
        freshSample(mValueSample, useColour ? kColourBins : kGreyBins);
        fillHistogram(mValueSample, tile.mBox, useColour ? colour : grey);
        // A tile without a masked pixel says nothing about the asset.
        if (mValueSample.getTotal() == 0)
            continue;
        valueSum += compareAndUpdate(tile.mValueHistogram, mValueSample, threshold);
        ++valueCount;
        freshSample(mEdgeSample, kEdgeBins);
        fillHistogram(mEdgeSample, tile.mBox, mGradients.data());
        // A flat tile has no edge reference to compare with yet.
        if (!(tile.mEdgeHistogram.getTotal() == 0 && mEdgeSample.getTotal() == 0)) {
            edgeSum += compareAndUpdate(tile.mEdgeHistogram, mEdgeSample, threshold);
            ++edgeCount;
        }
        // Only tiles with masked pixels count frames.
        ++tile.mFrameCount;
    }

    // A mean below zero comes either from no counted tile or from seeded tiles' -1 scores
    // outweighing the rest.
    const float valueMean = valueCount ? static_cast<float>(valueSum / valueCount) : -1.0f;
    const float edgeMean = edgeCount ? static_cast<float>(edgeSum / edgeCount) : -1.0f;
    if (valueMean < 0.0f || edgeMean < 0.0f) {
        // References just created: no decision, no pending difference.
        mChangeStart = zutl::ElapsedTime(0);
        mChangePending = false;
        return Nothing;
    }

    // Edges weigh 0.7 and values 0.3. Example: a value mean of 0.5 and an edge mean of 0.4 give
    // 0.15 + 0.28 = 0.43; with sensitivity 0.5 that is a difference, and a removal reports
    // confidence 0.57.
    const float m = 0.3f * valueMean + 0.7f * edgeMean;
    // Times are cut to 32 bits, so the subtraction below stays correct across a wrap of the
    // millisecond count.
    const uint32_t now = static_cast<uint32_t>(time.mMilliseconds);
    if (m < mSensitivity) {
        if (!mChangePending) {
            mChangePending = true;
            mChangeStart = zutl::ElapsedTime(now);
        }
        const uint32_t since = now - static_cast<uint32_t>(mChangeStart.mMilliseconds);
        // Removed is answered on every such frame once the difference has lasted mRemovalTime, not
        // just on the first.
        if (mRemovalTime.mMilliseconds > static_cast<int64_t>(since))
            return Nothing;
        confidence = 1.0f - m;
        mStatusText = zutl::String::fromFormat("Confidences:  Edge %f, Value %f", static_cast<double>(edgeMean),
                                               static_cast<double>(valueMean));
        return Removed;
    }
    // A score between mSensitivity and 0.8 keeps a difference pending. Above 0.8 it counts as
    // restored, and reset drops every reference so the region is learned anew.
    if (mChangePending && m > 0.8f) {
        confidence = m;
        reset();
        return Restored;
    }
    return Nothing;
}

zutl::String AssetRemoved::dumpStats()
{
    std::string text;
    for (auto& entry : mStats) {
        // Each tracker gets popFront(10) before its mean and median are written. The map is
        // emptied afterwards, so each call reports only what was gathered since the last one.
        entry.second.popFront(10);
        text += entry.first + " -- mean: " + numberText(entry.second.mean()) +
                ", median: " + numberText(entry.second.median()) + "\n";
    }
    mStats.clear();
    return zutl::String(text);
}
