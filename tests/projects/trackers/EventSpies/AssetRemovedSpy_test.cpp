/*
 * Tests an event rule that wraps an asset-removal detector over a fixed square region. The helpers
 * build the rule with a removal time and a replace switch, then feed it synthetic frames with the
 * asset present or removed at chosen positions, collecting the events handed out after each frame.
 * learn runs twelve present frames first, so the detector holds references before a test changes
 * the scene. The cases cover identity and defaults, the removal hold, replaced events, freezing by
 * covering objects, hold-off flags, regions with no grid, the binary form and copies.
 */
#include "AssetRemovedSpy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_asset_scene.h"
#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::Asset;
using zutest::AssetFrame;
using zutest::box;

// Builds a rule over the 64 x 64 pixel square from 96 to 160 on both axes, with the removal time
// in milliseconds; replace goes into mReplaceAlarm and is 0 unless given.
AssetRemovedSpy ruleFor(int64_t removalMs, int replace = 0)
{
    AssetRemovedSpy rule;
    rule.mName = "asset";
    rule.mDetector.mRegion = zutest::polygon({{96, 96}, {160, 96}, {160, 160}, {96, 160}});
    rule.mDetector.reset();
    rule.mDetector.mRemovalTime = zutl::ElapsedTime(removalMs);
    rule.mReplaceAlarm = replace;
    return rule;
}

// One frame at this position; answers the events handed out after it.
std::vector<Event> step(AssetRemovedSpy& rule, Asset asset, int64_t position, uint32_t flags = 0,
                        const std::vector<Object>& objects = {})
{
    ProcessFrame frame;
    zutest::startFrame(frame, position);
    // The scene is drawn as a one-channel frame and set as the native image, the only image the
    // rule asks for.
    AssetFrame grey(asset, 1);
    frame.setImage("Native Image", grey.record, 2);
    frame.mFlags = flags;
    for (const Object& object : objects)
        zutest::putObject(frame, object);
    rule.spy(frame);
    // Events are read right after spy, so the vector holds what the rule hands out for this one
    // frame.
    zusl::List<Event> events;
    rule.getEvents(events);
    return std::vector<Event>(events.begin(), events.end());
}

void learn(AssetRemovedSpy& rule, int64_t from = 100)
{
    // Twelve present frames 100 ms apart, at positions 100 to 1200 by default; their events are
    // dropped.
    for (int k = 0; k < 12; ++k)
        step(rule, Asset::Present, from + 100 * k);
}

TEST(AssetRemovedSpy, NamesAndDefaults)
{
    AssetRemovedSpy rule;
    EXPECT_EQ(1012u, rule.getTypeId());
    EXPECT_EQ("AssetRemovedSpy", rule.getTypeName());
    EXPECT_EQ("Asset Removed", rule.getFriendlyName());
    EXPECT_EQ(0, rule.getFilterMask());
    EXPECT_EQ(0, rule.mReplaceAlarm.getValue());
    EXPECT_EQ(0.5f, rule.mDetector.mSensitivity);
    zusl::StringMap<zutl::Integer> types;
    types["Native Image"] = zutl::Integer(8);
    // The map already holds 8 for the native image and ends with 3, so the rule writes its own
    // value over the one it finds.
    rule.getRequiredImageTypes(types);
    EXPECT_EQ(3, types["Native Image"].getValue());
    const std::string xml = rule.toXML();
    // The XML ends with the base rule block, then the sensitivity, then an empty region, since a
    // default rule has no region points.
    EXPECT_NE(std::string::npos,
              xml.find("</EventSpy>" + zutl::Double(0.5).toXML("sensitivity") + "<region></region></AssetRemovedSpy>"));
    EXPECT_EQ("", rule.toXML(nullptr));
}

TEST(AssetRemovedSpy, TheRemovalHoldIsExactInFramePositions)
{
    AssetRemovedSpy rule = ruleFor(2000);
    learn(rule);
    EXPECT_TRUE(step(rule, Asset::Removed, 5000).empty());
    // The first removed frame is at 5000 and the removal time is 2000, so 6999 is 1 ms short and
    // 7000 is the first frame to raise.
    EXPECT_TRUE(step(rule, Asset::Removed, 6999).empty());
    const std::vector<Event> raised = step(rule, Asset::Removed, 7000);
    ASSERT_EQ(1u, raised.size());
    EXPECT_GT(raised.front().mConfidence, 50);
    const std::vector<Event> extended = step(rule, Asset::Removed, 7100);
    ASSERT_EQ(1u, extended.size());
    // The next removed frame extends the raised event, so both carry the same uid.
    EXPECT_EQ(raised.front().mUid, extended.front().mUid);
    // Restored without the switch: the event ends, nothing else is raised.
    EXPECT_TRUE(step(rule, Asset::Present, 7200).empty());
    // After the restore the rule holds no event id.
    EXPECT_EQ(0u, rule.getEventId());
}

