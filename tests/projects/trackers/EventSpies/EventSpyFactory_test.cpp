/*
 * Tests the rule holder and its registry: names mapped to type ids without regard to case and with
 * one alias, default rules made by id, presets made by id or name, the catalogue of default rule
 * XML, and the holder's value semantics. It pins each rule type's XML and binary form, including
 * the holder's layout: a count, an Integer record with the type id, then the rule's own record. It
 * checks that malformed and truncated binary forms throw and leave the holder empty, and how each
 * rule class reacts when its frame-rule records are missing.
 */
#include "EventSpyFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "zu_holder_test_util.h"
#include "zu_motion_warden_rule.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zutl_Double.h"
#include "zutl_Exception.h"

namespace {

// Null when the holder is empty or holds a rule of another class.
const Activity* activityOf(const EventSpyFactory& holder) { return dynamic_cast<const Activity*>(holder.getSpy()); }

TEST(EventSpyFactory, TypeNamesGiveTheirIds)
{
    struct Case {
        const char* name;
        unsigned int id;
    };
    const Case cases[] = {
        {"DirectionSpy", 1004},
        {"PerimeterSpy", 1005},
        {"IdleSpy", 1006},
        {"TripbeamSpy", 1008},
        {"TRIPBEAMSPY", 1008},
        {"tripwirespy", 1008},
        {"TripWireSpy", 1008},
        {"ActivitySpy", 1009},
        {"activityspy", 1009},
        {"ObjectSpy", 1011},
        {"AssetRemovedSpy", 1012},
        {"OpticalFlowSpy", 1014},
        {"EnterExitSpy", 1017},
        {"CrowdDensitySpy", 1018},
        {"SpeedSpy", 1019},
        {"ExternalEventSpy", 1022},
        {"ProfileSpy", 1026},
        {"", 0},
        {"EventSpy", 0},
        {"FrameEventSpy", 0},
        {"CapacityActivitySpy", 0},
        {"ActivitySpy ", 0},
    };
    // Names match without regard to case, and "tripwirespy" is an alias for the tripbeam id;
    // anything unregistered gives 0, including base classes, the capacity preset name and a name
    // with a trailing space.
    for (const Case& c : cases)
        EXPECT_EQ(c.id, EventSpyFactory::getSpyType(c.name)) << c.name;
}

TEST(EventSpyFactory, NewRulesByTypeId)
{
    // newEventSpy builds the class with its own defaults (type Unknown, min distance 0), not the
    // preset a holder would give; the test takes ownership of the result with unique_ptr.
    std::unique_ptr<EventSpy> activity(EventSpyFactory::newEventSpy(1009));
    const Activity* made = dynamic_cast<const Activity*>(activity.get());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Activity::Unknown, made->mType);
    EXPECT_EQ(0u, made->mMinDistance);
    // Ids that no class is registered for give null.
    for (unsigned short id : {0, 1002, 1003, 1020, 65535})
        EXPECT_EQ(nullptr, std::unique_ptr<EventSpy>(EventSpyFactory::newEventSpy(id)).get()) << id;
}

TEST(EventSpyFactory, PresetsByIdAndName)
{
    // A holder made from an id gets that type's preset: for Activity, NewObject with max activity
    // 0 and min distance 50, and an empty name and description.
    EventSpyFactory byId(static_cast<unsigned short>(1009));
    const Activity* preset = activityOf(byId);
    ASSERT_NE(nullptr, preset);
    EXPECT_EQ(Activity::NewObject, preset->mType);
    EXPECT_EQ(0, preset->mMaxActivity.getValue());
    EXPECT_EQ(50u, preset->mMinDistance);
    EXPECT_EQ("", preset->mName);
    EXPECT_NE(std::string::npos, preset->toXML().find("<name/><desc/>"));

    // Preset lookup by a registered type name ignores case.
    for (const char* name : {"ActivitySpy", "ACTIVITYSPY"}) {
        EventSpyFactory byName(name);
        ASSERT_NE(nullptr, activityOf(byName)) << name;
        EXPECT_EQ(Activity::NewObject, activityOf(byName)->mType);
    }

    // CapacityActivitySpy has no type id of its own, but names an Activity preset: Threshold, max
    // activity 1, min distance 50 and alarm blobs on.
    EventSpyFactory capacity("CapacityActivitySpy");
    const Activity* cap = activityOf(capacity);
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ(Activity::Threshold, cap->mType);
    EXPECT_EQ(1, cap->mMaxActivity.getValue());
    EXPECT_EQ(50u, cap->mMinDistance);
    EXPECT_TRUE(cap->mAlarmBlobs);

    // The capacity preset needs its exact case; other unknown names, a null name and ids without a
    // preset (1003, 1011, 1014, 1022) leave the holder empty.
    for (const char* name : {"capacityactivityspy", "", "EventSpy", "Unknown"})
        EXPECT_EQ(nullptr, EventSpyFactory(name).getSpy()) << name;
    EXPECT_EQ(nullptr, EventSpyFactory(static_cast<const char*>(nullptr)).getSpy());
    for (unsigned short id : {0, 1003, 1011, 1014, 1022})
        EXPECT_EQ(nullptr, EventSpyFactory(id).getSpy()) << id;
}

