/*
 * Times objects between two tripwire rules and raises an event when their crossings are closer
 * together than the speed limit allows for the distance. The tripwires report through onEvent,
 * which stores each object's crossing frame position per line in mCandidates. internalSpy runs
 * both lines on the frame, tests every candidate, and then drops candidates whose object has left
 * the frame. mLimitTime is the only threshold internalSpy compares against, so updateTimeParam
 * must follow any change of distance, limit or unit.
 */
#include "Speed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ScoparaAddress.h"
#include "zusl_TypeIds.h"

namespace {

// A segment of no length, which setLineSegment treats as degenerate. A line given it keeps its
// previous segment.
const zuml::LineSegment2D<float> kNoLine(zuml::Point2D<float>(0.0f, 0.0f), zuml::Point2D<float>(0.0f, 0.0f));

// The rounded speed: negative (and NaN) gives 0, at most 4294967295.
uint32_t roundedSpeed(double speed)
{
    if (!(speed >= 0.0))
        return 0;
    if (speed >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(speed + 0.5);
}

}  // namespace

// updateTimeParam is not called here, so the limit time stays 0 and no event is raised until a
// read recomputes it.
Speed::Speed()
    : FrameEventSpy("", ""),
      mUnit(English),
      mDistance(0),
      mSpeedLimit(55),
      mFirstLine(kFirstLineName, "", kNoLine, 0),
      mSecondLine(kSecondLineName, "", kNoLine, 0),
      mLimitTime(0)
{
}

Speed::Speed(const char* name, const char* description, const zuml::LineSegment2D<float>& first,
             const zuml::LineSegment2D<float>& second, unsigned short speedLimit, Unit unit, unsigned short distance)
    : FrameEventSpy(name, description),
      mUnit(unit),
      mDistance(distance),
      mSpeedLimit(speedLimit),
      mFirstLine(kFirstLineName, "", first, 0),
      mSecondLine(kSecondLineName, "", second, 0),
      mLimitTime(0)
{
    // For example, 528 feet at 60 mph gives 528 / 5280 / 60 = 1/600 hour, which is 6000 ms.
    updateTimeParam();
}

Speed::Speed(const Speed& other)
    : FrameEventSpy(other),
      EventSpy::Listener(),
      mUnit(other.mUnit),
      mDistance(other.mDistance),
      mSpeedLimit(other.mSpeedLimit),
      // The tripwire's copy takes the settings, names included, without
      // records or listener.
      mFirstLine(other.mFirstLine),
      mSecondLine(other.mSecondLine),
      mLimitTime(other.mLimitTime)
{
    FrameEventSpy::operator=(other);
}

Speed& Speed::operator=(const Speed& other)
{
    FrameEventSpy::operator=(other);
    mUnit = other.mUnit;
    mLimitTime = other.mLimitTime;
    mDistance = other.mDistance;
    mSpeedLimit = other.mSpeedLimit;
    mFirstLine = other.mFirstLine;
    mSecondLine = other.mSecondLine;
    return *this;
}

Speed::~Speed() {}

uint32_t Speed::getTypeId() const { return zusl::TypeIds::SpeedSpy; }

std::string Speed::getTypeName() const { return "SpeedSpy"; }

std::string Speed::toXML() const { return toXML("SpeedSpy"); }

std::string Speed::toXML(const char* tag) const
{
    std::string own = mSpeedLimit.toXML("speed-limit") + mDistance.toXML("distance");
    // Any unit value other than English is written as metric.
    own += mUnit != English ? "<unit>metric</unit>" : "<unit>english</unit>";
    own += "<first-segment>" + mFirstLine.mSegment.a.toXML("first") + mFirstLine.mSegment.b.toXML("second") +
           "</first-segment>";
    own += "<second-segment>" + mSecondLine.mSegment.a.toXML("first") + mSecondLine.mSegment.b.toXML("second") +
           "</second-segment>";
    return ruleElement(tag, own);
}

bool Speed::parseSegment(zuml::LineSegment2D<float>& segment, const zutl::String& xml)
{
    zuxml::DomIterator root = zuxml::DomIterator::parse(xml);
    if (root.atEnd() || !root.hasChildren())
        return false;
    for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
        const zutl::String name = child.getName();
        if (name == "first")
            segment.a.fromXML(child.toXML().c_str());
        else if (name == "second")
            segment.b.fromXML(child.toXML().c_str());
    }
    return true;
}

bool Speed::fromXML(const char* xml)
{
    const bool read = readRuleXML(xml, [this](const zutl::String& name, zuxml::DomIterator& child) {
        if (name == "speed-limit") {
            mSpeedLimit.fromXML(child.toXML().c_str());
        } else if (name == "distance") {
            mDistance.fromXML(child.toXML().c_str());
        } else if (name == "unit") {
            // Any text other than "english" reads as Metric.
            mUnit = child.getValue() == "english" ? English : Metric;
        } else if (name == "first-segment" || name == "second-segment") {
            // Each element starts from a defined segment of no length, so an
            // element without an end point never borrows one from the other.
            zuml::LineSegment2D<float> segment = kNoLine;
            // The result is not used, so a segment element without children leaves kNoLine, which
            // the line ignores.
            parseSegment(segment, child.toXML());
            (name == "first-segment" ? mFirstLine : mSecondLine).setLineSegment(segment);
        }
    });
    if (!read)
        return false;
    // The limit time is recomputed from the values just read, and reset then drops candidates
    // measured under the old settings.
    updateTimeParam();
    reset();
    return true;
}

