/*
 * Implements the activity rule, which internalSpy runs once per frame. By mType it either tests
 * each object with qualifies (NewObject raises at once, DeadObject keeps a shared frame per object
 * id and raises once the id is gone), or it counts objects through counted and passes the count to
 * raiseCount. mLastCount and mEventId carry the count and Threshold's running event between
 * frames. Copy and assignment restart both, while reset restarts the count and drops the kept
 * frames.
 */
#include "Activity.h"

#include <algorithm>
#include <list>

#include "zusl_TypeIds.h"

namespace {

bool sameBox(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Orders by x, then y, width and height, so std::sort puts equal boxes side by side for
// std::unique.
bool boxBefore(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    if (a.width != b.width)
        return a.width < b.width;
    return a.height < b.height;
}

}  // namespace

// mLastCount -1 means no count has been taken yet, so the first Delta frame raises whatever the
// count.
Activity::Activity() : FrameEventSpy("", ""), mType(Unknown), mMaxActivity(1), mLastCount(-1), mEventId(0) {}

Activity::Activity(const char* name, const char* description, Type type, unsigned int maxActivity,
                   unsigned int minDistance)
    : FrameEventSpy(name, description),
      mType(type),
      mMaxActivity(static_cast<int32_t>(maxActivity)),
      mLastCount(-1),
      mEventId(0)
{
    mMinDistance = minDistance;
}

Activity::Activity(const Activity& other)
    : FrameEventSpy(other), mType(other.mType), mMaxActivity(other.mMaxActivity), mLastCount(-1), mEventId(0)
{
    // The second pass through the bases' assignment leaves the copy unsized.
    FrameEventSpy::operator=(other);
}

Activity& Activity::operator=(const Activity& other)
{
    FrameEventSpy::operator=(other);
    mType = other.mType;
    mMaxActivity = other.mMaxActivity;
    mLastCount = -1;
    mEventId = 0;
    return *this;
}

Activity::~Activity() {}

uint32_t Activity::getTypeId() const { return zusl::TypeIds::ActivitySpy; }

std::string Activity::getTypeName() const { return "ActivitySpy"; }

std::string Activity::toXML() const { return toXML("ActivitySpy"); }

std::string Activity::toXML(const char* tag) const
{
    return ruleElement(tag, typeToString(mType).toXML("type") + mMaxActivity.toXML("max-activity"));
}

bool Activity::fromXML(const char* xml)
{
    // The first callback sets min-age to ElapsedTime(1000), and a min-age child replaces it.
    return readRuleXML(
        xml, [this] { mMinAge = zutl::ElapsedTime(1000); },
        [this](const zutl::String& name, zuxml::DomIterator& child) {
            if (name == "type") {
                // stringToType is exact, so a misspelt type reads as Unknown and the rule then
                // raises nothing.
                mType = stringToType(child.getValue().c_str());
            } else if (name == "max-activity") {
                mMaxActivity.fromXML(child.toXML().c_str());
            } else if (name == "min-distance") {
                mMinDistance = child.getValue().toUnsignedInt();
            } else if (name == "min-age") {
                zutl::ElapsedTime age(0);
                age.fromXML(child.toXML().c_str());
                mMinAge = age;
            }
        });
}

EventSpy* Activity::clone() const { return new Activity(*this); }

void Activity::reset()
{
    FrameEventSpy::reset();
    mLastCount = -1;
    // Objects that qualified before the reset lose their kept frame and never raise a DeadObject
    // event.
    mObjectFrames.clear();
}

zutl::String Activity::getFriendlyName() const { return "Activity"; }

bool Activity::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] { stream << zutl::Integer(static_cast<int32_t>(mType)) << mMaxActivity; });
}

bool Activity::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::Stop, [&] {
        zutl::Integer type;
        stream >> type;
        mType = static_cast<Type>(type.getValue());
        stream >> mMaxActivity;
        // Clearing the count makes the next Delta frame raise under the settings just read.
        mLastCount = -1;
    });
}

int Activity::getFilterMask() const { return 31; }

zutl::String Activity::typeToString(const Type& type)
{
    switch (type) {
    case Delta:
        return "Delta";
    case NewObject:
        return "NewObject";
    case DeadObject:
        return "DeadObject";
    case Threshold:
        return "Threshold";
    default:
        return "Unknown";
    }
}

Activity::Type Activity::stringToType(const char* text)
{
    if (!text)
        return Unknown;
    const std::string t(text);
    if (t == "Delta")
        return Delta;
    if (t == "NewObject")
        return NewObject;
    if (t == "DeadObject")
        return DeadObject;
    if (t == "Threshold")
        return Threshold;
    return Unknown;
}

zutl::SmartPtr<Frame> Activity::getFramePtr(const Frame& frame) { return sharedFrameCopy(mFramePtr, frame); }

