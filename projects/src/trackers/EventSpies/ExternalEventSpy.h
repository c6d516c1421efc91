// ExternalEventSpy: the rule for events that come from outside the video
// analysis (an external input). It watches no frames and adds no settings;
// whoever holds it raises its events through addEvent or addEventFrame. Its
// events get the type "external": the constructors and every successful
// fromXML set the alarm type to it, copies and the binary form carry it as
// every rule does.
//
// Binary form: the rule base's records alone. XML form:
// <tag><EventSpy>..</EventSpy></tag>.
//
// The detection stage accepts frame rules only, so this rule never runs
// there. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "EventSpy.h"

class ExternalEventSpy : public EventSpy {
public:
    ExternalEventSpy();
    ExternalEventSpy(const char* name, const char* description);
    ExternalEventSpy(const ExternalEventSpy& other) = default;
    ExternalEventSpy& operator=(const ExternalEventSpy& other) = default;
    ~ExternalEventSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // The base element inside the tag; a null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    // Reads the "EventSpy" children; false for a document without children
    // or a refused "EventSpy" child. The alarm type is "external" afterwards.
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    // Nothing to reset: the rule keeps no state of its own.
    void reset() override;
    zutl::String getFriendlyName() const override;
    bool serialize(zusl::MemIOStream& stream) const override;
    bool unserialize(zusl::MemIOStream& stream) override;
    void onCreateXML(zutl::String& xml) const override;
    void onParseXML(zuxml::DomIterator& child) override;

    // The type of the rule's events.
    static constexpr const char* kAlarmType = "external";
};
