/*
 * Follows tracked objects frame by frame and turns each object's run of confident sightings into
 * one event. internalSpy measures each eligible object with computeConfidence, opens or extends
 * its entry in mWatched, and keeps the best sighting's frame through updateConfidence and
 * getFramePtr. A second pass finishes entries unseen for max-invalid-time, or all of them at the
 * last frame of a clip. It sends valid ones to addObjectEvent, which reuses the uid held in
 * mObjectEvents for that object.
 */
#include "ObjectSpy.h"

#include "zusl_TypeIds.h"

namespace {

const uint32_t kLastFrameOfClip = 0x1;

}  // namespace

ObjectSpy::ObjectSpy()
    : FrameEventSpy("", ""),
      mNonContiguous(false),
      mTrackNascent(false),
      mMinConf(0.5),
      mMinValidTime(1000),
      mMaxInvalidTime(2000)
{
}

ObjectSpy::ObjectSpy(const char* name, const char* description, float minConf, const zutl::ElapsedTime& minValidTime,
                     const zutl::ElapsedTime& maxInvalidTime)
    : FrameEventSpy(name, description),
      mNonContiguous(false),
      mTrackNascent(false),
      mMinConf(static_cast<double>(minConf)),
      mMinValidTime(minValidTime),
      mMaxInvalidTime(maxInvalidTime)
{
}

ObjectSpy::ObjectSpy(const ObjectSpy& other)
    : FrameEventSpy(other),
      mNonContiguous(other.mNonContiguous),
      mTrackNascent(other.mTrackNascent),
      mMinConf(other.mMinConf),
      mMinValidTime(other.mMinValidTime),
      mMaxInvalidTime(other.mMaxInvalidTime)
{
    // The second pass through the bases' assignment leaves the copy unsized.
    FrameEventSpy::operator=(other);
}

ObjectSpy& ObjectSpy::operator=(const ObjectSpy& other)
{
    FrameEventSpy::operator=(other);
    mNonContiguous = other.mNonContiguous;
    mTrackNascent = other.mTrackNascent;
    mMinConf = other.mMinConf;
    mMinValidTime = other.mMinValidTime;
    mMaxInvalidTime = other.mMaxInvalidTime;
    return *this;
}

ObjectSpy::~ObjectSpy() {}

uint32_t ObjectSpy::getTypeId() const { return zusl::TypeIds::ObjectSpy; }

std::string ObjectSpy::getTypeName() const { return "ObjectSpy"; }

std::string ObjectSpy::toXML() const { return toXML("ObjectSpy"); }

std::string ObjectSpy::toXML(const char* tag) const
{
    std::string own =
        mMinConf.toXML("min-conf") + mMinValidTime.toXML("min-valid-time") + mMaxInvalidTime.toXML("max-invalid-time");
    if (mTrackNascent)
        own += "<track-nascent/>";
    if (mNonContiguous)
        own += "<non-contiguous/>";
    return ruleElement(tag, own);
}

// The first lambda turns both switches off before any child is read, so a document without their
// elements leaves them off. min-life and max-death are read as aliases of the two times.
bool ObjectSpy::fromXML(const char* xml)
{
    return readRuleXML(
        xml,
        [this] {
            mNonContiguous = false;
            mTrackNascent = false;
        },
        [this](const zutl::String& name, zuxml::DomIterator& child) {
            if (name == "min-conf")
                mMinConf.fromXML(child.toXML().c_str());
            else if (name == "min-valid-time" || name == "min-life")
                mMinValidTime.fromXML(child.toXML().c_str());
            else if (name == "max-invalid-time" || name == "max-death")
                mMaxInvalidTime.fromXML(child.toXML().c_str());
            else if (name == "non-contiguous")
                mNonContiguous = true;
            else if (name == "track-nascent")
                mTrackNascent = true;
        });
}

EventSpy* ObjectSpy::clone() const { return new ObjectSpy(*this); }

void ObjectSpy::reset()
{
    FrameEventSpy::reset();
    mWatched.clear();
}

zutl::String ObjectSpy::getFriendlyName() const { return "Object Spy"; }

bool ObjectSpy::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] {
        // Field order must match unserialize, which reads the switches back as Integers and treats
        // any nonzero value as on.
        stream << zutl::Integer(mNonContiguous ? 1 : 0) << zutl::Integer(mTrackNascent ? 1 : 0) << mMinConf
               << mMinValidTime << mMaxInvalidTime;
    });
}

bool ObjectSpy::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::ReadOn, [&] {
        zutl::Integer nonContiguous;
        zutl::Integer trackNascent;
        stream >> nonContiguous;
        mNonContiguous = nonContiguous.getValue() != 0;
        stream >> trackNascent;
        mTrackNascent = trackNascent.getValue() != 0;
        stream >> mMinConf >> mMinValidTime >> mMaxInvalidTime;
        // Entries followed under the previous settings are dropped.
        mWatched.clear();
    });
}

int ObjectSpy::getFilterMask() const { return 8; }

void ObjectSpy::onErase(uint32_t) {}

