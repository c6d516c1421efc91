// The per-frame steps of the camera pipeline before its background model
// starts (the first 5 s of mode 4), for the tests that drive detection and
// tracking the way the pipeline does: frame differencing on the grey frame
// (exclusion zones blanked), the pipeline's own cleaning and blob steps
// (zu_blobs) at the programs' minimum size, then the tracking stage with the
// programs' parameters. Header-only: link zu_detection.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_blobs.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zuil_FlatImage.h"
#include "zuil_MaskImage.h"
#include "zuml_BoundingBox.h"
#include "zutl_TimeStamp.h"
#include "zuvl_Resolution.h"

namespace zutest {

// The per-frame steps of the pipeline before its background model starts.
class DetectionPipeline {
public:
    DetectionPipeline(uint32_t width, uint32_t height, const ObjectTrackerParams::ZoneList& zones,
                      float sensitivity = 0.5f)
        : mWidth(width), mHeight(height), mZones(zones)
    {
        zu_blobs_init_detector(ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &mDetector);
        mDetector.sensitivity = sensitivity;
        ObjectTrackerParams params = ObjectTrackerParams::programDefaults();
        params.occlusionZones = zones;
        mTracker.setParameters(ProcessParams(params));
        mGrey.resize(width, height);
    }
    ~DetectionPipeline() { zu_detection_deinit(&mDetector); }
    DetectionPipeline(const DetectionPipeline&) = delete;
    DetectionPipeline& operator=(const DetectionPipeline&) = delete;

    // One frame of width x height grey levels at the position (ms); false
    // when a step failed.
    bool step(const uint8_t* luma, int64_t position)
    {
        std::memcpy(mGrey.mImage.data, luma, mGrey.mImage.size);
        frame.clear();
        frame.mResolution = zuvl::Resolution(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight));
        frame.setImage("Native Image", mGrey.mImage, 2);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        if (!mMasked.resize(mWidth, mHeight) || !mForeground.resize(mWidth, mHeight) ||
            !mDifference.resize(mWidth, mHeight))
            return false;
        if (mExclusion.getWidth() != mWidth || mExclusion.getHeight() != mHeight) {
            mExclusion.setMaskPolygons(mZones);
            mExclusion.resize(mWidth, mHeight);
        }
        const zu_image* input = &mGrey.mImage;
        if (!mZones.empty()) {
            if (!mExclusion.maskImage<1>(mGrey, mMasked))
                return false;
            input = &mMasked.mImage;
        }
        if (!zu_process(input, &mForeground.mImage, &mDifference.mImage, &mDetector))
            return false;

        // More than 9 foreground pixels are assumed while differencing alone.
        zu_image* fg = &mForeground.mImage;
        if (!zu_blobs_clean(fg, &mMasked.mImage, kMode, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT))
            return false;
        frame.setImage("Processed Image", *fg, 2);

        zu_vertex* blobs = nullptr;
        uint32_t count = 0;
        if (!zu_blobs_find(fg, &mDifference.mImage, ZU_BLOBS_MIN_WIDTH, ZU_BLOBS_MIN_HEIGHT, &mDetector, &blobs,
                           &count))
            return false;
        mDetections.clear();
        for (const zu_vertex* blob = blobs; blob != nullptr; blob = blob->next)
            mDetections.emplace_back(blob->x, blob->y, blob->width, blob->height);
        frame.spliceUntracked(&blobs, "Moving", 0xFFFFFFFFu);
        return mTracker.processFrame(frame);
    }

    const ObjectMap& objects() const { return frame.getObjects(); }
    // The boxes handed to the tracker in the last frame (after the size
    // filter), as the tracker reads them.
    const std::vector<zuml::BoundingBox<int>>& detections() const { return mDetections; }
    // The differencing result and the foreground ("Processed Image") of the
    // last frame.
    const zu_image& difference() const { return mDifference.mImage; }
    const zu_image& foreground() const { return mForeground.mImage; }

    ProcessFrame frame;

private:
    // The programs' mode: differencing, then the background comparison.
    static const int32_t kMode = ZU_BLOBS_MODE_BOTH;

    uint32_t mWidth;
    uint32_t mHeight;
    ObjectTrackerParams::ZoneList mZones;
    zu_detection mDetector{};
    zuil::FlatImage<1> mGrey;
    zuil::FlatImage<1> mMasked;
    zuil::FlatImage<1> mForeground;
    zuil::FlatImage<1> mDifference;
    zuil::MaskImage mExclusion;
    ObjectTracker mTracker;
    std::vector<zuml::BoundingBox<int>> mDetections;
};

}  // namespace zutest
