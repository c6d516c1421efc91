// VideoProcess: the plug-in base of every analytics stage. A stage takes
// one ProcessFrame at a time through processFrame(), can be enabled and
// disabled, takes its parameters as a ProcessParams, logs through a shared
// logger (not owned) with its name in front, and can time named steps.
//
// Contract of processFrame(): a disabled stage lets the frame pass
// untouched; otherwise reserveFrame() tells the stage of a new frame size or
// scale (onFrameResize, once per change), then onProcessFrame() does the
// work. No exception leaves it except zugpu::Exception: any other is logged,
// the stage is reset (resetProcess; an exception from the reset itself is
// logged as well) and the frame is reported as failed.
//
// Plug-in interface identifiers (compared without regard to case) of the
// stage family are the k...Id constants below; a stage answers supports()
// for each interface it implements. The base answers kVideoProcessId.
//
// A stage is driven by one thread (the frame loop's); nothing here is
// locked. Timing uses the millisecond tick of zutl::LogicClock.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "ProcessFrame.h"
#include "ProcessParams.h"
#include "zupl_Plugin.h"
#include "zupl_PluginPtr.h"
#include "zusl_Map.h"
#include "zusl_Set.h"
#include "zutl_Integer.h"
#include "zutl_Logger.h"
#include "zutl_StatTracker.h"
#include "zutl_String.h"

class VideoProcess : public zupl::Plugin {
public:
    static constexpr const char* kVideoProcessId = "{FC85E573-5EF9-4d3c-8C07-D9068EE85954}";
    static constexpr const char* kTrackerId = "{2568ADEE-B4F4-4db1-9282-9823C1CC390C}";
    static constexpr const char* kAdaptiveBackgroundId = "{E4DFF553-CBB7-4bab-8401-CBFA25555354}";
    static constexpr const char* kEventDetectionId = "{01E77EF4-D2E4-411e-92FB-5B5BD31171C4}";
    static constexpr const char* kClassificationId = "{ED512152-DA9E-43b6-A7FE-352243634713}";
    static constexpr const char* kCollectionId = "{7207013E-24A7-4ac3-A04B-17623102F82D}";
    static constexpr const char* kTrainingId = "{F7382F53-454C-4f39-A255-4DF7DF5B5EE1}";

    typedef std::list<zupl::PluginPtr<VideoProcess>> ProcessList;

    // Disabled, without logger, name or statistics; size 0 x 0, scale 1.
    VideoProcess();
    // An enabled stage is marked disabled; the logger (when set) is given up
    // to 1500 ms to write out its queue.
    ~VideoProcess() override;

    // True for kVideoProcessId, with *out set to this stage.
    bool supports(const char* iid, zupl::Plugin** out) override;

    virtual zutl::String getProcessType() const = 0;
    // "" by default.
    virtual zutl::String getProcessSubtype() const;
    // Enabled, empty mode, type and name getProcessType(), empty payload.
    virtual ProcessParams getDefaultParameters() const;
    // Stores the logger, then answers onSetLogger's answer.
    virtual bool setLogger(zutl::Logger* logger);
    // The next four add nothing by default. getRequiredImageTypes adds, per
    // image a stage needs, its name with the representation bits it needs.
    virtual void getSupportedAttributes(zusl::Set<zutl::String>& attributes) const;
    virtual void getAttributes(zusl::StringMap<zutl::String>& attributes) const;
    virtual void getSupportedImageTypes(zusl::Set<zutl::String>& types) const;
    virtual void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const;
    // The sibling stages; true by default.
    virtual bool setProcesses(const ProcessList& processes);
    // Calls onFrameResize when the frame's size or scale differs from the
    // last one seen (exact comparison), then remembers them.
    virtual void reserveFrame(const ProcessFrame& frame);
    // The stage forgets its state.
    virtual void resetProcess() = 0;
    // Logs, per step in name order, the mean and median of its samples after
    // dropping the 10 oldest; then forgets all statistics.
    virtual void dumpStats();

    bool processFrame(ProcessFrame& frame);
    // onSetParameters; when it accepts: onFrameResize with the last size and
    // scale, the name and the enabled flag from the parameters.
    bool setParameters(const ProcessParams& params);
    // Calls onEnable when the value changes.
    void enable(bool enabled);

    // The line mName + ": " + text to the logger; false without a logger.
    bool log(zutl::LogType level, const zutl::String& text);
    bool log(zutl::LogType level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Start and end of a timed step; a null name does nothing. A step keeps
    // at most its tracker's capacity of samples, the oldest dropped first.
    void captureStats(const char* step);
    void releaseStats(const char* step);

protected:
    // Hooks; the defaults do nothing and accept.
    virtual void onFrameResize(unsigned int width, unsigned int height, double scale);
    virtual bool onProcessFrame(ProcessFrame& frame) = 0;
    virtual bool onSetLogger(zutl::Logger* logger);
    virtual void onEnable(bool enabled);
    virtual bool onSetParameters(const ProcessParams& params);

    zutl::Logger* mLogger;
    zutl::String mName;
    bool mEnabled;
    uint32_t mWidth;
    uint32_t mHeight;
    double mScale;
    std::map<zutl::String, zutl::StatTracker> mStats;
};
