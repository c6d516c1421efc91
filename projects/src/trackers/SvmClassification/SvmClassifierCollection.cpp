// The collection side of SvmClassifier: crops kept per object while
// collecting, tracks turned into training samples, the background slots and
// the grid cell table.
#include "SvmClassifier.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "zu_image.h"
#include "zuil_Conversion.h"
#include "zuml_Median.h"
#include "zuml_Utility.h"
#include "zutl_TimeStamp.h"

namespace {

const uint32_t kColour = 1;
// The smallest side of a patch; a smaller box is grown about its centre.
const int64_t kMinPatchSide = 8;
const uint32_t kTileHeight = 60;
const int32_t kTiles = 10;
const int32_t kTileGap = 2;
// A track needs more frames than this, and more than 1 s of age...
const size_t kMinTrackFrames = 10;
// ...and this many records after cleaning.
const int32_t kMinCleanRecords = 5;

// Feature 2 decides which frames of a track look like the rest.
const int32_t kCleaningFeature = 2;

template <class T>
void eraseFront(zusl::List<T>& list, size_t k)
{
    for (size_t i = 0; i < k && !list.empty(); ++i)
        list.pop_front();
}

template <class T>
void eraseBack(zusl::List<T>& list, size_t k)
{
    for (size_t i = 0; i < k && !list.empty(); ++i)
        list.pop_back();
}

}  // namespace

void SvmClassifier::collectPatch(ObjectInfo& info, const Object& object, const ProcessFrame& frame,
                                 const zutl::String& imageName, const ObjectFeatures& features)
{
    DataUnit& data = info.data;
    // The two lists are capped together, so a crop and its feature record are only ever added as a
    // pair and stay at matching positions.
    if (data.patches.size() >= kMaxTrackFrames || data.features.size() >= kMaxTrackFrames)
        return;
    zuml::BoundingBox<int> box(0, 0, 0, 0);
    object.newest(box);
    int64_t x = box.x, y = box.y, w = box.width, h = box.height;
    // For example, a 4-pixel-wide side gives dx = (8 - 4) / 2 + 1 = 3, so x moves 3 left and the
    // width grows to 10. A side already wider than 8 gets a negative shift and shrinks toward 10
    // instead.
    if (w < kMinPatchSide || h < kMinPatchSide) {
        // Both sides are recomputed, so the patch keeps the box's centre and
        // comes out about 10 x 10.
        const int64_t dx = (kMinPatchSide - w) / 2 + 1;
        const int64_t dy = (kMinPatchSide - h) / 2 + 1;
        x -= dx;
        y -= dy;
        w += 2 * dx;
        h += 2 * dy;
    }
    // A grown box that starts left of or above the image is skipped, not clamped, so objects at
    // the top or left border can yield no crop.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || !frame.isImageSet(imageName, kColour))
        return;
    const zu_image& colour = frame.getMultiImage(imageName).getFlatColor().mImage;
    // Only a four-channel colour image that holds the whole box is cropped. Otherwise the frame
    // adds neither a patch nor features.
    if (colour.channels != 4 || x + w > colour.width || y + h > colour.height)
        return;
    zuil::FlatImage<4> patch;
    if (!patch.resize(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) ||
        !zu_crop_image(&colour, static_cast<uint32_t>(x), static_cast<uint32_t>(y), &patch.mImage))
        return;
    // The swap hands the cropped pixels to the new list entry and leaves the local image empty.
    data.patches.push_back(zuil::FlatImage<4>());
    std::swap(data.patches.back().mImage, patch.mImage);
    // Refreshed on every collected frame, so the age is the object's age at its latest crop.
    data.age = object.age();
    data.features.push_back(features);
}

zusl::List<TrainingData> SvmClassifier::extractTrainingData()
{
    zusl::List<TrainingData> samples;
    // splice moves every node, leaving the kept list empty for the next collection.
    samples.splice(samples.end(), mSamples);
    // Re-arms the one-time "full" warning for the next time the list fills.
    mSamplesFullWarned = false;
    return samples;
}

