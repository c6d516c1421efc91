// AssetRemoved: the removed-object detector of one asset region. It splits
// the region's box (clipped to the frame) into at most 4 x 4 tiles of at
// least 16 pixels and keeps per tile a reference histogram of pixel values
// (48 colour bins, or 16 grey bins) and one of edge orientations (10 bins),
// learned from the frames it is fed. Each frame is compared with them:
// unchanged (1), changed but not yet for the removal time (1), removed (2),
// restored after a difference (3), or a failure (0, reason in mStatusText).
//
// Tiles with no masked pixel take no part in the means; an edge reference
// that is still empty (every sample so far flat) is left out until it gets
// one; a frame in which every tile is left out of a mean, or whose references
// were just (re)created, cancels a pending difference and answers 1. A value
// histogram of another size than its reference (day and night: colour and
// grey) re-seeds the reference. A region whose grid is empty (fewer than
// three points, or a box below 16 pixels, or off the frame) answers 0,
// "Invalid asset region". Frame times are 32-bit millisecond counts; the
// time since a difference began is taken modulo 2^32.
//
// A plain class held by value in AssetRemovedSpy; its members are public for
// the start-up that builds it. It owns its images and gradients; copies
// share nothing and learn anew. One thread at a time; a frame allocates
// nothing once the detector is sized.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zu_image.h"
#include "zuml_Histogram.h"
#include "zuml_Mask2d.h"
#include "zuml_Polygon2d.h"
#include "zutl_ElapsedTime.h"
#include "zutl_StatTracker.h"
#include "zutl_String.h"

class AssetRemoved {
public:
    enum Result { Failed = 0, Nothing = 1, Removed = 2, Restored = 3 };

    struct SubRegion {
        SubRegion() : mValueHistogram(48), mEdgeHistogram(10), mBox(), mFrameCount(0) {}

        zuml::Histogram mValueHistogram;
        zuml::Histogram mEdgeHistogram;
        zu_bbox mBox;
        unsigned int mFrameCount;
    };

    AssetRemoved();
    // A detector with the settings of other (sensitivity, region, removal
    // time) that learns anew.
    AssetRemoved(const AssetRemoved& other);
    AssetRemoved& operator=(const AssetRemoved& other);
    virtual ~AssetRemoved();

    // Accepts 0..1; false (old value kept) otherwise.
    bool setSensitivity(float sensitivity);
    // Forgets everything learned; the next frame rebuilds mask and grid.
    void reset();
    // Mask, box, gradients and grid for a frame of this size.
    void resize(unsigned int width, unsigned int height);
    // True when the region's grid in a frame of this size holds a tile (a
    // region of three points or more whose box, clipped to the frame, is at
    // least kMinTileSide pixels each way); otherwise every frame fails with
    // "Invalid asset region" and no removal is detected. The web page's
    // settings program refuses such a zone too.
    static bool givesArea(const zuml::Polygon2D<float>& region, unsigned int width, unsigned int height);
    // Value histogram of the masked pixels of the box (1 or 4 channels; an
    // image of another size than the mask is skipped).
    void fillHistogram(zuml::Histogram& histogram, const zu_bbox& box, const zu_image& image);
    // Edge-orientation histogram of the box from the asset box's gradients
    // (added to what the histogram holds).
    void fillHistogram(zuml::Histogram& histogram, const zu_bbox& box, const zu_magnitude* gradients);
    // Similarity of sample to reference (-1 when the reference was seeded),
    // blending sample in when the similarity reaches threshold.
    float compareAndUpdate(zuml::Histogram& reference, const zuml::Histogram& sample, float threshold);
    // One frame: grey (one channel) and colour (four, or an empty record).
    int process(const zutl::ElapsedTime& time, const zu_image& grey, const zu_image& colour, float& confidence);
    int process(const zutl::ElapsedTime& time, const zu_image& grey, float& confidence);
    // One line per statistic, then the statistics are emptied.
    zutl::String dumpStats();

    float mSensitivity;
    zuml::Polygon2D<float> mRegion;
    zu_bbox mAssetBox;
    std::vector<SubRegion> mSubRegions;
    zutl::String mStatusText;
    zutl::ElapsedTime mChangeStart;
    zutl::ElapsedTime mRemovalTime;
    zuml::Mask2D<int> mMask;
    zu_image mMaskImage;
    zu_image mCropImage;
    std::vector<zu_magnitude> mGradients;
    std::map<std::string, zutl::StatTracker> mStats;

    // A difference is pending (its start is mChangeStart).
    bool isChangePending() const { return mChangePending; }

private:
    static constexpr uint32_t kMinTileSide = 16;

    // Tiles of the grid over the asset box: their side and how many.
    struct Grid {
        uint32_t tileWidth;
        uint32_t tileHeight;
        uint32_t columns;
        uint32_t rows;
    };

    // The box of the region's pixel polygon (of three points or more) in a
    // frame of this size, clipped to the frame.
    static zu_bbox assetBoxOf(const zuml::Polygon2D<int>& pixels, unsigned int width, unsigned int height);
    static Grid gridOf(const zu_bbox& assetBox);

    bool mChangePending;
    // Scratch samples, kept to spare allocations per frame.
    zuml::Histogram mValueSample;
    zuml::Histogram mEdgeSample;
};
