/*
 * Keeps one owner's events in a map by id, so every walk below runs in ascending id. insert and
 * update merge repeats of an id into the held copy. getEvents hands out the New ones and marks
 * them. clean erases events by the two keep times.
 */
#include "EventCache.h"

namespace {

const int64_t kReviewedKeepMs = 15 * 1000;
const int64_t kKeepMs = 5 * 60 * 1000;

}  // namespace

EventCache::EventCache() : mMaxReviewedTime(kReviewedKeepMs), mMaxTime(kKeepMs) {}

EventCache::EventCache(const zutl::ElapsedTime& maxReviewedTime, const zutl::ElapsedTime& maxTime)
    : mMaxReviewedTime(maxReviewedTime), mMaxTime(maxTime)
{
}

EventCache::~EventCache() {}

void EventCache::setMaxTimes(const zutl::ElapsedTime& maxReviewedTime, const zutl::ElapsedTime& maxTime)
{
    mMaxReviewedTime = maxReviewedTime;
    mMaxTime = maxTime;
}

bool EventCache::exists(uint32_t id) const { return mEvents.count(id) != 0; }

Event* EventCache::getEvent(uint32_t id)
{
    const auto it = mEvents.find(id);
    return it == mEvents.end() ? nullptr : &it->second;
}

Event* EventCache::getFirstEvent() { return mEvents.empty() ? nullptr : &mEvents.begin()->second; }

// An event already held is answered as it is, and the passed one is not copied; the caller merges
// it into the held one, as EventSpy::addEvent does.
Event* EventCache::insert(Event& event, bool& existed)
{
    const auto found = mEvents.find(event.mUid);
    existed = found != mEvents.end();
    if (existed)
        return &found->second;
    return &mEvents.emplace(event.mUid, event).first->second;
}

void EventCache::update(const zusl::List<Event>& events)
{
    for (const Event& event : events) {
        const auto found = mEvents.find(event.mUid);
        if (found == mEvents.end()) {
            mEvents.emplace(event.mUid, event);
            continue;
        }
        found->second.updateData(event, true);
        found->second.setReviewed(false);
    }
}

void EventCache::getEvents(zusl::List<Event>& out, bool clear)
{
    for (auto& entry : mEvents) {
        if (entry.second.mStatus != Event::New)
            continue;
        out.push_back(entry.second);
        entry.second.setReviewed(true);
    }
    if (clear)
        mEvents.clear();
}

void EventCache::getEvents(std::map<uint32_t, Event>& out, bool clear)
{
    for (auto& entry : mEvents) {
        if (entry.second.mStatus != Event::New)
            continue;
        // A copy already in out under that id is overwritten.
        out[entry.first] = entry.second;
        entry.second.setReviewed(true);
    }
    if (clear)
        mEvents.clear();
}

void EventCache::clean(const zutl::TimeStamp& now, std::set<uint32_t>* erased)
{
    for (auto it = mEvents.begin(); it != mEvents.end();) {
        const Event& event = it->second;
        // With the defaults, an event last updated at t goes once now passes t plus 5 min, and a
        // handed-out one goes once now passes t plus 15 s.
        const bool aged = event.mLastUpdate + mMaxTime < now;
        const bool reviewedAged = event.mStatus != Event::New && event.mLastUpdate + mMaxReviewedTime < now;
        if (aged || reviewedAged) {
            if (erased)
                erased->insert(it->first);
            // erase answers the next entry, which keeps the walk valid.
            it = mEvents.erase(it);
        } else {
            ++it;
        }
    }
}

void EventCache::clear() { mEvents.clear(); }