bool SvmClassifier::insertData(int32_t id, DataUnit& data, bool background)
{
    if (!background) {
        // For example, a track of exactly 10 frames fails the "more than 10" test and is treated
        // as done (true) without a sample.
        if (data.features.size() <= kMinTrackFrames || data.patches.size() <= kMinTrackFrames ||
            !(data.age > zutl::ElapsedTime::fromSeconds(1.0)))
            return true;
        // Only object tracks are trimmed; background slots keep their ends.
        trimTrainObjectTracks(data);
    }
    // No record, no median and nothing to learn from.
    if (data.features.empty())
        return false;
    const int32_t left = sanitizeData(data);
    // Background data is kept whatever the number of records that survive cleaning.
    if (left < kMinCleanRecords && !background)
        return false;
    if (mSamples.size() >= kMaxSamples) {
        if (!mSamplesFullWarned) {
            mSamplesFullWarned = true;
            log(zutl::LOG_WARN, zutl::String::fromFormat("Training data full (%u samples): further samples are dropped",
                                                         static_cast<unsigned>(kMaxSamples)));
        }
        return false;
    }
    zuil::FlatImage<4> montage;
    // A montage that cannot be made still returns true, but no sample is stored.
    if (!createMontage(montage, data.patches, id, static_cast<int32_t>(data.age.mMilliseconds / 30)))
        return true;
    data.montage = montage;

    mSamples.push_back(TrainingData(&data.features, 0, nullptr, zutl::TimeStamp::systemTime()));
    TrainingData& sample = mSamples.back();
    // No JPEG encoder is linked: the sample keeps an empty picture then.
    zuil::convert(data.montage, sample.image);
    if (background)
        sample.text = kNoiseClass;
    return true;
}

void SvmClassifier::trimTrainObjectTracks(DataUnit& data)
{
    // For example, 40 records give k = floor(2.0) = 2, leaving 36. Below 20 records k is 0 and
    // nothing is cut. The patch list is cut by the same k, computed from the feature count.
    const size_t k = static_cast<size_t>(std::floor(0.05f * static_cast<float>(data.features.size())));
    if (k < 1)
        return;
    eraseFront(data.features, k);
    eraseBack(data.features, k);
    eraseFront(data.patches, k);
    eraseBack(data.patches, k);
}

int32_t SvmClassifier::sanitizeData(DataUnit& data)
{
    if (data.features.empty())
        return 0;
    std::vector<int32_t> values;
    values.reserve(data.features.size());
    for (const ObjectFeatures& f : data.features)
        values.push_back(f.getFeatureVal(kCleaningFeature));
    const int32_t m = zuml::median(values);
    // For example, values 100, 104 and 180 have median 104 and half = 52. The record at 180 is 76
    // away, so it and its patch are dropped.
    const int64_t half = zuml::roundToInt32(static_cast<float>(m) * 0.5f);

    auto feature = data.features.begin();
    auto patch = data.patches.begin();
    while (feature != data.features.end()) {
        const int64_t off = static_cast<int64_t>(feature->getFeatureVal(kCleaningFeature)) - m;
        const bool drop = (off < 0 ? -off : off) > half;
        feature = drop ? data.features.erase(feature) : std::next(feature);
        // Patches advance in step with the feature records, so a dropped record takes the patch at
        // the same position. Once the patches run out, only feature records are filtered.
        if (patch != data.patches.end())
            patch = drop ? data.patches.erase(patch) : std::next(patch);
    }
    return static_cast<int32_t>(data.features.size());
}

