/*
 * Keeps each tracked object's recent box centres and raises the object's event while it moves
 * along the set angle. internalSpy moves each accepted object's DirectionInst from mInstances into
 * mNext, creating a fresh one for a new id, and feeds its TimeQueue. Once the queue counts as full
 * it calls matches, which fits a line through the centres and tests the fitted and net directions
 * with withinTolerance. Each record's run start and hold countdown decide where the minimum
 * distance is measured from. At the end of a frame mNext becomes mInstances, so records not
 * carried over that frame are dropped.
 */
#include "Direction.h"

#include <cmath>

#include "FrameNames.h"
#include "RuleNumbers.h"
#include "zuml_Constants.h"
#include "zuml_Line2d.h"
#include "zusl_TypeIds.h"

namespace {

// Marks DirectionInst::start as having no run.
const zuml::Point2D<int> kNoRun(-1, -1);

// Counter-clockwise from the column axis with rows counted downwards, in
// [0, 2 PI).
double directionOf(double fromX, double fromY, double toX, double toY)
{
    // atan2 is negated because rows grow downwards. From (0,0) to (0,-10), up on screen, atan2
    // gives -PI/2 and the result is PI/2 (90 degrees). From (0,0) to (0,10) the result is -PI/2 +
    // 2 PI = 3 PI/2 (270 degrees).
    double angle = -std::atan2(toY - fromY, toX - fromX);
    if (angle < 0.0)
        angle += zuml::TWO_PI;
    return angle;
}

// The window as a hold period: the low 32 bits would turn a long window
// into a short one, so it saturates below the never-expiring period.
uint32_t holdPeriod(const zutl::ElapsedTime& window)
{
    // A zero or negative window gives a hold of 0; a 5000 ms window gives 5000.
    if (window.mMilliseconds <= 0)
        return 0;
    if (window.mMilliseconds >= static_cast<int64_t>(zutl::Countdown::NEVER))
        return zutl::Countdown::NEVER - 1;
    return static_cast<uint32_t>(window.mMilliseconds);
}

}  // namespace

Direction::Direction()
    : FrameEventSpy("", ""), mAngle(-1.0), mTolerance(-1.0), mTimeWindow(-1000), mWindowWarned(false), mCapWarned(false)
{
}

// setAngle and setTolerance run in the body because they convert degrees to radians; mMinDistance
// is a base member and is set after the base is built.
Direction::Direction(const char* name, const char* description, unsigned int angle, unsigned int minDistance,
                     const zutl::ElapsedTime& timeWindow, unsigned int tolerance)
    : FrameEventSpy(name, description),
      mAngle(-1.0),
      mTolerance(-1.0),
      mTimeWindow(timeWindow),
      mWindowWarned(false),
      mCapWarned(false)
{
    setAngle(angle);
    setTolerance(tolerance);
    mMinDistance = minDistance;
}

Direction::Direction(const Direction& other)
    : FrameEventSpy(other),
      mAngle(other.mAngle),
      mTolerance(other.mTolerance),
      mTimeWindow(other.mTimeWindow),
      mWindowWarned(false),
      mCapWarned(false)
{
    // The second pass through the bases' assignment leaves the copy unsized.
    FrameEventSpy::operator=(other);
}

// The records and both warn-once flags are left, so a target that has already warned stays silent.
Direction& Direction::operator=(const Direction& other)
{
    FrameEventSpy::operator=(other);
    mAngle = other.mAngle;
    mTimeWindow = other.mTimeWindow;
    mTolerance = other.mTolerance;
    return *this;
}

Direction::~Direction() {}

uint32_t Direction::getTypeId() const { return zusl::TypeIds::DirectionSpy; }

std::string Direction::getTypeName() const { return "DirectionSpy"; }

std::string Direction::toXML() const { return toXML("DirectionSpy"); }

std::string Direction::toXML(const char* tag) const
{
    // The angles are written in whole degrees through getAngle and getTolerance, so any fraction
    // of a degree in the radian fields is lost in an XML round trip.
    return ruleElement(tag, "<angle>" + std::to_string(getAngle()) + "</angle><tolerance>" +
                                std::to_string(getTolerance()) + "</tolerance>" + mTimeWindow.toXML("time-window"));
}