EventSpy* Speed::clone() const { return new Speed(*this); }

void Speed::reset()
{
    FrameEventSpy::reset();
    mCandidates.clear();
    mFirstLine.reset();
    mSecondLine.reset();
    // The listener is set again on every reset, so lines that were copied or freshly read report
    // to this rule.
    mFirstLine.setListener(this);
    mSecondLine.setListener(this);
}

zutl::String Speed::getFriendlyName() const { return "Speed"; }

bool Speed::serialize(zusl::MemIOStream& stream) const
{
    return serializeAfterBase(stream, [&] {
        // The field order must match unserialize exactly.
        stream << zutl::Integer(static_cast<int32_t>(mUnit)) << mDistance << mSpeedLimit << mFirstLine.mSegment.a
               << mFirstLine.mSegment.b << mSecondLine.mSegment.a << mSecondLine.mSegment.b;
    });
}

bool Speed::unserialize(zusl::MemIOStream& stream)
{
    // A frame-rule block that did not read whole leaves the rest of the
    // stream out of step: the rule is refused.
    return unserializeAfterBase(stream, AfterBase::Stop, [&] {
        zutl::Integer unit;
        stream >> unit >> mDistance >> mSpeedLimit;
        // The unit is cast without a range check; everywhere else any value other than English
        // acts as metric.
        mUnit = static_cast<Unit>(unit.getValue());
        zuml::Point2D<float> a;
        zuml::Point2D<float> b;
        stream >> a >> b;
        mFirstLine.setLineSegment(zuml::LineSegment2D<float>(a, b));
        stream >> a >> b;
        mSecondLine.setLineSegment(zuml::LineSegment2D<float>(a, b));
        // Runs after distance, limit and unit have all been read.
        updateTimeParam();
    });
}

int Speed::getFilterMask() const { return 11; }

// For example, English gives 5280 feet per mile and metric gives 1000 metres per kilometre.
double Speed::unitsPerLength() const { return mUnit == English ? 5280.0 : 1000.0; }

void Speed::updateTimeParam()
{
    mLimitTime = zutl::ElapsedTime(0);
    // A limit of 0 leaves mLimitTime at 0, which internalSpy treats as switched off.
    if (mSpeedLimit.getValue() == 0)
        return;
    // Computed in single precision before conversion to a duration.
    const float hours = static_cast<float>(mDistance.getValue()) / static_cast<float>(unitsPerLength()) /
                        static_cast<float>(mSpeedLimit.getValue());
    mLimitTime = zutl::ElapsedTime::fromHours(hours);
}

void Speed::onEvent(const Event& event)
{
    ScoparaAddress address;
    // The origin names the tripwire that sent the event, and its spy name tells the two lines
    // apart.
    ScoparaAddress::parse(zutl::url(event.mOrigin), address);
    zusl::Set<zutl::Integer> ids;
    event.getObjectIDs(zutl::url(event.mOrigin), ids);
    // Any event not from "Tripbeam 1" counts as a crossing of the second line.
    const bool first = address.getSpyName(false) == kFirstLineName;
    for (const zutl::Integer& id : ids) {
        // operator[] creates the candidate on the object's first crossing of either line.
        Candidate& candidate = mCandidates[static_cast<uint32_t>(id.getValue())];
        (first ? candidate.firstTime : candidate.secondTime) = event.mStart.second;
    }
}

void Speed::internalSpy(const ProcessFrame& frame)
{
    mFirstLine.spy(frame);
    mSecondLine.spy(frame);

    const double perLength = unitsPerLength();
    const char* unitText = mUnit == English ? "mph" : "km/h";
    for (const auto& entry : mCandidates) {
        const Candidate& candidate = entry.second;
        // Both crossings must be known. A crossing at frame position 0 cannot be told from none.
        if (candidate.firstTime.mMilliseconds == 0 || candidate.secondTime.mMilliseconds == 0)
            continue;
        const int64_t a = candidate.firstTime.mMilliseconds;
        const int64_t b = candidate.secondTime.mMilliseconds;
        // Unsigned: the distance of any two positions fits.
        const uint64_t dt = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                  : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
        // Skips when the rule is off or the object was not faster. With a limit time of 6000 ms,
        // dt 4000 passes and dt 6000 does not.
        if (mLimitTime.mMilliseconds <= 0 || dt >= static_cast<uint64_t>(mLimitTime.mMilliseconds))
            continue;
        // Written on the stack: a speeding object is met on every frame.
        char description[48] = "Unkown Speed";
        // For example, 528 feet in 4000 ms: hours = 1/900, and 528 / 5280 / (1/900) = 90, giving
        // "90 mph".
        const double hours = static_cast<double>(dt) / 3600000.0;
        if (hours > 0.0) {
            const double speed = static_cast<double>(mDistance.getValue()) / perLength / hours;
            std::snprintf(description, sizeof description, "%u %s", static_cast<unsigned>(roundedSpeed(speed)),
                          unitText);
        }
        // Called on every frame while the candidate stays and remains fast.
        addEventObject(entry.first, frame, -1.0f, nullptr, description);
    }

    const ObjectMap& objects = frame.getObjects();
    // Pruned after testing, so an id that returns later starts with no crossings.
    for (auto it = mCandidates.begin(); it != mCandidates.end();) {
        if (objects.findObject(it->first) == nullptr)
            it = mCandidates.erase(it);
        else
            ++it;
    }
}
