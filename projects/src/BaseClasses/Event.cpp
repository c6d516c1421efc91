/*
 * Implements the alarm record declared in Event.h. It converts the record to and from XML and a
 * packed binary form, maps status and priority values to text, and keeps per-origin object id
 * texts in mObjects, where a "0" placeholder marks an origin known without objects. It also
 * maintains the evidence frame list, merges other events into this one, and derives display names
 * from the origin. The id helpers build on each other: getObjectIDs parses a stored text, and
 * addObject and addObjects read through it before writing back through setObjects.
 */
#include "Event.h"

#include "FrameNames.h"
#include "ScoparaAddress.h"
#include "zusl_BinReader.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuvl_VideoSource.h"
#include "zuxml_DomIterator.h"

namespace {

// Attribute keys kept in the Attributes base, so these values travel with the attributes in both
// XML and binary forms.
const char* const kDescription = "description";
const char* const kSpyType = "spy-type";

// Lowercase words used both to write <status> and, through statusFromString, to parse it back, so
// the two directions stay in step only through this one table.
const char* statusWord(Event::Status status)
{
    switch (status) {
    case Event::New:
        return "new";
    case Event::Reviewed:
        return "reviewed";
    case Event::Flagged:
        return "flagged";
    case Event::Deleted:
        return "deleted";
    }
    // fromBin casts any u32 to Status, so a value outside the enum reaches here and is written as
    // an empty <status>, which statusFromString then refuses.
    return "";
}

// The ids of a stored id text joined with ","; a leading placeholder 0 is
// dropped when other ids follow.
void storeIds(zutl::String& text)
{
    // The size check keeps a lone "0" intact. Only a leading "0," is cut, so the list overload
    // turns {0,5} into "5" but leaves {5,0} as "5,0".
    if (text.size() > 2 && text.compare(0, 2, "0,") == 0)
        text.erase(0, 2);
}

}  // namespace

// Shared by every event and public, so a change made at run time alters priorityToString and
// stringToPriority for all events.
zusl::IntMap<zutl::String> Event::mPriorityStringMap = Event::getDefaultPriorityMap();

// Unlike the other constructor, mLastUpdate keeps its default value here rather than the current
// time.
Event::Event()
    : mType("alarm"),
      mStatus(New),
      mStart(zutl::TimeStamp(), zutl::ElapsedTime(0)),
      mStop(zutl::TimeStamp(), zutl::ElapsedTime(0)),
      mPriority(0),
      mUid(0),
      mConfidence(0)
{
}

Event::Event(const TimePosition& start, const TimePosition& stop, const zutl::String& type, unsigned short priority,
             unsigned short confidence)
    : mType(type),
      mStatus(New),
      mStart(start),
      mStop(stop),
      mLastUpdate(zutl::TimeStamp::systemTime()),
      mPriority(priority),
      mUid(0),
      mConfidence(confidence)
{
}

Event::Event(const Event& other) = default;

Event& Event::operator=(const Event& other) = default;

Event::~Event() {}

// ---------------------------------------------------------------- forms

uint32_t Event::getTypeId() const { return zusl::TypeIds::Event; }

std::string Event::getTypeName() const { return "Event"; }

std::string Event::toXML() const { return toXML("Event"); }

std::string Event::toXML(const char* tag) const
{
    // A null tag yields an empty string rather than an unnamed element.
    if (!tag)
        return std::string();
    std::string xml = std::string("<") + tag + ">";
    xml += mType.toXML("type");
    xml += mSubtitle.toXML("subtitle");
    xml += zutl::String::fromFormat("<priority>%u</priority>", static_cast<unsigned>(mPriority));
    xml += zutl::String::fromFormat("<uid>%u</uid>", static_cast<unsigned>(mUid));
    xml += mStart.first.toXML("start");
    // The stop is written only as its distance from the start, and neither position (second) is
    // written; fromXML rebuilds the stop from these two.
    xml += (mStop.first - mStart.first).toXML("length");
    xml += mOrigin.toXML("origin");
    for (const auto& entry : mObjects)
        xml += "<objects origin=\"" + entry.first + "\">" + entry.second + "</objects>";
    xml += std::string("<status>") + statusWord(mStatus) + "</status>";
    xml += zutl::String::fromFormat("<confidence>%u</confidence>", static_cast<unsigned>(mConfidence));
    xml += attributeMap.toXML("attributes");
    xml += std::string("</") + tag + ">";
    return xml;
}

