// TripbeamSpy: the frame rule that raises an event for every tracked object
// that crosses its tripwire (Tripbeam<float>), optionally in one direction
// only, once the object has moved far enough (largest displacement of its
// centre from where it was first seen) and lived long enough, and while its
// newest box is within the size limits. The zones play no part; the classes
// only choose the events' confidence.
//
// Watched objects: tracked objects with a track, not of class "Static", in
// state InLimbo or above. A record is made when an object is first met (its
// reference box: the newest box for objects first seen before the rule's
// first examined frame, else the first box) and checked on later frames;
// InLimbo freezes it; an object not watched in a frame loses it. Per object
// only the record (box, flags, distance) is kept.
//
// Binary form: the bases' records, then the segment's two end points
// (Point2D<float>), cross-line and direction (Integer). A direction other
// than 0, 1 or 2 is refused, and so is a form whose frame-rule records do not
// read whole (its own records are read all the same). XML: <tag><EventSpy>..</EventSpy><first/>
// <second/><cross-line/><direction/></tag>.
//
// Whoever writes mDirection directly sets mDirectionSign to 0 with it. One
// thread at a time.
#pragma once

#include <cstdint>
#include <map>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "Tripbeam.h"
#include "zuml_Line2d.h"
#include "zutl_ElapsedTime.h"

class TripbeamSpy : public FrameEventSpy, public Tripbeam<float> {
public:
    // No line.
    TripbeamSpy();
    // minDistance in pixels, sign-extended; a degenerate segment gives no line.
    TripbeamSpy(const char* name, const char* description, const zuml::LineSegment2D<float>& segment,
                short minDistance);
    // Settings only: no records, start position unset, sized on the next frame.
    TripbeamSpy(const TripbeamSpy& other);
    TripbeamSpy& operator=(const TripbeamSpy& other);
    ~TripbeamSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then every record dropped and the start position unset.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    void onFrameResize(unsigned int width, unsigned int height) override;

    // Drops every record; a degenerate segment leaves the line as it was.
    virtual void setLineSegment(const zuml::LineSegment2D<float>& segment);

    const zutl::ElapsedTime& getStartPosition() const { return mStartPosition; }
    const std::map<uint32_t, TrippedObj>& getTrippedObjects() const { return mTrippedObjects; }

private:
    typedef std::map<uint32_t, TrippedObj> RecordMap;

    void copySettings(const TripbeamSpy& other);
    // A direction read from either form: 0, 1 or 2 is taken; any other value
    // answers false and leaves the direction as it was.
    bool readDirection(const zutl::Integer& direction);

    zutl::ElapsedTime mStartPosition;
    RecordMap mTrippedObjects;
    // Spare map whose nodes carry the records from one frame to the next.
    RecordMap mNext;
};
