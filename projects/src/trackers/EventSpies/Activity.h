// Activity: the frame rule that watches activity in its zones. By its type it
// raises one event per tracked object that has moved far enough from where it
// was first seen (NewObject), one per such object once it has disappeared
// (DeadObject), or one for the set of objects in the zones when their number
// changes (Delta) or exceeds max-activity (Threshold). Type -1 (unknown)
// raises nothing.
//
// Object tests (objects in ascending id; an object without a newest box is
// skipped): NewObject and DeadObject take tracked objects (state above InLimbo)
// with more than two track nodes, inside the zones, within the size limits,
// moved more than min-distance pixels (centre of the newest box against the
// centre of the first box, rounded) and at least min-age old; classes only
// choose the confidence. Delta and Threshold count tracked objects inside the
// zones, of the rule's classes, within the size limits (with alarm-blobs,
// equal boxes count once).
//
// Binary form: the bases' records, then the type and max-activity (Integer).
// XML: <tag><EventSpy>..</EventSpy><type/><max-activity/></tag>.
//
// One thread at a time; the rule's members have no lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "FrameEventSpy.h"
#include "Frame.h"
#include "ProcessFrame.h"
#include "zutl_Integer.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"

class Activity : public FrameEventSpy {
public:
    enum Type : int32_t { Unknown = -1, Delta = 0, NewObject = 1, DeadObject = 2, Threshold = 3 };

    // Empty name and description, type unknown, max-activity 1.
    Activity();
    // minDistance in pixels.
    Activity(const char* name, const char* description, Type type, unsigned int maxActivity, unsigned int minDistance);
    // Settings only: the copy is sized again on its first frame and has no
    // run-time state.
    Activity(const Activity& other);
    // Settings; the count and the running event start afresh, the
    // disappeared-object frames stay.
    Activity& operator=(const Activity& other);
    ~Activity() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then the count and the disappeared-object frames.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;

    // "Delta", "NewObject", "DeadObject", "Threshold"; "Unknown" otherwise.
    static zutl::String typeToString(const Type& type);
    // Exact, case-sensitive; Unknown for any other text.
    static Type stringToType(const char* text);

    // One shared copy of the frame for every object that qualifies in it.
    zutl::SmartPtr<Frame> getFramePtr(const Frame& frame);

    Type mType;
    zutl::Integer mMaxActivity;

    int32_t getLastCount() const { return mLastCount; }
    uint32_t getEventId() const { return mEventId; }

private:
    // NewObject and DeadObject: the object moved far enough, long enough.
    bool qualifies(const Object& object, const zuml::BoundingBox<int>& newest);
    // Delta and Threshold: the object is counted.
    bool counted(const Object& object, const zuml::BoundingBox<int>& newest);
    bool hasRuleClass(const Object& object) const;
    void raiseCount(const ProcessFrame& frame, int32_t count);

    int32_t mLastCount;
    uint32_t mEventId;
    std::map<uint32_t, zutl::SmartPtr<Frame>> mObjectFrames;
    zutl::SmartPtr<Frame> mFramePtr;
    // Scratch of the counting modes, kept to spare allocations per frame.
    std::vector<uint32_t> mCountedIds;
    std::vector<zuml::BoundingBox<int>> mCountedBoxes;
};
