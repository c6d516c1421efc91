/*
 * Tests the EnterExit rule, which raises events when an object's centre crosses the boundary of a
 * zone. Most tests build a rule with passage(), run scripted Walker objects through zutest::walk,
 * and check the handed events: their frames, uids, subtitles and start times. Other tests check
 * the rule's direct object check, its entry-id bookkeeping, what happens on a frame-size change,
 * its names, copies, binary and XML forms, and the factory preset. kZone, kLeaver and kVanisher
 * are shared by most tests, so changing their numbers shifts the expected frames everywhere.
 */
#include "EnterExit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_holder_test_util.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_scripted_scene.h"
#include "zu_test_support.h"
#include "zu_walker_scene.h"

namespace {

using zutest::box;
using zutest::glide;
using zutest::polygon;
using zutest::uidsOf;
using zutest::Walker;
using zutest::Handed;

// The central square: pixels x 80..240, y 60..180 of a 320 x 240 frame.
const zuml::Polygon2D<float> kZone = polygon({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});

// Builds a rule on kZone with a minimum age of 0, so a walker's age never holds back an event. The
// distance and size limits are left at their defaults.
EnterExit passage(EnterExit::Type type, EnterExit::Type zoneType)
{
    EnterExit rule("e", "", type, zoneType);
    rule.mZones.push_back(kZone);
    rule.mMinAge = zutl::ElapsedTime(0);
    return rule;
}

// From the centre of the zone out to the right: centres 165, 175, .. leave
// the zone at frame 8 (x 245) and are outside up to frame 11.
const Walker kLeaver{1, glide(155, 115, 10, 0), 0, 12};
// From the left edge into the zone: inside from frame 6 (x 85), last seen
// at frame 9 (x 115), gone from frame 10.
const Walker kVanisher{2, glide(15, 115, 10, 0), 0, 10};

// Each case pairs a zone type with a rule type and gives the subtitle expected for the leaving
// walker and for the walker that vanishes inside. The table shows that zone types Enter, Both and
// Unknown call leaving "Exit" and vanishing "Enter", while zone type Exit swaps the two names.
// Rule type Enter or Exit keeps only the event whose subtitle matches it, and rule type Unknown or
// the out-of-range 7 gives no event at all.
TEST(EnterExit, EventsByZoneTypeAndRuleType)
{
    struct Case {
        EnterExit::Type zoneType;
        EnterExit::Type type;
        const char* leaving;  // "" for no event
        const char* vanishing;
    };
    // Short aliases that keep the case table on few lines.
    const EnterExit::Type both = EnterExit::Both, enter = EnterExit::Enter, exit = EnterExit::Exit;
    const Case cases[] = {
        {enter, both, "Exit", "Enter"},      {enter, enter, "", "Enter"},
        {enter, exit, "Exit", ""},           {EnterExit::Unknown, both, "Exit", "Enter"},
        {both, both, "Exit", "Enter"},       {exit, both, "Enter", "Exit"},
        {exit, enter, "Enter", ""},          {exit, exit, "", "Exit"},
        {enter, EnterExit::Unknown, "", ""}, {exit, static_cast<EnterExit::Type>(7), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoneType) + " " + std::to_string(c.type));
        EnterExit leaving = passage(c.type, c.zoneType);
        const std::vector<Handed> left = zutest::walk(leaving, {kLeaver}, 13);
        if (*c.leaving == '\0') {
            EXPECT_TRUE(left.empty());
        } else {
            // One event, raised when the centre is out and extended while
            // it stays out.
            ASSERT_EQ(4u, left.size());
            EXPECT_EQ(zutest::walkPosition(8), left.front().at);
            EXPECT_EQ(zutest::walkPosition(11), left.back().at);
            EXPECT_EQ(1u, uidsOf(left).size());
            EXPECT_EQ(c.leaving, left.front().event.mSubtitle);
            EXPECT_EQ("", left.front().event.getDescription());
        }

        EnterExit vanishing = passage(c.type, c.zoneType);
        // kVanisher is last seen at frame 9 and gone from frame 10, so twelve frames are enough to
        // see it go.
        const std::vector<Handed> gone = zutest::walk(vanishing, {kVanisher}, 12);
        if (*c.vanishing == '\0') {
            EXPECT_TRUE(gone.empty());
        } else {
            // Raised when it is gone, with the last frame it was seen in.
            ASSERT_EQ(1u, gone.size());
            EXPECT_EQ(zutest::walkPosition(10), gone.front().at);
            // The event starts and stops at the last frame the object was seen, not at the frame
            // where it is found to be gone.
            EXPECT_EQ(zutest::walkPosition(9), gone.front().event.mStart.second.mMilliseconds);
            EXPECT_EQ(zutest::walkPosition(9), gone.front().event.mStop.second.mMilliseconds);
            ASSERT_EQ(1u, gone.front().event.mFrames.size());
            EXPECT_EQ(zutest::walkPosition(9), gone.front().event.mFrames.front().getPosition().mMilliseconds);
            EXPECT_EQ(c.vanishing, gone.front().event.mSubtitle);
        }
    }
}

