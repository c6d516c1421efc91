/*
 * Implements the external-input rule. It has no records or XML children of its own, so the binary
 * hooks succeed without touching the stream and the XML hooks do nothing. Every constructor and
 * every successful fromXML set the alarm type to kAlarmType.
 */
#include "ExternalEventSpy.h"

#include "zusl_TypeIds.h"

ExternalEventSpy::ExternalEventSpy() : EventSpy("", "") { mAlarmType = kAlarmType; }

ExternalEventSpy::ExternalEventSpy(const char* name, const char* description) : EventSpy(name, description)
{
    mAlarmType = kAlarmType;
}

ExternalEventSpy::~ExternalEventSpy() {}

uint32_t ExternalEventSpy::getTypeId() const { return zusl::TypeIds::ExternalEventSpy; }

std::string ExternalEventSpy::getTypeName() const { return "ExternalEventSpy"; }

std::string ExternalEventSpy::toXML() const { return toXML("ExternalEventSpy"); }

std::string ExternalEventSpy::toXML(const char* tag) const { return ruleElement(tag); }

bool ExternalEventSpy::fromXML(const char* xml)
{
    // Only "EventSpy" children are read. Other children are skipped, and a refused base child
    // returns at once with whatever alarm type the base read.
    if (!readRuleXML(xml, ignoreChild))
        return false;
    // Restores the type after the base reader may have loaded another alarm type from the
    // document.
    mAlarmType = kAlarmType;
    return true;
}

EventSpy* ExternalEventSpy::clone() const { return new ExternalEventSpy(*this); }

void ExternalEventSpy::reset() {}

zutl::String ExternalEventSpy::getFriendlyName() const { return "External Input"; }

bool ExternalEventSpy::serialize(zusl::MemIOStream&) const { return true; }

bool ExternalEventSpy::unserialize(zusl::MemIOStream&) { return true; }

void ExternalEventSpy::onCreateXML(zutl::String&) const {}

void ExternalEventSpy::onParseXML(zuxml::DomIterator&) {}
