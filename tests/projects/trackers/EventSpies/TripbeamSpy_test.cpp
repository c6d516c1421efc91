#include "TripbeamSpy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_scripted_scene.h"

namespace {

using zutest::box;
using zutest::glide;
using zutest::runScene;

typedef zuml::LineSegment2D<float> Segment;

Segment segment(float x1, float y1, float x2, float y2)
{
    return Segment(zuml::Point2D<float>(x1, y1), zuml::Point2D<float>(x2, y2));
}

std::vector<float> ends(const Segment& s) { return {s.a.x, s.a.y, s.b.x, s.b.y}; }

// The vertical line x = 160 from y 60 to 180 on a 320 x 240 frame.
TripbeamSpy centreLine(short minDistance = 0)
{
    TripbeamSpy rule("t", "", segment(0.5f, 0.25f, 0.5f, 0.75f), minDistance);
    rule.mMinAge = zutl::ElapsedTime(0);
    return rule;
}

// A 20 x 10 box moving right 7 pixels a frame from x 100: its right corners
// cross x 160 at its frame 6, its centre at 8, its left corners at 9 (never
// exactly on the line).
zutest::ScriptedObject rightward(uint32_t id = 1, int32_t state = 3) { return {id, state, glide(100, 100, 7, 0)}; }

TEST(TripbeamSpy, NamesAndDefaults)
{
    TripbeamSpy rule;
    EXPECT_EQ(1008u, rule.getTypeId());
    EXPECT_EQ("TripbeamSpy", rule.getTypeName());
    EXPECT_EQ("Tripbeam", rule.getFriendlyName());
    EXPECT_EQ(15, rule.getFilterMask());
    EXPECT_TRUE(TripbeamSpy::isDegenerate(rule.mPixelSegment));
    EXPECT_EQ(1, rule.mCrossLine.getValue());
    EXPECT_EQ(0, rule.mDirection);
    EXPECT_EQ(100, rule.mWidth);
    EXPECT_EQ(-1, rule.getStartPosition().mMilliseconds);

    const TripbeamSpy negative("n", "", segment(1, 2, 3, 4), -2);
    EXPECT_EQ(0xFFFFFFFEu, negative.mMinDistance);
}

TEST(TripbeamSpy, PixelSegmentFollowsTheFrameSize)
{
    struct Case {
        const char* what;
        Segment configured;
        int width;
        int height;
        std::vector<float> pixels;
    };
    const Case cases[] = {
        {"normalised", segment(0.5f, 0.25f, 0.5f, 0.75f), 320, 240, {160, 60, 160, 180}},
        {"normalised, another size", segment(0.5f, 0.25f, 0.5f, 0.75f), 640, 480, {320, 120, 320, 360}},
        {"pixels", segment(160, 60, 160, 180), 640, 480, {160, 60, 160, 180}},
        {"one coordinate above 1: all pixels", segment(0.5f, 0.25f, 200, 0.75f), 320, 240, {1, 0, 200, 1}},
        {"pixels rounded half away from zero", segment(-2.5f, 3.5f, 10.4f, 7.5f), 320, 240, {-3, 4, 10, 8}},
    };
    for (const Case& c : cases) {
        TripbeamSpy rule("t", "", c.configured, 0);
        ProcessFrame frame;
        zutest::startFrame(frame, 0, c.width, c.height);
        rule.spy(frame);
        EXPECT_EQ(c.pixels, ends(rule.mPixelSegment)) << c.what;
        EXPECT_EQ(c.pixels, std::vector<float>({rule.mLine.a.x, rule.mLine.a.y, rule.mLine.b.x, rule.mLine.b.y}))
            << c.what;
    }

    // A degenerate segment leaves the line as it was (none for a new rule).
    TripbeamSpy none("t", "", segment(0.3f, 0.3f, 0.3f, 0.3f), 0);
    EXPECT_TRUE(TripbeamSpy::isDegenerate(none.mSegment));
    TripbeamSpy rule = centreLine();
    rule.setLineSegment(segment(5, 5, 5, 5));
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.5f, 0.75f}), ends(rule.mSegment));
}