bool SvmClassifier::createMontage(zuil::FlatImage<4>& montage, const zusl::List<zuil::FlatImage<4>>& patches, int32_t,
                                  int32_t)
{
    const size_t n = patches.size();
    if (n < 2)
        return false;
    // For example, 20 patches give step 2, so every second patch is sampled. With 5 patches the
    // step is 0.5, and every patch lands on a consecutive tile.
    const float step = static_cast<float>(n) / static_cast<float>(kTiles);
    std::vector<int32_t> widths;
    widths.reserve(n);
    for (const zuil::FlatImage<4>& p : patches)
        widths.push_back(zuml::roundToInt32(static_cast<float>(p.getWidth()) * static_cast<float>(kTileHeight) /
                                            static_cast<float>(p.getHeight())));
    const int64_t mw = zuml::median(widths);
    // For example, mw = 30 gives a strip 10 * 30 + 10 * 2 = 320 pixels wide.
    const int64_t width = kTiles * mw + kTiles * kTileGap;
    if (mw <= 0 || width > UINT32_MAX || !montage.resize(static_cast<uint32_t>(width), kTileHeight, 0))
        return false;

    std::vector<const zuil::FlatImage<4>*> byIndex;
    byIndex.reserve(n);
    for (const zuil::FlatImage<4>& p : patches)
        byIndex.push_back(&p);
    zuil::FlatImage<4> tile;
    if (!tile.resize(static_cast<uint32_t>(mw), kTileHeight, 0))
        return false;
    int64_t x = 0;
    float position = 0.0f;
    size_t i = 0;
    for (;;) {
        // i only moves forward: a rounded position at or behind i just takes the next patch. For
        // example, with n = 20, patches 0, 2, …, 18 fill the ten tiles, and patch 19 falls at the
        // eleventh x.
        const size_t target = static_cast<size_t>(static_cast<double>(position) + 0.5);
        if (target > i)
            i = target < n - 1 ? target : n - 1;
        // A tile that does not fit the strip (the eleventh) is left out.
        if (zu_scale_image(&byIndex[i]->mImage, &tile.mImage))
            zu_paste_image(&tile.mImage, static_cast<uint32_t>(x), 0, &montage.mImage);
        if (++i >= n)
            break;
        x += mw + kTileGap;
        position += step;
    }
    return true;
}

void SvmClassifier::startBkgCollection()
{
    // A non-zero frame count blocks a restart until stopBkgCollection resets it.
    if (mBackgroundFrames != 0)
        return;
    mCollectingBackground = true;
    // The slots are replaced by 24 fresh records, discarding anything from an earlier run.
    mBackgroundSlots.assign(kBackgroundSlots, ObjectInfo());
}

void SvmClassifier::stopBkgCollection()
{
    mBackgroundFrames = 0;
    mCollectingBackground = false;
    mBackgroundSlots.clear();
}

void SvmClassifier::insertBkgPatchesToTrainData() { handOverBackgroundSlots(); }

void SvmClassifier::handOverBackgroundSlots()
{
    // Every slot goes in with id 0 and the background flag, so it skips the length and age checks
    // and is labelled "zu-noise".
    for (ObjectInfo& slot : mBackgroundSlots)
        if (slot.data.patches.size() > 1)
            insertData(0, slot.data, true);
}

void SvmClassifier::generateBkgTrainPatches(ProcessFrame&, const zutl::String&) {}

void SvmClassifier::initGridIndices(uint32_t width, uint32_t height)
{
    // Once two background frames have been counted, the table stays fixed even if the image size
    // changes.
    if (mBackgroundFrames >= 2)
        return;
    // Rounds up, e.g. width 5 gives 3 cells across and a table 6 entries wide.
    const uint32_t cellsAcross = width / 2 + width % 2;
    const uint32_t cellsDown = height / 2 + height % 2;
    mGridIndices.assign(2 * static_cast<size_t>(cellsDown),
                        std::vector<uint32_t>(2 * static_cast<size_t>(cellsAcross)));
    // For example, in a table 3 cells across, entry (y = 3, x = 4) gets (3 / 2) * 3 + 4 / 2 = 5.
    for (size_t y = 0; y < mGridIndices.size(); ++y)
        for (size_t x = 0; x < mGridIndices[y].size(); ++x)
            mGridIndices[y][x] = static_cast<uint32_t>((y / 2) * cellsAcross + x / 2);
}
