// Helpers of the rule tests: objects with tracks stamped by frame position
// (as the tracker stamps them), processed frames of a given size and time,
// and two test-only rules: a plain EventSpy (not a frame rule) and a frame
// rule that raises one event per tracked object in its zones and records
// what it saw.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "EventSpy.h"
#include "FrameEventSpy.h"
#include "Object.h"
#include "ProcessFrame.h"
#include "zu_scene_test_util.h"
#include "zuml_BoundingBox.h"
#include "zuml_Polygon2d.h"
#include "zutl_ElapsedTime.h"
#include "zutl_TimeStamp.h"
#include "zuvl_Resolution.h"

namespace zutest {

// A track node: a frame position (ms) and the object's box at it.
struct TrackNode {
    int64_t position;
    zuml::BoundingBox<int> box;
};

inline zutl::TimeStamp positionStamp(int64_t position)
{
    return zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position));
}

// An object of class "Moving" in the given tracking state with one node per
// entry (the first node gives the first-seen time and the first box).
inline Object objectWithTrack(uint32_t id, int32_t state, std::initializer_list<TrackNode> nodes)
{
    Object object;
    object.mId = id;
    object.mState = state;
    for (const TrackNode& node : nodes)
        object.insert(node.box, zusl::List<zutl::Integer>(), positionStamp(node.position));
    return object;
}

// Starts the frame at this position (ms; also its time stamp) and size,
// without objects.
inline void startFrame(ProcessFrame& frame, int64_t position, int32_t width = 320, int32_t height = 240)
{
    frame.clear();
    frame.mResolution = zuvl::Resolution(width, height);
    frame.setTimePosition(positionStamp(position), zutl::ElapsedTime(position));
}

inline void putObject(ProcessFrame& frame, const Object& object)
{
    frame.getObjects()[zutl::Integer(static_cast<int32_t>(object.mId))] = object;
}

inline zuml::Polygon2D<float> polygon(std::initializer_list<std::pair<float, float>> points)
{
    zuml::Polygon2D<float> p;
    for (const auto& xy : points)
        p.addVertex(xy.first, xy.second);
    return p;
}

// A rule that is not a frame rule.
class PlainSpy : public EventSpy {
public:
    explicit PlainSpy(const char* name = "plain") : EventSpy(name, "") {}
    EventSpy* clone() const override { return new PlainSpy(*this); }
    void reset() override {}
    zutl::String getFriendlyName() const override { return "Plain"; }
    bool serialize(zusl::MemIOStream&) const override { return true; }
    bool unserialize(zusl::MemIOStream&) override { return true; }
    void onCreateXML(zutl::String&) const override {}
    void onParseXML(zuxml::DomIterator&) override {}
    void getStatus(zusl::StringMap<zutl::String>& status) override { status = mStatus; }

    zusl::StringMap<zutl::String> mStatus;
};

// A frame rule that raises (or extends) one event per object in state 3 whose
// box centre lies in its zones, and records every run.
class ProbeSpy : public FrameEventSpy {
public:
    explicit ProbeSpy(const char* name = "probe") : FrameEventSpy(name, "") {}
    EventSpy* clone() const override { return new ProbeSpy(*this); }
    zutl::String getFriendlyName() const override { return "Probe"; }
    int getFilterMask() const override { return 0; }
    void getStatus(zusl::StringMap<zutl::String>& status) override { status = mStatus; }
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override { types = mNeeds; }
    void reset() override
    {
        FrameEventSpy::reset();
        ++mResets;
    }
    void internalSpy(const ProcessFrame& frame) override
    {
        mRunPositions.push_back(frame.getPosition().mMilliseconds);
        mFlagsSeen.push_back(frame.mFlags);
        zuml::BoundingBox<int> newest;
        for (const auto& entry : frame.getObjects()) {
            const Object& object = entry.second;
            if (object.mState == 3 && object.newest(newest) && inZones(centreOf(newest)))
                addEventObject(object.mId, frame, mShare, nullptr, nullptr);
        }
    }

    float mShare = 1.0f;
    int mResets = 0;
    std::vector<int64_t> mRunPositions;
    std::vector<uint32_t> mFlagsSeen;
    zusl::StringMap<zutl::String> mStatus;
    zusl::StringMap<zutl::Integer> mNeeds;
};

}  // namespace zutest