bool Direction::fromXML(const char* xml)
{
    // Only a failing time-window read makes the callback return false; the other keys always
    // succeed. The angle goes through setAngle and is therefore reduced modulo 360.
    return readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        if (name == "angle")
            setAngle(static_cast<unsigned int>(child.getValue().toInt()));
        else if (name == "tolerance")
            setTolerance(static_cast<unsigned int>(child.getValue().toInt()));
        else if (name == "min-distance")
            mMinDistance = child.getValue().toUnsignedInt();
        else if (name == "time-window")
            return mTimeWindow.fromXML(child.toXML().c_str());
        return true;
    });
}

EventSpy* Direction::clone() const { return new Direction(*this); }

void Direction::reset()
{
    FrameEventSpy::reset();
    // The warn-once flags are not cleared.
    mInstances.clear();
}

zutl::String Direction::getFriendlyName() const { return "Contraflow"; }

bool Direction::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] {
        // The angles are written as decimal text in radians; the order must match unserialize.
        stream << rulenumbers::decimalText(mAngle) << rulenumbers::decimalText(mTolerance) << mTimeWindow;
    });
}

bool Direction::unserialize(zusl::MemIOStream& stream)
{
    return unserializeAfterBase(stream, AfterBase::ReadOn, [&] {
        zutl::String angle;
        zutl::String tolerance;
        stream >> angle;
        mAngle = rulenumbers::decimalValue(angle);
        stream >> tolerance;
        mTolerance = rulenumbers::decimalValue(tolerance);
        stream >> mTimeWindow;
    });
}

int Direction::getFilterMask() const { return 15; }

// 370 degrees becomes 10 degrees, about 0.1745 rad.
void Direction::setAngle(unsigned int degrees) { mAngle = static_cast<double>(degrees % 360u) * zuml::DEG_TO_RAD; }

unsigned int Direction::getAngle() const { return rulenumbers::wholeDegrees(mAngle); }

// The tolerance is not reduced. The wrapped difference computed in withinTolerance never exceeds
// PI, so any tolerance above 180 degrees accepts every direction.
void Direction::setTolerance(unsigned int degrees) { mTolerance = static_cast<double>(degrees) * zuml::DEG_TO_RAD; }

unsigned int Direction::getTolerance() const { return rulenumbers::wholeDegrees(mTolerance); }

bool Direction::withinTolerance(double direction) const
{
    // The three differences cover wrap-around. With an angle of 350 degrees (6.109) and a
    // direction of 10 degrees (0.1745), d0 is 5.93 and d1 is 12.2, but d2 is 0.349 (20 degrees).
    // The test below is strict, so a difference exactly equal to the tolerance fails.
    const double d0 = std::fabs(direction - mAngle);
    const double d1 = std::fabs(direction - mAngle - zuml::TWO_PI);
    const double d2 = std::fabs(direction - mAngle + zuml::TWO_PI);
    double smallest = d0 < d1 ? d0 : d1;
    if (d2 < smallest)
        smallest = d2;
    return smallest < mTolerance;
}

bool Direction::matches(const DirectionInst& record, const zuml::Point2D<int>& c) const
{
    // The queue is never empty here, because internalSpy inserts the newest centre before calling.
    const zuml::Point2D<int>& o = record.queue.oldest();
    // Without net movement there is no direction to compare.
    if (o.x == c.x && o.y == c.y)
        return false;
    zuml::Line2D<int> fit;
    // The line is fitted through every centre in the queue; the lambda picks the point out of each
    // (time, point) entry.
    fit.bestFit(
        record.queue.begin(), record.queue.end(),
        [](const zutl::TimeQueue<zuml::Point2D<int>>::Entry& e) -> const zuml::Point2D<int>& { return e.second; });
    const zuml::Point2D<int>& p1 = fit.a;
    const zuml::Point2D<int>& p2 = fit.b;
    // A fit whose two endpoints coincide has no direction.
    if (p1.x == p2.x && p1.y == p2.y)
        return false;
    // From the endpoint farther from the newest centre to the nearer one.
    const bool forward = distanceBetween(c, p1) > distanceBetween(c, p2);
    const zuml::Point2D<int>& begin = forward ? p1 : p2;
    const zuml::Point2D<int>& end = forward ? p2 : p1;
    const double fitted = directionOf(begin.x, begin.y, end.x, end.y);
    const double net = directionOf(o.x, o.y, c.x, c.y);
    // Both directions must agree, so a zig-zag whose net direction matches but whose fitted line
    // does not is refused.
    return withinTolerance(fitted) && withinTolerance(net);
}

