/*
 * The base of every rule: its settings in XML and binary form, and its event cache. Subclasses
 * fill the cache through addEvent and addEventFrame, the stage drains it through getEvents, and
 * clean ages events out by max-age. A rule's own settings go through the onCreateXML, onParseXML,
 * serialize and unserialize hooks, each called after the base fields in its form. Copying and
 * assigning take settings only: the target ends with an empty cache and no listener.
 */
#include "EventSpy.h"

#include <cmath>
#include <set>

#include "ScoparaAddress.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

namespace {

const int64_t kDefaultMaxAgeMs = 5 * 60 * 1000;
const int64_t kReviewedKeepMs = 15 * 1000;

}  // namespace

// Shared by all rules; nextUID answers the value after the increment, so the first id handed out
// is 2.
std::atomic<uint32_t> EventSpy::mNextUID(1);

EventSpy::EventSpy(const char* name, const char* description)
    : mName(name ? name : ""),
      mGuid(false, false),
      mDescription(description ? description : ""),
      mMaxAge(kDefaultMaxAgeMs),
      mPriority(0),
      mMergeEvents(false),
      mAlarmType("alarm"),
      mEventCache(EventCache()),
      mListener(nullptr),
      mLogger(nullptr)
{
}

EventSpy::EventSpy(const EventSpy& other)
    : zutl::Attributes(),
      zusl::Serializable(),
      mGuid(false, false),
      mMaxAge(0),
      mPriority(0),
      mMergeEvents(false),
      mEventCache(EventCache()),
      mListener(nullptr),
      mLogger(nullptr)
{
    *this = other;
}

EventSpy& EventSpy::operator=(const EventSpy& other)
{
    mName = other.mName;
    mGuid = other.mGuid;
    mDescription = other.mDescription;
    mMaxAge = other.mMaxAge;
    mPriority = other.mPriority;
    if (this != &other)
        attributeMap = other.attributeMap;
    mMergeEvents = other.mMergeEvents;
    mAlarmType = other.mAlarmType;
    // The logger pointer is shared, not owned; the listener is not carried over.
    mLogger = other.mLogger;
    // The target's cache is emptied, so no events pass to it.
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (!cache.isNull())
        cache->clear();
    mListener = nullptr;
    return *this;
}

EventSpy::~EventSpy()
{
    try {
        CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
        if (!cache.isNull())
            cache->clear();
    } catch (...) {
        // A destructor never throws; the vault frees the events anyway.
    }
}

uint32_t EventSpy::nextUID() { return mNextUID.fetch_add(1) + 1; }

uint32_t EventSpy::getTypeId() const { return zusl::TypeIds::EventSpy; }

std::string EventSpy::getTypeName() const { return "EventSpy"; }

std::string EventSpy::toXML() const { return toXML("EventSpy"); }

std::string EventSpy::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    std::string xml = std::string("<") + tag;
    // An invalid guid writes no attribute, and fromXML then leaves the guid invalid.
    if (mGuid.isValid())
        xml += " guid=\"" + mGuid.toString() + "\"";
    xml += ">";
    xml += mName.toXML("name");
    xml += mDescription.toXML("desc");
    xml += mMaxAge.toXML("max-age");
    xml += "<priority>" + std::to_string(static_cast<unsigned>(mPriority)) + "</priority>";
    // Optional elements appear only when they are off their defaults. fromXML resets these
    // defaults before reading, so a missing element reads back as its default.
    if (mMergeEvents)
        xml += "<merge-events/>";
    if (mAlarmType != "alarm")
        xml += mAlarmType.toXML("alarm-type");
    zutl::String own;
    onCreateXML(own);
    xml += own;
    if (!attributeMap.empty())
        xml += attributeMap.toXML("attributes");
    xml += std::string("</") + tag + ">";
    return xml;
}

