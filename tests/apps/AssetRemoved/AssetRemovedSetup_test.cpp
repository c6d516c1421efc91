// AssetRemoved's own start-up part: one removed-object rule per zone, the
// parameters (differencing only, fixed minimum size) and the echo lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetRemovedSetup.h"
#include "AssetRemovedSpy.h"
#include "zu_setup_test_util.h"

namespace {

// Zones is the list type setupAssetRemoved takes; every test here checks that each polygon in it
// becomes one rule.
typedef zusl::List<zuml::Polygon2D<float>> Zones;

// The corners are added in order: (x0,y0), (x1,y0), (x1,y1), (x0,y1). The zone's toXML and its
// rule's region can then be compared vertex for vertex.
zuml::Polygon2D<float> rectangle(float x0, float y0, float x1, float y1)
{
    zuml::Polygon2D<float> p;
    p.addVertex(x0, y0);
    p.addVertex(x1, y0);
    p.addVertex(x1, y1);
    p.addVertex(x0, y1);
    return p;
}

// The three rectangles differ, so a rule paired with the wrong zone fails the region comparison. A
// fresh list is built on each call.
Zones threeZones()
{
    Zones zones;
    zones.push_back(rectangle(0.1f, 0.1f, 0.3f, 0.3f));
    zones.push_back(rectangle(0.5f, 0.1f, 0.7f, 0.4f));
    zones.push_back(rectangle(0.2f, 0.6f, 0.4f, 0.9f));
    return zones;
}

// dynamic_cast on a reference throws std::bad_cast when a spy is of another type, so a foreign
// rule fails the test instead of being skipped.
std::vector<const AssetRemovedSpy*> rulesOf(const ProgramSetup& setup)
{
    std::vector<const AssetRemovedSpy*> rules;
    for (const EventSpyFactory& holder : setup.params.spies)
        rules.push_back(&dynamic_cast<const AssetRemovedSpy&>(*holder.getSpy()));
    return rules;
}

// Percent and time settings are converted: sensitivity 60 gives 0.6, 10 seconds of removal gives
// 10000 ms, and alarm_interval 30 gives a 30000 ms grace period.
TEST(AssetRemovedSetup, OneRulePerZoneInZoneOrder)
{
    const Zones zones = threeZones();
    SettingsMap settings = zutest::settingsMap({{"removal_time", "10"},
                                                {"removal_time_unit", "seconds"},
                                                {"sensitivity", "60"},
                                                {"alarm_interval", "30"}});
    ProgramSetup setup;
    ASSERT_TRUE(setupAssetRemoved(settings, zones, setup));

    const std::vector<const AssetRemovedSpy*> rules = rulesOf(setup);
    ASSERT_EQ(3u, rules.size());
    // The zone iterator advances in step with the rules, so rule i must carry zone i.
    Zones::const_iterator zone = zones.begin();
    for (const AssetRemovedSpy* rule : rules) {
        EXPECT_EQ(zone->toXML(), rule->mDetector.mRegion.toXML());
        EXPECT_EQ(0.6f, rule->mDetector.mSensitivity);
        EXPECT_EQ(10000, rule->mDetector.mRemovalTime.mMilliseconds);
        EXPECT_EQ(0, rule->mReplaceAlarm.getValue());
        ++zone;
    }
    EXPECT_EQ(30000, setup.gracePeriod.mMilliseconds);

    const SimpleTracker::Params& p = setup.params;
    EXPECT_EQ(0.6f, p.sensitivity);
    // Scene sensitivity and class confidence stay at 0.5 whatever sensitivity is given; the last
    // test shows that light_sensitivity does not move the scene sensitivity either.
    EXPECT_EQ(0.5f, p.sceneSensitivity);
    EXPECT_EQ(0.5f, p.minClassConfidence);
    // The 11x11 minimum and mode 2 are checked again in every case of the last test, including the
    // one that sets min_width 50 and min_height 60.
    EXPECT_EQ(11, p.minWidth);
    EXPECT_EQ(11, p.minHeight);
    EXPECT_EQ(2, p.mode);
    EXPECT_TRUE(p.models.empty());
    EXPECT_TRUE(p.exclusionZones.empty());

    // The INFO lines must be exactly these four, in this order. Sensitivity prints with six
    // decimals.
    const std::vector<std::string> expected = {
        "Alarm Grace Period       : 30 seconds",
        "Sensitivity              : 0.600000",
        "Number of Spies          : 3",
        "Removal Time             : 10 seconds",
    };
    EXPECT_EQ(expected, zutest::linesOf(setup, zutl::LOG_INFO));
}

// alarm_interval 30 is given, yet the grace period stays 0, the echo stays empty and no spy is
// held. The zone check therefore comes before any setting is read.
TEST(AssetRemovedSetup, NoZoneIsRefusedBeforeAnythingElse)
{
    SettingsMap settings = zutest::settingsMap({{"alarm_interval", "30"}});
    ProgramSetup setup;
    EXPECT_FALSE(setupAssetRemoved(settings, Zones(), setup));
    EXPECT_TRUE(setup.params.spies.empty());
    EXPECT_TRUE(setup.lines.empty());
    EXPECT_EQ(0, setup.gracePeriod.mMilliseconds);
    // The run test expects this same text as the program's only ERR line.
    EXPECT_STREQ("No asset removed zones defined, stopping.", kNoAssetZonesText);
}

TEST(AssetRemovedSetup, SensitivityRemovalTimeAndOtherProgramsKeys)
{
    // detectorSensitivity is what each rule's detector ends up with, and sensitivity is what the
    // parameters get. removal is in milliseconds, and removalEcho is the echo's value after
    // "Removal Time".
    const struct {
        const char* what;
        std::map<std::string, std::string> changes;
        std::vector<std::string> drop;
        float detectorSensitivity;
        float sensitivity;
        int64_t removal;
        const char* removalEcho;
    } cases[] = {
        // Outside 0..1 the detectors keep their own 0.5; the parameters take
        // the fraction (and refuse it when applied).
        {"sensitivity 150", {{"sensitivity", "150"}}, {}, 0.5f, 1.5f, 0, "0 milliseconds"},
        {"sensitivity -10", {{"sensitivity", "-10"}}, {}, 0.5f, -0.1f, 0, "0 milliseconds"},
        {"sensitivity 100", {{"sensitivity", "100"}}, {}, 1.0f, 1.0f, 0, "0 milliseconds"},
        {"no sensitivity", {}, {"sensitivity"}, 0.0f, 0.0f, 0, "0 milliseconds"},
        {"removal without unit", {{"removal_time", "10"}}, {}, 0.5f, 0.5f, 0, "0 milliseconds"},
        {"removal 2 seconds", {{"removal_time", "2"}, {"removal_time_unit", "seconds"}}, {}, 0.5f, 0.5f, 2000,
         "2 seconds"},
        {"removal 1.5 Minutes", {{"removal_time", "1.5"}, {"removal_time_unit", "Minutes"}}, {}, 0.5f, 0.5f, 90000,
         "90 seconds"},
        // Keys of the other programs change nothing here.
        {"other programs' keys",
         {{"light_sensitivity", "10"},
          {"min_width", "50"},
          {"min_height", "60"},
          {"min_distance", "30"},
          {"min_age", "5"},
          {"max_width", "10"},
          {"max_height", "10"}},
         {},
         0.5f,
         0.5f,
         0,
         "0 milliseconds"},
    };
    // Each case starts from zutest::settingsMap with its changes applied and its keys dropped. For
    // example, "removal 1.5 Minutes" gives 1.5 × 60000 = 90000 ms, echoed as 90 seconds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsMap settings = zutest::settingsMap(c.changes, c.drop);
        ProgramSetup setup;
        ASSERT_TRUE(setupAssetRemoved(settings, threeZones(), setup));
        // max_width 10 and min_age 5 from the other programs' keys leave each rule at 1.0 and 1000
        // ms.
        for (const AssetRemovedSpy* rule : rulesOf(setup)) {
            EXPECT_EQ(c.detectorSensitivity, rule->mDetector.mSensitivity);
            EXPECT_EQ(c.removal, rule->mDetector.mRemovalTime.mMilliseconds);
            EXPECT_EQ(1.0f, rule->mMaxWidth);
            EXPECT_EQ(1000, rule->mMinAge.mMilliseconds);
        }
        EXPECT_EQ(c.sensitivity, setup.params.sensitivity);
        EXPECT_EQ(c.removalEcho, zutest::echoValue(setup, "Removal Time"));
        EXPECT_EQ(0.5f, setup.params.sceneSensitivity);
        EXPECT_EQ(11, setup.params.minWidth);
        EXPECT_EQ(11, setup.params.minHeight);
        EXPECT_EQ(2, setup.params.mode);
    }
}

}  // namespace