TEST(EventSpyFactory, CatalogueHoldsDefaultRules)
{
    const zusl::StringMap<zutl::String> all = EventSpyFactory::getAllEventSpies();
    // The external input rule is left out of the catalogue.
    EXPECT_EQ(0u, all.count("ExternalEventSpy"));
    ASSERT_EQ(1u, all.count("ActivitySpy"));
    // Catalogue entries are class defaults, not presets: Unknown, max activity 1 and min distance
    // 0, against the preset's NewObject, 0 and 50.
    EXPECT_EQ(Activity().toXML(), all.at("ActivitySpy"));
    EXPECT_NE(std::string::npos, all.at("ActivitySpy").find("<type>Unknown</type><max-activity>1</max-activity>"));
    EXPECT_NE(std::string::npos, all.at("ActivitySpy").find("<min-distance>0</min-distance>"));
}

TEST(EventSpyFactory, HoldersAreValues)
{
    Activity rule("a", "", Activity::Delta, 2, 9);
    EventSpyFactory one(&rule);
    EventSpyFactory two(one);
    // Copying a holder copies the rule: the two holders point at different objects, and a change
    // made through one reaches neither the other holder nor the source rule.
    ASSERT_NE(one.getSpy(), two.getSpy());
    one.getSpy()->mName = "changed";
    EXPECT_EQ("a", two.getSpy()->mName);
    EXPECT_EQ("a", rule.mName);

    EventSpyFactory three;
    three = one;
    EXPECT_EQ("changed", three.getSpy()->mName);
    EventSpyFactory& same = three;
    // Assigning a holder to itself keeps its rule.
    three = same;
    ASSERT_NE(nullptr, three.getSpy());
    EXPECT_EQ("changed", three.getSpy()->mName);
    // Assigning an empty holder drops the rule; an empty holder writes no XML and has a binary
    // length of 0.
    three = EventSpyFactory();
    EXPECT_EQ(nullptr, three.getSpy());
    EXPECT_EQ("", three.toXML());
    EXPECT_EQ(0u, three.getBinLength());
}

TEST(EventSpyFactory, XmlIsTheRulesUnderTheGivenRoot)
{
    Activity rule("a", "", Activity::Delta, 2, 9);
    EventSpyFactory holder(&rule);
    // Without an argument the root element is named EventSpyFactory; otherwise the given name is
    // used, just as with the rule itself.
    EXPECT_EQ(rule.toXML("EventSpyFactory"), holder.toXML());
    EXPECT_EQ(rule.toXML("ActivitySpy"), holder.toXML("ActivitySpy"));
    // The XML reader of these programs names no root: the holder is emptied
    // and refuses.
    EXPECT_FALSE(holder.fromXML(rule.toXML().c_str()));
    EXPECT_EQ(nullptr, holder.getSpy());
}

