// Tracker: the plug-in interface of object trackers (identifier
// kInterfaceId). A tracker can be locked against new objects, asked to mark
// an object removed, asked for copies of its objects, and its id counter can
// be read and set. It holds no data of its own; ObjectTracker answers it.
#pragma once

#include <cstdint>

#include "ObjectMap.h"
#include "zupl_Plugin.h"

class Tracker : public zupl::Plugin {
public:
    static constexpr const char* kInterfaceId = "{2568ADEE-B4F4-4db1-9282-9823C1CC390C}";

    ~Tracker() override {}
    // Answers only the Tracker identifier, in any letter case.
    bool supports(const char* iid, zupl::Plugin** out) override
    {
        if (out == nullptr || !zupl::isInterface(iid, kInterfaceId))
            return false;
        *out = this;
        return true;
    }

    // While locked no new objects are made; answers true.
    virtual bool lock(bool locked) = 0;
    // Marks a living object removed (state Removed); false when it is not living
    // or the objects cannot be locked.
    virtual bool removeObject(uint32_t id) = 0;
    // Copies the living and the parked objects into out, keeping any id out
    // already holds; false (out untouched) when they cannot be locked.
    virtual bool getObjects(ObjectMap& out) const = 0;
    virtual uint32_t getNextID() const = 0;
    virtual void setNextID(uint32_t id) = 0;
};