bool Event::fromXML(const char* xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
    // The checks come before mObjects is cleared, so an unparsable text leaves the event
    // untouched. Elements absent from a valid text keep their old values.
    if (root.atEnd() || !root.hasChildren())
        return false;
    mObjects.clear();
    zutl::ElapsedTime length(0);
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        const zutl::String text = child.toXML();
        if (name == "start") {
            mStart.first.fromXML(text.c_str());
            // XML carries no positions, so both are marked -1 once a start or length is read.
            mStart.second = zutl::ElapsedTime(-1);
        } else if (name == "length") {
            length.fromXML(text.c_str());
            mStop.second = zutl::ElapsedTime(-1);
        } else if (name == "type") {
            mType.fromXML(text.c_str());
        } else if (name == "origin") {
            mOrigin.fromXML(text.c_str());
        } else if (name == "subtitle") {
            mSubtitle.fromXML(text.c_str());
        } else if (name == "priority") {
            // The value is truncated to 16 bits, so 70000 becomes 4464.
            mPriority = static_cast<uint16_t>(child.getValue().toUnsignedInt());
        } else if (name == "uid") {
            mUid = child.getValue().toUnsignedInt();
        } else if (name == "objects") {
            if (child.hasAttribute("origin"))
                mObjects[child.getAttribute("origin")] = child.getValue();
        } else if (name == "status") {
            // An unknown word leaves the previous status in place.
            statusFromString(child.getValue().c_str(), mStatus);
        } else if (name == "confidence") {
            // Not limited to 100 the way setConfidence is; "-1" becomes 65535.
            mConfidence = static_cast<uint16_t>(child.getValue().toInt());
        } else if (name == "attributes") {
            attributeMap.fromXML(text.c_str());
        }
    }
    // Computed even when no <length> was present. In that case length stays 0 and the stop equals
    // the start; for example, start 10:00:00 with length 90 s gives a stop of 10:01:30.
    mStop.first = mStart.first + length;
    return true;
}

uint32_t Event::getBinLength() const
{
    // The 4 + 2 + 4 + 2 terms are the 12-byte status, priority, uid and confidence block. The
    // terms must follow toBin's layout field for field, or callers will size buffers wrongly.
    return mOrigin.getBinLength() + mStart.first.getBinLength() + mStart.second.getBinLength() +
           mStop.first.getBinLength() + mStop.second.getBinLength() + mLastUpdate.getBinLength() +
           mType.getBinLength() + mSubtitle.getBinLength() + mObjects.getBinLength() + 4 + 2 + 4 + 2 +
           mFrames.getBinLength() + attributeMap.getBinLength();
}

uint32_t Event::toBin(unsigned char* out) const
{
    // out must hold at least getBinLength() bytes. The returned value is the count actually
    // written.
    uint32_t pos = mOrigin.toBin(out);
    pos += mStart.first.toBin(out + pos);
    pos += mStart.second.toBin(out + pos);
    pos += mStop.first.toBin(out + pos);
    pos += mStop.second.toBin(out + pos);
    pos += mLastUpdate.toBin(out + pos);
    pos += mType.toBin(out + pos);
    pos += mSubtitle.toBin(out + pos);
    pos += mObjects.toBin(out + pos);
    // Fixed offsets inside the 12-byte block: status at 0, priority at 4, uid at 6, confidence at
    // 10.
    zusl::putU32(out + pos, static_cast<uint32_t>(mStatus));
    zusl::putU16(out + pos + 4, mPriority);
    zusl::putU32(out + pos + 6, mUid);
    zusl::putU16(out + pos + 10, mConfidence);
    pos += 12;
    pos += mFrames.toBin(out + pos);
    pos += attributeMap.toBin(out + pos);
    return pos;
}