TEST(EventSpyFactory, BinaryFormCarriesTheRule)
{
    const Activity rule = zutest::motionWardenRule();
    const EventSpyFactory holder(&rule);
    const std::vector<uint8_t> bytes = zutest::binaryOf(holder);
    ASSERT_EQ(holder.getBinLength(), bytes.size());
    // Layout: count, the Integer record with 1009, the rule's record.
    ASSERT_GE(bytes.size(), 28u);
    // Offsets: 0 holds the count of the bytes after it; 4 to 11 are the Integer record's header,
    // whose length at 8 reads 4; 12 holds the value 1009; 16 the rule record's type, also 1009; 20
    // its length; from 24 on come the rule's own bytes.
    EXPECT_EQ(bytes.size() - 4, zusl::getU32(bytes.data()));
    EXPECT_EQ(504u, zusl::getU16(bytes.data() + 4));
    EXPECT_EQ(4u, zusl::getU32(bytes.data() + 8));
    EXPECT_EQ(1009u, zusl::getU32(bytes.data() + 12));
    EXPECT_EQ(1009u, zusl::getU16(bytes.data() + 16));
    EXPECT_EQ(bytes.size() - 24, zusl::getU32(bytes.data() + 20));
    EXPECT_EQ(zutest::binaryOf(rule), std::vector<uint8_t>(bytes.begin() + 24, bytes.end()));
    ZU_EXPECT_GOLDEN("EventSpyFactory_motion_warden.bin", bytes);

    Activity other("other", "", Activity::Delta, 1, 1);
    // Reading replaces whatever the holder held, whether nothing or another Activity, and writing
    // it again gives the same bytes.
    for (EventSpyFactory into : {EventSpyFactory(), EventSpyFactory(&other)}) {
        EXPECT_EQ(bytes.size(), zutest::readFrom(into, bytes));
        const Activity* back = activityOf(into);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("Spy 0", back->mName);
        EXPECT_EQ(bytes, zutest::binaryOf(into));
    }
}

TEST(EventSpyFactory, RefusedBinaryFormsLeaveTheHolderEmpty)
{
    Activity rule("a", "", Activity::Delta, 2, 9);
    const std::vector<uint8_t> good = zutest::binaryOf(EventSpyFactory(&rule));

    // The type id of the holder itself, of the frame-rule base, and one that
    // no rule class has.
    for (uint32_t id : {1003u, 1020u, 1007u}) {
        std::vector<uint8_t> bytes = good;
        // Patching the type id at 12 to the holder's own id, the frame-rule base's id or an unused
        // id makes the read throw with the Serializable failure text, and the holder, which held a
        // rule, ends empty.
        zusl::putU32(bytes.data() + 12, id);
        EventSpyFactory holder(&rule);
        EXPECT_EQ("zusl::Serializable::fromBin() - Failed!",
                  zutest::raisedText([&] { zutest::readFrom(holder, bytes); }))
            << id;
        EXPECT_EQ(nullptr, holder.getSpy());
    }
    // A record type that does not match the id.
    std::vector<uint8_t> mismatched = good;
    // The id still says 1009, but the record type at 16 now says 1004, the Direction id; this read
    // throws too.
    zusl::putU16(mismatched.data() + 16, 1004);
    EventSpyFactory holder(&rule);
    EXPECT_THROW(zutest::readFrom(holder, mismatched), zutl::Exception);
    EXPECT_EQ(nullptr, holder.getSpy());
    // Every truncation.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EventSpyFactory partial(&rule);
        // Each cut from 0 up to one byte short of the whole form makes the read throw.
        EXPECT_THROW(zutest::readFrom(partial, good, cut), zutl::Exception) << cut;
    }
    // Writing an empty holder.
    EventSpyFactory empty;
    std::vector<uint8_t> out(16);
    // toBin on an empty holder throws with the same text, while serialize answers false and leaves
    // the stream empty.
    EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", zutest::raisedText([&] { empty.toBin(out.data()); }));
    zusl::MemIOStream stream;
    EXPECT_FALSE(empty.serialize(stream));
    EXPECT_TRUE(stream.isEmpty());
}

