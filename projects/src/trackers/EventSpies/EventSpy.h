// EventSpy: the base of every detection rule. It holds the rule's identity
// and event settings (name, guid, description, keep time, priority, merge
// switch, alarm type, its own attributes), its private cache of raised events
// (an EventCache in a vault), the optional listener told of every event it
// raises or extends, and the optional logger. Event ids come from one
// process-wide counter (first id 2) and are never reused.
//
// Binary form: one zusl::MemIOStream holding, in order, the records name,
// guid, description, max-age, priority (Integer), merge-events (Integer 1/0),
// alarm type, the attributes (StringMap<String>), then the class's own block
// (serialize). The rule's type id is not part of it: the holder
// (EventSpyFactory) writes it in front. A broken form raises
// "zusl::Serializable::fromBin() - Failed!".
//
// XML form: <tag [guid=".."]><name/><desc/><max-age/><priority/>
// [<merge-events/>][<alarm-type/>] class children [<attributes/>]</tag>;
// with the null XML iterator nothing can be read back.
//
// Listener and logger are not owned and must outlive their use. A copy has
// the settings and the logger but an empty cache and no listener.
//
// One thread drives a rule (the detection stage's); the cache lock (15000 ms,
// recursive) is held while the listener runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Event.h"
#include "EventCache.h"
#include "Frame.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zust_VaultSafePtr.h"
#include "zutl_Attributes.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"
#include "zutl_UUID.h"
#include "zutl_Url.h"
#include "zuxml_DomIterator.h"

class EventSpy : public zutl::Attributes, public zusl::Serializable {
public:
    // Told of every event a rule raises or extends, with the rule's cached
    // event; called with the rule's cache locked, so it may call back into
    // the same rule on the same thread but must not keep the reference.
    class Listener {
    public:
        virtual void onEvent(const Event& event) = 0;

    protected:
        ~Listener() {}
    };

    // How long every cache lock may be waited for, in milliseconds.
    static const unsigned int kLockTimeoutMs = 15000;

    EventSpy(const char* name, const char* description);
    // Settings and logger of other; an empty cache and no listener.
    EventSpy(const EventSpy& other);
    // As the copy; the own cache is emptied and the listener dropped.
    EventSpy& operator=(const EventSpy& other);
    // Empties the cache; never throws.
    ~EventSpy() override = 0;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    // The dynamic class's toXML(tag) with the tag "EventSpy".
    std::string toXML() const override;
    // The base element; a null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    // False, and no change, for a document without children.
    bool fromXML(const char* xml) override;
    // 0 when the form cannot be written.
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Answers the bytes the form's stream took; raises on a broken form
    // (members read before the failure keep their new values).
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // A new copy owned by the caller.
    virtual EventSpy* clone() const = 0;
    // Leaves the map as it is.
    virtual void getStatus(zusl::StringMap<zutl::String>& status);
    virtual void reset() = 0;
    virtual zutl::String getFriendlyName() const = 0;
    virtual void setListener(Listener* listener);
    virtual void setLogger(zutl::Logger* logger);
    // The class's own binary block; each answers false when the stream raised.
    virtual bool serialize(zusl::MemIOStream& stream) const = 0;
    virtual bool unserialize(zusl::MemIOStream& stream) = 0;
    // The class's own XML children, and one child the base does not know.
    virtual void onCreateXML(zutl::String& xml) const = 0;
    virtual void onParseXML(zuxml::DomIterator& child) = 0;
    // Drops the events aged at now (after 15 s once handed out, after the
    // max-age in any case), then calls onEventCleaned for each, ascending.
    virtual void clean(const zutl::TimeStamp& now);
    virtual void onEventCleaned(uint32_t id);
    // The whole binary form into stream; false when it could not be written.
    virtual bool internalSerialize(zusl::MemIOStream& stream) const;
    // name + ": " + text to the logger, when there is one.
    virtual void log(zutl::LogType level, const zutl::String& text);