bool Activity::qualifies(const Object& object, const zuml::BoundingBox<int>& newest)
{
    if (object.mState <= Object::InLimbo || object.mTrack.size() <= 2)
        return false;
    if (!inZones(centreOf(newest)) || !withinMaxSize(newest))
        return false;
    // The travel must be strictly more: with min-distance 10, a travel of exactly 10 pixels is
    // refused, while an age equal to min-age passes.
    if (travelledDistance(object.mFirstBox, newest) <= mMinDistance)
        return false;
    return object.age() >= mMinAge;
}

bool Activity::hasRuleClass(const Object& object) const
{
    if (mClasses.empty())
        return true;
    for (const zutl::String& entry : mClasses) {
        if (object.mClassLabels.count(entry) != 0)
            return true;
    }
    return false;
}

bool Activity::counted(const Object& object, const zuml::BoundingBox<int>& newest)
{
    // There is no track-length, distance or age test here, so an object standing still in the
    // zones is counted.
    if (object.mState <= Object::InLimbo)
        return false;
    if (!inZones(centreOf(newest)) || !hasRuleClass(object))
        return false;
    return withinMaxSize(newest);
}

void Activity::raiseCount(const ProcessFrame& frame, int32_t count)
{
    const Event::TimePosition at = frame.getTimePosition();
    Event event(at, at, mAlarmType, mPriority, 100);
    const std::list<unsigned int> ids(mCountedIds.begin(), mCountedIds.end());
    event.setObjects(ids, defaultOrigin());
    event.setAttribute("object-count", zutl::String::fromFormat("%d", static_cast<int>(count)));
    // Delta raises a separate event on each change, passing no frame.
    if (mType == Delta) {
        addEvent(event, nullptr, false);
        return;
    }
    // Threshold keeps one running event. The first raise (mEventId 0) passes the frame and stores
    // the uid that addEvent returns. Later raises reuse that uid without a frame until internalSpy
    // sets mEventId back to 0.
    event.mUid = mEventId;
    mEventId = addEvent(event, mEventId == 0 ? &frame : nullptr, false);
}

void Activity::internalSpy(const ProcessFrame& frame)
{
    if (mType == Unknown)
        return;
    const ObjectMap& objects = frame.getObjects();
    zuml::BoundingBox<int> newest;

    if (mType == NewObject || mType == DeadObject) {
        for (const auto& entry : objects) {
            const Object& object = entry.second;
            if (!object.newest(newest) || !qualifies(object, newest))
                continue;
            // addEventObject is called on every frame in which the object qualifies, whereas
            // DeadObject keeps, per id, the latest qualifying frame.
            if (mType == NewObject)
                addEventObject(object.mId, frame, -1.0f, nullptr, nullptr);
            else
                mObjectFrames[object.mId] = getFramePtr(frame);
        }
        if (mType == DeadObject) {
            // Each object that qualified once raises when it is gone, with
            // the last frame in which it qualified.
            for (auto it = mObjectFrames.begin(); it != mObjectFrames.end();) {
                // Objects still in the frame wait, and a gone one raises once with its kept frame.
                // erase returns the next iterator, which keeps the loop valid.
                if (objects.findObject(it->first) != nullptr) {
                    ++it;
                    continue;
                }
                addEventObject(it->first, *it->second, -1.0f, nullptr, nullptr);
                it = mObjectFrames.erase(it);
            }
        }
        return;
    }

    mCountedIds.clear();
    mCountedBoxes.clear();
    for (const auto& entry : objects) {
        const Object& object = entry.second;
        if (!object.newest(newest) || !counted(object, newest))
            continue;
        mCountedIds.push_back(object.mId);
        mCountedBoxes.push_back(newest);
    }
    int32_t count = static_cast<int32_t>(mCountedIds.size());
    // With alarm-blobs the count is of distinct boxes: boxes A, B, A sort to A, A, B, unique
    // leaves A, B, so the count is 2, while mCountedIds still lists all three objects.
    if (mAlarmBlobs) {
        std::sort(mCountedBoxes.begin(), mCountedBoxes.end(), boxBefore);
        count = static_cast<int32_t>(std::unique(mCountedBoxes.begin(), mCountedBoxes.end(), sameBox) -
                                     mCountedBoxes.begin());
    }

    if (mType == Delta) {
        // Counts 2, 2, 3 over three frames raise on the first and third.
        if (mLastCount == -1 || count != mLastCount)
            raiseCount(frame, count);
    } else if (mType == Threshold) {
        // With max-activity 2, counts 3 then 4 raise the same event. A following 2 is not above
        // it, and since the last count 4 was, mEventId is cleared, so a later 3 starts a new
        // event.
        if (static_cast<uint32_t>(count) > static_cast<uint32_t>(mMaxActivity.getValue()))
            raiseCount(frame, count);
        else if (mMaxActivity.getValue() < mLastCount)
            mEventId = 0;
    }
    mLastCount = count;
}