TEST(EventSpyFactory, DefaultHoldersKeepTheirBytes)
{
    // The rule types without a preset, and those no other test pins.
    const struct {
        unsigned short id;
        const char* golden;
    } cases[] = {
        {1014, "EventSpyFactory_optical_flow_default.bin"},
        {1018, "EventSpyFactory_crowd_density_default.bin"},
        {1019, "EventSpyFactory_speed_default.bin"},
        {1022, "EventSpyFactory_external_default.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        std::unique_ptr<EventSpy> rule(EventSpyFactory::newEventSpy(c.id));
        ASSERT_NE(nullptr, rule);
        // The bytes of a holder of each default-made rule are checked against the named golden
        // file.
        zutest::expectHolderBytes(c.golden, EventSpyFactory(rule.get()));
    }
}

// Every rule type with each of its own settings off its default, so that two
// fields swapped or a record dropped shows: the whole XML form, and the
// holder's bytes where no other test pins that rule's own records.
TEST(EventSpyFactory, ConfiguredRulesKeepTheirXmlAndBytes)
{
    typedef zuml::Point2D<float> P;
    typedef zuml::LineSegment2D<float> Segment;
    // The frame-rule base element with every setting at its default but the
    // name and the minimum distance.
    const auto frameBase = [](const std::string& name, int minDistance) {
        return "<EventSpy>" + name +
               "<desc/><max-age unit=\"minute\">5</max-age><priority>0</priority><zones></zones><classes></classes>"
               "<max-width>1</max-width><max-height>1</max-height><min-age unit=\"millisecond\">1000</min-age>"
               "<min-distance>" +
               std::to_string(minDistance) + "</min-distance></EventSpy>";
    };
    const struct {
        const char* what;
        std::function<EventSpy*()> make;
        // A null golden means that only the XML is checked for that rule.
        const char* golden;
        std::string xml;
    } cases[] = {
        {"Activity", [] { return new Activity("a", "", Activity::Threshold, 4, 9); }, nullptr,
         "<ActivitySpy>" + frameBase("<name>a</name>", 9) +
             "<type>Threshold</type><max-activity>4</max-activity></ActivitySpy>"},
        {"AssetRemovedSpy",
         [] {
             AssetRemovedSpy* a = new AssetRemovedSpy();
             a->mDetector.setSensitivity(0.35f);
             a->mDetector.mRegion = zutest::polygon({{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.4f}});
             a->mDetector.reset();
             a->mDetector.mRemovalTime = zutl::ElapsedTime(120000);
             // Set to 1, this shows in the XML as an empty replace-alarm element.
             a->mReplaceAlarm = 1;
             return a;
         },
         "EventSpyFactory_asset_removed.bin",
         "<AssetRemovedSpy>" + frameBase("<name/>", 0) +
             "<sensitivity>0.35</sensitivity><region><vertex x=\"0.1\" y=\"0.1\" /><vertex x=\"0.3\" y=\"0.1\" "
             "/><vertex x=\"0.3\" y=\"0.4\" /></region><replace-alarm/></AssetRemovedSpy>"},
        {"CrowdDensity",
         [] {
             CrowdDensity* c = new CrowdDensity("c", "", 0.6f, zutl::ElapsedTime(2500));
             c->mCrowdRegions.push_back(zutest::polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}));
             // A two-point region is written like any other region.
             c->mCrowdRegions.push_back(zutest::polygon({{10, 20}, {60, 20}}));
             return c;
         },
         "EventSpyFactory_crowd_density.bin",
         "<CrowdDensitySpy>" + frameBase("<name>c</name>", 0) +
             "<max-density>0.6</max-density><wait-time unit=\"second\">2.5</wait-time><crowd-regions><region><vertex "
             "x=\"0.1\" y=\"0.1\" /><vertex x=\"0.9\" y=\"0.1\" /><vertex x=\"0.5\" y=\"0.9\" "
             "/></region><region><vertex x=\"10\" y=\"20\" /><vertex x=\"60\" y=\"20\" "
             "/></region></crowd-regions></CrowdDensitySpy>"},
        {"Direction", [] { return new Direction("d", "", 50, 20, zutl::ElapsedTime(1500), 30); },
         "EventSpyFactory_direction.bin",
         "<DirectionSpy>" + frameBase("<name>d</name>", 20) +
             "<angle>50</angle><tolerance>30</tolerance><time-window "
             "unit=\"millisecond\">1500</time-window></DirectionSpy>"},
        {"EnterExit", [] { return new EnterExit("e", "", EnterExit::Exit, EnterExit::Enter); }, nullptr,
         "<EnterExitSpy>" + frameBase("<name>e</name>", 0) +
             "<type>Exit</type><zone-type>Enter</zone-type></EnterExitSpy>"},
        {"ExternalEventSpy", [] { return new ExternalEventSpy("x", "door"); }, nullptr,
         "<ExternalEventSpy><EventSpy><name>x</name><desc>door</desc><max-age "
         "unit=\"minute\">5</max-age><priority>0</priority><alarm-type>external</alarm-type></EventSpy></"
         "ExternalEventSpy>"},
        {"Idle", [] { return new Idle("i", "", zutl::ElapsedTime(90000), 12); }, nullptr,
         "<IdleSpy>" + frameBase("<name>i</name>", 0) +
             "<wait-time unit=\"second\">90</wait-time><movement>12</movement></IdleSpy>"},
        {"ObjectSpy",
         [] {
             // ElapsedTime picks its own unit for XML: 1500 ms is written as 1500 millisecond,
             // while 2500 ms becomes 2.5 second.
             ObjectSpy* o = new ObjectSpy("o", "", 0.3f, zutl::ElapsedTime(1500), zutl::ElapsedTime(2500));
             o->mTrackNascent = true;
             return o;
         },
         nullptr,
         "<ObjectSpy>" + frameBase("<name>o</name>", 0) +
             "<min-conf>0.3</min-conf><min-valid-time unit=\"millisecond\">1500</min-valid-time><max-invalid-time "
             "unit=\"second\">2.5</max-invalid-time><track-nascent/></ObjectSpy>"},
        {"OpticalFlowSpy",
         [] {
             OpticalFlowSpy* o = new OpticalFlowSpy();
             // The priority is this rule's only setting off its default, and the XML shows it in
             // the base element.
             o->mPriority = 4;
             return o;
         },
         nullptr,
         "<OpticalFlowSpy><EventSpy><name/><desc/><max-age "
         "unit=\"minute\">5</max-age><priority>4</priority><zones></zones><classes></classes><max-width>1</"
         "max-width><max-height>1</max-height><min-age "
         "unit=\"millisecond\">1000</min-age><min-distance>0</min-distance></EventSpy></OpticalFlowSpy>"},
        {"Perimeter",
         [] {
             return new Perimeter("p", "", 0.37, 12,
                                  {zutest::polygon({{0.45f, 0.4f}, {0.95f, 0.4f}, {0.95f, 0.55f}}),
                                   zutest::polygon({{10, 10}, {50, 10}, {50, 50}})});
         },
         "EventSpyFactory_perimeter.bin",
         "<PerimeterSpy>" + frameBase("<name>p</name>", 12) +
             "<perimeter-regions><region><vertex x=\"0.45\" y=\"0.4\" /><vertex x=\"0.95\" y=\"0.4\" /><vertex "
             "x=\"0.95\" y=\"0.55\" /></region><region><vertex x=\"10\" y=\"10\" /><vertex x=\"50\" y=\"10\" /><vertex "
             "x=\"50\" y=\"50\" /></region></perimeter-regions><intrusion>0.37</intrusion></PerimeterSpy>"},
        {"ProfileSpy", [] { return new ProfileSpy("f", 0.75f, zutl::ElapsedTime(400)); }, nullptr,
         "<ProfileSpy>" + frameBase("<name>f</name>", 0) +
             "<min-conf>0.75</min-conf><min-valid-time unit=\"millisecond\">400</min-valid-time><max-invalid-time "
             "unit=\"millisecond\">1</max-invalid-time><non-contiguous/></ProfileSpy>"},
        {"Speed",
         [] {
             return new Speed("s", "", Segment(P(0.2f, 0.1f), P(0.3f, 0.9f)), Segment(P(200, 10), P(210, 230)), 70,
                              Speed::Metric, 40);
         },
         "EventSpyFactory_speed.bin",
         "<SpeedSpy>" + frameBase("<name>s</name>", 0) +
             "<speed-limit>70</speed-limit><distance>40</distance><unit>metric</unit><first-segment><first x=\"0.2\" "
             "y=\"0.1\" /><second x=\"0.3\" y=\"0.9\" /></first-segment><second-segment><first x=\"200\" y=\"10\" "
             "/><second x=\"210\" y=\"230\" /></second-segment></SpeedSpy>"},
        {"TripbeamSpy",
         [] {
             TripbeamSpy* t = new TripbeamSpy("t", "", Segment(P(0.45f, 0.6f), P(0.95f, 0.6f)), 10);
             t->mDirection = 2;
             // A cross-line of 0 is still written, as an element holding 0.
             t->mCrossLine = 0;
             return t;
         },
         "EventSpyFactory_tripbeam.bin",
         "<TripbeamSpy>" + frameBase("<name>t</name>", 10) +
             "<first x=\"0.45\" y=\"0.6\" /><second x=\"0.95\" y=\"0.6\" "
             "/><cross-line>0</cross-line><direction>2</direction></TripbeamSpy>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EventSpy> rule(c.make());
        // The whole XML must match, so a dropped or reordered element fails the case.
        EXPECT_EQ(c.xml, rule->toXML());
        if (c.golden)
            zutest::expectHolderBytes(c.golden, EventSpyFactory(rule.get()));
    }
}

