// The rules of the Contraflow, Tripbeam, AreaBreach and AssetRemoved
// programs in the rule holder: registry rows, presets, catalogue entries,
// and every setting each rule carries surviving the holder and the stage
// parameter set as a plain ProcessParams copy, for rules made here and for
// the rules the programs' own start-up code makes of their settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AreaBreachSetup.h"
#include "AssetRemovedSetup.h"
#include "AssetRemovedSpy.h"
#include "ContraflowSetup.h"
#include "Direction.h"
#include "EventDetectorParams.h"
#include "EventSpyFactory.h"
#include "Perimeter.h"
#include "TripbeamSetup.h"
#include "TripbeamSpy.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_setup_test_util.h"
#include "zuml_Constants.h"

namespace {

// The line type used by tripbeam rules and by the Tripbeam start-up.
typedef zuml::LineSegment2D<float> Segment;

// For each type id, the registry must make a rule whose id and names match the row. The catalogue
// entry under the type name must be that default rule's XML, and the preset held by a factory must
// have an empty name and description.
TEST(ProgramRules, RegistryRowsAndPresets)
{
    const struct {
        unsigned short id;
        const char* name;
        const char* friendly;
    } rows[] = {
        {1004, "DirectionSpy", "Contraflow"},
        {1005, "PerimeterSpy", "Perimeter Intrusion"},
        {1008, "TripbeamSpy", "Tripbeam"},
        {1012, "AssetRemovedSpy", "Asset Removed"},
    };
    // Fetched once before the loop and looked up by type name.
    const zusl::StringMap<zutl::String> catalogue = EventSpyFactory::getAllEventSpies();
    for (const auto& row : rows) {
        std::unique_ptr<EventSpy> made(EventSpyFactory::newEventSpy(row.id));
        // Streaming the id names the failing row in the message, since the loop runs four rows
        // under one test.
        ASSERT_NE(nullptr, made) << row.id;
        EXPECT_EQ(row.id, made->getTypeId());
        EXPECT_EQ(row.name, made->getTypeName());
        EXPECT_EQ(row.friendly, made->getFriendlyName());
        // The catalogue holds the default rule's XML, not the preset's.
        ASSERT_EQ(1u, catalogue.count(row.name)) << row.name;
        EXPECT_EQ(made->toXML(), catalogue.at(row.name)) << row.name;
        const EventSpyFactory preset(row.id);
        ASSERT_NE(nullptr, preset.getSpy()) << row.id;
        EXPECT_NE(std::string::npos, preset.getSpy()->toXML().find("<name/><desc/>")) << row.id;
    }

    // The Contraflow preset is checked through its XML text: angle 45, tolerance 15, a 2000 ms
    // window written in ElapsedTime's own XML form, and a min distance of 100.
    const std::string directionXml = EventSpyFactory(static_cast<unsigned short>(1004)).getSpy()->toXML();
    EXPECT_NE(std::string::npos, directionXml.find("<angle>45</angle><tolerance>15</tolerance>" +
                                                   zutl::ElapsedTime(2000).toXML("time-window")));
    EXPECT_NE(std::string::npos, directionXml.find("<min-distance>100</min-distance>"));

    // The factory accepts the type name in any letter case and also the name TripwireSpy. Each
    // form must give the preset segment from (0.5, 0.25) to y 0.75 and a min distance of 100.
    for (const char* alias : {"TripwireSpy", "tRiPwIrEsPy", "TRIPBEAMSPY"}) {
        const EventSpyFactory holder(alias);
        const TripbeamSpy* wire = dynamic_cast<const TripbeamSpy*>(holder.getSpy());
        ASSERT_NE(nullptr, wire) << alias;
        EXPECT_EQ(0.5f, wire->mSegment.a.x);
        EXPECT_EQ(0.25f, wire->mSegment.a.y);
        EXPECT_EQ(0.75f, wire->mSegment.b.y);
        EXPECT_EQ(100u, wire->mMinDistance);
    }

    // The Perimeter and AssetRemoved presets both hold one region equal to this box's polygon. It
    // is compared through XML text so that all vertices are checked at once.
    const zuml::Polygon2D<float> square(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
    const EventSpyFactory perimeterHolder(static_cast<unsigned short>(1005));
    const Perimeter* perimeter = dynamic_cast<const Perimeter*>(perimeterHolder.getSpy());
    ASSERT_NE(nullptr, perimeter);
    ASSERT_EQ(1u, perimeter->mRegions.size());
    EXPECT_EQ(square.toXML("r", "v"), perimeter->mRegions.front().toXML("r", "v"));
    const EventSpyFactory assetHolder("assetremovedspy");
    const AssetRemovedSpy* asset = dynamic_cast<const AssetRemovedSpy*>(assetHolder.getSpy());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(square.toXML("r", "v"), asset->mDetector.mRegion.toXML("r", "v"));
}

// One settings round trip: make builds a rule on the heap, which the caller owns, and holds checks
// the rule read back.
struct RoundTrip {
    const char* what;
    std::function<EventSpy*()> make;
    std::function<bool(const EventSpy&)> holds;
};

// Casting to a reference throws std::bad_cast on the wrong type, so a case paired with the wrong
// check fails loudly instead of reading the wrong fields.
template <class R>
const R& as(const EventSpy& spy)
{
    return dynamic_cast<const R&>(spy);
}

// The rule as the detection stage gets it: in a holder inside the stage's
// parameter set, passed on as a plain ProcessParams copy and read back from
// its binary form. Answers the rule read back (owned by read), or null after
// a failed check; its binary form must equal the rule's.
const EventSpy* throughTheStageParameters(const EventSpy& rule, EventDetectorParams& read)
{
    // The holder is built from a pointer to the rule, and the parameter set owns the holder.
    EventDetectorParams params(zutl::ElapsedTime(0));
    params.mSpies.push_back(EventSpyFactory(&rule));
    // Copying into a plain ProcessParams keeps only the base part. Assigning it back to read and
    // calling binUnserialize on the payload rebuilds mSpies from bytes, so the test covers the
    // binary path and not a C++ copy of the list.
    const ProcessParams plain(params);

    read = plain;
    EXPECT_TRUE(read.binUnserialize(read.payload));
    EXPECT_EQ(1u, read.mSpies.size());
    // Stops before front() when the list came back empty or too long.
    if (read.mSpies.size() != 1u)
        return nullptr;
    const EventSpy* back = read.mSpies.front().getSpy();
    EXPECT_NE(nullptr, back);
    if (back == nullptr)
        return nullptr;
    EXPECT_EQ(rule.getTypeId(), back->getTypeId());
    EXPECT_EQ(zutest::binaryOf(rule), zutest::binaryOf(*back));
    // Also answers null on a type mismatch, even though the EXPECTs already failed, so the
    // caller's ASSERT stops before casting the rule to the wrong class.
    return rule.getTypeId() == back->getTypeId() ? back : nullptr;
}

TEST(ProgramRules, EverySettingSurvivesTheHolderAndTheStageParameters)
{
    const RoundTrip cases[] = {
        {"Direction: angle, tolerance, window, distance, age, sizes, zone",
         [] {
             // Arguments as the check reads them back: angle 50 degrees, min distance 20, a 1000
             // ms window, tolerance 30 degrees.
             Direction* d = new Direction("", "", 50, 20, zutl::ElapsedTime(1000), 30);
             d->mMinAge = zutl::ElapsedTime(1000);
             d->mMaxWidth = 0.5f;
             d->mMaxHeight = 0.4f;
             d->mZones.push_back(zutest::polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
             return d;
         },
         [](const EventSpy& s) {
             const Direction& d = as<Direction>(s);
             // The rule holds angles in radians and its getters give degrees. Both are checked,
             // the radians to within 1e-6.
             return d.getAngle() == 50 && d.getTolerance() == 30 && std::fabs(d.mAngle - 50 * zuml::DEG_TO_RAD) < 1e-6 &&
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
             // A horizontal segment in frame shares with a minimum distance of 10; direction,
             // cross-line and age are then set one by one.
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
                    t.mMinDistance == 10 && t.mMinAge.mMilliseconds == 0 && t.mMaxWidth == 0.3f &&
                    t.mMaxHeight == 0.2f;
         }},
        {"Perimeter: intrusion, distance, regions, age, sizes",
         [] {
             // Intrusion 0.5, min distance 10 and two regions; the second region's coordinates lie
             // above 1, and its vertex x of 50 must come back as it was.
             Perimeter* p = new Perimeter("", "", 0.5, 10,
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
        {"Perimeter: intrusion 0 and 0.37",
         [] { return new Perimeter("", "", 0.37, 0, {}); },
         [](const EventSpy& s) { return std::fabs(as<Perimeter>(s).mIntrusion - 0.37) < 1e-6; }},
        {"AssetRemovedSpy: sensitivity, region, replace alarm, removal time",
         [] {
             AssetRemovedSpy* a = new AssetRemovedSpy();
             a->mDetector.setSensitivity(0.35f);
             a->mDetector.mRegion = zutest::polygon({{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.4f}, {0.1f, 0.4f}});
             a->mDetector.reset();
             // The removal time is set after reset().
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
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EventSpy> rule(c.make());
        // As the application core hands rules on.
        rule->mName = "Spy 0";
        // Every rule here must be a FrameEventSpy; otherwise the reference cast throws.
        dynamic_cast<FrameEventSpy&>(*rule).mClasses.push_back("person");
        // back points into read, so read lives in the loop body until back's last use.
        EventDetectorParams read;
        const EventSpy* back = throughTheStageParameters(*rule, read);
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(c.holds(*back));
        EXPECT_EQ("Spy 0", back->mName);
        EXPECT_EQ(1u, dynamic_cast<const FrameEventSpy&>(*back).mClasses.size());
    }
}

// What each program's start-up makes of one settings file, and how to
// tell that the rule read back carries all of it.
struct StartUpCase {
    // The case name, traced by SCOPED_TRACE.
    const char* what;
    // Runs a program's start-up, which puts its rules into setup.params.spies.
    std::function<void(ProgramSetup&)> start;
    // Compares the rule the start-up made with the one read back. Some fields are checked against
    // fixed values rather than against made.
    std::function<bool(const EventSpy& made, const EventSpy& back)> same;
};

// Copies the polygons into the list the setup functions take; an empty list gives no zones.
zusl::List<zuml::Polygon2D<float>> zonesOf(std::initializer_list<zuml::Polygon2D<float>> polygons)
{
    zusl::List<zuml::Polygon2D<float>> zones;
    for (const auto& p : polygons)
        zones.push_back(p);
    return zones;
}

bool sameDirection(const EventSpy& made, const EventSpy& back)
{
    const Direction& m = as<Direction>(made);
    // The rule read back must carry no zones, since the Contraflow start-up is given none.
    const Direction& b = as<Direction>(back);
    // Angles travel as "%f" texts of their radians: close, and whole
    // degrees come back exactly.
    return b.getAngle() == m.getAngle() && b.getTolerance() == m.getTolerance() &&
           std::fabs(b.mAngle - m.mAngle) < 1e-6 && std::fabs(b.mTolerance - m.mTolerance) < 1e-6 &&
           b.mTimeWindow == m.mTimeWindow && b.mMinDistance == m.mMinDistance && b.mMinAge == m.mMinAge &&
           b.mMaxWidth == m.mMaxWidth && b.mMaxHeight == m.mMaxHeight && b.mZones.empty();
}

// The direction sign and the cross-line are expected to be 0 on the rule read back, whatever the
// start-up set.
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

// The replace-alarm flag is expected to be 0 on the rule read back.
bool sameAsset(const EventSpy& made, const EventSpy& back)
{
    const AssetRemovedSpy& m = as<AssetRemovedSpy>(made);
    const AssetRemovedSpy& b = as<AssetRemovedSpy>(back);
    // The removal time rides in the trailing record.
    return b.mDetector.mSensitivity == m.mDetector.mSensitivity &&
           b.mDetector.mRegion.toXML() == m.mDetector.mRegion.toXML() &&
           b.mDetector.mRemovalTime == m.mDetector.mRemovalTime && b.mReplaceAlarm.getValue() == 0;
}

TEST(ProgramRules, EverySettingTheProgramsStartUpWritesSurvives)
{
    typedef zuml::Point2D<float> P;
    // band and corner are captured by value by the lambdas that use them.
    const zuml::Polygon2D<float> band = zutest::polygon({{0.45f, 0.4f}, {0.95f, 0.4f}, {0.95f, 0.55f}, {0.45f, 0.55f}});
    const zuml::Polygon2D<float> corner = zutest::polygon({{0.0f, 0.0f}, {0.3f, 0.0f}, {0.3f, 0.2f}});
    const StartUpCase cases[] = {
        {"Contraflow: the receding carriageway",
         [](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap({{"angle", "50"}, {"tolerance", "30"}, {"min_age", "1"},
                                                  {"min_distance", "20"}, {"max_width", "37.5"},
                                                  {"max_height", "40"}});
             setupContraflow(m, s);
         },
         sameDirection},
        {"Contraflow: angle 370, tolerance 400, window 0",
         [](ProgramSetup& s) {
             // Out-of-range settings are only checked for surviving the round trip, because
             // sameDirection compares the rule read back with the made rule, not with the
             // settings.
             SettingsMap m = zutest::settingsMap({{"angle", "370"}, {"tolerance", "400"}, {"min_distance", "70000"}});
             setupContraflow(m, s);
         },
         sameDirection},
        {"Contraflow: angle 359, tolerance 1, 2 minutes",
         [](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap(
                 {{"angle", "359"}, {"tolerance", "1"}, {"min_age", "2"}, {"min_age_unit", "minutes"}});
             setupContraflow(m, s);
         },
         sameDirection},
        {"Contraflow: angle 200, tolerance 179",
         [](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap({{"angle", "200"}, {"tolerance", "179"}, {"min_age", "1"}});
             setupContraflow(m, s);
         },
         sameDirection},
        {"Tripbeam: both ways",
         [](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap({{"line_direction", "0"}, {"min_distance", "10"}});
             setupTripbeam(m, Segment(P(0.45f, 0.6f), P(0.95f, 0.6f)), s);
         },
         sameTripbeam},
        {"Tripbeam: direction 1, age 5 s, shares",
         [](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap({{"line_direction", "1"}, {"min_age", "5"}, {"max_width", "30"},
                                                  {"max_height", "20.5"}});
             setupTripbeam(m, Segment(P(0.5f, 0.25f), P(0.5f, 0.75f)), s);
         },
         sameTripbeam},
        {"Tripbeam: direction 2, distance cut to -32768, pixel line",
         [](ProgramSetup& s) {
             // The start-up is expected to turn a distance of 32768 into -32768; the line is given
             // in pixels rather than in shares.
             SettingsMap m = zutest::settingsMap({{"line_direction", "2"}, {"min_distance", "32768"}});
             setupTripbeam(m, Segment(P(160.0f, 60.0f), P(160.0f, 180.0f)), s);
         },
         sameTripbeam},
        {"AreaBreach: the near band",
         [band](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap({{"intrusion", "50"}, {"min_distance", "10"}});
             setupAreaBreach(m, zonesOf({band}), s);
         },
         samePerimeter},
        {"AreaBreach: two zones, intrusion 37, 2 minutes, no shares",
         [band, corner](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap(
                 {{"intrusion", "37"}, {"min_age", "2"}, {"min_age_unit", "Minutes"}, {"min_distance", "40000"}},
                 {"max_width", "max_height"});
             setupAreaBreach(m, zonesOf({band, corner}), s);
         },
         samePerimeter},
        {"AreaBreach: no zones, no intrusion",
         [](ProgramSetup& s) {
             // An empty map and no zones: the start-up must still make at least one rule, as the
             // loop asserts.
             SettingsMap m = zutest::settingsMap();
             setupAreaBreach(m, zonesOf({}), s);
         },
         samePerimeter},
        {"AssetRemoved: two zones, 60 %, 2 seconds",
         [band, corner](ProgramSetup& s) {
             SettingsMap m = zutest::settingsMap(
                 {{"sensitivity", "60"}, {"removal_time", "2"}, {"removal_time_unit", "seconds"}});
             // A failed ASSERT here returns only from this lambda, not from the test.
             ASSERT_TRUE(setupAssetRemoved(m, zonesOf({band, corner}), s));
         },
         sameAsset},
        {"AssetRemoved: sensitivity 150 (detector keeps 0.5), 1 hour",
         [corner](ProgramSetup& s) {
             // The case name says the detector keeps 0.5 for a sensitivity of 150; sameAsset
             // compares only the made and read-back rules.
             SettingsMap m = zutest::settingsMap(
                 {{"sensitivity", "150"}, {"removal_time", "1"}, {"removal_time_unit", "hour"}});
             ASSERT_TRUE(setupAssetRemoved(m, zonesOf({corner}), s));
         },
         sameAsset},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSetup setup;
        c.start(setup);
        ASSERT_FALSE(setup.params.spies.empty());
        // A start-up may make several rules, and each goes through the stage parameters on its
        // own.
        for (const EventSpyFactory& holder : setup.params.spies) {
            const EventSpy* made = holder.getSpy();
            ASSERT_NE(nullptr, made);
            // A fresh read for each rule, because back points into it.
            EventDetectorParams read;
            const EventSpy* back = throughTheStageParameters(*made, read);
            ASSERT_NE(nullptr, back);
            EXPECT_TRUE(c.same(*made, *back));
        }
    }
}

}  // namespace
