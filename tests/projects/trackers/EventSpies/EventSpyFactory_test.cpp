#include "EventSpyFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Activity.h"
#include "zu_holder_test_util.h"
#include "zu_motion_warden_rule.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zutl_Double.h"
#include "zutl_Exception.h"

namespace {

const Activity* activityOf(const EventSpyFactory& holder) { return dynamic_cast<const Activity*>(holder.getSpy()); }

TEST(EventSpyFactory, TypeNamesGiveTheirIds)
{
    struct Case {
        const char* name;
        unsigned int id;
    };
    const Case cases[] = {
        {"DirectionSpy", 1004},     {"PerimeterSpy", 1005},  {"IdleSpy", 1006},         {"TripbeamSpy", 1008},
        {"TRIPBEAMSPY", 1008},      {"tripwirespy", 1008},   {"TripWireSpy", 1008},     {"ActivitySpy", 1009},
        {"activityspy", 1009},      {"ObjectSpy", 1011},     {"AssetRemovedSpy", 1012}, {"OpticalFlowSpy", 1014},
        {"EnterExitSpy", 1017},     {"CrowdDensitySpy", 1018}, {"SpeedSpy", 1019},      {"ExternalEventSpy", 1022},
        {"ProfileSpy", 1026},       {"", 0},                 {"EventSpy", 0},           {"FrameEventSpy", 0},
        {"CapacityActivitySpy", 0}, {"ActivitySpy ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, EventSpyFactory::getSpyType(c.name)) << c.name;
}

TEST(EventSpyFactory, NewRulesByTypeId)
{
    std::unique_ptr<EventSpy> activity(EventSpyFactory::newEventSpy(1009));
    const Activity* made = dynamic_cast<const Activity*>(activity.get());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Activity::Unknown, made->mType);
    EXPECT_EQ(0u, made->mMinDistance);
    for (unsigned short id : {0, 1002, 1003, 1020, 65535})
        EXPECT_EQ(nullptr, std::unique_ptr<EventSpy>(EventSpyFactory::newEventSpy(id)).get()) << id;
}

TEST(EventSpyFactory, PresetsByIdAndName)
{
    EventSpyFactory byId(static_cast<unsigned short>(1009));
    const Activity* preset = activityOf(byId);
    ASSERT_NE(nullptr, preset);
    EXPECT_EQ(Activity::NewObject, preset->mType);
    EXPECT_EQ(0, preset->mMaxActivity.getValue());
    EXPECT_EQ(50u, preset->mMinDistance);
    EXPECT_EQ("", preset->mName);
    EXPECT_NE(std::string::npos, preset->toXML().find("<name/><desc/>"));

    for (const char* name : {"ActivitySpy", "ACTIVITYSPY"}) {
        EventSpyFactory byName(name);
        ASSERT_NE(nullptr, activityOf(byName)) << name;
        EXPECT_EQ(Activity::NewObject, activityOf(byName)->mType);
    }

    EventSpyFactory capacity("CapacityActivitySpy");
    const Activity* cap = activityOf(capacity);
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ(Activity::Threshold, cap->mType);
    EXPECT_EQ(1, cap->mMaxActivity.getValue());
    EXPECT_EQ(50u, cap->mMinDistance);
    EXPECT_TRUE(cap->mAlarmBlobs);

    for (const char* name : {"capacityactivityspy", "", "EventSpy", "Unknown"})
        EXPECT_EQ(nullptr, EventSpyFactory(name).getSpy()) << name;
    EXPECT_EQ(nullptr, EventSpyFactory(static_cast<const char*>(nullptr)).getSpy());
    for (unsigned short id : {0, 1003, 1011, 1014, 1022})
        EXPECT_EQ(nullptr, EventSpyFactory(id).getSpy()) << id;
}

TEST(EventSpyFactory, CatalogueHoldsDefaultRules)
{
    const zusl::StringMap<zutl::String> all = EventSpyFactory::getAllEventSpies();
    EXPECT_EQ(0u, all.count("ExternalEventSpy"));
    ASSERT_EQ(1u, all.count("ActivitySpy"));
    EXPECT_EQ(Activity().toXML(), all.at("ActivitySpy"));
    EXPECT_NE(std::string::npos, all.at("ActivitySpy").find("<type>Unknown</type><max-activity>1</max-activity>"));
    EXPECT_NE(std::string::npos, all.at("ActivitySpy").find("<min-distance>0</min-distance>"));
}

TEST(EventSpyFactory, HoldersAreValues)
{
    Activity rule("a", "", Activity::Delta, 2, 9);
    EventSpyFactory one(&rule);
    EventSpyFactory two(one);
    ASSERT_NE(one.getSpy(), two.getSpy());
    one.getSpy()->mName = "changed";
    EXPECT_EQ("a", two.getSpy()->mName);
    EXPECT_EQ("a", rule.mName);

    EventSpyFactory three;
    three = one;
    EXPECT_EQ("changed", three.getSpy()->mName);
    EventSpyFactory& same = three;
    three = same;
    ASSERT_NE(nullptr, three.getSpy());
    EXPECT_EQ("changed", three.getSpy()->mName);
    three = EventSpyFactory();
    EXPECT_EQ(nullptr, three.getSpy());
    EXPECT_EQ("", three.toXML());
    EXPECT_EQ(0u, three.getBinLength());
}

TEST(EventSpyFactory, XmlIsTheRulesUnderTheGivenRoot)
{
    Activity rule("a", "", Activity::Delta, 2, 9);
    EventSpyFactory holder(&rule);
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
    EXPECT_EQ(bytes.size() - 4, zusl::getU32(bytes.data()));
    EXPECT_EQ(504u, zusl::getU16(bytes.data() + 4));
    EXPECT_EQ(4u, zusl::getU32(bytes.data() + 8));
    EXPECT_EQ(1009u, zusl::getU32(bytes.data() + 12));
    EXPECT_EQ(1009u, zusl::getU16(bytes.data() + 16));
    EXPECT_EQ(bytes.size() - 24, zusl::getU32(bytes.data() + 20));
    EXPECT_EQ(zutest::binaryOf(rule), std::vector<uint8_t>(bytes.begin() + 24, bytes.end()));
    ZU_EXPECT_GOLDEN("EventSpyFactory_motion_warden.bin", bytes);

    Activity other("other", "", Activity::Delta, 1, 1);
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
        zusl::putU32(bytes.data() + 12, id);
        EventSpyFactory holder(&rule);
        EXPECT_EQ("zusl::Serializable::fromBin() - Failed!",
                  zutest::raisedText([&] { zutest::readFrom(holder, bytes); }))
            << id;
        EXPECT_EQ(nullptr, holder.getSpy());
    }
    // A record type that does not match the id.
    std::vector<uint8_t> mismatched = good;
    zusl::putU16(mismatched.data() + 16, 1004);
    EventSpyFactory holder(&rule);
    EXPECT_THROW(zutest::readFrom(holder, mismatched), zutl::Exception);
    EXPECT_EQ(nullptr, holder.getSpy());
    // Every truncation.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EventSpyFactory partial(&rule);
        EXPECT_THROW(zutest::readFrom(partial, good, cut), zutl::Exception) << cut;
    }
    // Writing an empty holder.
    EventSpyFactory empty;
    std::vector<uint8_t> out(16);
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
        zutest::expectHolderBytes(c.golden, EventSpyFactory(rule.get()));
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
        EXPECT_EQ(row.filterMask, frameRule ? frameRule->getFilterMask() : kNotAFrameRule);
        if (frameRule) {
            ASSERT_EQ(1u, catalogue.count(row.name));
            EXPECT_EQ(made->toXML(), catalogue.at(row.name));
        }
        const EventSpyFactory byId(row.id);
        const EventSpyFactory byName(row.name);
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
    const zuml::Polygon2D<float> square(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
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
        EXPECT_NE(std::string::npos, xml.find("<EventSpy><name/><desc/>")) << xml;
        for (const std::string& part : preset.parts)
            EXPECT_NE(std::string::npos, xml.find(part)) << part << "\n" << xml;
    }
    // The capacity preset, by its exact name only.
    const std::string capacity = EventSpyFactory("CapacityActivitySpy").getSpy()->toXML();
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
    GTEST_SKIP() << "the check is an assertion, which this build type compiles out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(EventSpyFactory(static_cast<const EventSpy*>(nullptr)), "spy != nullptr");
}
#endif

}  // namespace
