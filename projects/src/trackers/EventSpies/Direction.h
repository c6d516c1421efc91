// Direction: the frame rule that reports tracked objects moving in one
// configured direction. For every tracked object it keeps the centres of the
// object's box over a sliding time window (stamped with the track's times),
// fits a straight line through them and compares two directions with the
// configured angle: along the fitted line towards the newest centre, and the
// net direction from the oldest centre in the window to the newest. When both
// lie strictly within the tolerance and the object has covered the minimum
// distance since its run in that direction began, and is old enough, the
// object's event is raised or extended (addEventObject, confidence from the
// rule's classes).
//
// Angles are radians, counter-clockwise from the column axis with rows
// counted downwards (0 right, 90 degrees up); -1.0 means not set, and a rule
// without angle or tolerance evaluates nothing. A negative time window also
// means not set: nothing is evaluated and one WARN is logged. An object with
// no net movement never matches. At most kMaxCentres centres are kept per
// object; a longer window drops the oldest first (logged once) and the object
// is then evaluated as one whose window is full.
//
// Per object only its centre queue and run record (start point, hold timer
// on the logic tick) are kept; records live while the object is in every
// evaluated frame, and go at reset and at every change of the frame size.
//
// Binary form: the bases' records, then the angle and the tolerance as
// decimal texts of their radians ("%f") and the time window (ElapsedTime).
// XML: <tag><EventSpy>..</EventSpy><angle/><tolerance/><time-window/></tag>,
// the angles in whole degrees.
//
// One thread at a time; the records have no lock.
#pragma once

#include <cstdint>
#include <map>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zuml_Point2d.h"
#include "zutl_Countdown.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"
#include "zutl_TimeQueue.h"

class Direction : public FrameEventSpy {
public:
    // The record of one object.
    struct DirectionInst {
        explicit DirectionInst(const zutl::ElapsedTime& window) : queue(window), start(-1, -1), hold(0u) {}

        zutl::TimeQueue<zuml::Point2D<int>> queue;
        // Where the current run began; (-1, -1) for no run.
        zuml::Point2D<int> start;
        zutl::Countdown hold;
    };

    // Angle unset, tolerance unset, time window -1 s (not set).
    Direction();
    // Angles in whole degrees (the angle reduced modulo 360, the tolerance
    // not), minDistance in pixels.
    Direction(const char* name, const char* description, unsigned int angle, unsigned int minDistance,
              const zutl::ElapsedTime& timeWindow, unsigned int tolerance);
    // Settings only; the copy keeps no records and is sized on its first frame.
    Direction(const Direction& other);
    // Settings only; the own records stay.
    Direction& operator=(const Direction& other);
    ~Direction() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then every record dropped.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;
    // False for a negative window, which means not set: the rule's WARN line
    // kWindowNotSet, which the web page's settings program refuses too.
    static bool isWindowSet(const zutl::ElapsedTime& window);
    static constexpr const char* kWindowNotSet = "No time window is set: directions are not evaluated.";

    void setAngle(unsigned int degrees);
    unsigned int getAngle() const;
    void setTolerance(unsigned int degrees);
    unsigned int getTolerance() const;

    const std::map<uint32_t, DirectionInst>& getInstances() const { return mInstances; }

    double mAngle;
    double mTolerance;
    zutl::ElapsedTime mTimeWindow;

private:
    typedef std::map<uint32_t, DirectionInst> InstanceMap;

    // Both the fitted and the net direction of the record's centres lie
    // within the tolerance; c is the newest centre.
    bool matches(const DirectionInst& record, const zuml::Point2D<int>& c) const;
    bool withinTolerance(double direction) const;

    InstanceMap mInstances;
    // Spare map whose nodes carry the records from one frame to the next.
    InstanceMap mNext;
    bool mWindowWarned;
    bool mCapWarned;
};
