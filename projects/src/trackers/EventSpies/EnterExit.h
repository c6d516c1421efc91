// EnterExit: the frame rule that reports objects passing through its zones:
// an object first seen inside the zones that has left them (the leaving
// position: first box centre inside, newest box centre outside), and an
// object first seen outside that walked into them and whose track ended
// there (the entered position, judged when the object has gone from the
// frame's objects or is removed or put aside). The zone type says which of
// the two is entering (zone type Exit: leaving is "Enter", vanishing inside
// is "Exit"; any other zone type the other way round); the rule type says
// which events are raised (Both, Enter or Exit; any other value none). A
// rule without pixel zones raises nothing.
//
// An object qualifies (checkObject) when it has a newest box, is not of class
// "Static", is within the size limits, has moved at least min-distance
// pixels from where it was first seen and is at least min-age old. A
// vanished object's event carries the last frame in which it was seen in the
// entered position.
//
// Of the previous frame the rule keeps what the vanishing test reads of each
// object (vectors reused from frame to frame) and one copy of the frame,
// made only when an object is in the entered position: every object in that
// position at one frame shares it.
//
// Binary form: the bases' records, then the type and the zone type
// (Integer). A zone type other than Enter or Exit is not taken: the rule
// keeps its own. XML: <tag><EventSpy>..</EventSpy><type/><zone-type/></tag>.
//
// One thread at a time; the rule's members have no lock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Frame.h"
#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "zutl_String.h"

class EnterExit : public FrameEventSpy {
public:
    enum Type : int32_t { Unknown = -1, Both = 0, Enter = 1, Exit = 2 };

    // Empty name and description, type and zone type unknown (-1).
    EnterExit();
    // Both types stored as given.
    EnterExit(const char* name, const char* description, Type type, Type zoneType);
    // Settings only; no per-object memory.
    EnterExit(const EnterExit& other);
    // Settings only; the own per-object memory stays.
    EnterExit& operator=(const EnterExit& other);
    ~EnterExit() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // Resets the rule after reading its keys; a zone type other than "Enter"
    // or "Exit" ends the read with false.
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // The bases' reset, then the per-object memory.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    int getFilterMask() const override;
    void internalSpy(const ProcessFrame& frame) override;

    // Enter or Exit is stored (true); any other value changes nothing.
    bool setZoneType(Type zoneType);
    // "Both", "Enter", "Exit"; "Unknown" otherwise.
    static zutl::String typeToString(const Type& type);
    // Exact, case-sensitive; Unknown for any other text.
    static Type stringToType(const char* text);

    bool checkObject(const Object& object);

    // Ids whose last frame in the entered position is kept, ascending.
    const std::vector<uint32_t>& getEntryIds() const { return mEntryIds; }

    Type mType;
    Type mZoneType;

private:
    bool check(const Seen& seen);
    // Inside some pixel zone / outside all of them; both false without zones.
    bool inside(const zuml::BoundingBox<int>& box);
    bool outside(const zuml::BoundingBox<int>& box);
    bool isLeaving(const Seen& seen);
    bool hasEntered(const Seen& seen);
    // Objects with the frame their event is to carry.
    typedef std::vector<std::pair<uint32_t, const Frame*>> Sightings;
    // The events of one kind ("Enter" or "Exit"), when the rule type asks.
    void raise(const Sightings& found, const char* subtitle);

    std::vector<Seen> mLastObjects;
    std::vector<Seen> mNext;
    std::vector<uint32_t> mEntryIds;
    std::vector<uint32_t> mNextEntryIds;
    Frame mEntryFrame;
    // Scratch of one frame, kept to spare allocations.
    Sightings mLeavers;
    Sightings mVanished;
};
