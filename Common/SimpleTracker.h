// SimpleTracker: the per-frame analytics pipeline of every analytics program.
// It finds the moving blobs of a camera frame with the detection core (frame
// differencing, and after 5 s of frame time the background model), hands
// them to the tracking, classification and event-detection stages, returns
// the events the rules raised, keeps the background model learning outside
// the moving objects and puts the debug images clients asked for into the
// frame for the clients of its OutputProxy.
//
// Life: built with the program's logger and TCP port (the client service
// listens from then on when the port is not 0); setParameters once on the
// first frame (before any process); then process once per frame. A failing
// operation answers false and leaves the reason in mLastError as the
// message, ": SimpleTracker (", the line of the failing check and ")".
//
// Ownership: every work image, the detector and the background model are
// members, reallocated only when the frame size or layout changes; on the
// frames the background learns, the tracker's objects are copied into a
// member map kept between frames. Not
// copyable. Main thread only; the OutputProxy has a thread of its own,
// which the pipeline reaches only through updateProxy.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "EventDetector.h"
#include "EventDetectorParams.h"
#include "LogInterface.h"
#include "ObjectMap.h"
#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "OutputProxy.h"
#include "PipelineParams.h"
#include "ProcessFrame.h"
#include "SvmClassification.h"
#include "zu_background.h"
#include "zu_blobs.h"
#include "zu_detection.h"
#include "zuil_FlatImage.h"
#include "zuil_MaskImage.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zusl_Set.h"
#include "zutl_Countdown.h"
#include "zutl_FpsCalculator.h"
#include "zutl_Logger.h"
#include "zutl_StatTracker.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

class SimpleTracker : public LogInterface {
public:
    // The processing parameters a program's start-up fills.
    using Params = PipelineParams;

    // port: the client service's TCP port (0: none); fpsLog: log the
    // processing rate every 10 s. The options set the service's pace (tests).
    SimpleTracker(zutl::Logger* logger, uint32_t port, bool fpsLog);
    SimpleTracker(zutl::Logger* logger, uint32_t port, bool fpsLog, const OutputProxy::Options& proxy);
    virtual ~SimpleTracker();
    SimpleTracker(const SimpleTracker&) = delete;
    SimpleTracker& operator=(const SimpleTracker&) = delete;

    // Hands the logger (may be null) to every part that logs.
    void setLogger(zutl::Logger* logger) override;

    // Applies the parameters to the detection core and the three stages; a
    // failing step leaves the steps before it in force. It refuses only
    // what the checks of PipelineParams.h refuse, with their texts.
    bool setParameters(const Params& params);

    // Processes the frame (its "Native Image" in colour when colour is true,
    // else grey) and appends the frame's new events.
    bool process(ProcessFrame& frame, bool colour, zusl::List<Event>& events);
    // Removes the events below the minimum class confidence while
    // classification runs.
    void filterEvents(zusl::List<Event>& events);
    // The background may learn everywhere but under the grown boxes of the
    // moving objects: 255 there, 0 under them.
    void updateMask(const ObjectMap& objects, zu_image& mask);
    // Rebuilds the exclusion mask for a frame size when it differs.
    void updateMask(uint32_t width, uint32_t height);
    // ZU_BLOBS_MODE_BACKGROUND: forgets the background under old objects
    // that are stable or touch the edge, and removes them from the tracker.
    void pruneObjects(uint32_t position);
    // Drops every object and the background model; ends a lighting change.
    void reset();

    // Puts the debug images the clients asked for (or the frame still
    // names) into the frame and hands it to the clients that are due.
    void updateProxy(Frame& frame);
    // Without clients, after the frame push, and once no record of theirs is
    // alive and the record pool has freed its buffers: gives the heap pages
    // freed since clients were last seen back to the system (mTrimHeap).
    void releaseClientHeap();
    // Stops the client service for good: when this returns its port is
    // closed and its thread has ended. For a program that stops on a fatal
    // error, before it says so.
    void stopClientService();
    // Does nothing.
    void proxyImage(ProcessFrame& frame);
    // Logs the timing statistics of the steps, then the stages'.
    void dumpStats();

    zutl::String mLastError;

private:
    // Tests read and set private state through it.
    friend class SimpleTrackerProbe;

    // The timed steps, in the order of their names in kStepNames.
    enum Step {
        kSetWeight,
        kMaskImage,
        kProcess,
        kCompare,
        kThreshold,
        kClose,
        kConncomp,
        kTracker,
        kClassification,
        kEventDetector,
        kUpdateMask,
        kUpdate,
        kStepCount
    };
    static const char* const kStepNames[kStepCount];

    // Sets mLastError for a failing check and answers false.
    bool fail(const char* message, int line);
    bool fail(PipelineRefusal refusal, int line) { return fail(pipelineRefusalText(refusal), line); }
    // The step's timing record, created on its first use.
    zutl::StatTracker& stats(Step step);
    void startStep(Step step) { stats(step).start(); }
    void stopStep(Step step) { stats(step).stop(); }
    void backgroundImage(ProcessFrame& frame);

    zu_detection mDetector;
    zu_background mBackground;
    zuil::FlatImage<1> mForeground;
    zuil::FlatImage<1> mMasked;
    zuil::FlatImage<1> mDifference;
    zuil::FlatImage<1> mUpdateMask;
    zuil::FlatImage<1> mComparison;
    zuil::FlatImage<4> mMaskedColour;
    zuil::MaskImage mExclusionMask;
    zutl::Countdown mLightingCountdown;
    bool mLightingChange;
    uint8_t mThresholdTable[256];
    int32_t mMinWidth;
    int32_t mMinHeight;
    uint32_t mLastUpdate;
    int32_t mMode;
    float mSceneThreshold;
    zutl::FpsCalculator mFps;
    zutl::Countdown mFpsLogCountdown;
    OutputProxy mProxy;
    std::map<zutl::String, zutl::StatTracker> mStats;
    zutl::StatTracker* mStepStats[kStepCount];
    zusl::List<zuml::Polygon2D<float>> mExclusionZones;
    ObjectTracker mObjectTracker;
    SvmClassification mClassification;
    EventDetector mEventDetector;
    uint16_t mMinClassConfidence;
    bool mClassifying;  // the classification stage is enabled
    // The tracker's objects of the last learning frame, kept between frames
    // so that their entries are reused.
    ObjectMap mObjects;
    // The boxes of updateMask, kept for their capacity.
    std::vector<zuml::BoundingBox<int>> mMaskBoxes;
    // The image names the clients want, kept between frames (a copy is made
    // only when they change).
    zusl::Set<zutl::String> mWantedImages;
    zuvl::Resolution mWantedResolution;
    // Clients were seen since the heap last gave its free pages back; the
    // times it did.
    bool mClientHeapInUse;
    uint32_t mHeapReleases;
    // Hands the heap's free pages back (malloc_trim; tests watch when).
    std::function<void()> mTrimHeap;
};
