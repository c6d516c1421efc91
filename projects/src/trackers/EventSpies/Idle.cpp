/*
 * Implements the idle rule's settings I/O and its per-frame work. internalSpy first passes every
 * object through update, which appends its newest box centre to the object's IdleInst. update also
 * sets the idle mark once the stay spans the wait time and the mean centre lies in a zone. Only
 * afterwards does evaluate visit each record: it drops records whose object or track is gone,
 * trims the queue until the mean is near the newest centre, and extends the event of idle objects
 * through addEventObject. The sums in each record must follow every insert and drop, because the
 * mean is read from them, not recomputed.
 */
#include "Idle.h"

#include "zusl_TypeIds.h"
#include "zutl_String.h"

Idle::Idle() : FrameEventSpy("", ""), mWaitTime(5 * 60 * 1000), mMovement(-1), mWaitWarned(false) {}

Idle::Idle(const char* name, const char* description, const zutl::ElapsedTime& waitTime, int movement)
    : FrameEventSpy(name, description), mWaitTime(waitTime), mMovement(movement), mWaitWarned(false)
{
}

// mInstances starts empty and the warning may be logged again by the copy.
Idle::Idle(const Idle& other)
    : FrameEventSpy(other), mWaitTime(other.mWaitTime), mMovement(other.mMovement), mWaitWarned(false)
{
}

Idle& Idle::operator=(const Idle& other)
{
    // The base zeroes the frame size, so the next frame's resize calls reset, which drops the
    // records kept here.
    FrameEventSpy::operator=(other);
    mWaitTime = other.mWaitTime;
    mMovement = other.mMovement;
    return *this;
}

Idle::~Idle() {}

uint32_t Idle::getTypeId() const { return zusl::TypeIds::IdleSpy; }

std::string Idle::getTypeName() const { return "IdleSpy"; }

std::string Idle::toXML() const { return toXML("IdleSpy"); }

std::string Idle::toXML(const char* tag) const
{
    // The movement is written as decimal text, to match serialize.
    return ruleElement(tag, mWaitTime.toXML("wait-time") + "<movement>" +
                                zutl::String::fromFormat("%d", static_cast<int>(mMovement)) + "</movement>");
}

bool Idle::fromXML(const char* xml)
{
    // Keys absent from the document keep their current values.
    return readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        if (name == "wait-time")
            mWaitTime.fromXML(child.toXML().c_str());
        else if (name == "movement")
            mMovement = child.getValue().toInt();
    });
}

EventSpy* Idle::clone() const { return new Idle(*this); }

void Idle::reset()
{
    FrameEventSpy::reset();
    mInstances.clear();
}

zutl::String Idle::getFriendlyName() const { return "Idle Object"; }

bool Idle::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(
        stream, [&] { stream << mWaitTime << zutl::String::fromFormat("%d", static_cast<int>(mMovement)); });
}

bool Idle::unserialize(zusl::MemIOStream& stream)
{
    // ReadOn reads this block even when the base block failed, yet still refuses the rule.
    return unserializeAfterBase(stream, AfterBase::ReadOn, [&] {
        zutl::String movement;
        stream >> mWaitTime >> movement;
        mMovement = movement.toInt();
    });
}

int Idle::getFilterMask() const { return 10; }

void Idle::internalSpy(const ProcessFrame& frame)
{
    if (mMovement == -1)
        return;
    if (mWaitTime.mMilliseconds < 0) {
        if (!mWaitWarned && mLogger) {
            log(zutl::LOG_WARN, "No wait time is set: idle objects are not evaluated.");
            mWaitWarned = true;
        }
        return;
    }
    // All objects are updated before any record is evaluated. An object whose record exists but is
    // no longer among the objects is dropped in the second loop.
    const ObjectMap& objects = frame.getObjects();
    if (objects.empty()) {
        mInstances.clear();
        return;
    }
    for (const auto& entry : objects)
        update(entry.second);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
        if (evaluate(it->first, it->second, frame))
            ++it;
        else
            it = mInstances.erase(it);
    }
}

