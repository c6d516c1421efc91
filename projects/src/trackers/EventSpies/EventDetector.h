// EventDetector: the analytics stage that runs the detection rules on the
// processed frames. It owns private clones of its frame rules by name, runs
// all of them at most once per processing interval of frame time (every
// frame with the interval 0; always on a frame flagged as a clip's last, 0x1;
// at once when the position goes back), merges the events they hand out into
// its own cache and gives those to whoever calls getEvents (each once; the
// cache is emptied). Change marks (flags 0xff00) of the frames on which the
// rules did not run are shown to the rules on their next run. Rule statuses
// are written into every frame's attributes under the rule's name.
//
// Parameters come as a ProcessParams copy of an EventDetectorParams. A
// payload that is not empty but cannot be read is refused with one ERR line
// and changes nothing; an empty payload takes the XML text.
//
// Locks (15000 ms each, in this order): the rule map, the stage's event
// cache, then a rule's own cache. Every call comes from the frame loop's
// thread in these programs.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "Event.h"
#include "EventCache.h"
#include "EventDetection.h"
#include "EventDetectorParams.h"
#include "EventSpy.h"
#include "EventSpyFactory.h"
#include "FrameEventSpy.h"
#include "ProcessFrame.h"
#include "ProcessParams.h"
#include "VideoProcess.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zust_VaultSafePtr.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"

class EventDetector : public EventDetection, public VideoProcess {
public:
    typedef std::map<zutl::String, zutl::SmartPtr<FrameEventSpy>> SpyMap;

    EventDetector();
    ~EventDetector() override;
    EventDetector(const EventDetector&) = delete;
    EventDetector& operator=(const EventDetector&) = delete;

    // EventDetection and VideoProcess identifiers, in any case.
    bool supports(const char* iid, zupl::Plugin** out) override;
    void release() override;

    // EventDetection
    bool getEvents(zusl::List<Event>& events) override;
    // A clone of a frame rule under its name (replacing one of that name);
    // true only when the rule could also be rebuilt from its XML form.
    bool addSpy(const EventSpy& spy) override;
    // As addSpy, for a name already held only.
    bool setSpy(const EventSpy& spy) override;
    // Clones of the rules in name order.
    bool getSpies(std::list<EventSpyFactory>& spies) const override;
    bool getSupportedSpies(zusl::StringMap<zutl::String>& spies) const override;
    bool removeSpy(const zutl::String& name) override;
    // Moves the rule to the new name, replacing a rule held there.
    bool renameSpy(const zutl::String& oldName, const zutl::String& newName) override;

    // VideoProcess
    zutl::String getProcessType() const override;
    // 200 ms, no rules, as a ProcessParams copy.
    ProcessParams getDefaultParameters() const override;
    // Every rule's needs OR-ed by image name ("Native Image" as
    // "Native-Scaled").
    void getRequiredImageTypes(zusl::StringMap<zutl::Integer>& types) const override;
    // Runs the rules on the next frame and resets every rule.
    void resetProcess() override;
    using VideoProcess::onFrameResize;
    // Gives a non-zero size to every rule.
    virtual void onFrameResize(unsigned int width, unsigned int height);

    const zutl::ElapsedTime& getProcessingInterval() const { return mProcessingInterval; }

protected:
    bool onProcessFrame(ProcessFrame& frame) override;
    bool onSetParameters(const ProcessParams& params) override;

private:
    typedef zust::VaultSafePointer<SpyMap> SpyMapPtr;
    typedef zust::VaultSafePointer<EventCache> CachePtr;

    bool storeSpy(const EventSpy& spy, bool replaceOnly);

    zutl::ElapsedTime mNextRun;
    zutl::ElapsedTime mLastPosition;
    uint32_t mSkippedFlags;
    zutl::ElapsedTime mProcessingInterval;
    zust::Vault<SpyMap> mSpyMap;
    zust::Vault<EventCache> mEventCache;
    // Emptied at every run and handed to the frame; nothing fills them.
    std::map<uint32_t, Event> mFrameEvents;
    zusl::StringMap<zutl::String> mFrameAttributes;
};