TEST(TripbeamSpy, RaisesWhenCrossedFarEnoughAndOldEnough)
{
    struct Case {
        const char* what;
        short minDistance;
        int64_t minAge;
        int direction;
        int crossLine;
        std::vector<int64_t> alarms;
    };
    const Case cases[] = {
        {"whole box across, then extended while beyond", 0, 0, 0, 1, {1900, 2000, 2100}},
        {"any point across", 0, 0, 0, 0, {1600, 1700, 1800, 1900, 2000, 2100}},
        {"left to right is direction 1", 0, 0, 1, 1, {1900, 2000, 2100}},
        {"direction 2 is right to left", 0, 0, 2, 1, {}},
        {"distance 63 reached at frame 9", 63, 0, 0, 1, {1900, 2000, 2100}},
        {"distance 64 reached at frame 10", 64, 0, 0, 1, {2000, 2100}},
        {"the default minimum age", 0, 1000, 0, 1, {2000, 2100}},
    };
    for (const Case& c : cases) {
        TripbeamSpy rule = centreLine(c.minDistance);
        rule.mMinAge = zutl::ElapsedTime(c.minAge);
        rule.mDirection = c.direction;
        rule.mDirectionSign = 0;
        rule.mCrossLine = c.crossLine;
        EXPECT_EQ(c.alarms, runScene(rule, {rightward()}, 12, 10)) << c.what;
    }
}

TEST(TripbeamSpy, OneEventPerObjectUntilItCrossesBack)
{
    TripbeamSpy rule = centreLine();
    // Across by frame 9 (x 163); back from frame 12 on (x 163, 156, 149, ...):
    // the left corners are back at frame 13, which ends the extensions.
    zutest::ScriptedObject object = {1, 3, [](int n) { return box(n <= 11 ? 100 + 7 * n : 247 - 7 * n, 100, 20, 10); }};
    std::vector<Event> events;
    const std::vector<int64_t> alarms = runScene(rule, {object}, 18, 0, 320, 240, &events);
    EXPECT_EQ((std::vector<int64_t>{900, 1000, 1100, 1200}), alarms);
    ASSERT_FALSE(events.empty());
    for (const Event& e : events)
        EXPECT_EQ(events.front().mUid, e.mUid);
    EXPECT_EQ(100, events.front().mConfidence);
}

TEST(TripbeamSpy, WatchedObjectsOnly)
{
    TripbeamSpy rule = centreLine();
    zutest::ScriptedObject statics = rightward(2);
    statics.className = "Static";
    runScene(rule, {rightward(1, 1), statics, rightward(3, 0), rightward(4, 2), rightward(5, 3)}, 12);
    const auto& records = rule.getTrippedObjects();
    ASSERT_EQ(2u, records.size());
    // State 2 freezes the record made when the object was first met.
    EXPECT_EQ(100, records.at(4).box.x);
    EXPECT_EQ(0u, records.at(4).flags);
    EXPECT_EQ(177, records.at(5).box.x);
    EXPECT_EQ(1u, rule.getObjectEvents().size());
    EXPECT_EQ(1u, rule.getObjectEvents().count(5));
}

TEST(TripbeamSpy, ObjectsSeenBeforeTheFirstFrameStartFromTheirCurrentBox)
{
    for (const bool seenBefore : {true, false}) {
        TripbeamSpy rule = centreLine();
        // First seen beyond the line (x 200); at the rule's first frame back
        // at x 100; then at x 200 again.
        Object object = zutest::objectWithTrack(1, 3, {{seenBefore ? 500 : 1000, box(200, 100, 20, 10)}});
        bool alarmed = false;
        for (int k = 0; k < 2; ++k) {
            ProcessFrame frame;
            zutest::startFrame(frame, 1000 + 100 * k);
            object.insert(box(k == 0 ? 100 : 200, 100, 20, 10), zusl::List<zutl::Integer>(),
                          zutest::positionStamp(1000 + 100 * k));
            zutest::putObject(frame, object);
            rule.spy(frame);
            zusl::List<Event> events;
            rule.getEvents(events);
            alarmed = alarmed || !events.empty();
        }
        EXPECT_EQ(1000, rule.getStartPosition().mMilliseconds);
        // From x 100 to 200 crosses; from the first box (x 200) it does not.
        EXPECT_EQ(seenBefore, alarmed) << seenBefore;
    }
}

