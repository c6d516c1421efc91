// EventSpyFactory: the serialisable holder (type id 1003) through which rules
// travel. It owns at most one rule and gives it value semantics: a copy
// clones the rule, destruction deletes it. It also holds the registry of the
// rule family (type names, type ids, classes), the ready-made presets and the
// catalogue of every rule type's XML.
//
// Binary form (what toBin writes): the form of a zusl::MemIOStream holding an
// Integer record with the rule's type id, then the rule as one record of that
// type id (its binary form as the payload). Writing an empty holder and
// reading an unknown id raise "zusl::Serializable::fromBin() - Failed!";
// fromBin and fromXML empty the holder before they read, so after a failure
// the holder is empty.
//
// XML form: the rule's own XML with the given tag as its root; fromXML takes
// the root's name as the rule type (with the null XML iterator no root has a
// name, so rules arrive only through constructors, copies and binary forms).
//
// A value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "EventSpy.h"
#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zutl_String.h"

class EventSpyFactory : public zusl::Serializable {
public:
    // The name of the capacity preset, matched exactly.
    static constexpr const char* kCapacityActivitySpy = "CapacityActivitySpy";

    // An empty holder.
    EventSpyFactory();
    // Holds a clone of the rule, which must not be null.
    explicit EventSpyFactory(const EventSpy* spy);
    // The preset of a type id; empty when the id has none.
    explicit EventSpyFactory(unsigned short typeId);
    // The capacity preset by its exact name, else the preset of the type name
    // (any case, "TripwireSpy" for "TripbeamSpy"); empty for an unknown name
    // or a type without a preset.
    explicit EventSpyFactory(const char* name);
    EventSpyFactory(const EventSpyFactory& other);
    // Safe on itself.
    EventSpyFactory& operator=(const EventSpyFactory& other);
    ~EventSpyFactory() override;

    // The held rule, changeable in place; null when empty.
    EventSpy* getSpy() const { return mSpy; }

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    // The rule's XML under the root "EventSpyFactory"; "" when empty.
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    // 0 when empty.
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Appends the type id and the rule records; false when empty or when a
    // write raised.
    bool serialize(zusl::MemIOStream& stream) const;

    // The type id of a rule type name (any case; "TripwireSpy" names the
    // tripwire rule); 0 for an unknown name.
    static unsigned int getSpyType(const zutl::String& name);
    // A default-constructed rule of that type id, owned by the caller; null
    // for an id without a rule class.
    static EventSpy* newEventSpy(unsigned short typeId);
    // A preset rule of that type id, owned by the caller; null without one.
    static EventSpy* defaultEventSpy(unsigned short typeId);
    // Type name to the XML of a default-constructed rule of that type, for
    // every rule type but the external input; built afresh on every call.
    static zusl::StringMap<zutl::String> getAllEventSpies();

private:
    EventSpy* mSpy;
};