void Idle::update(const Object& object)
{
    if (object.mState < Object::InLimbo)
        return;
    Object::Node node;
    zutl::TimeStamp t;
    if (!object.newest(node, t) || !withinMaxSize(node.box))
        return;
    auto held = mInstances.find(object.mId);
    if (held == mInstances.end())
        held = mInstances.emplace(object.mId, IdleInst(mWaitTime)).first;
    IdleInst& record = held->second;
    record.state = object.mState;
    // A record in limbo keeps its centres untouched, and evaluate keeps it without checking.
    if (record.state == Object::InLimbo)
        return;

    const zuml::Point2D<int> c = centreOf(node.box);
    if (record.queue.empty()) {
        restart(record, c, t);
        return;
    }
    // With movement 5, a newest centre of (100,100) and a new centre of (104,104), the distance is
    // 5.66, so the queue restarts.
    if (distanceBetween(c, record.queue.newest()) > static_cast<double>(mMovement)) {
        // A move starts the stay afresh, and the object is idle no more.
        restart(record, c, t);
        record.idle = false;
        return;
    }
    if (spansWindow(record, t)) {
        // The mean of the centres that stay once t is in.
        const zutl::TimeQueue<zuml::Point2D<int>>::range leaving = record.queue.top(t);
        size_t count = 0;
        for (auto it = leaving.first; it != leaving.second; ++it, ++count) {
            record.sumX -= it->second.x;
            record.sumY -= it->second.y;
        }
        const size_t n = record.queue.size() - count;
        if (n != 0 && inZones(meanOf(record.sumX, record.sumY, n)))
            record.idle = true;
    }
    record.queue.insert(c, t);
    record.sumX += c.x;
    record.sumY += c.y;
    // On the first overflow, since is set to the oldest kept time, so the stay is still counted
    // from its start.
    if (record.queue.size() > kMaxCentres) {
        if (!record.capped) {
            record.capped = true;
            record.since = record.queue.oldestTime();
        }
        dropOldest(record);
    }
    // Of the stay, only the last window counts once the queue spans it.
    if (record.capped && record.queue.newestTime() - record.since > record.queue.getTimeWindow())
        record.since = record.queue.newestTime() - record.queue.getTimeWindow();
}

bool Idle::evaluate(uint32_t id, IdleInst& record, const ProcessFrame& frame)
{
    if (frame.getObjects().findObject(id) == nullptr)
        return false;
    if (record.state <= Object::InLimbo)
        return true;
    if (record.queue.empty())
        return false;
    // A track not extended at this frame: the object was passed over.
    const zutl::TimeStamp& newestTime = record.queue.newestTime();
    // The track's newest time is converted to milliseconds to compare it with the frame position.
    const int64_t newestMs = static_cast<int64_t>(newestTime.getSeconds()) * 1000 + newestTime.getMilliseconds();
    if (newestMs < frame.getPosition().mMilliseconds)
        return false;

    const zuml::Point2D<int> newest = record.queue.newest();
    // For example, with a mean of (100,100), newest (110,100) and movement 5, the oldest centres
    // are dropped until the mean is within 5.
    while (distanceBetween(meanOf(record.sumX, record.sumY, record.queue.size()), newest) >
           static_cast<double>(mMovement)) {
        dropOldest(record);
        record.idle = false;
        // The stay is counted from the queue again: it may seem shorter
        // than it was, never longer.
        record.capped = false;
        if (record.queue.empty())
            return true;
    }
    if (record.idle)
        addEventObject(id, frame, -1.0f, nullptr, nullptr);
    return true;
}

zuml::Point2D<int> Idle::meanOf(int64_t sumX, int64_t sumY, size_t n)
{
    // A mean of ints is an int; the division truncates toward zero.
    const int64_t count = static_cast<int64_t>(n);
    // For example, sums of -7 over 2 centres give -3.
    return zuml::Point2D<int>(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

bool Idle::spansWindow(const IdleInst& record, const zutl::TimeStamp& t)
{
    // Uncapped, the queue alone answers. Capped, the span runs from the earlier of since and t to
    // the later of the newest time and t. For example, since 0 s and t 70 s with a 60 s window
    // gives true.
    if (!record.capped)
        return record.queue.willPop(t);
    const zutl::TimeStamp& newest = record.queue.newestTime();
    const zutl::TimeStamp& later = newest < t ? t : newest;
    const zutl::TimeStamp& earlier = t < record.since ? t : record.since;
    return (later - earlier) > record.queue.getTimeWindow();
}

void Idle::restart(IdleInst& record, const zuml::Point2D<int>& centre, const zutl::TimeStamp& t)
{
    // The idle mark is left as it is; the caller clears it where the restart is a move.
    record.queue.clear();
    record.queue.insert(centre, t);
    record.sumX = centre.x;
    record.sumY = centre.y;
    record.capped = false;
}

void Idle::dropOldest(IdleInst& record)
{
    // The sums are adjusted before the pop, while oldest still refers to a live element.
    const zuml::Point2D<int>& oldest = record.queue.oldest();
    record.sumX -= oldest.x;
    record.sumY -= oldest.y;
    record.queue.popOldest();
}
