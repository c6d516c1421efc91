// EventCache: the events of one owner (a rule, or the detection stage) by
// event id, with two keep times after an event's last update: a short one for
// events already handed out (15 s by default) and a long one for every event
// (5 min by default). The cache holds its own copies; a pointer it answers
// stays valid until that event is erased or the cache is cleared.
//
// No lock inside: owners keep the cache in a zust::Vault and reach it only
// through the vault's write pointer.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Event.h"
#include "zusl_List.h"
#include "zutl_ElapsedTime.h"
#include "zutl_TimeStamp.h"

class EventCache {
public:
    EventCache();
    // Keep times of handed-out events and of all events.
    EventCache(const zutl::ElapsedTime& maxReviewedTime, const zutl::ElapsedTime& maxTime);
    EventCache(const EventCache&) = default;
    EventCache& operator=(const EventCache&) = default;
    virtual ~EventCache();

    void setMaxTimes(const zutl::ElapsedTime& maxReviewedTime, const zutl::ElapsedTime& maxTime);

    bool exists(uint32_t id) const;
    // The held event, or null.
    Event* getEvent(uint32_t id);
    // The held event of the lowest id, or null.
    Event* getFirstEvent();
    // Stores a copy unless an event of its uid is held (existed tells which);
    // answers the held event, which the caller may then merge into.
    Event* insert(Event& event, bool& existed);
    // Each event of the list in turn: stored when its uid is new (with its own
    // status), otherwise merged into the held one frames included and marked
    // New again.
    void update(const zusl::List<Event>& events);
    // Appends copies of the New events in ascending id and marks the held ones
    // handed out (Reviewed, frames dropped); with clear, then erases all.
    void getEvents(zusl::List<Event>& out, bool clear);
    void getEvents(std::map<uint32_t, Event>& out, bool clear);
    // Erases, in ascending id, every event whose last update plus the long
    // keep time is before now, and every handed-out one whose last update plus
    // the short keep time is before now (strictly); adds their ids to erased
    // when it is given.
    void clean(const zutl::TimeStamp& now, std::set<uint32_t>* erased);
    void clear();

    size_t size() const { return mEvents.size(); }
    const std::map<uint32_t, Event>& events() const { return mEvents; }

private:
    std::map<uint32_t, Event> mEvents;
    zutl::ElapsedTime mMaxReviewedTime;
    zutl::ElapsedTime mMaxTime;
};