    // Stores a new event or merges it into the cached one of its uid (frame
    // may be null; keepId keeps a uid the cache does not hold). Answers the
    // event id, 0 when the cache could not be locked.
    uint32_t addEvent(Event event, const Frame* frame, bool keepId);
    // Extends the cached event id, or raises a new frame-level event (no
    // object). share: 1.0 is full confidence. Answers the id, or 0.
    uint32_t addEventFrame(uint32_t id, const Frame& frame, float share, const char* subtitle, const char* description);
    // Appends the events not handed out yet and marks them handed out;
    // false when the cache could not be locked.
    bool getEvents(zusl::List<Event>& out);
    // scopara://*.localsite/*/<name>
    zutl::url defaultOrigin() const;

    const zutl::String& getName() const { return mName; }
    void setName(const zutl::String& name) { mName = name; }
    zutl::Logger* getLogger() const { return mLogger; }
    Listener* getListener() const { return mListener; }

    // The percentage that a confidence share gives: false (no percentage)
    // for a negative or NaN share; at most 100.
    static bool confidencePercent(float share, unsigned short& percent);

    zutl::String mName;
    zutl::UUID mGuid;
    zutl::String mDescription;
    zutl::ElapsedTime mMaxAge;
    uint16_t mPriority;
    bool mMergeEvents;
    zutl::String mAlarmType;

protected:
    typedef zust::VaultSafePointer<EventCache> CachePtr;

    // A rule's XML: "<tag>", the base element with the tag "EventSpy", the
    // rule's own keys, "</tag>"; a null tag gives the empty text.
    std::string ruleElement(const char* tag, const std::string& own = std::string()) const;

    // The walk of a rule's fromXML over its own element. A document without
    // children answers false and changes nothing. Otherwise begin() runs
    // once, then the children go in document order: one named "EventSpy" to
    // readBase (its XML), any other to readOwn (its name and the iterator).
    // A reader that answers false ends the walk with false; readOwn may
    // answer nothing.
    template <typename ReadBase, typename Begin, typename ReadOwn>
    static bool walkRuleXML(const char* xml, ReadBase readBase, Begin begin, ReadOwn readOwn);
    // The walk with the rule base's reader.
    template <typename ReadOwn>
    bool readRuleXML(const char* xml, ReadOwn readOwn)
    {
        return walkRuleXML(
            xml, [this](const char* base) { return EventSpy::fromXML(base); }, [] {}, readOwn);
    }
    // The own reader of a rule without keys of its own: skips the child.
    static void ignoreChild(const zutl::String&, zuxml::DomIterator&) {}

    // The one error policy of the binary forms: step() reads or writes
    // records; a record missing, of another type or not writable raises in
    // the stream, which answers false, as does a step that answers false
    // itself (a value out of range). Nothing is rethrown.
    template <typename Step>
    static bool streamed(Step step);

    // Extends a cached event to this frame: not handed out, stopped at the
    // frame, its confidence raised to the percentage (when there is one) and
    // the listener told. The cache must be locked.
    void extendEvent(Event& held, const Frame& frame, bool hasPercent, unsigned short percent);

    // The next id of the process-wide counter.
    static uint32_t nextUID();

    zust::Vault<EventCache> mEventCache;
    Listener* mListener;
    zutl::Logger* mLogger;

private:
    static std::atomic<uint32_t> mNextUID;
};

template <typename ReadBase, typename Begin, typename ReadOwn>
bool EventSpy::walkRuleXML(const char* xml, ReadBase readBase, Begin begin, ReadOwn readOwn)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml ? xml : ""));
    if (root.atEnd() || !root.hasChildren())
        return false;
    begin();
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        if (name == "EventSpy") {
            if (!readBase(child.toXML().c_str()))
                return false;
        } else if constexpr (std::is_void_v<decltype(readOwn(name, child))>) {
            readOwn(name, child);
        } else if (!readOwn(name, child)) {
            return false;
        }
    }
    return true;
}

template <typename Step>
bool EventSpy::streamed(Step step)
{
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            return true;
        } else {
            return step();
        }
    } catch (...) {
        return false;
    }
}