TEST(TripbeamSpy, SizeLimitsAndFrameSize)
{
    TripbeamSpy rule = centreLine();
    rule.mMaxWidth = 0.05f;  // 16 pixels: the 20-pixel box is too wide
    EXPECT_TRUE(runScene(rule, {rightward()}, 12).empty());

    // A change of frame size drops the records and restarts the start
    // position; objects start again from their current boxes.
    TripbeamSpy sized = centreLine();
    runScene(sized, {rightward()}, 5);
    ASSERT_EQ(1u, sized.getTrippedObjects().size());
    ProcessFrame frame;
    zutest::startFrame(frame, 500, 640, 480);
    sized.spy(frame);
    EXPECT_TRUE(sized.getTrippedObjects().empty());
    EXPECT_EQ(500, sized.getStartPosition().mMilliseconds);
    EXPECT_EQ((std::vector<float>{320, 120, 320, 360}), ends(sized.mPixelSegment));

    // A frame of no size is skipped once the start position is set.
    TripbeamSpy empty = centreLine();
    zutest::startFrame(frame, 700, 0, 0);
    zutest::putObject(frame, zutest::objectWithTrack(1, 3, {{700, box(0, 0, 5, 5)}}));
    empty.spy(frame);
    EXPECT_EQ(700, empty.getStartPosition().mMilliseconds);
    EXPECT_TRUE(empty.getTrippedObjects().empty());
}

TEST(TripbeamSpy, CopiesKeepTheLineOnly)
{
    TripbeamSpy rule = centreLine(12);
    rule.mCrossLine = 5;
    rule.mDirection = 2;
    runScene(rule, {rightward()}, 3);
    ASSERT_FALSE(rule.getTrippedObjects().empty());

    const TripbeamSpy copy(rule);
    EXPECT_EQ(ends(rule.mSegment), ends(copy.mSegment));
    EXPECT_EQ((std::vector<float>{50, 25, 50, 75}), ends(copy.mPixelSegment));  // 100 x 100 until sized
    EXPECT_EQ(1, copy.mCrossLine.getValue());
    EXPECT_EQ(2, copy.mDirection);
    EXPECT_EQ(0, copy.mDirectionSign);
    EXPECT_EQ(12u, copy.mMinDistance);
    EXPECT_TRUE(copy.getTrippedObjects().empty());
    EXPECT_EQ(-1, copy.getStartPosition().mMilliseconds);
    EXPECT_EQ(0u, copy.getFrameWidth());

    TripbeamSpy assigned;
    assigned = rule;
    EXPECT_EQ(ends(rule.mSegment), ends(assigned.mSegment));
    std::unique_ptr<EventSpy> cloned(rule.clone());
    EXPECT_EQ(2, dynamic_cast<TripbeamSpy&>(*cloned).mDirection);
}

TEST(TripbeamSpy, BinaryForm)
{
    TripbeamSpy rule("beam", "", segment(0.45f, 0.6f, 0.95f, 0.6f), 10);
    rule.mDirection = 1;
    rule.mCrossLine = 0;
    const std::vector<uint8_t> bytes = zutest::binaryOf(EventSpyFactory(&rule));
    EventSpyFactory holder;
    ASSERT_EQ(bytes.size(), zutest::readFrom(holder, bytes));
    const TripbeamSpy* back = dynamic_cast<const TripbeamSpy*>(holder.getSpy());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(ends(rule.mSegment), ends(back->mSegment));
    EXPECT_EQ(1, back->mDirection);
    EXPECT_EQ(0, back->mCrossLine.getValue());
    EXPECT_EQ(10u, back->mMinDistance);
    EXPECT_EQ(bytes, zutest::binaryOf(holder));

    // Directions outside 0..2 are refused; 2 is taken and resets the sign.
    struct Case {
        int32_t direction;
        bool accepted;
    };
    for (const Case c : {Case{3, false}, Case{-1, false}, Case{2, true}}) {
        zusl::MemIOStream stream;
        ASSERT_TRUE(rule.FrameEventSpy::serialize(stream));
        stream << zuml::Point2D<float>(10, 10) << zuml::Point2D<float>(10, 90) << zutl::Integer(1)
               << zutl::Integer(c.direction);
        TripbeamSpy read = centreLine();
        read.mDirection = 1;
        read.mDirectionSign = -1;
        EXPECT_EQ(c.accepted, read.unserialize(stream)) << c.direction;
        EXPECT_EQ(c.accepted ? 2 : 1, read.mDirection) << c.direction;
        EXPECT_EQ(0, read.mDirectionSign) << c.direction;
        EXPECT_EQ((std::vector<float>{10, 10, 10, 90}), ends(read.mSegment)) << c.direction;
    }

    // A degenerate segment read back keeps the old line; records go anyway.
    zusl::MemIOStream stream;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(stream));
    stream << zuml::Point2D<float>(3, 3) << zuml::Point2D<float>(3, 3) << zutl::Integer(1) << zutl::Integer(0);
    TripbeamSpy read = centreLine();
    runScene(read, {rightward()}, 3);
    EXPECT_TRUE(read.unserialize(stream));
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.5f, 0.75f}), ends(read.mSegment));
    EXPECT_TRUE(read.getTrippedObjects().empty());

    // A truncated block is refused without an exception.
    zusl::MemIOStream cut;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(cut));
    cut << zuml::Point2D<float>(3, 3);
    EXPECT_FALSE(read.unserialize(cut));
}

