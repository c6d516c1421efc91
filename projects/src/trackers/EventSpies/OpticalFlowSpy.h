// OpticalFlowSpy: the frame rule that sums two histograms an earlier stage
// leaves in every frame's attributes, "ResidualMotion" (8 values) and
// "ResidualEntropy" (5 values), each a list of decimal numbers separated by
// ",", over a scene and over a clip, and reports the normalised sums of each
// span as an event whose description is the histogram text. A scene ends at a
// frame flagged 0x100 (scene change) or 0x1 (end of clip), a clip at a frame
// flagged 0x1. A span whose sums total less than 10 closes without an event.
// The rule looks at no object; it uses nothing of the frame-rule settings.
//
// Nothing in these programs writes the two attributes or the two flags, so
// the rule stays silent there; it is present for the rule holder.
//
// Binary form: the rule base's records alone (the frame-rule records are not
// part of it). XML: <tag><EventSpy>..</EventSpy></tag>.
//
// Copies have the settings and fresh sums. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"

class OpticalFlowSpy : public FrameEventSpy {
public:
    typedef std::pair<zutl::TimeStamp, zutl::ElapsedTime> TimePosition;

    static const size_t kMotionBins = 8;
    static const size_t kEntropyBins = 5;

    OpticalFlowSpy();
    // The frame-rule part of other; sums and span starts as new.
    OpticalFlowSpy(const OpticalFlowSpy& other);
    OpticalFlowSpy& operator=(const OpticalFlowSpy& other);
    ~OpticalFlowSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // The rule base's element inside the tag; a null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    // Reads every "EventSpy" child through the rule base's reader (the
    // frame-rule keys included, without first setting the size shares and the
    // alarm-blobs switch back); false for a document without children or a
    // refused child.
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then every sum 0 and the clip begun anew at the next
    // frame; the scene start stays.
    void reset() override;
    zutl::String getFriendlyName() const override;
    // Write and read nothing.
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;

    // Each element divided by the sum of all, as doubles of six significant
    // digits separated by ", "; empty when the sum is below 10.
    static zutl::String printBins(const std::vector<float>& bins);

    const std::vector<float>& getSceneMotionBins() const { return mSceneMotionBins; }
    const std::vector<float>& getSceneEntropyBins() const { return mSceneEntropyBins; }
    const std::vector<float>& getClipMotionBins() const { return mClipMotionBins; }
    const std::vector<float>& getClipEntropyBins() const { return mClipEntropyBins; }
    const TimePosition& getSceneStart() const { return mSceneStart; }
    const TimePosition& getClipStart() const { return mClipStart; }

private:
    void clearSums();
    // Raises the event of a span from start to the frame; nothing for an
    // empty text.
    void reportSpan(const TimePosition& start, const char* label, const zutl::String& text, const ProcessFrame& frame);

    std::vector<float> mSceneMotionBins = std::vector<float>(kMotionBins, 0.0f);
    std::vector<float> mSceneEntropyBins = std::vector<float>(kEntropyBins, 0.0f);
    std::vector<float> mClipMotionBins = std::vector<float>(kMotionBins, 0.0f);
    std::vector<float> mClipEntropyBins = std::vector<float>(kEntropyBins, 0.0f);
    // A zero time stamp: not begun.
    TimePosition mSceneStart;
    TimePosition mClipStart;
};
