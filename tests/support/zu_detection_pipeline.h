// The per-frame steps of the camera pipeline before its background model
// starts (the first 5 s of mode 4), written out step by step for the tests
// that drive detection and tracking the way the pipeline does: frame
// differencing on the grey frame (exclusion zones blanked), closing and
// opening of the foreground, connected components with the 5x5 kernel, the
// 5x11 size filter, confidence from the differencing result, then the
// tracking stage with the programs' parameters. Header-only: link
// zu_detection.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_alloc.h"
#include "zu_conncomp.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zu_tracker_program_params.h"
#include "zuil_FlatImage.h"
#include "zuil_MaskImage.h"
#include "zuml_BoundingBox.h"
#include "zutl_TimeStamp.h"
#include "zuvl_Resolution.h"

namespace zutest {

// The per-frame steps of the pipeline before its background model starts.
class DetectionPipeline {
    static const int32_t kMinWidth = 5;
    static const int32_t kMinHeight = 11;

public:
    DetectionPipeline(uint32_t width, uint32_t height, const ObjectTrackerParams::ZoneList& zones, float sensitivity = 0.5f)
        : mWidth(width), mHeight(height), mZones(zones)
    {
        zu_detection_init(0.5f, 5, 5, 0, 4, &mDetector);
        zu_set_skip_imageq_len(1, &mDetector);
        mDetector.sensitivity = sensitivity;
        ObjectTrackerParams params = zutest::programParams();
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
        zu_image* work = &mMasked.mImage;
        if (!zu_dilate_image(fg, fg, work) || !zu_erode_image(fg, fg, work) || !zu_erode_image(fg, fg, work) ||
            !zu_dilate_image(fg, fg, work))
            return false;
        frame.setImage("Processed Image", *fg, 2);

        zu_vertex* blobs = nullptr;
        uint32_t count = 0;
        if (!zu_conncomp_process(fg, 255, &mDetector.conncomp, &mDetector.kernel, &blobs, &count)) {
            zu_free_vertices(&blobs);
            return false;
        }
        zu_vertex** link = &blobs;
        while (*link != nullptr) {
            zu_vertex* blob = *link;
            if (static_cast<uint32_t>(blob->width) < static_cast<uint32_t>(kMinWidth) ||
                static_cast<uint32_t>(blob->height) < static_cast<uint32_t>(kMinHeight)) {
                *link = blob->next;
                zu_dealloc(blob);
                --count;
                continue;
            }
            zu_bbox box;
            uint32_t changed = 0;
            float share = -1.0f;
            if (zu_vertex_bbox(blob, &box))
                share = zu_image_count(&box, &mDifference.mImage, 1, &changed);
            blob->confidence = changed > 9 && share > 0.15f ? 1.0f : 0.0f;
            link = &blob->next;
        }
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
