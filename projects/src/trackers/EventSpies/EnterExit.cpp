/*
 * Raises enter and exit events for objects crossing the rule's zones. Each frame, internalSpy
 * builds a Seen summary per object and collects leavers, whose first box centre was inside and
 * newest is outside. It also notes the ids of objects that entered, first outside and newest
 * inside. Objects of the previous frame that are gone or put aside and had entered are then
 * reported as well. raise filters by mType, and a zone type of Exit swaps the two subtitles.
 * mLastObjects, mEntryIds and mEntryFrame carry the previous frame's state; reset and a successful
 * fromXML clear the first two.
 */
#include "EnterExit.h"

#include <algorithm>
#include <cstring>

#include "zusl_TypeIds.h"
#include "zutl_Integer.h"

EnterExit::EnterExit() : FrameEventSpy("", ""), mType(Unknown), mZoneType(Unknown) {}

// zoneType is stored as given; only setZoneType restricts it to Enter or Exit.
EnterExit::EnterExit(const char* name, const char* description, Type type, Type zoneType)
    : FrameEventSpy(name, description), mType(type), mZoneType(zoneType)
{
}

EnterExit::EnterExit(const EnterExit& other) : FrameEventSpy(other), mType(other.mType), mZoneType(other.mZoneType) {}

// The per-frame records stay as they were.
EnterExit& EnterExit::operator=(const EnterExit& other)
{
    FrameEventSpy::operator=(other);
    mType = other.mType;
    mZoneType = other.mZoneType;
    return *this;
}

EnterExit::~EnterExit() {}

uint32_t EnterExit::getTypeId() const { return zusl::TypeIds::EnterExitSpy; }

std::string EnterExit::getTypeName() const { return "EnterExitSpy"; }

std::string EnterExit::toXML() const { return toXML("EnterExitSpy"); }

std::string EnterExit::toXML(const char* tag) const
{
    return ruleElement(
        tag, "<type>" + typeToString(mType) + "</type><zone-type>" + typeToString(mZoneType) + "</zone-type>");
}

bool EnterExit::fromXML(const char* xml)
{
    // The first lambda sets mType back to Unknown, so a document without a type leaves it Unknown.
    // mZoneType has no such step, and a zone-type other than Enter or Exit fails the read through
    // setZoneType.
    const bool read = readRuleXML(
        xml, [this] { mType = Unknown; },
        [this](const zutl::String& name, zuxml::DomIterator& child) {
            if (name == "type")
                mType = stringToType(child.getValue().c_str());
            else if (name == "zone-type")
                return setZoneType(stringToType(child.getValue().c_str()));
            return true;
        });
    // Only a successful read drops the previous frame's state.
    if (read)
        reset();
    return read;
}

EventSpy* EnterExit::clone() const { return new EnterExit(*this); }

void EnterExit::reset()
{
    FrameEventSpy::reset();
    mLastObjects.clear();
    mEntryIds.clear();
}

zutl::String EnterExit::getFriendlyName() const { return "Enter Exit"; }

bool EnterExit::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] { stream << zutl::Integer(mType) << zutl::Integer(mZoneType); });
}

bool EnterExit::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::ReadOn, [&] {
        zutl::Integer type;
        zutl::Integer zoneType;
        stream >> type;
        // Any integer is cast to Type; a value outside the named ones never equals Both, Enter or
        // Exit, so raise reports nothing for it.
        mType = static_cast<Type>(type.getValue());
        stream >> zoneType;
        // Another zone type is not taken, but the form stays readable: rules
        // made with zone type -1 (the default) or Both are written that way.
        setZoneType(static_cast<Type>(zoneType.getValue()));
    });
}

int EnterExit::getFilterMask() const { return 15; }

bool EnterExit::setZoneType(Type zoneType)
{
    // Both and Unknown are refused, leaving the zone type unchanged.
    if (zoneType != Enter && zoneType != Exit)
        return false;
    mZoneType = zoneType;
    return true;
}

zutl::String EnterExit::typeToString(const Type& type)
{
    switch (type) {
    case Both:
        return "Both";
    case Enter:
        return "Enter";
    case Exit:
        return "Exit";
    default:
        return "Unknown";
    }
}