// after sets the object's state while it is still listed past its last frame. The comments in the
// table say which state each value stands for.
TEST(EnterExit, RemovedOrPutAsideObjectsAreJudgedWhileListed)
{
    struct Case {
        int32_t after;
        std::vector<int64_t> handedAt;
        int64_t start;
    };
    const Case cases[] = {
        // Removed or put aside: judged on the frame itself, and again while
        // listed and once gone (one event, extended).
        {0, {zutest::walkPosition(10), zutest::walkPosition(11), zutest::walkPosition(12)}, zutest::walkPosition(10)},
        {2, {zutest::walkPosition(10), zutest::walkPosition(11), zutest::walkPosition(12)}, zutest::walkPosition(10)},
        // Lost or tracked: not judged while listed; once gone, with the
        // last frame it was listed inside.
        {5, {zutest::walkPosition(12)}, zutest::walkPosition(11)},
        {3, {zutest::walkPosition(12)}, zutest::walkPosition(11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        Walker w = kVanisher;
        w.after = c.after;
        // With linger 2 the object is still listed in frames 10 and 11 and gone from frame 12.
        // This is why the lost or tracked cases are handed only at frame 12, starting at frame 11.
        w.linger = 2;
        EnterExit rule = passage(EnterExit::Both, EnterExit::Enter);
        const std::vector<Handed> handed = zutest::walk(rule, {w}, 14);
        EXPECT_EQ(c.handedAt, zutest::handedAt(handed));
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(1u, uidsOf(handed).size());
        EXPECT_EQ(c.start, handed.front().event.mStart.second.mMilliseconds);
        EXPECT_EQ("Enter", handed.front().event.mSubtitle);
    }
}

// Checks checkObject directly rather than through a scene.
TEST(EnterExit, ObjectTest)
{
    // First centre (10, 10); the newest box of each case is 1000 ms later
    // unless said otherwise. Distance limit 30 pixels, age limit 1000 ms,
    // largest box 160 x 120 (half the frame).
    struct Case {
        const char* what;
        zuml::BoundingBox<int> newest;
        int64_t newestAt;
        const char* className;
        bool qualifies;
    };
    // The first centre is (10, 10). A newest box at x 35 has its centre at (40, 10), which is 30
    // pixels away and passes; x 34 gives 29 pixels and fails. A newest time of 1999 ms gives an
    // age of 999 ms, one short of 1000. A width of 161 or a height of 121 exceeds the half-frame
    // limits of 160 and 120.
    const Case cases[] = {
        {"exactly the distance and the age", box(35, 5, 10, 10), 2000, "Moving", true},
        {"one pixel short", box(34, 5, 10, 10), 2000, "Moving", false},
        {"one millisecond young", box(35, 5, 10, 10), 1999, "Moving", false},
        {"static", box(35, 5, 10, 10), 2000, "Static", false},
        {"wider than the limit", box(-40, 5, 161, 10), 2000, "Moving", false},
        {"as wide as the limit", box(-40, 5, 160, 10), 2000, "Moving", true},
        {"higher than the limit", box(35, -50, 10, 121), 2000, "Moving", false},
    };
    EnterExit rule("e", "", EnterExit::Both, EnterExit::Enter);
    rule.mMinDistance = 30;
    rule.mMinAge = zutl::ElapsedTime(1000);
    rule.mMaxWidth = 0.5f;
    rule.mMaxHeight = 0.5f;
    // Sets the frame size the size fractions refer to, so 0.5 becomes 160 by 120 pixels.
    rule.reserveFrameSize(320, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object object = zutest::objectWithTrack(1, 3, {{1000, box(5, 5, 10, 10)}, {c.newestAt, c.newest}});
        object.mClassName = c.className;
        EXPECT_EQ(c.qualifies, rule.checkObject(object));
    }
    // An object whose track holds no box never qualifies.
    EXPECT_FALSE(rule.checkObject(zutest::objectWithTrack(1, 3, {})));
}

// A Static object raises no event but still has its entry frames recorded.
TEST(EnterExit, ObjectsThatDoNotQualifyKeepTheirEntryFrames)
{
    Walker still = kVanisher;
    still.className = "Static";
    EnterExit rule = passage(EnterExit::Both, EnterExit::Enter);
    std::vector<std::vector<uint32_t>> entries;
    EXPECT_TRUE(
        zutest::walk(rule, {still}, 12, [&](int, ProcessFrame&) { entries.push_back(rule.getEntryIds()); }).empty());
    // Before frames 7 to 10 the object had been inside at the frame before.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(k >= 7 && k <= 10 ? std::vector<uint32_t>{2} : std::vector<uint32_t>{}, entries[k]) << k;
    // The object is gone by the last frame, so its entry id is dropped.
    EXPECT_TRUE(rule.getEntryIds().empty());
}

// With no zone, or only a two-point polygon, no event is raised and no entry id is kept on any of
// the 13 frames.
TEST(EnterExit, NothingWithoutZonesOfThreePoints)
{
    const std::vector<std::vector<zuml::Polygon2D<float>>> zoneSets = {
        {},
        {polygon({{0.25f, 0.25f}, {0.75f, 0.75f}})},
    };
    for (const auto& zones : zoneSets) {
        SCOPED_TRACE(zones.size());
        EnterExit rule = passage(EnterExit::Both, EnterExit::Enter);
        // Replaces kZone with the case's zones.
        rule.mZones.assign(zones.begin(), zones.end());
        std::vector<size_t> entries;
        EXPECT_TRUE(zutest::walk(rule, {kLeaver, kVanisher}, 13, [&](int, ProcessFrame&) {
                        entries.push_back(rule.getEntryIds().size());
                    }).empty());
        EXPECT_EQ(std::vector<size_t>(13, 0), entries);
    }
}

TEST(EnterExit, ALeaverThatComesBackIsNoLongerExtended)
{
    // Out at frames 8 and 9, back in from frame 10.
    const Walker back{1, [](int n) { return n <= 9 ? box(155 + 10 * n, 115, 20, 10) : box(155, 115, 20, 10); }, 0, 14};
    // The walker's centre is at x 245 in frame 8 and x 255 in frame 9, both past the zone's right
    // edge at 240. In frame 10 it is back at x 165, so the event stops being extended after frame
    // 9.
    EnterExit rule = passage(EnterExit::Both, EnterExit::Enter);
    const std::vector<Handed> handed = zutest::walk(rule, {back}, 14);
    ASSERT_EQ(2u, handed.size());
    EXPECT_EQ(zutest::walkPosition(8), handed.front().at);
    EXPECT_EQ(zutest::walkPosition(9), handed.back().at);
    EXPECT_EQ(1u, uidsOf(handed).size());
}

TEST(EnterExit, AChangeOfFrameSizeForgetsTheObjects)
{
    // After the resize the vanisher yields no event and no entry id. The records kept at the old
    // size are therefore dropped rather than judged.
    EnterExit rule = passage(EnterExit::Both, EnterExit::Enter);
    // The vanisher is gone in frame 10, which is twice as large.
    const std::vector<Handed> handed = zutest::walk(rule, {kVanisher}, 12, [](int k, ProcessFrame& frame) {
        // The callback enlarges every frame from the tenth on.
        if (k >= 10)
            frame.mResolution = zuvl::Resolution(640, 480);
    });
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(rule.getEntryIds().empty());
}

TEST(EnterExit, NamesTypesAndSettings)
{
    EnterExit rule;
    EXPECT_EQ(1017u, rule.getTypeId());
    EXPECT_EQ("EnterExitSpy", rule.getTypeName());
    EXPECT_EQ("Enter Exit", rule.getFriendlyName());
    EXPECT_EQ(15, rule.getFilterMask());
    EXPECT_EQ(EnterExit::Unknown, rule.mType);
    EXPECT_EQ(EnterExit::Unknown, rule.mZoneType);

    const struct {
        int value;
        const char* text;
    } names[] = {{0, "Both"}, {1, "Enter"}, {2, "Exit"}, {-1, "Unknown"}, {7, "Unknown"}};
    // The value 7 is printed as "Unknown", which reads back as -1. Every other listed value makes
    // the round trip unchanged.
    for (const auto& n : names) {
        EXPECT_EQ(n.text, EnterExit::typeToString(static_cast<EnterExit::Type>(n.value)));
        EXPECT_EQ(n.value == 7 ? -1 : n.value, EnterExit::stringToType(n.text)) << n.text;
    }
    // stringToType matches exact text only: other letter case, a trailing space, an empty text or
    // a null pointer all give Unknown.
    for (const char* text : std::initializer_list<const char*>{"enter", "EXIT", "Both ", "", nullptr})
        EXPECT_EQ(EnterExit::Unknown, EnterExit::stringToType(text)) << (text ? text : "null");

    // setZoneType accepts only Enter or Exit. For any other value it returns false and leaves the
    // zone type as it was.
    EXPECT_FALSE(rule.setZoneType(EnterExit::Both));
    EXPECT_FALSE(rule.setZoneType(EnterExit::Unknown));
    EXPECT_EQ(EnterExit::Unknown, rule.mZoneType);
    EXPECT_TRUE(rule.setZoneType(EnterExit::Exit));
    EXPECT_EQ(EnterExit::Exit, rule.mZoneType);

    EnterExit made = passage(EnterExit::Enter, EnterExit::Exit);
    // The XML form is the base spy's XML under the tag EventSpy, followed by the type and zone
    // type as texts.
    EXPECT_EQ("<EnterExitSpy>" + made.FrameEventSpy::toXML("EventSpy") +
                  "<type>Enter</type><zone-type>Exit</zone-type></EnterExitSpy>",
              made.toXML());
    EXPECT_EQ("", made.toXML(nullptr));
    // The XML reader of these programs reads nothing.
    EnterExit read;
    EXPECT_FALSE(read.fromXML(made.toXML().c_str()));
    EXPECT_EQ(EnterExit::Unknown, read.mType);
}

TEST(EnterExit, CopiesKeepTheSettingsButNoObjects)
{
    EnterExit rule = passage(EnterExit::Exit, EnterExit::Enter);
    rule.mMinDistance = 12;
    zutest::walk(rule, {kVanisher}, 9);
    ASSERT_FALSE(rule.getEntryIds().empty());
    // A clone keeps the type, zone type, distance limit and zones, but no entry ids.
    std::unique_ptr<EventSpy> copy(rule.clone());
    const EnterExit& c = dynamic_cast<const EnterExit&>(*copy);
    EXPECT_EQ(EnterExit::Exit, c.mType);
    EXPECT_EQ(EnterExit::Enter, c.mZoneType);
    EXPECT_EQ(12u, c.mMinDistance);
    EXPECT_EQ(1u, c.mZones.size());
    EXPECT_TRUE(c.getEntryIds().empty());

    EnterExit assigned;
    assigned = rule;
    EXPECT_EQ(EnterExit::Exit, assigned.mType);
    // An assigned rule writes the same bytes as its source.
    EXPECT_EQ(zutest::binaryOf(rule), zutest::binaryOf(assigned));
}

TEST(EnterExit, BinaryFormKeepsItsZoneTypeOnlyForEnterOrExit)
{
    // The zone type is the form's last record: an Integer whose value takes
    // the last four bytes.
    const EnterExit source = passage(EnterExit::Enter, EnterExit::Exit);
    const std::vector<uint8_t> good = zutest::binaryOf(source);
    struct Case {
        int32_t written;
        EnterExit::Type before;
        EnterExit::Type read;
    };
    // Only 2 (Exit) and 1 (Enter) replace the zone type. Any other value keeps the one set before
    // reading, and reading still succeeds.
    const Case cases[] = {
        {2, EnterExit::Enter, EnterExit::Exit},
        {1, EnterExit::Exit, EnterExit::Enter},
        // Another zone type is not taken; the form is still read (rules of
        // zone type -1 or Both are written that way).
        {0, EnterExit::Exit, EnterExit::Exit},
        {-1, EnterExit::Enter, EnterExit::Enter},
        {3, EnterExit::Unknown, EnterExit::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::vector<uint8_t> bytes = good;
        // Overwrites the last four bytes, which per the test's comment hold the zone type's value.
        zusl::putU32(bytes.data() + bytes.size() - 4, static_cast<uint32_t>(c.written));
        EnterExit read("", "", EnterExit::Both, c.before);
        // readFrom returns the number of bytes consumed, so the whole form must be read.
        EXPECT_EQ(bytes.size(), zutest::readFrom(read, bytes));
        EXPECT_EQ(EnterExit::Enter, read.mType);
        EXPECT_EQ(c.read, read.mZoneType);
        EXPECT_EQ(1u, read.mZones.size());
    }
    // The type is stored whatever its value.
    std::vector<uint8_t> odd = good;
    // Writes 9 sixteen bytes from the end. It is read back into mType unchanged, which shows the
    // type is not range-checked on reading.
    zusl::putU32(odd.data() + odd.size() - 16, 9u);
    EnterExit read;
    zutest::readFrom(read, odd);
    EXPECT_EQ(9, read.mType);
}

TEST(EnterExit, PresetAndItsHolderBytes)
{
    // The factory's preset for type id 1017 is a rule of type Both with zone type Exit. It has one
    // zone, the central half of the frame, and an empty name and description.
    const EventSpyFactory holder(static_cast<unsigned short>(1017));
    const EnterExit* preset = dynamic_cast<const EnterExit*>(holder.getSpy());
    ASSERT_NE(nullptr, preset);
    EXPECT_EQ(EnterExit::Both, preset->mType);
    EXPECT_EQ(EnterExit::Exit, preset->mZoneType);
    ASSERT_EQ(1u, preset->mZones.size());
    EXPECT_EQ(zuml::Polygon2D<float>(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f)).toXML("z", "v"),
              preset->mZones.front().toXML("z", "v"));
    EXPECT_NE(std::string::npos, preset->toXML().find("<name/><desc/>"));

    // Compares the holder's bytes with the stored file of that name.
    zutest::expectHolderBytes("EventSpyFactory_enter_exit.bin", holder);
}

}  // namespace