TEST(AssetRemovedSpy, ReplacedEvents)
{
    // A restore after a difference that never lasted the removal time too.
    for (const int64_t removal : {0, 60000}) {
        // With removal time 0, the removed frame at 5000 raises at once; with 60000 it raises
        // nothing. Either way the replace switch makes the restore at 5100 raise a separate event.
        AssetRemovedSpy rule = ruleFor(removal, 1);
        learn(rule);
        const std::vector<Event> removed = step(rule, Asset::Removed, 5000);
        EXPECT_EQ(removal == 0 ? 1u : 0u, removed.size());
        const std::vector<Event> replaced = step(rule, Asset::Present, 5100);
        ASSERT_EQ(1u, replaced.size()) << removal;
        EXPECT_EQ("Replaced", replaced.front().mSubtitle);
        if (!removed.empty()) {
            EXPECT_NE(removed.front().mUid, replaced.front().mUid);
        }
        EXPECT_EQ(0u, rule.getEventId());
    }
}

TEST(AssetRemovedSpy, CoveringObjectsFreezeTheDetector)
{
    struct Case {
        const char* what;
        const char* className;
        int32_t state;
        bool freezes;
    };
    const Case cases[] = {
        {"tracked moving object", "Moving", 3, true}, {"lost object", "Moving", 5, true},
        {"static object", "Static", 3, false},        {"object put aside", "Moving", 2, false},
        {"nascent object", "Moving", 1, false},
    };
    for (const Case& c : cases) {
        AssetRemovedSpy rule = ruleFor(0);
        learn(rule);
        // The track box at 150,150 of 20 x 20 overlaps the square region; removal time 0 means any
        // frame that is not frozen raises at once.
        Object object = zutest::objectWithTrack(1, c.state, {{5000, box(150, 150, 20, 20)}});
        object.mClassName = c.className;
        // Only the Moving objects in states 3 and 5 freeze the detector; the Static class and
        // states 1 and 2 leave it running.
        EXPECT_EQ(c.freezes, step(rule, Asset::Removed, 5000, 0, {object}).empty()) << c.what;
    }
    // An object beside the region does not freeze it.
    AssetRemovedSpy rule = ruleFor(0);
    learn(rule);
    EXPECT_FALSE(
        step(rule, Asset::Removed, 5000, 0, {zutest::objectWithTrack(1, 3, {{5000, box(10, 10, 20, 20)}})}).empty());
}

TEST(AssetRemovedSpy, FlaggedFramesHoldTheDetectorOffFor2s)
{
    zutl::ManualLogicClock clock(1000);
    AssetRemovedSpy rule = ruleFor(0);
    learn(rule);
    // The clock moves in step with the positions. A flagged frame at 5000 holds the detector off,
    // a second flag at 6000 does not restart the hold, and the first removal is raised at 7000,
    // 2000 ms after the first flag.
    EXPECT_TRUE(step(rule, Asset::Removed, 5000, 0x200).empty());
    clock.advance(1000);
    EXPECT_TRUE(step(rule, Asset::Removed, 6000, 0x4).empty());  // not extended
    clock.advance(999);
    EXPECT_TRUE(step(rule, Asset::Removed, 6999).empty());
    clock.advance(1);
    EXPECT_EQ(1u, step(rule, Asset::Removed, 7000).size());
}

TEST(AssetRemovedSpy, RegionsThatGiveNoGrid)
{
    zutest::MemoryLogger logger;
    AssetRemovedSpy tiny = ruleFor(0);
    // The triangle's bounding box is 10 x 10 pixels, too small for a grid. Three frames raise
    // nothing and log the warning once.
    tiny.mDetector.mRegion = zutest::polygon({{10, 10}, {20, 10}, {20, 20}});
    tiny.setLogger(&logger);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(step(tiny, Asset::Removed, 100 * (k + 1)).empty());
    EXPECT_EQ(1u, logger.count("Invalid asset region"));

    // Fewer than three points: the detector is never called, and the region
    // is reported all the same.
    AssetRemovedSpy none = ruleFor(0);
    none.mDetector.mRegion = zutest::polygon({{10, 10}, {90, 90}});
    none.setLogger(&logger);
    step(none, Asset::Removed, 100);
    // An empty status text shows the detector was never run for the two-point region.
    EXPECT_EQ("", none.mDetector.mStatusText);
    // Each rule logs its own warning, so the shared logger now counts two.
    EXPECT_EQ(2u, logger.count("Invalid asset region"));

    // Reported when the rule is sized, even while the detector is held off.
    AssetRemovedSpy held = ruleFor(0);
    held.mDetector.mRegion = zutest::polygon({{-90, -90}, {-10, -90}, {-10, -10}});
    held.setLogger(&logger);
    step(held, Asset::Removed, 100, AssetRemovedSpy::kHoldOffFlags);
    // The full line carries the rule name "asset" after the WARN level; this third rule lies
    // wholly off the frame and still logs while held off.
    EXPECT_EQ(3u, logger.count("WARN asset: Invalid asset region: the region gives no area to compare"));
}

