/*
 * Owns at most one rule and gives it value semantics: copies clone the held rule, and assignment
 * and destruction delete it. Names map to type ids through the table below, with no regard to
 * case, and type ids map to classes. newEventSpy builds default-constructed rules, used when
 * reading, and defaultEventSpy builds presets, used by the constructors. The binary form writes
 * the type id before the rule, so fromBin can pick the class before reading the rule's record.
 * fromBin and fromXML delete the held rule before building the new one.
 */
#include "EventSpyFactory.h"

#include <cassert>
#include <memory>

#include "Activity.h"
#include "AssetRemovedSpy.h"
#include "CrowdDensity.h"
#include "Direction.h"
#include "EnterExit.h"
#include "ExternalEventSpy.h"
#include "Idle.h"
#include "ObjectSpy.h"
#include "OpticalFlowSpy.h"
#include "Perimeter.h"
#include "ProfileSpy.h"
#include "Speed.h"
#include "TripbeamSpy.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"
#include "zuxml_DomIterator.h"

namespace {

// One row of the name table; several names may share a type id, as "TripwireSpy" does with the
// tripbeam rule.
struct SpyName {
    const char* name;
    unsigned int typeId;
};

// Looked up in this order, without regard to case.
const SpyName kSpyNames[] = {
    {"DirectionSpy", zusl::TypeIds::DirectionSpy},
    {"TripbeamSpy", zusl::TypeIds::TripbeamSpy},
    {"TripwireSpy", zusl::TypeIds::TripbeamSpy},
    {"PerimeterSpy", zusl::TypeIds::PerimeterSpy},
    {"IdleSpy", zusl::TypeIds::IdleSpy},
    {"ActivitySpy", zusl::TypeIds::ActivitySpy},
    {"ObjectSpy", zusl::TypeIds::ObjectSpy},
    {"AssetRemovedSpy", zusl::TypeIds::AssetRemovedSpy},
    {"OpticalFlowSpy", zusl::TypeIds::OpticalFlowSpy},
    {"EnterExitSpy", zusl::TypeIds::EnterExitSpy},
    {"CrowdDensitySpy", zusl::TypeIds::CrowdDensitySpy},
    {"SpeedSpy", zusl::TypeIds::SpeedSpy},
    {"ProfileSpy", zusl::TypeIds::ProfileSpy},
    {"ExternalEventSpy", zusl::TypeIds::ExternalEventSpy},
};

// The presets' region: the square of half the frame's sides in its centre.
zuml::Polygon2D<float> centralSquare()
{
    return zuml::Polygon2D<float>(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
}

// The presets' lines: from (x, 0.25) to (x, 0.75).
zuml::LineSegment2D<float> verticalLine(float x)
{
    return zuml::LineSegment2D<float>(zuml::Point2D<float>(x, 0.25f), zuml::Point2D<float>(x, 0.75f));
}

}  // namespace

EventSpyFactory::EventSpyFactory() : mSpy(nullptr) {}

EventSpyFactory::EventSpyFactory(const EventSpy* spy) : mSpy(nullptr)
{
    assert(spy != nullptr);
    // Without assertions a null rule gives an empty holder, never a crash.
    if (spy)
        mSpy = spy->clone();
}

EventSpyFactory::EventSpyFactory(unsigned short typeId) : mSpy(defaultEventSpy(typeId)) {}

EventSpyFactory::EventSpyFactory(const char* name) : mSpy(nullptr)
{
    if (!name)
        return;
    // An exact, case-sensitive match that runs before the table. "capacityactivityspy" is not
    // matched here, and getSpyType finds no row for it either, so the holder stays empty.
    if (std::string(name) == kCapacityActivitySpy) {
        Activity* capacity = new Activity("", "", Activity::Threshold, 1, 50);
        capacity->mAlarmBlobs = true;
        mSpy = capacity;
        return;
    }
    // A known type without a preset, such as "ObjectSpy", also leaves the holder empty, because
    // defaultEventSpy answers null for it.
    const unsigned int typeId = getSpyType(zutl::String(name));
    if (typeId != 0)
        mSpy = defaultEventSpy(static_cast<unsigned short>(typeId));
}

EventSpyFactory::EventSpyFactory(const EventSpyFactory& other)
    : zusl::Serializable(), mSpy(other.mSpy ? other.mSpy->clone() : nullptr)
{
}

EventSpyFactory& EventSpyFactory::operator=(const EventSpyFactory& other)
{
    if (this == &other)
        return *this;
    // The clone is made before the old rule is deleted, so a clone that throws leaves this holder
    // unchanged.
    EventSpy* copy = other.mSpy ? other.mSpy->clone() : nullptr;
    delete mSpy;
    mSpy = copy;
    return *this;
}

EventSpyFactory::~EventSpyFactory() { delete mSpy; }

uint32_t EventSpyFactory::getTypeId() const { return zusl::TypeIds::EventSpyFactory; }

std::string EventSpyFactory::getTypeName() const { return "EventSpyFactory"; }

std::string EventSpyFactory::toXML() const { return toXML("EventSpyFactory"); }

std::string EventSpyFactory::toXML(const char* tag) const
{
    if (!mSpy)
        return std::string();
    return mSpy->toXML(tag);
}

bool EventSpyFactory::fromXML(const char* xml)
{
    // A null text is parsed as the empty string.
    zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml ? xml : ""));
    if (root.atEnd())
        return false;
    // Emptied once a root exists but before the type is known, so any later failure leaves the
    // holder empty. A document that does not parse leaves it unchanged.
    delete mSpy;
    mSpy = nullptr;
    const unsigned int typeId = getSpyType(root.getName());
    if (typeId == 0)
        return false;
    EventSpy* spy = newEventSpy(static_cast<unsigned short>(typeId));
    if (!spy)
        return false;
    // The new rule reads the whole document again through its own fromXML; on refusal it is
    // deleted and never held.
    if (!spy->fromXML(xml)) {
        delete spy;
        return false;
    }
    mSpy = spy;
    return true;
}