uint32_t Event::fromBin(const unsigned char* data, uint32_t length)
{
    // Every field goes into a fresh value first: a broken form changes nothing.
    Event read;
    uint32_t pos = zusl::readPart(read.mOrigin, data, length, 0);
    pos += zusl::readPart(read.mStart.first, data, length, pos);
    pos += zusl::readPart(read.mStart.second, data, length, pos);
    pos += zusl::readPart(read.mStop.first, data, length, pos);
    pos += zusl::readPart(read.mStop.second, data, length, pos);
    pos += zusl::readPart(read.mLastUpdate, data, length, pos);
    pos += zusl::readPart(read.mType, data, length, pos);
    pos += zusl::readPart(read.mSubtitle, data, length, pos);
    pos += zusl::readPart(read.mObjects, data, length, pos);
    // Raises before the raw reads below if fewer than 12 bytes remain.
    zusl::needBytes(length, pos, 12);
    // Not range-checked; any u32 is accepted as a Status.
    read.mStatus = static_cast<Status>(zusl::getU32(data + pos));
    read.mPriority = zusl::getU16(data + pos + 4);
    read.mUid = zusl::getU32(data + pos + 6);
    read.mConfidence = zusl::getU16(data + pos + 10);
    pos += 12;
    pos += zusl::readPart(read.mFrames, data, length, pos);
    pos += zusl::readPart(read.attributeMap, data, length, pos);

    // Swapping hands over the read containers without copying, and the old contents die with read.
    // Nothing here runs until every read above has succeeded.
    mOrigin.swap(read.mOrigin);
    mStart = read.mStart;
    mStop = read.mStop;
    mLastUpdate = read.mLastUpdate;
    mType.swap(read.mType);
    mSubtitle.swap(read.mSubtitle);
    mObjects.swap(read.mObjects);
    mStatus = read.mStatus;
    mPriority = read.mPriority;
    mUid = read.mUid;
    mConfidence = read.mConfidence;
    mFrames.swap(read.mFrames);
    attributeMap.swap(read.attributeMap);
    // The bytes consumed, which can be fewer than length when the buffer holds more data.
    return pos;
}

// ---------------------------------------------------------------- accessors

bool Event::setConfidence(unsigned short confidence)
{
    // The range is 0..100 inclusive. The constructors, fromXML and fromBin bypass this check.
    if (confidence > 100)
        return false;
    mConfidence = confidence;
    return true;
}

void Event::setStop(const TimePosition& stop)
{
    mStop = stop;
    // Only this setter refreshes mLastUpdate; writing mStop directly does not.
    mLastUpdate = zutl::TimeStamp::systemTime();
}

void Event::setReviewed(bool reviewed)
{
    if (reviewed) {
        mFrames.clear();
        mStatus = Reviewed;
    } else {
        mStatus = New;
    }
}

void Event::setDescription(const zutl::String& description) { setAttribute(kDescription, description); }

zutl::String Event::getDescription() const { return getAttribute(kDescription); }

void Event::setSpyType(const zutl::String& spyType) { setAttribute(kSpyType, spyType); }

zutl::String Event::getSpyType() const { return getAttribute(kSpyType); }

void Event::setFrameAttributes(const zutl::String& name, const zutl::String& value)
{
    for (Frame& frame : mFrames)
        frame.setAttribute(name, value);
}

zutl::String Event::stringFromStatus(Status status)
{
    switch (status) {
    case New:
        return "New";
    case Reviewed:
        return "Reviewed";
    case Flagged:
        return "Flagged";
    case Deleted:
        return "Deleted";
    }
    // Capitalized words, unlike statusWord. statusFromString lowercases its input, so these texts
    // still parse back.
    return zutl::String();
}

bool Event::statusFromString(const char* text, Status& status)
{
    // A null text fails without touching status.
    if (!text)
        return false;
    const zutl::String word = zutl::String(text).toLower();
    for (Status candidate : {New, Reviewed, Flagged, Deleted}) {
        if (word == statusWord(candidate)) {
            status = candidate;
            return true;
        }
    }
    return false;
}

