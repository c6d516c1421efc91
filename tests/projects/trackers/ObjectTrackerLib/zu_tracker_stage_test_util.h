// Helpers of the object-tracking stage tests: the logger that keeps its lines
// (zu_memory_logger.h) and frames built the way the pipeline builds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_image.h"
#include "zu_memory_logger.h"
#include "zuml_BoundingBox.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_TimeStamp.h"
#include "zuvl_Resolution.h"

namespace zutest {

// One frame of a still scene of the given size: the grey "Native Image", the
// time position and the size, as the frame loop fills them; detections are
// added with detect().
class SceneFrame {
public:
    SceneFrame(uint32_t width = 320, uint32_t height = 240, uint8_t level = 120) : mBackground{}
    {
        zu_resize_image(&mBackground, width, height, 1, level);
    }
    ~SceneFrame() { zu_free_image(&mBackground); }
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // Clears the frame and starts the one at this position (ms).
    ProcessFrame& begin(int64_t position)
    {
        frame.clear();
        frame.mResolution =
            zuvl::Resolution(static_cast<int32_t>(mBackground.width), static_cast<int32_t>(mBackground.height));
        frame.setImage("Native Image", mBackground, 2);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        return frame;
    }
    void detect(int x, int y, int w, int h, float confidence = 1.0f, const char* className = "Moving")
    {
        frame.addUntracked(zuml::BoundingBox<int>(x, y, w, h), className, confidence);
    }

    ProcessFrame frame;

private:
    zu_image mBackground;
};

// The state of an object of the frame, or -100 when it has none.
inline int32_t stateOf(const ProcessFrame& frame, uint32_t id)
{
    const Object* object = frame.getObjects().findObject(id);
    return object != nullptr ? object->mState : -100;
}

}  // namespace zutest