bool EventSpyFactory::serialize(zusl::MemIOStream& stream) const
{
    if (!mSpy)
        return false;
    try {
        // The order is fixed: fromBin reads the Integer first to choose the class, then reads the
        // rule record into it. The id is written as a signed 32-bit value.
        stream << zutl::Integer(static_cast<int32_t>(mSpy->getTypeId())) << *mSpy;
        return true;
    } catch (...) {
        return false;
    }
}

// The length is found by writing the whole form into a scratch stream; toBin writes it a second
// time.
uint32_t EventSpyFactory::getBinLength() const
{
    zusl::MemIOStream stream;
    if (!serialize(stream))
        return 0;
    return stream.getBinLength();
}

uint32_t EventSpyFactory::toBin(unsigned char* out) const
{
    zusl::MemIOStream stream;
    // Writing an empty holder raises the same message that reading failures use.
    if (!serialize(stream))
        throw zutl::Exception(zusl::kFromBinFailed);
    return stream.toBin(out);
}

uint32_t EventSpyFactory::fromBin(const unsigned char* data, uint32_t length)
{
    zusl::MemIOStream stream;
    // The answer is the byte count that the stream's form took, whatever the records inside
    // consume.
    const uint32_t used = stream.fromBin(data, length);
    delete mSpy;
    mSpy = nullptr;
    EventSpy* spy = nullptr;
    try {
        zutl::Integer typeId;
        stream >> typeId;
        // The id is cut to 16 bits, so a value outside 0..65535 picks the class of its low 16
        // bits.
        spy = newEventSpy(static_cast<unsigned short>(typeId.getValue()));
        if (!spy)
            throw zutl::Exception(zusl::kFromBinFailed);
        // Any raise here, including from the rule's own reading, becomes the single failure
        // message, and the partly read rule is deleted, leaving the holder empty.
        stream >> *spy;
    } catch (...) {
        delete spy;
        throw zutl::Exception(zusl::kFromBinFailed);
    }
    mSpy = spy;
    return used;
}

// A linear scan in table order, where the first case-insensitive match wins; "directionspy" gives
// the DirectionSpy id, and a name with no row gives 0.
unsigned int EventSpyFactory::getSpyType(const zutl::String& name)
{
    for (const SpyName& entry : kSpyNames) {
        if (name.iCompare(entry.name) == 0)
            return entry.typeId;
    }
    return 0;
}