bool EventSpy::fromXML(const char* xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml ? xml : ""));
    if (root.atEnd() || !root.hasChildren())
        return false;
    // Only these optional fields are reset; name, description, max-age and priority keep their
    // values when their elements are absent.
    attributeMap.clear();
    mMergeEvents = false;
    mAlarmType = "alarm";
    mGuid = zutl::UUID(false, false);
    if (root.hasAttribute("guid"))
        mGuid.fromString(root.getAttribute("guid"));
    // Each known child sets its field, and every other one goes to the subclass's onParseXML. A
    // priority of 70000 is cut to 16 bits and reads as 4464.
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        const std::string childXml = child.toXML();
        if (name == "name")
            mName.fromXML(childXml.c_str());
        else if (name == "desc")
            mDescription.fromXML(childXml.c_str());
        else if (name == "max-age")
            mMaxAge.fromXML(childXml.c_str());
        else if (name == "priority")
            mPriority = static_cast<uint16_t>(child.getValue().toUnsignedInt());
        else if (name == "merge-events")
            mMergeEvents = true;
        else if (name == "alarm-type")
            mAlarmType.fromXML(childXml.c_str());
        else if (name == "attributes")
            attributeMap.fromXML(childXml.c_str());
        else
            onParseXML(child);
    }
    // The cache is emptied after every successful read.
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (!cache.isNull())
        cache->clear();
    return true;
}

std::string EventSpy::ruleElement(const char* tag, const std::string& own) const
{
    if (!tag)
        return std::string();
    // The qualified call writes the base fields even when a subclass overrides toXML with a tag.
    return std::string("<") + tag + ">" + EventSpy::toXML("EventSpy") + own + "</" + tag + ">";
}

bool EventSpy::internalSerialize(zusl::MemIOStream& stream) const
{
    return streamed([&] {
        // Record order: name, guid, description, max-age, priority and merge flag as Integers,
        // alarm type, attributes, then the subclass's block; fromBin reads them in the same order.
        stream << mName << mGuid << mDescription << mMaxAge << zutl::Integer(mPriority)
               << zutl::Integer(mMergeEvents ? 1 : 0) << mAlarmType << attributeMap;
        return serialize(stream);
    });
}

uint32_t EventSpy::getBinLength() const
{
    // The length is found by writing the whole record into a scratch stream; a failed write gives
    // 0.
    zusl::MemIOStream stream(0);
    if (!internalSerialize(stream))
        return 0;
    return stream.getBinLength();
}

uint32_t EventSpy::toBin(unsigned char* out) const
{
    zusl::MemIOStream stream(0);
    if (!internalSerialize(stream))
        throw zutl::Exception(zusl::kFromBinFailed);
    return stream.toBin(out);
}

uint32_t EventSpy::fromBin(const unsigned char* data, uint32_t length)
{
    zusl::MemIOStream stream;
    const uint32_t used = stream.fromBin(data, length);
    const bool whole = streamed([&] {
        zutl::Integer priority;
        zutl::Integer merge;
        // Fields read before a failure keep their new values when the call throws.
        stream >> mName >> mGuid >> mDescription >> mMaxAge >> priority;
        mPriority = static_cast<uint16_t>(priority.getValue());
        stream >> merge;
        mMergeEvents = merge.getValue() != 0;
        stream >> mAlarmType >> attributeMap;
        return unserialize(stream);
    });
    // A class block that does not read whole is refused too: a rule that
    // lost its zones or limits must not run as if it had been configured.
    if (!whole)
        throw zutl::Exception(zusl::kFromBinFailed);
    return used;
}

void EventSpy::getStatus(zusl::StringMap<zutl::String>&) {}

void EventSpy::setListener(Listener* listener) { mListener = listener; }

void EventSpy::setLogger(zutl::Logger* logger) { mLogger = logger; }

void EventSpy::clean(const zutl::TimeStamp& now)
{
    std::set<uint32_t> erased;
    {
        CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
        if (cache.isNull())
            return;
        // The keep times are set on each call, so a changed max-age takes effect at the next
        // clean.
        cache->setMaxTimes(zutl::ElapsedTime(kReviewedKeepMs), mMaxAge);
        cache->clean(now, &erased);
    }
    // The lock is given up before the subclass hears of each erased id, so its handler can lock
    // the cache again.
    for (uint32_t id : erased)
        onEventCleaned(id);
}