// Each frame uses the size limits, the minimum distance and the minimum age of
// the frame-rule block, so a form that lost any record of that block is
// refused, never run with a neighbour's value or a zero in the gap (without
// its min-distance record the rule read back with a minimum distance of 0).
TEST(TripbeamSpy, AFormWhoseFrameRuleBlockIsBrokenIsRefused)
{
    TripbeamSpy rule("beam", "", segment(0.45f, 0.6f, 0.95f, 0.6f), 50);
    rule.mDirection = 1;
    const std::vector<uint8_t> whole = zutest::binaryOf(rule);
    const size_t kWhole = SIZE_MAX;
    const size_t kBaseRecords = 8;  // of the rule base, before the frame-rule block
    const struct {
        const char* left;  // out of the frame-rule block
        size_t record;
        bool accepted;
    } cases[] = {
        {"nothing", kWhole, true},
        {"zones", kBaseRecords, false},
        {"classes", kBaseRecords + 1, false},
        {"max-width", kBaseRecords + 2, false},
        {"max-height", kBaseRecords + 3, false},
        {"min-age", kBaseRecords + 4, false},
        {"min-distance", kBaseRecords + 5, false},
        {"alarm-blobs", kBaseRecords + 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        const std::vector<uint8_t> bytes = zutest::withoutRecord(whole, c.record);
        TripbeamSpy back;
        if (!c.accepted) {
            EXPECT_EQ("zusl::Serializable::fromBin() - Failed!",
                      zutest::raisedText([&] { zutest::readFrom(back, bytes); }));
            continue;
        }
        EXPECT_EQ(whole, bytes);
        ASSERT_EQ(bytes.size(), zutest::readFrom(back, bytes));
        EXPECT_EQ(50u, back.mMinDistance);
        EXPECT_EQ(ends(rule.mSegment), ends(back.mSegment));
        EXPECT_EQ(1, back.mDirection);
    }
}

TEST(TripbeamSpy, XmlForm)
{
    TripbeamSpy rule("t", "", segment(0.5f, 0.25f, 0.5f, 0.75f), 100);
    rule.mDirection = 2;
    const std::string xml = rule.toXML();
    EXPECT_EQ(0u, xml.find("<TripbeamSpy><EventSpy><name>t</name>"));
    EXPECT_NE(std::string::npos, xml.find("<min-distance>100</min-distance>"));
    EXPECT_NE(std::string::npos, xml.find("</EventSpy>" + zuml::Point2D<float>(0.5f, 0.25f).toXML("first") +
                                          zuml::Point2D<float>(0.5f, 0.75f).toXML("second") +
                                          "<cross-line>1</cross-line><direction>2</direction></TripbeamSpy>"));
    EXPECT_EQ("", rule.toXML(nullptr));
    // The XML reader of these programs reads nothing.
    EXPECT_FALSE(rule.fromXML(xml.c_str()));
    EXPECT_EQ(2, rule.mDirection);
}

}  // namespace
