// EventDetection: the plug-in interface of a stage that runs detection rules:
// rules are added, replaced, listed, renamed and removed by name, and the
// events they raised are taken out.
#pragma once

#include <list>

#include "Event.h"
#include "EventSpy.h"
#include "EventSpyFactory.h"
#include "zupl_Plugin.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zutl_String.h"

class EventDetection : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{01E77EF4-D2E4-411e-92FB-5B5BD31171C4}";

    ~EventDetection() override;
    // Answers its own identifier (any case) with itself.
    bool supports(const char* iid, zupl::Plugin** out) override;

    virtual bool getEvents(zusl::List<Event>& events) = 0;
    virtual bool addSpy(const EventSpy& spy) = 0;
    virtual bool setSpy(const EventSpy& spy) = 0;
    virtual bool getSpies(std::list<EventSpyFactory>& spies) const = 0;
    virtual bool getSupportedSpies(zusl::StringMap<zutl::String>& spies) const = 0;
    virtual bool removeSpy(const zutl::String& name) = 0;
    virtual bool renameSpy(const zutl::String& oldName, const zutl::String& newName) = 0;
};
