// The rules of the analytics programs, and the rules that only the holder
// creates by type, in the rule holder: registry rows, presets, catalogue
// entries, and every setting each rule carries surviving the holder and the
// stage parameter set as a plain ProcessParams copy (the programs' rules as
// their own start-up code builds them from settings).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Activity.h"
#include "AnalyticsProgram.h"
#include "AreaBreachPass.h"
#include "AssetRemovedPass.h"
#include "AssetRemovedSpy.h"
#include "ContraflowPass.h"
#include "CrowdDensity.h"
#include "Direction.h"
#include "EnterExit.h"
#include "EventDetectorParams.h"
#include "EventSpyFactory.h"
#include "ExternalEventSpy.h"
#include "Idle.h"
#include "MotionWardenPass.h"
#include "ObjectSpy.h"
#include "OpticalFlowSpy.h"
#include "Perimeter.h"
#include "ProfileSpy.h"
#include "Speed.h"
#include "TripbeamPass.h"
#include "TripbeamSpy.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zuml_Constants.h"

namespace {

// Shorthand for the float segments that the tripbeam and speed rules take as their lines.
typedef zuml::LineSegment2D<float> Segment;

// Each registry row must produce a rule whose id, type name and friendly name match the row, and
// whose XML matches the factory's catalogue entry. Presets are checked separately: the rows say
// whether an id has one, and the later checks pin the contents of the direction, tripbeam,
// perimeter and asset-removed presets.
TEST(ProgramRules, RegistryRowsAndPresets)
{
    // hasPreset is false only for ObjectSpy (1011); for that id, constructing the holder from the
    // id must leave it empty instead of holding a rule.
    const struct {
        unsigned short id;
        const char* name;
        const char* friendly;
        bool hasPreset;
    } rows[] = {
        {1004, "DirectionSpy", "Contraflow", true}, {1005, "PerimeterSpy", "Perimeter Intrusion", true},
        {1008, "TripbeamSpy", "Tripbeam", true},    {1012, "AssetRemovedSpy", "Asset Removed", true},
        {1017, "EnterExitSpy", "Enter Exit", true}, {1006, "IdleSpy", "Idle Object", true},
        {1011, "ObjectSpy", "Object Spy", false},   {1026, "ProfileSpy", "Profile Spy", true},
    };
    // The catalogue is keyed by type name, so each row's name must appear exactly once for the
    // lookup at 550 to be meaningful.
    const zusl::StringMap<zutl::String> catalogue = EventSpyFactory::getAllEventSpies();
    for (const auto& row : rows) {
        // newEventSpy returns a raw pointer, and the unique_ptr takes ownership so the rule is
        // freed even when an ASSERT in the loop body returns early.
        std::unique_ptr<EventSpy> made(EventSpyFactory::newEventSpy(row.id));
        ASSERT_NE(nullptr, made) << row.id;
        EXPECT_EQ(row.id, made->getTypeId());
        EXPECT_EQ(row.name, made->getTypeName());
        EXPECT_EQ(row.friendly, made->getFriendlyName());
        // The catalogue holds the default rule's XML, not the preset's.
        ASSERT_EQ(1u, catalogue.count(row.name)) << row.name;
        // Comparing against made->toXML() ties the catalogue to a freshly built default rule, so a
        // preset value leaking into the catalogue would fail here.
        EXPECT_EQ(made->toXML(), catalogue.at(row.name)) << row.name;
        // Building the holder from a type id gives the preset rule, not the default one that
        // newEventSpy returns.
        const EventSpyFactory preset(row.id);
        if (!row.hasPreset) {
            EXPECT_EQ(nullptr, preset.getSpy()) << row.id;
            continue;
        }
        ASSERT_NE(nullptr, preset.getSpy()) << row.id;
        // Every preset carries an empty name and description, and this text search is how the test
        // checks that.
        EXPECT_NE(std::string::npos, preset.getSpy()->toXML().find("<name/><desc/>")) << row.id;
    }

    // The cast makes the literal an unsigned short, matching the id-taking holder exactly as
    // row.id does at 551. The holder is a temporary, so its XML is copied into a string before the
    // holder goes away.
    const std::string directionXml = EventSpyFactory(static_cast<unsigned short>(1004)).getSpy()->toXML();
    // The direction preset must hold angle 45, tolerance 15, a 2000 ms time window in the time
    // type's own XML form, and a minimum distance of 100.
    EXPECT_NE(std::string::npos, directionXml.find("<angle>45</angle><tolerance>15</tolerance>" +
                                                   zutl::ElapsedTime(2000).toXML("time-window")));
    EXPECT_NE(std::string::npos, directionXml.find("<min-distance>100</min-distance>"));

    // Name lookup ignores letter case, and "TripwireSpy" resolves to the tripbeam rule. All three
    // spellings must therefore give a TripbeamSpy with the same preset segment and distance.
    for (const char* alias : {"TripwireSpy", "tRiPwIrEsPy", "TRIPBEAMSPY"}) {
        const EventSpyFactory holder(alias);
        // The dynamic_cast comes back null if the holder built some other rule type, and the
        // ASSERT below reports that before any member is read.
        const TripbeamSpy* wire = dynamic_cast<const TripbeamSpy*>(holder.getSpy());
        ASSERT_NE(nullptr, wire) << alias;
        EXPECT_EQ(0.5f, wire->mSegment.a.x);
        EXPECT_EQ(0.25f, wire->mSegment.a.y);
        EXPECT_EQ(0.75f, wire->mSegment.b.y);
        EXPECT_EQ(100u, wire->mMinDistance);
    }

    // Both the perimeter and asset-removed presets must hold this square, the box from 0.25 to 0.5
    // on each axis. Comparing the XML of both polygons with the same tag names checks every vertex
    // and their order in one step.
    const zuml::Polygon2D<float> square(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
    const EventSpyFactory perimeterHolder(static_cast<unsigned short>(1005));
    const Perimeter* perimeter = dynamic_cast<const Perimeter*>(perimeterHolder.getSpy());
    ASSERT_NE(nullptr, perimeter);
    ASSERT_EQ(1u, perimeter->mRegions.size());
    EXPECT_EQ(square.toXML("r", "v"), perimeter->mRegions.front().toXML("r", "v"));
    // The asset-removed holder is built from a lower-case name, which also tests the
    // case-insensitive lookup for a second rule type.
    const EventSpyFactory assetHolder("assetremovedspy");
    const AssetRemovedSpy* asset = dynamic_cast<const AssetRemovedSpy*>(assetHolder.getSpy());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(square.toXML("r", "v"), asset->mDetector.mRegion.toXML("r", "v"));
}

// One rule case: a description for SCOPED_TRACE, a factory whose rule the loop at 832 owns, and a
// predicate that checks the fields set by the factory after the rule is read back.
struct RoundTrip {
    const char* what;
    std::function<EventSpy*()> make;
    std::function<bool(const EventSpy&)> holds;
    // Whether the rule's binary form carries the frame-rule settings (the
    // class list among them).
    bool carriesFrameSettings = true;
};

// as<R> casts to a reference, so a rule of the wrong type throws std::bad_cast rather than giving
// null. Google Test then reports that as a failure of the running test.
template <class R>
const R& as(const EventSpy& spy)
{
    return dynamic_cast<const R&>(spy);
}

// The rule through a holder in EventDetectorParams, copied as a plain
// ProcessParams and read back: the same type, settings and bytes.
void expectSurvivesTheStage(const EventSpy& rule, const std::function<bool(const EventSpy&)>& holds, size_t classes)
{
    // The detector parameters start with an ElapsedTime of 0, and the rule under test is their
    // only spy.
    EventDetectorParams params(zutl::ElapsedTime(0));
    params.mSpies.push_back(EventSpyFactory(&rule));
    // The copy is made as the base ProcessParams, so it keeps none of EventDetectorParams' own
    // members. The rule can only come back through the payload that binUnserialize reads below.
    const ProcessParams plain(params);

    EventDetectorParams read;
    // Assigning the plain copy gives read an empty spy list and only the payload. The rule list is
    // rebuilt from those bytes at 612, and the size check at 613 fails if the payload held no rule
    // or more than one.
    read = plain;
    ASSERT_TRUE(read.binUnserialize(read.payload));
    ASSERT_EQ(1u, read.mSpies.size());
    const EventSpy* back = read.mSpies.front().getSpy();
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(rule.getTypeId(), back->getTypeId());
    EXPECT_TRUE(holds(*back));
    // The callers set mName to "Spy 0" before calling, so this check shows the name survives the
    // trip.
    EXPECT_EQ("Spy 0", back->mName);
    // Rules that are not frame rules have no class list, so null gives an expected count of 0. The
    // caller must then pass classes as 0 for them.
    const FrameEventSpy* frameRule = dynamic_cast<const FrameEventSpy*>(back);
    EXPECT_EQ(classes, frameRule ? frameRule->mClasses.size() : 0u);
    // The final byte-for-byte comparison of the rule's binary form catches any field that no
    // predicate checks but the round trip altered.
    EXPECT_EQ(zutest::binaryOf(rule), zutest::binaryOf(*back));
}

TEST(ProgramRules, EverySettingSurvivesTheHolderAndTheStageParameters)
{
    // Each factory builds its rule with new; the unique_ptr at 834 owns it. Several cases use
    // default, zero or negative values so that edge values are checked as well as ordinary ones.
    const RoundTrip cases[] = {
        {"Direction: angle, tolerance, window, distance, age, sizes, zone",
         [] {
             // The Direction constructor takes degrees, while mAngle and mTolerance hold radians.
             // The predicate checks both forms: 50 degrees must come back as 50 * DEG_TO_RAD to
             // within 1e-6.
             Direction* d = new Direction("", "", 50, 20, zutl::ElapsedTime(1000), 30);
             d->mMinAge = zutl::ElapsedTime(1000);
             d->mMaxWidth = 0.5f;
             d->mMaxHeight = 0.4f;
             d->mZones.push_back(zutest::polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
             return d;
         },
         [](const EventSpy& s) {
             const Direction& d = as<Direction>(s);
             return d.getAngle() == 50 && d.getTolerance() == 30 &&
                    std::fabs(d.mAngle - 50 * zuml::DEG_TO_RAD) < 1e-6 &&
                    std::fabs(d.mTolerance - 30 * zuml::DEG_TO_RAD) < 1e-6 && d.mTimeWindow.mMilliseconds == 1000 &&
                    d.mMinDistance == 20 && d.mMinAge.mMilliseconds == 1000 && d.mMaxWidth == 0.5f &&
                    d.mMaxHeight == 0.4f && d.mZones.size() == 1;
         }},
        {"Direction: a window of 0 and angle 359",
         [] { return new Direction("", "", 359, 0, zutl::ElapsedTime(0), 1); },
         [](const EventSpy& s) {
             const Direction& d = as<Direction>(s);
             return d.getAngle() == 359 && d.getTolerance() == 1 && d.mTimeWindow.mMilliseconds == 0;
         }},
        {"TripbeamSpy: segment, direction, cross-line, distance, age, sizes",
         [] {
             TripbeamSpy* t = new TripbeamSpy(
                 "", "", Segment(zuml::Point2D<float>(0.45f, 0.6f), zuml::Point2D<float>(0.95f, 0.6f)), 10);
             t->mDirection = 2;
             t->mDirectionSign = 0;
             t->mCrossLine = 0;
             t->mMinAge = zutl::ElapsedTime(0);
             t->mMaxWidth = 0.3f;
             t->mMaxHeight = 0.2f;
             return t;
         },
         [](const EventSpy& s) {
             const TripbeamSpy& t = as<TripbeamSpy>(s);
             return t.mSegment.a.x == 0.45f && t.mSegment.a.y == 0.6f && t.mSegment.b.x == 0.95f &&
                    t.mSegment.b.y == 0.6f && t.mDirection == 2 && t.mCrossLine.getValue() == 0 &&
                    t.mMinDistance == 10 && t.mMinAge.mMilliseconds == 0 && t.mMaxWidth == 0.3f && t.mMaxHeight == 0.2f;
         }},
        {"Perimeter: intrusion, distance, regions, age, sizes",
         [] {
             // The second region is given in pixel-sized coordinates (10 to 50), next to the first
             // one in fractions, to show both kinds of region are carried unchanged.
             Perimeter* p =
                 new Perimeter("", "", 0.5, 10,
                               {zutest::polygon({{0.45f, 0.4f}, {0.95f, 0.4f}, {0.95f, 0.55f}, {0.45f, 0.55f}}),
                                zutest::polygon({{10, 10}, {50, 10}, {50, 50}})});
             p->mMinAge = zutl::ElapsedTime(0);
             p->mMaxWidth = 1.0f;
             p->mMaxHeight = 1.0f;
             return p;
         },
         [](const EventSpy& s) {
             const Perimeter& p = as<Perimeter>(s);
             return p.mIntrusion == 0.5 && p.mMinDistance == 10 && p.mRegions.size() == 2 &&
                    p.mRegions.front()[2].y == 0.55f && p.mRegions.back()[1].x == 50.f && p.mMinAge.mMilliseconds == 0;
         }},
        {"Perimeter: intrusion 0 and 0.37", [] { return new Perimeter("", "", 0.37, 0, {}); },
         [](const EventSpy& s) { return std::fabs(as<Perimeter>(s).mIntrusion - 0.37) < 1e-6; }},
        {"AssetRemovedSpy: sensitivity, region, replace alarm, removal time",
         [] {
             AssetRemovedSpy* a = new AssetRemovedSpy();
             a->mDetector.setSensitivity(0.35f);
             a->mDetector.mRegion = zutest::polygon({{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.4f}, {0.1f, 0.4f}});
             // The removal time is set after reset(), so the predicate reads back the value this
             // factory wrote last.
             a->mDetector.reset();
             a->mDetector.mRemovalTime = zutl::ElapsedTime(120000);
             a->mReplaceAlarm = 1;
             return a;
         },
         [](const EventSpy& s) {
             const AssetRemovedSpy& a = as<AssetRemovedSpy>(s);
             return a.mDetector.mSensitivity == 0.35f && a.mDetector.mRegion.size() == 4 &&
                    a.mDetector.mRegion[2].y == 0.4f && a.mDetector.mRemovalTime.mMilliseconds == 120000 &&
                    a.mReplaceAlarm.getValue() == 1;
         }},
        {"EnterExit: type, zone type, zones, distance, age, sizes",
         [] {
             EnterExit* e = new EnterExit("", "", EnterExit::Exit, EnterExit::Enter);
             e->mZones.push_back(zutest::polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
             e->mMinDistance = 7;
             e->mMinAge = zutl::ElapsedTime(250);
             e->mMaxWidth = 0.6f;
             e->mMaxHeight = 0.7f;
             return e;
         },
         [](const EventSpy& s) {
             const EnterExit& e = as<EnterExit>(s);
             return e.mType == EnterExit::Exit && e.mZoneType == EnterExit::Enter && e.mZones.size() == 1 &&
                    e.mZones.front()[1].x == 0.9f && e.mMinDistance == 7 && e.mMinAge.mMilliseconds == 250 &&
                    e.mMaxWidth == 0.6f && e.mMaxHeight == 0.7f;
         }},
        {"EnterExit: the default rule (both types unknown)", [] { return new EnterExit(); },
         [](const EventSpy& s) {
             const EnterExit& e = as<EnterExit>(s);
             return e.mType == EnterExit::Unknown && e.mZoneType == EnterExit::Unknown && e.mZones.empty();
         }},
        {"Idle: wait time, movement, zones, sizes",
         [] {
             Idle* i = new Idle("", "", zutl::ElapsedTime(90000), 12);
             i->mZones.push_back(zutest::polygon({{10.f, 10.f}, {90.f, 10.f}, {90.f, 90.f}}));
             i->mMaxWidth = 0.25f;
             i->mMaxHeight = 0.5f;
             return i;
         },
         [](const EventSpy& s) {
             const Idle& i = as<Idle>(s);
             return i.mWaitTime.mMilliseconds == 90000 && i.mMovement == 12 && i.mZones.size() == 1 &&
                    i.mZones.front()[2].y == 90.f && i.mMaxWidth == 0.25f && i.mMaxHeight == 0.5f;
         }},
        {"Idle: the default rule (off) and a negative wait time",
         [] { return new Idle("", "", zutl::ElapsedTime(-1), -1); },
         [](const EventSpy& s) { return as<Idle>(s).mWaitTime.mMilliseconds == -1 && as<Idle>(s).mMovement == -1; }},
        {"ObjectSpy: both switches, min-conf, valid and invalid times, description",
         [] {
             ObjectSpy* o = new ObjectSpy("", "d", 0.3f, zutl::ElapsedTime(1500), zutl::ElapsedTime(2500));
             o->mNonContiguous = true;
             o->mTrackNascent = true;
             return o;
         },
         [](const EventSpy& s) {
             const ObjectSpy& o = as<ObjectSpy>(s);
             return o.mNonContiguous && o.mTrackNascent && o.mMinConf.getValue() == static_cast<double>(0.3f) &&
                    o.mMinValidTime.mMilliseconds == 1500 && o.mMaxInvalidTime.mMilliseconds == 2500 &&
                    o.mDescription == "d";
         }},
        {"ObjectSpy: both switches off", [] { return new ObjectSpy(); },
         [](const EventSpy& s) { return !as<ObjectSpy>(s).mNonContiguous && !as<ObjectSpy>(s).mTrackNascent; }},
        {"ProfileSpy: min-conf, valid time, non-contiguous off",
         [] {
             ProfileSpy* p = new ProfileSpy("", 0.75f, zutl::ElapsedTime(400));
             p->mNonContiguous = false;
             p->mMaxInvalidTime = zutl::ElapsedTime(90);
             return p;
         },
         [](const EventSpy& s) {
             const ProfileSpy& p = as<ProfileSpy>(s);
             return !p.mNonContiguous && p.mMinConf.getValue() == 0.75 && p.mMinValidTime.mMilliseconds == 400 &&
                    p.mMaxInvalidTime.mMilliseconds == 90;
         }},
        {"OpticalFlowSpy: the rule base's settings (its form carries no frame-rule settings, which it does not use)",
         [] {
             OpticalFlowSpy* o = new OpticalFlowSpy();
             o->mDescription = "flow";
             o->mPriority = 4;
             o->mAlarmType = "motion";
             o->mMaxAge = zutl::ElapsedTime(1000);
             return o;
         },
         [](const EventSpy& s) {
             const OpticalFlowSpy& o = as<OpticalFlowSpy>(s);
             return o.mDescription == "flow" && o.mPriority == 4 && o.mAlarmType == "motion" &&
                    o.mMaxAge.mMilliseconds == 1000 && o.mClasses.empty();
         },
         false},
        {"Speed: unit, distance, limit, both segments, age, sizes",
         [] {
             // The speed rule builds its two tripbeam lines from the segments. The predicate
             // checks their default names "Tripbeam 1" and "Tripbeam 2", and the limit time of
             // 2057 ms that the rule works out for distance 40 and limit 70.
             Speed* v = new Speed("", "", Segment(zuml::Point2D<float>(0.2f, 0.1f), zuml::Point2D<float>(0.3f, 0.9f)),
                                  Segment(zuml::Point2D<float>(200, 10), zuml::Point2D<float>(210, 230)), 70,
                                  Speed::Metric, 40);
             v->mMinAge = zutl::ElapsedTime(500);
             v->mMaxWidth = 0.6f;
             return v;
         },
         [](const EventSpy& s) {
             const Speed& v = as<Speed>(s);
             const Segment& a = v.mFirstLine.mSegment;
             const Segment& b = v.mSecondLine.mSegment;
             return v.mUnit == Speed::Metric && v.mDistance.getValue() == 40 && v.mSpeedLimit.getValue() == 70 &&
                    v.getLimitTime().mMilliseconds == 2057 && a.a.x == 0.2f && a.a.y == 0.1f && a.b.x == 0.3f &&
                    a.b.y == 0.9f && b.a.x == 200.f && b.a.y == 10.f && b.b.x == 210.f && b.b.y == 230.f &&
                    v.mMinAge.mMilliseconds == 500 && v.mMaxWidth == 0.6f && v.mFirstLine.mName == "Tripbeam 1" &&
                    v.mSecondLine.mName == "Tripbeam 2";
         }},
        {"CrowdDensity: density, wait time, regions, sizes",
         [] {
             CrowdDensity* c = new CrowdDensity("", "", 0.6f, zutl::ElapsedTime(2500));
             c->mCrowdRegions.push_back(zutest::polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}));
             // A two-point region encloses no area, but the round trip must still keep both of its
             // points.
             c->mCrowdRegions.push_back(zutest::polygon({{10, 20}, {60, 20}}));
             c->mMaxHeight = 0.3f;
             return c;
         },
         [](const EventSpy& s) {
             const CrowdDensity& c = as<CrowdDensity>(s);
             return c.mMaxDensity.getValue() == static_cast<double>(0.6f) && c.mWaitTime.mMilliseconds == 2500 &&
                    c.mCrowdRegions.size() == 2 && c.mCrowdRegions.front()[2].y == 0.9f &&
                    c.mCrowdRegions.back().size() == 2 && c.mCrowdRegions.back()[1].x == 60.f && c.mMaxHeight == 0.3f;
         }},
        {"ExternalEventSpy: every setting of the rule base",
         [] {
             // The rule gets a freshly generated UUID, so the predicate can only check that the
             // read-back UUID is valid. The binary comparison at 621 is what catches a changed
             // value.
             ExternalEventSpy* e = new ExternalEventSpy("", "door contact");
             e->mGuid = zutl::UUID(true, false);
             e->mMaxAge = zutl::ElapsedTime(60000);
             e->mPriority = 7;
             e->mMergeEvents = true;
             e->mAlarmType = "bell";
             e->setAttribute("zone", "north");
             return e;
         },
         [](const EventSpy& s) {
             const ExternalEventSpy& e = as<ExternalEventSpy>(s);
             return e.mGuid.isValid() && e.mDescription == "door contact" && e.mMaxAge.mMilliseconds == 60000 &&
                    e.mPriority == 7 && e.mMergeEvents && e.mAlarmType == "bell" && e.getAttribute("zone") == "north";
         },
         false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EventSpy> rule(c.make());
        // As the application core hands rules on.
        rule->mName = "Spy 0";
        FrameEventSpy* frameRule = dynamic_cast<FrameEventSpy*>(rule.get());
        // Only frame rules get the "person" class. The expected count is 1 when the rule is a
        // frame rule whose binary form carries frame settings, and 0 otherwise.
        if (frameRule)
            frameRule->mClasses.push_back("person");
        // A form without the frame-rule settings brings no class back.
        expectSurvivesTheStage(*rule, c.holds, frameRule && c.carriesFrameSettings ? 1 : 0);
    }
}

// Settings go through the MotionWarden pass as the program's start-up would read them. The test
// then checks the one rule it builds. max_width 50 and max_height 75 must come back as 0.5 and
// 0.75. min_age 1.5 with unit seconds must come back as 1500 ms.
TEST(ProgramRules, MotionWardenStartUpRuleSurvivesTheHolderAndTheStageParameters)
{
    SettingsMap settings;
    settings["zones"] =
        "<polygon><point><x>0.1</x><y>0.2</y></point><point><x>0.9</x><y>0.2</y></point>"
        "<point><x>0.9</x><y>0.95</y></point><point><x>0.1</x><y>0.95</y></point></polygon>";
    settings["zone_type"] = "Inclusion";
    settings["min_distance"] = "20";
    settings["min_age"] = "1.5";
    settings["min_age_unit"] = "seconds";
    settings["max_width"] = "50";
    settings["max_height"] = "75";
    MotionWardenPass pass;
    PassContext context(nullptr, settings, "");
    // readGeometry runs before configure, matching the other start-up test below. Both must return
    // null for this test to continue.
    ASSERT_EQ(nullptr, pass.readGeometry(context));
    ASSERT_EQ(nullptr, pass.configure(context));
    ASSERT_EQ(1u, context.params.spies.size());
    ASSERT_NE(nullptr, context.params.spies.front().getSpy());
    // The test clones the rule the pass's holder keeps, so it can set the name and classes on its
    // own copy without changing the pass's result.
    std::unique_ptr<EventSpy> rule(context.params.spies.front().getSpy()->clone());
    rule->mName = "Spy 0";
    // A reference dynamic_cast throws if the start-up rule is not a frame rule. With two classes
    // added, the expected class count is 2.
    dynamic_cast<FrameEventSpy&>(*rule).mClasses.push_back("person");
    dynamic_cast<FrameEventSpy&>(*rule).mClasses.push_back("vehicle");
    expectSurvivesTheStage(
        *rule,
        [](const EventSpy& s) {
            // The MotionWarden rule is an Activity of type NewObject with mMaxActivity 0. Its one
            // zone keeps all four points, and the third point is (0.9, 0.95).
            const Activity& a = as<Activity>(s);
            return a.mType == Activity::NewObject && a.mMaxActivity.getValue() == 0 && a.mMinDistance == 20 &&
                   a.mMinAge.mMilliseconds == 1500 && a.mMaxWidth == 0.5f && a.mMaxHeight == 0.75f &&
                   a.mZones.size() == 1 && a.mZones.front().size() == 4 && a.mZones.front()[2].x == 0.9f &&
                   a.mZones.front()[2].y == 0.95f;
        },
        2);
}

// One settings file through a program's own start-up pass, and how to tell
// that a rule read back carries everything the pass wrote into it.
struct StartUpCase {
    const char* what;
    // A factory function for a program's pass; each case passes its class's create function.
    std::unique_ptr<ProgramPass> (*newPass)();
    std::map<std::string, std::string> settings;
    // same receives the rule as the pass made it and as it came back. Checks are mostly made
    // against the made rule, so the pass's own treatment of out-of-range settings is taken as
    // given.
    std::function<bool(const EventSpy& made, const EventSpy& back)> same;
};

bool sameDirection(const EventSpy& made, const EventSpy& back)
{
    const Direction& m = as<Direction>(made);
    const Direction& b = as<Direction>(back);
    // Angles travel as "%f" texts of their radians: close, and whole
    // degrees come back exactly.
    return b.getAngle() == m.getAngle() && b.getTolerance() == m.getTolerance() &&
           std::fabs(b.mAngle - m.mAngle) < 1e-6 && std::fabs(b.mTolerance - m.mTolerance) < 1e-6 &&
           b.mTimeWindow == m.mTimeWindow && b.mMinDistance == m.mMinDistance && b.mMinAge == m.mMinAge &&
           b.mMaxWidth == m.mMaxWidth && b.mMaxHeight == m.mMaxHeight && b.mZones.empty();
}

bool sameTripbeam(const EventSpy& made, const EventSpy& back)
{
    const TripbeamSpy& m = as<TripbeamSpy>(made);
    const TripbeamSpy& b = as<TripbeamSpy>(back);
    return b.mSegment.a.x == m.mSegment.a.x && b.mSegment.a.y == m.mSegment.a.y && b.mSegment.b.x == m.mSegment.b.x &&
           b.mSegment.b.y == m.mSegment.b.y && b.mDirection == m.mDirection && b.mDirectionSign == 0 &&
           b.mCrossLine.getValue() == 0 && b.mMinDistance == m.mMinDistance && b.mMinAge == m.mMinAge &&
           b.mMaxWidth == m.mMaxWidth && b.mMaxHeight == m.mMaxHeight;
}

bool samePerimeter(const EventSpy& made, const EventSpy& back)
{
    const Perimeter& m = as<Perimeter>(made);
    const Perimeter& b = as<Perimeter>(back);
    // The intrusion travels as a "%f" text.
    return std::fabs(b.mIntrusion - m.mIntrusion) < 1e-6 && b.mRegions.toXML() == m.mRegions.toXML() &&
           b.mMinDistance == m.mMinDistance && b.mMinAge == m.mMinAge && b.mMaxWidth == m.mMaxWidth &&
           b.mMaxHeight == m.mMaxHeight;
}

bool sameAsset(const EventSpy& made, const EventSpy& back)
{
    const AssetRemovedSpy& m = as<AssetRemovedSpy>(made);
    const AssetRemovedSpy& b = as<AssetRemovedSpy>(back);
    // The removal time rides in the trailing record.
    return b.mDetector.mSensitivity == m.mDetector.mSensitivity &&
           b.mDetector.mRegion.toXML() == m.mDetector.mRegion.toXML() &&
           b.mDetector.mRemovalTime == m.mDetector.mRemovalTime && b.mReplaceAlarm.getValue() == 0;
}

TEST(ProgramRules, TheOtherProgramsStartUpRulesSurviveTheHolderAndTheStageParameters)
{
    // band and corner are joined to make two-zone settings; across is a horizontal line at y 0.6.
    const std::string band =
        "<polygon><point><x>0.45</x><y>0.4</y></point><point><x>0.95</x><y>0.4</y></point>"
        "<point><x>0.95</x><y>0.55</y></point><point><x>0.45</x><y>0.55</y></point></polygon>";
    const std::string corner =
        "<polygon><point><x>0</x><y>0</y></point><point><x>0.3</x><y>0</y></point>"
        "<point><x>0.3</x><y>0.2</y></point></polygon>";
    const std::string across = "<first><x>0.45</x><y>0.6</y></first><second><x>0.95</x><y>0.6</y></second>";
    const StartUpCase cases[] = {
        {"Contraflow: the receding carriageway",
         &ContraflowPass::create,
         {{"angle", "50"},
          {"tolerance", "30"},
          {"min_age", "1"},
          {"min_age_unit", "second"},
          {"min_distance", "20"},
          {"max_width", "37.5"},
          {"max_height", "40"}},
         sameDirection},
        {"Contraflow: angle 370, tolerance 400, window 0, distance 70000",
         &ContraflowPass::create,
         {{"angle", "370"}, {"tolerance", "400"}, {"min_distance", "70000"}},
         sameDirection},
        {"Contraflow: angle 359, tolerance 1, 2 minutes",
         &ContraflowPass::create,
         {{"angle", "359"}, {"tolerance", "1"}, {"min_age", "2"}, {"min_age_unit", "minutes"}},
         sameDirection},
        {"Contraflow: angle 200, tolerance 179",
         &ContraflowPass::create,
         {{"angle", "200"}, {"tolerance", "179"}, {"min_age", "1"}, {"min_age_unit", "second"}},
         sameDirection},
        {"Tripbeam: both ways",
         &TripbeamPass::create,
         {{"line", across}, {"line_direction", "0"}, {"min_distance", "10"}},
         sameTripbeam},
        {"Tripbeam: direction 1, age 5 s, shares",
         &TripbeamPass::create,
         {{"line", "<first><x>0.5</x><y>0.25</y></first><second><x>0.5</x><y>0.75</y></second>"},
          {"line_direction", "1"},
          {"min_age", "5"},
          {"max_width", "30"},
          {"max_height", "20.5"}},
         sameTripbeam},
        {"Tripbeam: direction 2, distance cut to -32768, pixel line",
         &TripbeamPass::create,
         {{"line", "<first><x>160</x><y>60</y></first><second><x>160</x><y>180</y></second>"},
          {"line_direction", "2"},
          {"min_distance", "32768"}},
         sameTripbeam},
        {"AreaBreach: the near band",
         &AreaBreachPass::create,
         {{"zones", band}, {"intrusion", "50"}, {"min_distance", "10"}},
         samePerimeter},
        {"AreaBreach: two zones, intrusion 37, 2 minutes, distance 40000",
         &AreaBreachPass::create,
         {{"zones", band + corner},
          {"intrusion", "37"},
          {"min_age", "2"},
          {"min_age_unit", "Minutes"},
          {"min_distance", "40000"}},
         samePerimeter},
        {"AreaBreach: no zones, no intrusion", &AreaBreachPass::create, {}, samePerimeter},
        {"AssetRemoved: two zones, 60 %, 2 seconds",
         &AssetRemovedPass::create,
         {{"zones", band + corner}, {"sensitivity", "60"}, {"removal_time", "2"}, {"removal_time_unit", "seconds"}},
         sameAsset},
        {"AssetRemoved: sensitivity 150 (the detector keeps 0.5), 1 hour",
         &AssetRemovedPass::create,
         {{"zones", corner}, {"sensitivity", "150"}, {"removal_time", "1"}, {"removal_time_unit", "hour"}},
         sameAsset},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsMap settings;
        // The test's std::map is copied into the SettingsMap type the pass context takes.
        for (const auto& kv : c.settings)
            settings[kv.first] = kv.second;
        std::unique_ptr<ProgramPass> pass = c.newPass();
        PassContext context(nullptr, settings, "");
        ASSERT_EQ(nullptr, pass->readGeometry(context));
        ASSERT_EQ(nullptr, pass->configure(context));
        ASSERT_FALSE(context.params.spies.empty());
        // The check runs on every holder the pass filled. Each rule gets the "person" class and
        // goes through the stage on its own.
        for (const EventSpyFactory& holder : context.params.spies) {
            ASSERT_NE(nullptr, holder.getSpy());
            std::unique_ptr<EventSpy> rule(holder.getSpy()->clone());
            // As the application core hands rules on.
            rule->mName = "Spy 0";
            // A reference dynamic_cast throws if a pass builds a rule that is not a frame rule,
            // which fails the case.
            dynamic_cast<FrameEventSpy&>(*rule).mClasses.push_back("person");
            const EventSpy& made = *rule;
            // The lambda captures made and c by reference; this holds because
            // expectSurvivesTheStage returns before the loop ends that iteration.
            expectSurvivesTheStage(
                made, [&](const EventSpy& back) { return c.same(made, back); }, 1);
        }
    }
}

}  // namespace