bool Direction::isWindowSet(const zutl::ElapsedTime& window) { return window.mMilliseconds >= 0; }

void Direction::internalSpy(const ProcessFrame& frame)
{
    // The exact -1.0 check cannot clash with a set value, because setAngle and setTolerance only
    // produce values of 0 or more.
    if (mAngle == -1.0 || mTolerance == -1.0)
        return;
    if (!isWindowSet(mTimeWindow)) {
        // The warning is logged once per object; copies start unwarned.
        if (!mWindowWarned && mLogger) {
            log(zutl::LOG_WARN, kWindowNotSet);
            mWindowWarned = true;
        }
        return;
    }

    // Records move node by node into the next map, so a frame allocates only
    // for objects met for the first time.
    mNext.clear();
    Object::Node node;
    zutl::TimeStamp t;
    for (const auto& entry : frame.getObjects()) {
        const Object& object = entry.second;
        // An object without a newest node is skipped, and its record stays in mInstances and is
        // cleared after the swap.
        if (!object.newest(node, t))
            continue;
        // Static objects and states ordered below InLimbo are not carried over either, so their
        // records are dropped at the end of the frame.
        if (object.mClassName == ObjectClass::Static || object.mState < Object::InLimbo)
            continue;
        auto held = mInstances.find(object.mId);
        InstanceMap::iterator record;
        if (held != mInstances.end()) {
            // Moving the map node keeps the queue without copying it.
            auto handle = mInstances.extract(held);
            record = mNext.insert(std::move(handle)).position;
        } else {
            record = mNext.emplace(object.mId, DirectionInst(mTimeWindow)).first;
        }
        DirectionInst& inst = record->second;
        // An InLimbo object keeps its record but adds no centre and is not evaluated.
        if (object.mState == Object::InLimbo)
            continue;

        const zuml::Point2D<int> c = centreOf(node.box);
        // While willPop(t) is false and the cap is not reached, the centre is only stored and
        // nothing is evaluated. Evaluation starts once willPop is true or the queue reaches
        // kMaxCentres.
        if (!inst.queue.willPop(t) && inst.queue.size() < kMaxCentres) {
            inst.queue.insert(c, t);
            continue;
        }
        inst.queue.insert(c, t);
        if (inst.queue.size() > kMaxCentres) {
            inst.queue.popOldest();
            if (!mCapWarned && mLogger) {
                log(zutl::LOG_WARN, zutl::String::fromFormat("An object's centres reach %u: the oldest are dropped "
                                                             "before the time window ends.",
                                                             static_cast<unsigned int>(kMaxCentres)));
                mCapWarned = true;
            }
        }
        // Read after any pop, so a new run starts at the oldest centre still kept; it is copied by
        // value.
        const zuml::Point2D<int> o = inst.queue.oldest();

        // The zone and size tests come after the queue update, so centres outside the zones still
        // shape later fits.
        if (!inZones(c) || !withinMaxSize(node.box))
            continue;
        if (matches(inst, c)) {
            // Each match restarts the hold for the window's length. With mMinDistance 50, a start
            // of (100,100) and c at (140,130), the distance is exactly 50 and the event is raised.
            inst.hold.restart(holdPeriod(mTimeWindow));
            if (inst.start.x == kNoRun.x && inst.start.y == kNoRun.y)
                inst.start = o;
            if (distanceBetween(inst.start, c) >= static_cast<double>(mMinDistance) && object.age() >= mMinAge)
                addEventObject(object.mId, frame, -1.0f, nullptr, nullptr);
        } else if (inst.hold.isExpired()) {
            inst.start = kNoRun;
        }
    }
    // Records that were not moved remain in the old map, which becomes mNext and is cleared.
    mInstances.swap(mNext);
    mNext.clear();
}