zusl::IntMap<zutl::String> Event::getDefaultPriorityMap()
{
    zusl::IntMap<zutl::String> map;
    map[0] = "";
    map[1] = "critical";
    map[2] = "major";
    map[3] = "minor";
    map[4] = "warning";
    map[5] = "info";
    return map;
}

zutl::String Event::priorityToString(short priority) const
{
    const auto it = mPriorityStringMap.find(zutl::Integer(priority));
    // Key 0 maps to "", so priority 0 and an unknown priority give the same answer.
    return it == mPriorityStringMap.end() ? zutl::String() : it->second;
}

short Event::stringToPriority(const zutl::String& text) const
{
    // With the default map, "" finds key 0 and returns 0 rather than -1.
    for (const auto& entry : mPriorityStringMap) {
        if (entry.second == text)
            return static_cast<short>(entry.first.getValue());
    }
    return -1;
}

// ---------------------------------------------------------------- origins

bool Event::setOrigin(const zutl::url& origin, bool rekey)
{
    if (origin.scheme.empty())
        return false;
    // The old key goes through url and back so that it matches the text form under which mObjects
    // keys are stored.
    const zutl::String oldKey = zutl::String(zutl::url(mOrigin));
    const zutl::String newKey(origin);
    mOrigin = newKey;
    if (rekey) {
        for (Frame& frame : mFrames)
            frame.setOrigin(origin);
        const auto it = mObjects.find(oldKey);
        if (it != mObjects.end()) {
            // Copied before the erase because the erase invalidates it. Any ids already kept under
            // the new key are overwritten. Without rekey, frames and ids stay under the old key.
            const zutl::String ids = it->second;
            mObjects.erase(it);
            mObjects[newKey] = ids;
        }
    }
    return true;
}

bool Event::addComponentOrigin(const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    // insert leaves ids already stored under the key in place.
    mObjects.insert(zutl::String(origin), zutl::String("0"));
    return true;
}

void Event::getComponentOrigins(zusl::Set<zutl::String>& out, bool includeOwnOrigin) const
{
    out.clear();
    for (const auto& entry : mObjects)
        out.insert(entry.first);
    // Frame origins are reported even when no ids are stored under them.
    for (const Frame& frame : mFrames)
        out.insert(frame.getOrigin());
    if (includeOwnOrigin)
        out.insert(mOrigin);
}

zutl::String Event::objectsString(const zutl::url& origin) const
{
    const auto it = mObjects.find(zutl::String(origin));
    return it == mObjects.end() ? zutl::String() : it->second;
}

bool Event::getObjectIDs(const zutl::url& origin, zusl::Set<zutl::Integer>& ids) const
{
    if (origin.scheme.empty())
        return false;
    const auto it = mObjects.find(zutl::String(origin));
    if (it == mObjects.end())
        return false;
    // Appends to the caller's set without clearing it first.
    zutl::String::tokenize(it->second, ",", ids);
    // Removes the placeholder, and also any 0 the caller had already put in ids. An origin holding
    // only "0" answers true with no ids added.
    ids.erase(zutl::Integer(0));
    return true;
}

bool Event::addObject(const unsigned int& id, const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    zusl::Set<zutl::Integer> ids;
    // Ids above INT32_MAX become negative; for example, 4294967295 is stored as -1.
    const zutl::Integer key(static_cast<int32_t>(id));
    if (getObjectIDs(origin, ids) && ids.count(key))
        return true;
    ids.insert(key);
    setObjects(ids, origin);
    // False here means the id was added. Since 0 is stripped by getObjectIDs, adding to a
    // placeholder-only origin gives, for example, "5" instead of "0".
    return false;
}

bool Event::addObjects(const zusl::Set<zutl::Integer>& ids, const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    zusl::Set<zutl::Integer> all;
    // For an unknown origin all stays empty, so only the given ids are stored. An empty ids set
    // then stores an empty text.
    getObjectIDs(origin, all);
    all.insert(ids.begin(), ids.end());
    return setObjects(all, origin);
}