// A rule's own keys: what its XML holds after the base element.
std::string ownXml(const EventSpy& rule)
{
    // substr from the closing base tag keeps "</EventSpy>" and all that follows: the rule's own
    // elements and its closing tag.
    const std::string xml = rule.toXML();
    return xml.substr(xml.find("</EventSpy>"));
}

// A frame rule's block whose frame-rule records are missing: each rule keeps
// its own answer to that. Some refuse the rule before their own records,
// some read them and still refuse; the removed-object rule, whose decisions
// use none of the frame-rule settings, reads them and accepts the rule.
TEST(EventSpyFactory, OwnRecordsAfterABrokenFrameRuleBlock)
{
    typedef zuml::Point2D<float> P;
    typedef zuml::LineSegment2D<float> Segment;
    // Seven records are skipped from the front of each serialized rule, so the reader meets the
    // stream without them.
    const size_t kFrameRuleRecords = 7;
    const struct {
        const char* what;
        std::function<EventSpy*()> make;
        bool accepted;
        bool ownRead;
    } cases[] = {
        {"Activity", [] { return new Activity("", "", Activity::Threshold, 4, 9); }, false, false},
        {"Perimeter",
         [] {
             return new Perimeter("", "", 0.37, 12, {zutest::polygon({{0.1f, 0.1f}})});
         },
         false, false},
        {"Speed",
         [] { return new Speed("", "", Segment(P(0.2f, 0.1f), P(0.3f, 0.9f)), Segment(), 70, Speed::Metric, 40); },
         false, false},
        {"CrowdDensity", [] { return new CrowdDensity("", "", 0.6f, zutl::ElapsedTime(2500)); }, false, true},
        {"Direction", [] { return new Direction("", "", 50, 20, zutl::ElapsedTime(1500), 30); }, false, true},
        {"EnterExit", [] { return new EnterExit("", "", EnterExit::Exit, EnterExit::Enter); }, false, true},
        {"Idle", [] { return new Idle("", "", zutl::ElapsedTime(90000), 12); }, false, true},
        {"ObjectSpy", [] { return new ObjectSpy("", "", 0.3f, zutl::ElapsedTime(1500), zutl::ElapsedTime(2500)); },
         false, true},
        {"AssetRemovedSpy",
         [] {
             AssetRemovedSpy* a = new AssetRemovedSpy();
             a->mDetector.setSensitivity(0.35f);
             a->mReplaceAlarm = 1;
             return a;
         },
         true, true},
        {"TripbeamSpy", [] { return new TripbeamSpy("", "", Segment(P(0.45f, 0.6f), P(0.95f, 0.6f)), 10); }, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EventSpy> source(c.make());
        // The target is a default rule of the same type, so before holds the defaults it keeps if
        // its own records are not read.
        std::unique_ptr<EventSpy> target(
            EventSpyFactory::newEventSpy(static_cast<unsigned short>(source->getTypeId())));
        ASSERT_NE(nullptr, target);
        const std::string before = ownXml(*target);
        // Each source differs from the defaults in its own settings, so a read of its own records
        // shows in the XML.
        ASSERT_NE(before, ownXml(*source));
        zusl::MemIOStream stream;
        ASSERT_TRUE(source->serialize(stream));
        // skip() drops one record at a time from the front of the stream.
        for (size_t i = 0; i < kFrameRuleRecords; ++i)
            stream.skip();
        EXPECT_EQ(c.accepted, target->unserialize(stream));
        // With ownRead the target's own elements now equal the source's; otherwise they are still
        // the defaults. Either way, only the removed-object rule answers true.
        EXPECT_EQ(c.ownRead ? ownXml(*source) : before, ownXml(*target));
    }
}

// Every rule type of the registry: its class answers its own identity, the
// holder makes it by id and name, and the catalogue lists the XML of its
// default rule under its name (all but the external input, twelve types).
TEST(EventSpyFactory, RegistryCataloguesEveryRuleType)
{
    const int kNotAFrameRule = -1;
    const struct {
        unsigned short id;
        const char* name;
        const char* friendly;
        int filterMask;
        bool preset;
    } rows[] = {
        {1004, "DirectionSpy", "Contraflow", 15, true},
        {1005, "PerimeterSpy", "Perimeter Intrusion", 15, true},
        {1006, "IdleSpy", "Idle Object", 10, true},
        {1008, "TripbeamSpy", "Tripbeam", 15, true},
        {1009, "ActivitySpy", "Activity", 31, true},
        {1011, "ObjectSpy", "Object Spy", 8, false},
        {1012, "AssetRemovedSpy", "Asset Removed", 0, true},
        {1014, "OpticalFlowSpy", "Optical Flow Spy", 0, false},
        {1017, "EnterExitSpy", "Enter Exit", 15, true},
        {1018, "CrowdDensitySpy", "Crowd Density", 0, true},
        {1019, "SpeedSpy", "Speed", 11, true},
        {1022, "ExternalEventSpy", "External Input", kNotAFrameRule, false},
        {1026, "ProfileSpy", "Profile Spy", 0, true},
    };
    // The catalogue iterates in name order, so listed must be the twelve names sorted.
    const zusl::StringMap<zutl::String> catalogue = EventSpyFactory::getAllEventSpies();
    std::vector<std::string> listed;
    for (const auto& entry : catalogue)
        listed.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"ActivitySpy", "AssetRemovedSpy", "CrowdDensitySpy", "DirectionSpy",
                                        "EnterExitSpy", "IdleSpy", "ObjectSpy", "OpticalFlowSpy", "PerimeterSpy",
                                        "ProfileSpy", "SpeedSpy", "TripbeamSpy"}),
              listed);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.id, EventSpyFactory::getSpyType(row.name));
        std::unique_ptr<EventSpy> made(EventSpyFactory::newEventSpy(row.id));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(row.id, made->getTypeId());
        EXPECT_EQ(row.name, made->getTypeName());
        EXPECT_EQ(row.friendly, made->getFriendlyName());
        const FrameEventSpy* frameRule = dynamic_cast<const FrameEventSpy*>(made.get());
        // Only frame rules have a filter mask; the external input rule is not one, gets -1 here
        // and has no catalogue entry.
        EXPECT_EQ(row.filterMask, frameRule ? frameRule->getFilterMask() : kNotAFrameRule);
        if (frameRule) {
            ASSERT_EQ(1u, catalogue.count(row.name));
            EXPECT_EQ(made->toXML(), catalogue.at(row.name));
        }
        const EventSpyFactory byId(row.id);
        const EventSpyFactory byName(row.name);
        // ObjectSpy, OpticalFlowSpy and ExternalEventSpy have no preset, so both holders stay
        // empty for them; for the rest, the holders made by id and by name give the same XML.
        EXPECT_EQ(row.preset, byId.getSpy() != nullptr);
        EXPECT_EQ(row.preset, byName.getSpy() != nullptr);
        if (row.preset) {
            EXPECT_EQ(row.id, byId.getSpy()->getTypeId());
            EXPECT_EQ(byId.toXML(), byName.toXML());
        }
    }
    for (unsigned short id : {1002, 1003, 1020})
        EXPECT_EQ(nullptr, std::unique_ptr<EventSpy>(EventSpyFactory::newEventSpy(id)).get()) << id;
}

