/*
 * Holds the rules by name in one vault and the merged events in another. onProcessFrame locks the
 * rule map, writes the statuses and decides from the frame position whether the rules run. On a
 * run each rule spies the frame, and what it hands out is merged into the stage cache, which is
 * then cleaned by system time. New parameters rebuild the rule map and restart the schedule, and
 * resetProcess restarts it too.
 */
#include "EventDetector.h"

#include "FrameNames.h"
#include "zutl_Logger.h"
#include "zutl_TimeStamp.h"

namespace {

// Every vault lock in this stage waits at most this long; a failed lock makes the call answer
// false or return early.
const unsigned int kLockTimeoutMs = 15000;
const int64_t kDefaultIntervalMs = 200;
// The last frame of a clip runs the rules whatever the schedule.
const uint32_t kLastFrameFlag = 0x1;
// Change marks gathered over the frames on which the rules did not run.
const uint32_t kChangeMarks = 0xff00;

}  // namespace

EventDetector::EventDetector()
    : mNextRun(0),
      mLastPosition(0),
      mSkippedFlags(0),
      mProcessingInterval(kDefaultIntervalMs),
      mSpyMap(SpyMap()),
      mEventCache(EventCache())
{
}

EventDetector::~EventDetector()
{
    mFrameEvents.clear();
    mFrameAttributes.clear();
}

bool EventDetector::supports(const char* iid, zupl::Plugin** out)
{
    if (out == nullptr)
        return false;
    if (zupl::isInterface(iid, EventDetection::kInterfaceId)) {
        *out = static_cast<EventDetection*>(this);
        return true;
    }
    if (zupl::isInterface(iid, VideoProcess::kVideoProcessId)) {
        *out = static_cast<VideoProcess*>(this);
        return true;
    }
    return false;
}

void EventDetector::release() { delete this; }

bool EventDetector::getEvents(zusl::List<Event>& events)
{
    // The list is appended to, not emptied first.
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return false;
    cache->getEvents(events, true);
    return true;
}

bool EventDetector::storeSpy(const EventSpy& spy, bool replaceOnly)
{
    // Only frame rules can run on frames; any other rule is turned down before any lock is taken.
    if (dynamic_cast<const FrameEventSpy*>(&spy) == nullptr)
        return false;
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return false;
    // setSpy comes here with replaceOnly, so an unknown name is refused and nothing is stored.
    if (replaceOnly && spies->count(spy.mName) == 0)
        return false;
    FrameEventSpy* stored = static_cast<FrameEventSpy*>(spy.clone());
    // Every rule logs through the stage, so that a rule's warnings about its
    // own settings reach the program's log whatever the rebuild below answers.
    if (mLogger)
        stored->setLogger(mLogger);
    (*spies)[spy.mName] = zutl::SmartPtr<FrameEventSpy>(stored);
    // The rule is rebuilt through its XML form; the XML reader of these
    // programs reads nothing, so the plain clone above is what stays.
    EventSpyFactory rebuilt;
    if (!rebuilt.fromXML(spy.toXML().c_str()))
        return false;
    const FrameEventSpy* frameSpy = dynamic_cast<const FrameEventSpy*>(rebuilt.getSpy());
    if (frameSpy == nullptr)
        return false;
    FrameEventSpy* copy = static_cast<FrameEventSpy*>(frameSpy->clone());
    copy->setLogger(mLogger);
    (*spies)[spy.mName] = zutl::SmartPtr<FrameEventSpy>(copy);
    return true;
}

bool EventDetector::addSpy(const EventSpy& spy) { return storeSpy(spy, false); }

bool EventDetector::setSpy(const EventSpy& spy) { return storeSpy(spy, true); }

bool EventDetector::getSpies(std::list<EventSpyFactory>& spies) const
{
    zust::ConstVaultSafePointer<SpyMap> map = mSpyMap.getReadPtr(kLockTimeoutMs);
    if (map.isNull())
        return false;
    // The list is emptied only once the lock is held; on failure it stays as it was.
    spies.clear();
    for (const auto& entry : *map)
        spies.push_back(EventSpyFactory(entry.second.get()));
    return true;
}

bool EventDetector::getSupportedSpies(zusl::StringMap<zutl::String>& spies) const
{
    spies = EventSpyFactory::getAllEventSpies();
    return true;
}

bool EventDetector::removeSpy(const zutl::String& name)
{
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return false;
    return spies->erase(name) != 0;
}

bool EventDetector::renameSpy(const zutl::String& oldName, const zutl::String& newName)
{
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return false;
    const auto found = spies->find(oldName);
    if (found == spies->end())
        return false;
    // The smart pointer copy keeps the rule alive across the erase, and the rule itself is renamed
    // so that its own name matches its new key.
    zutl::SmartPtr<FrameEventSpy> spy = found->second;
    spies->erase(found);
    spy->mName = newName;
    (*spies)[newName] = spy;
    return true;
}