bool Event::setObjects(const zusl::Set<zutl::Integer>& ids, const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    zutl::String text;
    // Ids are joined in the set's own iteration order; the placeholder is cut only when 0 comes
    // first.
    for (const zutl::Integer& id : ids) {
        if (!text.empty())
            text += ",";
        text += zutl::String::fromFormat("%d", static_cast<int>(id.getValue()));
    }
    storeIds(text);
    mObjects[zutl::String(origin)] = text;
    return true;
}

bool Event::setObjects(const std::list<unsigned int>& ids, const zutl::url& origin)
{
    if (origin.scheme.empty())
        return false;
    zutl::String text;
    // Kept in list order with duplicates, so {3,3} stores "3,3".
    for (const unsigned int id : ids) {
        if (!text.empty())
            text += ",";
        text += zutl::String::fromFormat("%u", id);
    }
    storeIds(text);
    mObjects[zutl::String(origin)] = text;
    return true;
}

bool Event::getCameraObjects(const zutl::url& camera, zusl::Set<zutl::Integer>& ids) const
{
    const ScoparaAddress wanted(camera);
    if (!wanted.isValid())
        return false;
    bool found = false;
    // Every origin whose plain camera name matches contributes ids, so ids from several rules
    // merge. found is true even when only a placeholder matched.
    for (const auto& entry : mObjects) {
        const ScoparaAddress address{zutl::url(entry.first)};
        if (!address.isValid() || address.getCameraName(false) != wanted.getCameraName(false))
            continue;
        zutl::String::tokenize(entry.second, ",", ids);
        found = true;
    }
    ids.erase(zutl::Integer(0));
    return found;
}

// ---------------------------------------------------------------- frames

void Event::addFrame(const Frame& frame, const zutl::url& origin, bool keepAll)
{
    // Cut at five or more, so that frames added with keepAll cannot make the
    // list grow without bound once frames are added one by one again.
    if (!keepAll) {
        // pop_back drops the newest frames and keeps the oldest. With seven frames left by a
        // keepAll merge, the next single add trims to four, then appends to make five.
        while (mFrames.size() >= kMaxFrames)
            mFrames.pop_back();
    }
    mFrames.emplace_back();
    Frame& kept = mFrames.back();
    // Images are not copied, and the image names are reset to Native alone.
    kept.copyAllButImages(frame);
    kept.setOrigin(origin);
    kept.mImageNames.clear();
    kept.mImageNames.insert(FrameImage::Native);
    kept.mSendObjects = true;
    if (!keepAll)
        mStatus = New;
    for (auto& entry : kept.getObjects())
        entry.second.mFullTrack = true;
}

bool Event::addObject(unsigned int id, const Frame& frame, const zutl::url& origin)
{
    // The id is recorded before the frame check, so it stays listed even when an equal frame is
    // already kept and the frame is refused.
    if (addObject(static_cast<const unsigned int&>(id), origin))
        return false;
    for (const Frame& kept : mFrames) {
        if (kept == frame)
            return false;
    }
    addFrame(frame, origin, false);
    return true;
}

void Event::mergeFrames(const zusl::List<Event>& events)
{
    // Starts empty for each call, so it only removes duplicates among the incoming events' frames.
    // keepAll skips the trim and leaves the status as it is.
    zusl::Set<zutl::String> keys;
    for (const Event& event : events) {
        for (const Frame& frame : event.mFrames) {
            const zutl::String key = frame.getOrigin() + ":" + frame.getTimeStamp().toString("ISO8601");
            if (keys.insert(key).second)
                addFrame(frame, zutl::url(frame.getOrigin()), true);
        }
        zusl::Set<zutl::String> origins;
        // An event's own origin is taken over only when its type is "external".
        event.getComponentOrigins(origins, event.mType == "external");
        for (const zutl::String& text : origins) {
            const zutl::url origin(text);
            // An origin known only by its placeholder stays known here the
            // same way, by the placeholder, not by an empty id text.
            zusl::Set<zutl::Integer> ids;
            if (event.getObjectIDs(origin, ids) && !ids.empty())
                addObjects(ids, origin);
            else
                addObject(0u, origin);
        }
    }
    // Uses Frame's own ordering.
    mFrames.sort();
}