// The XML of every preset: the empty name and description and the values
// each preset sets.
TEST(EventSpyFactory, EveryPresetsXml)
{
    typedef zuml::Point2D<float> P;
    // The region the square-shaped presets are compared against, written in each preset's element
    // and vertex names.
    const zuml::Polygon2D<float> square(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
    // A first and a second point at the given x, with y at 0.25 and 0.75, in the form the tripbeam
    // and speed presets write.
    const auto segment = [](float x) { return P(x, 0.25f).toXML("first") + P(x, 0.75f).toXML("second"); };
    const struct {
        unsigned short id;
        std::vector<std::string> parts;
    } presets[] = {
        {1004,
         {"<min-distance>100</min-distance>",
          "<angle>45</angle><tolerance>15</tolerance>" + zutl::ElapsedTime(2000).toXML("time-window")}},
        {1005, {"<perimeter-regions>" + square.toXML("region", "vertex") + "</perimeter-regions>"}},
        {1006, {zutl::ElapsedTime(60000).toXML("wait-time") + "<movement>25</movement>"}},
        {1008, {"<min-distance>100</min-distance>", segment(0.5f)}},
        {1009, {"<min-distance>50</min-distance>", "<type>NewObject</type><max-activity>0</max-activity>"}},
        {1012, {square.toXML("region", "vertex")}},
        {1017,
         {"<zones>" + square.toXML("zone", "vertex") + "</zones>", "<type>Both</type><zone-type>Exit</zone-type>"}},
        {1018, {"<crowd-regions>" + square.toXML("region", "vertex") + "</crowd-regions>"}},
        {1019,
         {"<speed-limit>55</speed-limit><distance>100</distance><unit>english</unit><first-segment>" + segment(0.25f) +
          "</first-segment><second-segment>" + segment(0.75f) + "</second-segment>"}},
        {1026,
         {zutl::Double(0.5).toXML("min-conf") + zutl::ElapsedTime(1000).toXML("min-valid-time") +
              zutl::ElapsedTime(1).toXML("max-invalid-time"),
          "<non-contiguous/>"}},
    };
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.id);
        const EventSpyFactory holder(preset.id);
        ASSERT_NE(nullptr, holder.getSpy());
        const std::string xml = holder.getSpy()->toXML();
        // Every preset starts its base element with an empty name and description.
        EXPECT_NE(std::string::npos, xml.find("<EventSpy><name/><desc/>")) << xml;
        for (const std::string& part : preset.parts)
            EXPECT_NE(std::string::npos, xml.find(part)) << part << "\n" << xml;
    }
    // The capacity preset, by its exact name only.
    const std::string capacity = EventSpyFactory("CapacityActivitySpy").getSpy()->toXML();
    // The capacity preset is reachable only by its exact name, as it has no type id.
    EXPECT_NE(std::string::npos, capacity.find("<EventSpy><name/><desc/>"));
    EXPECT_NE(std::string::npos, capacity.find("<alarm-blobs>true</alarm-blobs>"));
    EXPECT_NE(std::string::npos, capacity.find("<type>Threshold</type><max-activity>1</max-activity>"));
}

#if !defined(__arm__)
// Death tests start a child by fork, which the emulator does not survive.
TEST(EventSpyFactoryDeathTest, ANullRuleIsAProgrammingError)
{
#ifdef NDEBUG
    // Without assertions the holder stays empty instead.
    EXPECT_EQ(nullptr, EventSpyFactory(static_cast<const EventSpy*>(nullptr)).getSpy());
    // GTEST_SKIP returns from the test, so the death check below runs only in builds with
    // assertions.
    GTEST_SKIP() << "the check is an assertion, which this build type compiles out";
#endif
    // The threadsafe style runs the child by re-executing the test program up to this test,
    // instead of forking the running process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must die with the assertion text that names the failed condition.
    EXPECT_DEATH(EventSpyFactory(static_cast<const EventSpy*>(nullptr)), "spy != nullptr");
}
#endif

}  // namespace
