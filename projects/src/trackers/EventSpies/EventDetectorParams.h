// EventDetectorParams: the parameter set of the event detection stage, a
// ProcessParams of type and name "EventDetector" carrying the stage's rules
// (each in its own EventSpyFactory holder; a rule's name is its key in the
// stage) and the least frame time between two runs of the rules.
//
// Payload: two records, the holders (List<EventSpyFactory>, type 6003) and
// the interval (ElapsedTime). Holders without a rule are left out of it, as
// the stage skips them anyway and an empty holder has no binary form. XML
// text: the "processing-interval" element, then each holder's XML and a line
// feed.
//
// A value; one thread at a time.
#pragma once

#include "EventSpyFactory.h"
#include "ProcessParams.h"
#include "zusl_List.h"
#include "zusl_MemIOStream.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"

class EventDetectorParams : public ProcessParams {
public:
    explicit EventDetectorParams(const zutl::ElapsedTime& interval = zutl::ElapsedTime(200));
    EventDetectorParams(const EventDetectorParams& other);
    EventDetectorParams& operator=(const EventDetectorParams& other);
    // Takes the base fields of a plain set (its payload and XML text stay for
    // binUnserialize or xmlUnserialize to read); rules and interval stay.
    EventDetectorParams& operator=(const ProcessParams& other);
    ~EventDetectorParams() override;

    zusl::MemIOStream binSerialize() const override;
    // False, and no change, for an empty stream. Otherwise empties the rules
    // and reads both records from a copy of the stream; false when a record
    // is missing or broken (what was read before stays).
    bool binUnserialize(zusl::MemIOStream& stream) override;
    zutl::String xmlSerialize() const override;
    // Empties the rules; false when the wrapped text has no root. Otherwise
    // 200 ms, then "processing-interval" and every child a holder accepts.
    bool xmlUnserialize(const zutl::String& text) override;

    // Reads a set as the event detection stage takes it (fresh defaults,
    // then the set's base fields): from its payload, or when that is empty
    // from its XML text. A payload that cannot be read is refused
    // (*binaryRefused then true), since the XML text would leave the stage
    // without its rules. False, loaded unchanged, when the set does not read.
    static bool load(const ProcessParams& params, EventDetectorParams& loaded, bool* binaryRefused);

    // Renames every rule called oldName (exact); true when any was.
    bool renameSpy(const zutl::String& oldName, const zutl::String& newName);
    // Removes every holder whose rule is called name (exact); true when any was.
    bool removeSpy(const zutl::String& name);

    zusl::List<EventSpyFactory> mSpies;
    zutl::ElapsedTime mProcessingInterval;
};