// Each rule class adds its row to the three tables below.
EventSpy* EventSpyFactory::newEventSpy(unsigned short typeId)
{
    // An id with no case answers null, which fromBin turns into a raise and fromXML into false.
    switch (typeId) {
    case zusl::TypeIds::DirectionSpy:
        return new Direction();
    case zusl::TypeIds::PerimeterSpy:
        return new Perimeter();
    case zusl::TypeIds::TripbeamSpy:
        return new TripbeamSpy();
    case zusl::TypeIds::ActivitySpy:
        return new Activity();
    case zusl::TypeIds::AssetRemovedSpy:
        return new AssetRemovedSpy();
    case zusl::TypeIds::EnterExitSpy:
        return new EnterExit();
    case zusl::TypeIds::IdleSpy:
        return new Idle();
    case zusl::TypeIds::ObjectSpy:
        return new ObjectSpy();
    case zusl::TypeIds::ProfileSpy:
        return new ProfileSpy();
    case zusl::TypeIds::OpticalFlowSpy:
        return new OpticalFlowSpy();
    case zusl::TypeIds::CrowdDensitySpy:
        return new CrowdDensity();
    case zusl::TypeIds::SpeedSpy:
        return new Speed();
    case zusl::TypeIds::ExternalEventSpy:
        return new ExternalEventSpy();
    default:
        return nullptr;
    }
}

EventSpy* EventSpyFactory::defaultEventSpy(unsigned short typeId)
{
    // ObjectSpy, OpticalFlowSpy and ExternalEventSpy have no case here, so their presets are null
    // and the holder built from their names stays empty.
    switch (typeId) {
    case zusl::TypeIds::DirectionSpy:
        return new Direction("", "", 45, 100, zutl::ElapsedTime::fromSeconds(2), 15);
    case zusl::TypeIds::PerimeterSpy: {
        Perimeter* perimeter = new Perimeter();
        perimeter->mRegions.push_back(centralSquare());
        return perimeter;
    }
    case zusl::TypeIds::TripbeamSpy:
        return new TripbeamSpy("", "", verticalLine(0.5f), 100);
    case zusl::TypeIds::ActivitySpy:
        return new Activity("", "", Activity::NewObject, 0, 50);
    case zusl::TypeIds::CrowdDensitySpy: {
        CrowdDensity* crowd = new CrowdDensity();
        crowd->mCrowdRegions.push_back(centralSquare());
        return crowd;
    }
    case zusl::TypeIds::SpeedSpy:
        return new Speed("", "", verticalLine(0.25f), verticalLine(0.75f), 55, Speed::English, 100);
    case zusl::TypeIds::AssetRemovedSpy: {
        AssetRemovedSpy* removed = new AssetRemovedSpy();
        removed->mDetector.mRegion = centralSquare();
        // reset runs only after the region is assigned, so it sees the central square and not the
        // detector's default region.
        removed->mDetector.reset();
        return removed;
    }
    case zusl::TypeIds::EnterExitSpy: {
        EnterExit* passing = new EnterExit("", "", EnterExit::Both, EnterExit::Exit);
        passing->mZones.push_back(centralSquare());
        return passing;
    }
    case zusl::TypeIds::IdleSpy:
        return new Idle("", "", zutl::ElapsedTime::fromMinutes(1), 25);
    case zusl::TypeIds::ProfileSpy:
        return new ProfileSpy("", 0.5f, zutl::ElapsedTime(1000));
    default:
        return nullptr;
    }
}

zusl::StringMap<zutl::String> EventSpyFactory::getAllEventSpies()
{
    // Every registered rule type by its own name (the alias is no type of
    // its own), but the external input, which the detection stage refuses.
    zusl::StringMap<zutl::String> all;
    // Default-constructed rules are used, not presets. Of the 14 rows, the alias (skipped by name)
    // and the external input (skipped by id) leave 12 entries, since newEventSpy builds a rule for
    // every other id.
    for (const SpyName& entry : kSpyNames) {
        const std::string name(entry.name);
        if (name == "TripwireSpy" || entry.typeId == zusl::TypeIds::ExternalEventSpy)
            continue;
        // Each temporary rule is freed at the end of its iteration.
        std::unique_ptr<EventSpy> spy(newEventSpy(static_cast<unsigned short>(entry.typeId)));
        // Each entry is written with its type name as the root tag, so EventSpyFactory::fromXML
        // maps that root back to the same type id.
        if (spy)
            all[name] = zutl::String(spy->toXML(name.c_str()));
    }
    return all;
}