EnterExit::Type EnterExit::stringToType(const char* text)
{
    if (!text)
        return Unknown;
    // The match is case-sensitive: "enter" gives Unknown.
    if (std::strcmp(text, "Both") == 0)
        return Both;
    if (std::strcmp(text, "Enter") == 0)
        return Enter;
    if (std::strcmp(text, "Exit") == 0)
        return Exit;
    return Unknown;
}

bool EnterExit::checkObject(const Object& object) { return check(seenOf(object)); }

bool EnterExit::check(const Seen& seen)
{
    // The minimum distance is measured between the first and newest boxes, not along the path.
    if (!seen.hasNewest || seen.isStatic || !withinMaxSize(seen.newestBox))
        return false;
    if (travelledDistance(seen.firstBox, seen.newestBox) < mMinDistance)
        return false;
    return seen.age >= mMinAge;
}

// Without zones, both inside and outside are false, so no object enters or leaves.
bool EnterExit::inside(const zuml::BoundingBox<int>& box) { return !mPixelZones.empty() && inZones(centreOf(box)); }

bool EnterExit::outside(const zuml::BoundingBox<int>& box) { return !mPixelZones.empty() && !inZones(centreOf(box)); }

bool EnterExit::isLeaving(const Seen& seen) { return inside(seen.firstBox) && outside(seen.newestBox); }

bool EnterExit::hasEntered(const Seen& seen) { return outside(seen.firstBox) && inside(seen.newestBox); }

void EnterExit::raise(const Sightings& found, const char* subtitle)
{
    // subtitle must not be null. With mType Enter, a call with "Exit" raises nothing.
    const Type kind = std::strcmp(subtitle, "Enter") == 0 ? Enter : Exit;
    if (mType != Both && mType != kind)
        return;
    for (const auto& sighting : found)
        addEventObject(sighting.first, *sighting.second, -1.0f, subtitle, nullptr);
}

void EnterExit::internalSpy(const ProcessFrame& frame)
{
    const ObjectMap& objects = frame.getObjects();
    mNext.clear();
    mNextEntryIds.clear();
    mLeavers.clear();
    mVanished.clear();

    for (const auto& entry : objects) {
        const Seen seen = seenOf(entry.second);
        // Every object is kept for the next frame, even one without a newest node, so a later
        // disappearance can be judged.
        mNext.push_back(seen);
        if (!seen.hasNewest)
            continue;
        // Leavers must pass check now; entries are noted without check, and check is applied when
        // the object goes.
        if (check(seen) && isLeaving(seen))
            mLeavers.emplace_back(seen.id, &frame);
        if (hasEntered(seen))
            mNextEntryIds.push_back(seen.id);
    }

    // Objects of the previous frame that are gone, removed or put aside, and
    // whose track ended in the entered position.
    for (const Seen& last : mLastObjects) {
        const Object* now = objects.findObject(last.id);
        Seen judged = last;
        if (now) {
            // An object still listed in an ordinary state is skipped; a removed or InLimbo object
            // is judged on its current track.
            if (now->mState != Object::Removed && now->mState != Object::InLimbo)
                continue;
            judged = seenOf(*now);
        }
        if (!judged.hasNewest || !hasEntered(judged) || !check(judged))
            continue;
        // The last frame in which a gone object was seen inside; an object
        // still listed is judged on this frame.
        const bool kept = !now && std::binary_search(mEntryIds.begin(), mEntryIds.end(), last.id);
        mVanished.emplace_back(last.id, kept ? &mEntryFrame : &frame);
    }

    // With exit zones, leaving the zone is reported as "Enter" and a gone entrant as "Exit".
    const bool exitZones = mZoneType == Exit;
    raise(mLeavers, exitZones ? "Enter" : "Exit");
    raise(mVanished, exitZones ? "Exit" : "Enter");

    // After the swaps, the old vectors become next frame's scratch and are cleared at its start.
    mLastObjects.swap(mNext);
    mEntryIds.swap(mNextEntryIds);
    // The frame is copied only when some object entered, so mEntryFrame matches the ids in
    // mEntryIds.
    if (!mEntryIds.empty())
        mEntryFrame = frame;
}