void Event::updateData(const Event& other, bool withFrames)
{
    if (other.mUid != mUid)
        ZU_THROW_LOCATED("../../../../../projects/src/BaseClasses/Event", 103, "Event::updateData()",
                         "Events do not match.");
    if (&other == this) {
        // For self-update only the timestamp changes, and frames are doubled when asked.
        mLastUpdate = zutl::TimeStamp::systemTime();
        if (withFrames) {
            // The frames are copied first so the splice appends each frame once, instead of
            // inserting from the range being traversed.
            zusl::List<Frame> copies(mFrames);
            mFrames.splice(mFrames.end(), copies);
        }
        return;
    }
    // Start, origin, subtitle, uid and last update from other are not taken; the last update is
    // set to now below.
    mStop = other.mStop;
    mObjects = other.mObjects;
    mStatus = other.mStatus;
    mPriority = other.mPriority;
    mConfidence = other.mConfidence;
    mType = other.mType;
    // Copies only the Attributes base, that is, the event's free attributes.
    zutl::Attributes::operator=(other);
    mLastUpdate = zutl::TimeStamp::systemTime();
    if (withFrames)
        mFrames.insert(mFrames.end(), other.mFrames.begin(), other.mFrames.end());
}

void Event::getAlarmingObjects(zusl::StringMap<Object>& out) const
{
    out.clear();
    for (const Frame& frame : mFrames) {
        zusl::Set<zutl::Integer> ids;
        // All frames from one origin share the same id list. A GUID seen in several frames keeps
        // the object from the last such frame.
        getObjectIDs(zutl::url(frame.getOrigin()), ids);
        for (const zutl::Integer& id : ids) {
            Object object;
            if (!frame.getObject(static_cast<uint32_t>(id.getValue()), object))
                continue;
            const zutl::String guid = object.getAttribute("GUID");
            if (guid.empty())
                continue;
            // Frames kept through addFrame carry no images, so only frames holding a native JPEG
            // get this attribute.
            if (frame.isImageSet(FrameImage::Native, zuil::MultiImage::JPEG)) {
                const zuil::MultiImage& image = frame.getMultiImage(FrameImage::Native);
                object.setAttribute(FrameAttribute::NativeResolution,
                                    zutl::String::fromFormat("%dx%d", static_cast<int>(image.getWidth()),
                                                             static_cast<int>(image.getHeight())));
            }
            out[guid] = object;
        }
    }
}

// ---------------------------------------------------------------- names

zutl::String Event::getSpyName() const { return ScoparaAddress(zutl::url(mOrigin)).getSpyName(false); }

zutl::String Event::getDisplayName() const
{
    const ScoparaAddress address{zutl::url(mOrigin)};
    zutl::String name;
    // Precedence is spy name, then camera name, then machine name, then the bare subtitle. A
    // non-empty subtitle is appended after ":", giving "<spy>:<subtitle>".
    if (!address.getSpyName(false).empty())
        name = address.getSpyName(true);
    else if (!address.getCameraName(false).empty())
        name = address.getCameraName(true);
    else if (!address.machineName.empty())
        name = address.machineName;
    else
        return mSubtitle;
    if (!mSubtitle.empty())
        name += ":" + mSubtitle;
    return name;
}

void Event::getVideoURIs(zusl::StringMap<zutl::String>& out, bool sanitized) const
{
    out.clear();
    for (const Frame& frame : mFrames) {
        const zutl::String& uri = frame.getAttribute("video-uri");
        // Frames without a "video-uri" attribute are skipped. Keys are camera names, so a later
        // frame of the same camera replaces an earlier one.
        if (uri.empty())
            continue;
        const ScoparaAddress address{zutl::url(frame.getOrigin())};
        zutl::url video(uri);
        if (sanitized)
            video = zutl::url(zuvl::VideoSource::sanitize(video, "zu", ""));
        out[address.getCameraName(true)] = zutl::String(video);
    }
}