void ObjectSpy::onNewEvent(Event&, const Frame&) {}

float ObjectSpy::computeConfidence(const Object& object)
{
    // Example with classes {a, b, c}: an object carrying a at 0.6 and b at -1 gives (0.6 + 1.0) /
    // 2 = 0.8; one carrying none of them gives -1.0.
    if (mClasses.empty())
        return 1.0f;
    uint32_t count = 0;
    float total = 0.0f;
    for (const zutl::String& name : mClasses) {
        if (object.mClassLabels.count(name) == 0)
            continue;
        const float confidence = object.getClassConfidence(name);
        total += confidence < 0.0f ? 1.0f : confidence;
        ++count;
    }
    return count == 0 ? -1.0f : total / static_cast<float>(count);
}

void ObjectSpy::updateConfidence(const Object&, float confidence, const Frame& frame, ObjectEvent& entry)
{
    // Only a strictly higher confidence replaces the best sighting, so on a tie the earlier frame
    // stays.
    if (!(entry.confidence < confidence))
        return;
    zutl::SmartPtr<Frame> copy = getFramePtr(frame);
    if (copy.isNull())
        return;
    entry.confidence = confidence;
    entry.frame = copy;
    entry.description = mDescription;
}

void ObjectSpy::internalSpy(const ProcessFrame& frame)
{
    const Frame::TimePosition now = frame.getTimePosition();
    const int64_t nowMs = now.second.mMilliseconds;
    for (const auto& item : frame.getObjects()) {
        const Object& object = item.second;
        // Objects outside these states neither open, extend nor end an entry.
        if (!(object.mState > Object::InLimbo || (mTrackNascent && object.mState == Object::Nascent)))
            continue;
        const float confidence = computeConfidence(object);
        const bool confident = static_cast<double>(confidence) >= mMinConf.getValue();
        auto held = mWatched.find(object.mId);
        if (held == mWatched.end()) {
            if (!confident)
                continue;
            zutl::SmartPtr<Frame> copy = getFramePtr(frame);
            if (copy.isNull())
                continue;
            ObjectEvent entry;
            entry.frame = copy;
            entry.objectId = object.mId;
            entry.confidence = confidence;
            entry.start = now;
            entry.stop = now;
            entry.valid = mMinValidTime.mMilliseconds == 0;
            entry.validFrames = 1;
            ObjectEvent& stored = mWatched.emplace(object.mId, entry).first->second;
            // Here stored.confidence already equals confidence, so with this class's
            // updateConfidence nothing changes and the description stays empty until a strictly
            // better sighting.
            updateConfidence(object, confidence, frame, stored);
        } else if (confident) {
            ObjectEvent& entry = held->second;
            updateConfidence(object, confidence, frame, entry);
            entry.stop = now;
            entry.validFrames = entry.validFrames.getValue() + 1;
            // Recomputed on each confident frame: start 4000 ms, now 5200 ms and min-valid-time
            // 1000 ms give 1200 >= 1000, so the entry is valid.
            entry.valid = nowMs - entry.start.second.mMilliseconds >= mMinValidTime.mMilliseconds;
        } else if (!mNonContiguous && !held->second.valid) {
            onErase(object.mId);
            mWatched.erase(held);
        }
    }

    const bool lastOfClip = (frame.mFlags & kLastFrameOfClip) != 0;
    for (auto it = mWatched.begin(); it != mWatched.end();) {
        const ObjectEvent& entry = it->second;
        // Example: stop 3000 ms, now 5000 ms and max-invalid-time 2000 ms give 2000, which is not
        // below the limit, so the entry is finished; at the last frame of a clip every entry is.
        if (!lastOfClip && nowMs - entry.stop.second.mMilliseconds < mMaxInvalidTime.mMilliseconds) {
            ++it;
            continue;
        }
        // An entry that never reached min-valid-time ends without an event; onErase runs either
        // way.
        if (entry.valid)
            addObjectEvent(entry);
        onErase(it->first);
        it = mWatched.erase(it);
    }
}

void ObjectSpy::addObjectEvent(const ObjectEvent& entry)
{
    unsigned short percent = 0;
    confidencePercent(entry.confidence, percent);
    Event event(entry.start, entry.stop, mAlarmType, mPriority, percent);
    // Reusing the uid held for this object lets addEvent treat this as the same event; the map
    // then keeps what addEvent returns.
    const auto known = mObjectEvents.find(entry.objectId);
    if (known != mObjectEvents.end())
        event.mUid = known->second;
    event.addObject(entry.objectId, defaultOrigin());
    event.setAttribute("valid-frames", zutl::String::fromFormat("%d", static_cast<int>(entry.validFrames.getValue())));
    event.setDescription(entry.description);
    // onNewEvent can still change the event before it is handed on.
    onNewEvent(event, *entry.frame);
    mObjectEvents[entry.objectId] = addEvent(event, entry.frame.get(), false);
}

zutl::SmartPtr<Frame> ObjectSpy::getFramePtr(const Frame& frame) { return sharedFrameCopy(mFramePtr, frame); }
