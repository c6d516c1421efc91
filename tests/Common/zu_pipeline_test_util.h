// Helpers of the pipeline tests: a probe into SimpleTracker's private state,
// a scripted grey scene driven frame by frame with the test clock, and the
// check of the pipeline's failure texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ProcessFrame.h"
#include "SimpleTracker.h"
#include "zu_image.h"
#include "zu_memory_logger.h"
#include "zutl_ElapsedTime.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"

class SimpleTrackerProbe {
public:
    static float sceneThreshold(const SimpleTracker& t) { return t.mSceneThreshold; }
    static uint16_t minClassConfidence(const SimpleTracker& t) { return t.mMinClassConfidence; }
    static int32_t minWidth(const SimpleTracker& t) { return t.mMinWidth; }
    static int32_t minHeight(const SimpleTracker& t) { return t.mMinHeight; }
    static uint32_t kernelWidth(const SimpleTracker& t) { return t.mDetector.kernel.width; }
    static uint32_t kernelHeight(const SimpleTracker& t) { return t.mDetector.kernel.height; }
    static float detectorSensitivity(const SimpleTracker& t) { return t.mDetector.sensitivity; }
    static const zu_background& background(const SimpleTracker& t) { return t.mBackground; }
    static const uint8_t* thresholdTable(const SimpleTracker& t) { return t.mThresholdTable; }
    static bool classifying(const SimpleTracker& t) { return t.mClassifying; }
    static void setClassifying(SimpleTracker& t, bool on) { t.mClassifying = on; }
    static bool lightingChange(const SimpleTracker& t) { return t.mLightingChange; }
    static uint32_t lastUpdate(const SimpleTracker& t) { return t.mLastUpdate; }
    static EventDetector& eventDetector(SimpleTracker& t) { return t.mEventDetector; }
    static OutputProxy& proxy(SimpleTracker& t) { return t.mProxy; }
    static uint32_t heapReleases(const SimpleTracker& t) { return t.mHeapReleases; }
    // Replaces the heap's trim (malloc_trim) with the function.
    static void setHeapTrim(SimpleTracker& t, const std::function<void()>& trim) { t.mTrimHeap = trim; }
    static const zu_image& foreground(const SimpleTracker& t) { return t.mForeground.mImage; }
    static const zu_image& difference(const SimpleTracker& t) { return t.mDifference.mImage; }
    static const zu_image& updateMask(const SimpleTracker& t) { return t.mUpdateMask.mImage; }
    // Caps every timing record at what it holds now, so that each behaves
    // as a full one (its oldest sample makes room for the next).
    static void capTimingSamples(SimpleTracker& t)
    {
        for (auto& entry : t.mStats)
            entry.second.maxSamples = static_cast<uint32_t>(entry.second.samples.size());
    }
    static size_t samples(const SimpleTracker& t, const char* step)
    {
        const auto it = t.mStats.find(step);
        return it == t.mStats.end() ? 0 : it->second.samples.size();
    }
};

namespace zutest {

// The text a failing operation leaves: the message, ": SimpleTracker (",
// digits and ")".
inline ::testing::AssertionResult isFailure(const std::string& error, const std::string& message)
{
    const std::string head = message + ": SimpleTracker (";
    if (error.compare(0, head.size(), head) != 0)
        return ::testing::AssertionFailure() << "\"" << error << "\" does not begin with \"" << head << "\"";
    size_t i = head.size();
    const size_t digits = i;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9')
        ++i;
    if (i == digits || i + 1 != error.size() || error[i] != ')')
        return ::testing::AssertionFailure() << "\"" << error << "\" does not end in digits and \")\"";
    return ::testing::AssertionSuccess();
}

// The state of the frame's object of that id, or -100 without one.
inline int32_t stateOf(const ProcessFrame& frame, uint32_t id)
{
    const Object* object = frame.getObjects().findObject(id);
    return object != nullptr ? object->mState : -100;
}

// A grey scene of width x height run through a pipeline, one frame per call,
// with the logic clocks at the frame's position. The clock is frozen before
// the pipeline is built, so its countdowns start at tick 0.
class PipelineScene {
public:
    PipelineScene(uint32_t width, uint32_t height, int32_t mode = ZU_BLOBS_MODE_BOTH)
        : clock(0, 0), tracker(&logger, 0, false), mWidth(width), mHeight(height), mImage{}
    {
        zu_init_image(&mImage, width, height, 1);
        params.mode = mode;
    }
    ~PipelineScene() { zu_free_image(&mImage); }
    PipelineScene(const PipelineScene&) = delete;
    PipelineScene& operator=(const PipelineScene&) = delete;

    bool configure() { return tracker.setParameters(params); }

    void fill(uint8_t level) { std::memset(mImage.data, level, mImage.size); }
    void rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t level)
    {
        for (uint32_t row = y; row < y + h && row < mHeight; ++row)
            for (uint32_t col = x; col < x + w && col < mWidth; ++col)
                mImage.data[row * mWidth + col] = level;
    }
    // One frame of the current picture at the position (ms).
    bool step(uint32_t position)
    {
        clock.setTick(position);
        clock.setWallMilliseconds(position);
        frame.clear();
        frame.mResolution = zuvl::Resolution(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight));
        frame.setImage("Native Image", mImage, 2);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        events.clear();
        return tracker.process(frame, false, events);
    }
    // A background that alternates by 20 grey levels around 120 every frame,
    // from 0 to the position: below the differencing threshold, but it gives
    // every pixel a deviation the comparison can measure against.
    void learn(uint32_t until, uint32_t period = 100)
    {
        for (uint32_t p = 0; p <= until; p += period) {
            fill((p / period) % 2 == 0 ? 100 : 140);
            ASSERT_TRUE(step(p)) << tracker.mLastError;
        }
    }
    // The detections handed to the tracker on the last frame.
    std::vector<zu_vertex> detections() const
    {
        std::vector<zu_vertex> out;
        uint32_t count = 0;
        for (const zu_vertex* v = frame.getUntracked("Moving", count); v != nullptr; v = v->next)
            out.push_back(*v);
        return out;
    }
    std::string attribute(const char* name) const { return frame.getAttribute(name); }

    zutl::ManualLogicClock clock;
    MemoryLogger logger;
    SimpleTracker tracker;
    SimpleTracker::Params params;
    ProcessFrame frame;
    zusl::List<Event> events;

private:
    uint32_t mWidth;
    uint32_t mHeight;
    zu_image mImage;
};

}  // namespace zutest