void EventSpy::onEventCleaned(uint32_t) {}

void EventSpy::log(zutl::LogType level, const zutl::String& text)
{
    // Without a logger nothing is written; each line carries the rule's name as a prefix.
    if (mLogger)
        mLogger->log(level, mName + ": " + text);
}

zutl::url EventSpy::defaultOrigin() const
{
    return ScoparaAddress::createURL("*", "*", mName, "localsite", zusl::StringMap<zutl::UUID>());
}

bool EventSpy::confidencePercent(float share, unsigned short& percent)
{
    const double product = static_cast<double>(share) * 100.0;
    // NaN fails both tests below and gives no percentage.
    if (!(product >= 0.0))
        return false;
    // An event's confidence is a percentage: nothing above 100 is stored.
    if (product >= 100.0) {
        percent = 100;
        return true;
    }
    // Rounded half up: a share of 0.456 gives 45.6 + 0.5 = 46.1, stored as 46. A share of 1.2
    // gives 100, and a negative one gives no percentage.
    percent = static_cast<unsigned short>(product + 0.5);
    return true;
}

uint32_t EventSpy::addEvent(Event event, const Frame* frame, bool keepId)
{
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return 0;
    event.setAttribute("spy-guid", mGuid.toString());
    event.updateAttributes(attributeMap);
    const zutl::url origin = defaultOrigin();
    event.setOrigin(origin, false);
    event.setSpyType(getTypeName());
    // A uid of 0 always gets a fresh one. An unknown uid is kept only with keepId.
    if (event.mUid == 0 || (!cache->exists(event.mUid) && !keepId))
        event.mUid = nextUID();
    bool existed = false;
    Event* held = cache->insert(event, existed);
    if (existed) {
        // A repeat keeps the higher confidence; when setConfidence turns it down, the held value
        // is carried into the merge.
        const unsigned short best = held->mConfidence > event.mConfidence ? held->mConfidence : event.mConfidence;
        if (!event.setConfidence(best))
            event.mConfidence = held->mConfidence;
        held->updateData(event, false);
        held->setReviewed(false);
    }
    // Events of type count take no frames or statuses.
    if (frame && held->mType != "count") {
        zusl::StringMap<zutl::String> status;
        getStatus(status);
        if (!status.empty())
            held->addNamespaceValues(mName, status, zutl::String());
        held->addFrame(*frame, origin, false);
    }
    // The listener hears the held event while the cache lock is still held.
    if (mListener)
        mListener->onEvent(*held);
    return held->mUid;
}

uint32_t EventSpy::addEventFrame(uint32_t id, const Frame& frame, float share, const char* subtitle,
                                 const char* description)
{
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return 0;
    unsigned short percent = 0;
    const bool hasPercent = confidencePercent(share, percent);
    // Id 0, or an id no longer held, starts a new event instead of extending one.
    Event* held = id != 0 ? cache->getEvent(id) : nullptr;
    if (held) {
        extendEvent(*held, frame, hasPercent, percent);
        return id;
    }
    const Event::TimePosition at = frame.getTimePosition();
    // A new event starts and stops at the frame's time; without a percentage its confidence is 0.
    Event event(at, at, mAlarmType, mPriority, hasPercent ? percent : 0);
    if (subtitle)
        event.mSubtitle = subtitle;
    if (description)
        event.setDescription(description);
    return addEvent(event, &frame, false);
}

void EventSpy::extendEvent(Event& held, const Frame& frame, bool hasPercent, unsigned short percent)
{
    held.setReviewed(false);
    held.setStop(frame.getTimePosition());
    // Confidence only rises; a lower share leaves the held value.
    if (hasPercent && percent > held.mConfidence)
        held.setConfidence(percent);
    if (mListener)
        mListener->onEvent(held);
}

bool EventSpy::getEvents(zusl::List<Event>& out)
{
    CachePtr cache = mEventCache.getWritePtr(kLockTimeoutMs);
    if (cache.isNull())
        return false;
    // With clear false the events stay cached, so later frames can extend them and clean ages them
    // out.
    cache->getEvents(out, false);
    return true;
}