TEST(AssetRemovedSpy, BinaryFormCarriesTheRemovalTime)
{
    AssetRemovedSpy rule = ruleFor(2000, 1);
    rule.mDetector.setSensitivity(0.4f);
    // Written through the factory and read back into an empty factory. The read must take every
    // byte, and writing again must give the same bytes.
    const std::vector<uint8_t> bytes = zutest::binaryOf(EventSpyFactory(&rule));
    EventSpyFactory holder;
    ASSERT_EQ(bytes.size(), zutest::readFrom(holder, bytes));
    const AssetRemovedSpy* back = dynamic_cast<const AssetRemovedSpy*>(holder.getSpy());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(2000, back->mDetector.mRemovalTime.mMilliseconds);
    EXPECT_EQ(0.4f, back->mDetector.mSensitivity);
    EXPECT_EQ(1, back->mReplaceAlarm.getValue());
    EXPECT_EQ(4u, back->mDetector.mRegion.size());
    EXPECT_EQ(bytes, zutest::binaryOf(holder));

    // A form without the trailing record still reads (the removal time
    // stays); out-of-range sensitivities are dropped.
    zusl::MemIOStream older;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(older));
    // The older form is the base block, an out-of-range sensitivity of 7.5, the region and the
    // replace switch, with no removal-time record. Reading it keeps the 900 ms from ruleFor and
    // the 0.5 sensitivity.
    older << zutl::Double(7.5) << rule.mDetector.mRegion << zutl::Integer(0);
    AssetRemovedSpy read = ruleFor(900);
    EXPECT_TRUE(read.unserialize(older));
    EXPECT_EQ(900, read.mDetector.mRemovalTime.mMilliseconds);
    EXPECT_EQ(0.5f, read.mDetector.mSensitivity);
    EXPECT_EQ(0, read.mReplaceAlarm.getValue());

    // A reader that stops before the removal time skips it: the rule base
    // answers the bytes of the whole form.
    const std::vector<uint8_t> own = zutest::binaryOf(rule);
    AssetRemovedSpy other;
    // readFrom reports the whole form as read even when the rule reads only part of it.
    EXPECT_EQ(own.size(), zutest::readFrom(other, own));

    zusl::MemIOStream cut;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(cut));
    // A form that stops after the sensitivity, with no region or replace record, is refused.
    cut << zutl::Double(0.5);
    EXPECT_FALSE(read.unserialize(cut));
}

// The frame-rule settings play no part in this rule's decisions, so a form
// whose frame-rule block lost a record (here its min distance) still reads,
// with the rule's own settings whole.
TEST(AssetRemovedSpy, ABrokenFrameRuleBlockDoesNotRefuseTheRule)
{
    AssetRemovedSpy rule = ruleFor(2000, 1);
    rule.mDetector.setSensitivity(0.4f);
    const size_t kMinDistanceRecord = 8 + 5;  // after the rule base's 8 records
    // The record at index 13 is cut out of the rule's own binary form before it is read back.
    const std::vector<uint8_t> bytes = zutest::withoutRecord(zutest::binaryOf(rule), kMinDistanceRecord);
    AssetRemovedSpy back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(0.4f, back.mDetector.mSensitivity);
    EXPECT_EQ(1, back.mReplaceAlarm.getValue());
    EXPECT_EQ(4u, back.mDetector.mRegion.size());
}

TEST(AssetRemovedSpy, CopiesKeepSettingsAndLearnAnew)
{
    AssetRemovedSpy rule = ruleFor(3000, 1);
    learn(rule);
    const AssetRemovedSpy copy(rule);
    EXPECT_EQ(3000, copy.mDetector.mRemovalTime.mMilliseconds);
    EXPECT_EQ(1, copy.mReplaceAlarm.getValue());
    // The copy keeps the settings but no sub-regions, so it learns its references from the frames
    // it is given next.
    EXPECT_TRUE(copy.mDetector.mSubRegions.empty());
    // clone hands back a new rule owned here through the base type; the cast checks it is the same
    // rule type with the removal time kept.
    std::unique_ptr<EventSpy> cloned(rule.clone());
    EXPECT_EQ(3000, dynamic_cast<AssetRemovedSpy&>(*cloned).mDetector.mRemovalTime.mMilliseconds);
}

}  // namespace
