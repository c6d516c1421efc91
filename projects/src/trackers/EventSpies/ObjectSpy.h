// ObjectSpy: the frame rule that follows every tracked object whose
// confidence reaches min-conf and raises one event per object once its
// confident period is over. Each frame it measures the confidence of each
// tracked, resurrected or lost object (and nascent ones with track-nascent);
// a confident object gets an entry holding its first and latest confident
// sighting and the frame of its best one. An entry not confidently seen for
// max-invalid-time (or at a frame flagged as the last of a clip) is
// finished; when its confident period lasted min-valid-time it raises an
// event spanning the two sightings, carrying the best sighting's frame and
// the count of confident frames ("valid-frames"). A non-confident sighting
// drops an entry that is not valid yet, unless non-contiguous is set.
//
// Times are frame positions. Without classes every object has confidence
// 1.0; with classes, the mean class confidence over the rule's classes that
// the object carries (a negative confidence counting as 1.0), -1.0 when it
// carries none. Four hooks let a subclass change the measure and the event:
// onErase, onNewEvent, computeConfidence and updateConfidence.
//
// Frames of best sightings are shared copies: one per processed frame at
// most, freed with the last entry or event that holds it.
//
// Binary form: the bases' records, then non-contiguous and track-nascent
// (Integer 1/0), min-conf (Double), min-valid-time and max-invalid-time
// (ElapsedTime). XML: <tag><EventSpy>..</EventSpy><min-conf/>
// <min-valid-time/><max-invalid-time/>[<track-nascent/>][<non-contiguous/>]
// </tag>.
//
// One thread at a time; the entries have no lock.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Frame.h"
#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"

class ObjectSpy : public FrameEventSpy {
public:
    // The entry of one followed object.
    struct ObjectEvent {
        // The frame of the best sighting.
        zutl::SmartPtr<Frame> frame;
        uint32_t objectId = 0;
        float confidence = 0.0f;
        // The rule's description once a later sighting was better.
        zutl::String description;
        Frame::TimePosition start;
        Frame::TimePosition stop;
        bool valid = false;
        zutl::Integer validFrames;
    };

    // Empty name and description, min-conf 0.5, min-valid-time 1000 ms,
    // max-invalid-time 2000 ms, both switches off.
    ObjectSpy();
    ObjectSpy(const char* name, const char* description, float minConf, const zutl::ElapsedTime& minValidTime,
              const zutl::ElapsedTime& maxInvalidTime);
    // Settings only: no entries, and sized again on the first frame.
    ObjectSpy(const ObjectSpy& other);
    // Settings; the own entries stay.
    ObjectSpy& operator=(const ObjectSpy& other);
    ~ObjectSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then every entry dropped without events.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;

    // An entry is dropped (after its event, when it raised one).
    virtual void onErase(uint32_t objectId);
    // The event of an entry, just before it is raised, with the frame of the
    // best sighting.
    virtual void onNewEvent(Event& event, const Frame& frame);
    // The confidence of one object in the current frame.
    virtual float computeConfidence(const Object& object);
    // Takes a sighting into the entry when it is better than the best so far.
    virtual void updateConfidence(const Object& object, float confidence, const Frame& frame, ObjectEvent& entry);

    // Raises (or, while its event is cached, updates) the entry's event.
    void addObjectEvent(const ObjectEvent& entry);
    // One shared copy of the frame for every entry whose best sighting it is.
    zutl::SmartPtr<Frame> getFramePtr(const Frame& frame);

    const std::map<uint32_t, ObjectEvent>& getWatched() const { return mWatched; }

    bool mNonContiguous;
    bool mTrackNascent;
    zutl::Double mMinConf;
    zutl::ElapsedTime mMinValidTime;
    zutl::ElapsedTime mMaxInvalidTime;

private:
    std::map<uint32_t, ObjectEvent> mWatched;
    zutl::SmartPtr<Frame> mFramePtr;
};