zutl::String EventDetector::getProcessType() const { return "EventDetector"; }

ProcessParams EventDetector::getDefaultParameters() const
{
    return ProcessParams(EventDetectorParams(zutl::ElapsedTime(kDefaultIntervalMs)));
}

void EventDetector::getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const
{
    zust::ConstVaultSafePointer<SpyMap> map = mSpyMap.getReadPtr(kLockTimeoutMs);
    if (map.isNull())
        return;
    for (const auto& entry : *map) {
        zusl::StringMap<zutl::Integer> needs;
        entry.second->getRequiredImageTypes(needs);
        for (const auto& need : needs) {
            const zutl::String target = need.first == FrameImage::Native ? FrameImage::NativeScaled : need.first;
            if (types.count(need.first) != 0)
                types[target] = zutl::Integer(types[target].getValue() | need.second.getValue());
            else
                types[target] = need.second;
        }
    }
}

void EventDetector::resetProcess()
{
    // Set before the lock, so the next frame runs the rules even when the lock fails.
    mNextRun = zutl::ElapsedTime(0);
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return;
    mFrameEvents.clear();
    mFrameAttributes.clear();
    for (auto& entry : *spies)
        entry.second->reset();
}

void EventDetector::onFrameResize(unsigned int width, unsigned int height)
{
    if (width == 0 || height == 0)
        return;
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return;
    for (auto& entry : *spies)
        entry.second->reserveFrameSize(width, height);
}

bool EventDetector::onSetParameters(const ProcessParams& params)
{
    EventDetectorParams read;
    bool binaryRefused = false;
    if (!EventDetectorParams::load(params, read, &binaryRefused)) {
        // A refused payload changes nothing.
        if (binaryRefused)
            log(zutl::LOG_ERR, "Binary parameters refused; the rules and their schedule stay as they were.");
        return false;
    }

    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return false;
    // The old rules go. Each frame rule of the set is then added under its own name, and a later
    // one replaces an earlier one of the same name.
    spies->clear();
    for (const EventSpyFactory& holder : read.mSpies) {
        const EventSpy* spy = holder.getSpy();
        if (spy && dynamic_cast<const FrameEventSpy*>(spy) != nullptr)
            addSpy(*spy);
    }
    mProcessingInterval = read.mProcessingInterval;
    // Zero is never after a position, so the next frame runs the new rules.
    mNextRun = zutl::ElapsedTime(0);
    return true;
}

bool EventDetector::onProcessFrame(ProcessFrame& frame)
{
    SpyMapPtr spies = mSpyMap.getWritePtr(kLockTimeoutMs);
    if (spies.isNull())
        return false;
    const zutl::ElapsedTime position = frame.getPosition();
    // A position behind the last one seen runs the rules on this frame.
    if (mLastPosition > position)
        mNextRun = position;
    mLastPosition = position;

    // Statuses are written on every frame, whether the rules run or not, under the rule's map key.
    for (auto& entry : *spies) {
        zusl::StringMap<zutl::String> status;
        entry.second->getStatus(status);
        if (!status.empty())
            frame.addNamespaceValues(entry.first, status, zutl::String());
    }

    // Example with 200 ms: a run at 1000 sets the next run to 1200. A frame at 1100 is skipped,
    // and one at 1200 runs, since 1200 is not after 1200.
    if (mNextRun > position && (frame.mFlags & kLastFrameFlag) == 0) {
        // The skipped frame's change marks wait here, and the frame gets the last run's events and
        // attributes.
        mSkippedFlags |= frame.mFlags & kChangeMarks;
        frame.setEvents(mFrameEvents);
        for (const auto& attribute : mFrameAttributes)
            frame.setAttribute(attribute.first, attribute.second);
        return true;
    }

    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull()) {
        log(zutl::LOG_ERR, "onProcessFrame - Unable to lock event map.");
        return false;
    }
    mFrameEvents.clear();
    mFrameAttributes.clear();
    // Measured from this frame, not from the planned time, so a late frame moves the whole
    // schedule.
    mNextRun = position + mProcessingInterval;
    const uint32_t flags = frame.mFlags;
    // The rules see this frame's flags plus the marks of the skipped frames; the frame's own flags
    // are put back after the run.
    frame.mFlags |= mSkippedFlags & kChangeMarks;

    for (auto& entry : *spies) {
        FrameEventSpy& spy = *entry.second;
        spy.spy(frame);
        zusl::List<Event> events;
        // Only events the rule has marked New since its last hand-out come here, and update merges
        // a known id into the held copy.
        if (spy.getEvents(events) && !events.empty())
            cache->update(events);
    }
    // Stale stage events are judged by wall-clock time, not by frame time.
    cache->clean(zutl::TimeStamp::systemTime(), nullptr);

    frame.setEvents(mFrameEvents);
    frame.mFlags = flags;
    mSkippedFlags = 0;
    return true;
}
