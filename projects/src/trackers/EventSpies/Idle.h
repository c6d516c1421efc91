// Idle: the frame rule that raises an event for a tracked object that stays
// put: the centre of its box has kept within movement pixels of where it has
// recently been for longer than the wait time, and the mean of those recent
// centres lies in the rule's zones (anywhere without zones). The event is
// extended on every frame while the object stays idle.
//
// Per object (state InLimbo or above, within the size limits) a record keeps the
// box centres since the object's last move (a step longer than movement),
// stamped with the track's times, their sums, the idle mark and the state.
// A move restarts the queue and clears the mark. At every frame the mean of
// the queue is settled: while the newest centre lies more than movement from
// it, the oldest centre is dropped and the mark cleared. Records go when
// their object leaves the frame's objects, when their track was not extended
// at a frame, at a frame without objects, at reset and at every change of
// the frame size.
//
// movement -1 switches the rule off; a negative wait time means not set:
// nothing is evaluated and one WARN is logged. At most kMaxCentres centres
// are kept per object, the oldest dropped first; the time the object has
// stayed put is still counted from its first centre, so a long wait time is
// not cut short.
//
// Binary form: the bases' records, then the wait time (ElapsedTime) and the
// movement as decimal text ("%d"). XML: <tag><EventSpy>..</EventSpy>
// <wait-time/><movement/></tag>.
//
// One thread at a time; the records have no lock.
#pragma once

#include <cstdint>
#include <map>

#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zuml_Point2d.h"
#include "zutl_ElapsedTime.h"
#include "zutl_TimeQueue.h"
#include "zutl_TimeStamp.h"

class Idle : public FrameEventSpy {
public:
    // The record of one object.
    struct IdleInst {
        explicit IdleInst(const zutl::ElapsedTime& window)
            : queue(window), sumX(0), sumY(0), idle(false), state(Object::NotValid), capped(false)
        {
        }

        // The centres since the last move, stamped with the track's times.
        zutl::TimeQueue<zuml::Point2D<int>> queue;
        // Sums of the queue's coordinates, in 64 bits (at most kMaxCentres
        // int coordinates each).
        int64_t sumX;
        int64_t sumY;
        bool idle;
        int32_t state;
        // The cap dropped centres since the last restart; since is then
        // when the stay began (the queue's oldest centre otherwise).
        bool capped;
        zutl::TimeStamp since;
    };

    // Empty name and description, wait time 5 minutes, movement -1 (off).
    Idle();
    // movement in pixels; both stored as given.
    Idle(const char* name, const char* description, const zutl::ElapsedTime& waitTime, int movement);
    // Settings only; no records.
    Idle(const Idle& other);
    // Settings only; the own records stay.
    Idle& operator=(const Idle& other);
    ~Idle() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // Reads the keys; the records stay.
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then every record dropped.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;

    const std::map<uint32_t, IdleInst>& getInstances() const { return mInstances; }

    zutl::ElapsedTime mWaitTime;
    int32_t mMovement;

private:
    typedef std::map<uint32_t, IdleInst> InstanceMap;

    // Takes the object's newest centre into its record.
    void update(const Object& object);
    // Settles the record and raises or extends the object's event; false
    // when the record is to be dropped.
    bool evaluate(uint32_t id, IdleInst& record, const ProcessFrame& frame);
    // The mean of n centres (n above 0) from their sums.
    static zuml::Point2D<int> meanOf(int64_t sumX, int64_t sumY, size_t n);
    // The stay spans more than the queue's window at t.
    static bool spansWindow(const IdleInst& record, const zutl::TimeStamp& t);
    static void restart(IdleInst& record, const zuml::Point2D<int>& centre, const zutl::TimeStamp& t);
    static void dropOldest(IdleInst& record);

    InstanceMap mInstances;
    bool mWaitWarned;
};
