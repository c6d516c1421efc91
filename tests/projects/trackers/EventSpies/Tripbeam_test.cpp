/*
 * Tests the crossing test of Tripbeam<float> through TripbeamSpy::checkObject, which compares an
 * object's track with a tripped-object record and updates that record in place. Each case builds a
 * wire in pixels, seeds the record with the object's earlier box, and checks the verdict, the
 * flags and the box left in the record. Further tests cover a corner exactly on the segment,
 * crossing back, a missing line or track, and which segments count as degenerate.
 */
#include "Tripbeam.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "TripbeamSpy.h"
#include "zu_rule_test_util.h"

namespace {

using zutest::box;

typedef zuml::LineSegment2D<float> Segment;

// Flattens a box so EXPECT_EQ can compare and print boxes as plain vectors.
std::vector<int> parts(const zuml::BoundingBox<int>& b) { return {b.x, b.y, b.width, b.height}; }

Segment segment(float x1, float y1, float x2, float y2)
{
    return Segment(zuml::Point2D<float>(x1, y1), zuml::Point2D<float>(x2, y2));
}

// A tripwire in pixels.
TripbeamSpy wire(const Segment& s, int crossLine, int direction)
{
    // Every coordinate used here is above 1, so the constructor's default 100 x 100 sizing leaves
    // the segment in pixels as given; minimum distance 0 keeps distance from blocking a verdict.
    TripbeamSpy rule("t", "", s, 0);
    rule.mCrossLine = crossLine;
    rule.mDirection = direction;
    // Sign cleared to 0, the value unserialize also leaves after reading a direction, so only
    // mDirection picks the wanted side.
    rule.mDirectionSign = 0;
    return rule;
}

// An object first seen at box from and now at box to.
Object moved(const zuml::BoundingBox<int>& from, const zuml::BoundingBox<int>& to)
{
    // Two nodes at 0 and 100 ms: the first is the first-seen box, from whose centre the recorded
    // displacement is measured.
    return zutest::objectWithTrack(1, 3, {{0, from}, {100, to}});
}

// kHorizontalBack has the same ends as kHorizontal in reverse; the cases show direction 1 still
// means downward with it.
const Segment kHorizontal = segment(10, 50, 90, 50);
const Segment kHorizontalBack = segment(90, 50, 10, 50);
const Segment kVertical = segment(50, 10, 50, 90);

// 10 x 10 boxes around the two lines.
const zuml::BoundingBox<int> kAbove = box(35, 15, 10, 10);
const zuml::BoundingBox<int> kBelow = box(35, 75, 10, 10);
const zuml::BoundingBox<int> kStraddle = box(35, 42, 10, 10);  // bottom corners below, centre above
const zuml::BoundingBox<int> kAboveRight = box(60, 15, 10, 10);
const zuml::BoundingBox<int> kLeft = box(15, 35, 10, 10);
const zuml::BoundingBox<int> kRight = box(75, 35, 10, 10);
const zuml::BoundingBox<int> kBeyondAbove = box(100, 15, 10, 10);  // past the segment's end
const zuml::BoundingBox<int> kBeyondBelow = box(100, 75, 10, 10);

TEST(Tripbeam, CrossingVerdicts)
{
    struct Case {
        const char* what;
        Segment line;
        zuml::BoundingBox<int> from;
        zuml::BoundingBox<int> to;
        int crossLine;
        int direction;
        bool verdict;
        uint32_t flags;
    };
    // Flags as the cases give them: 31 for a whole-box crossing, 32 more when it goes the wanted
    // direction (63), 12 when only some corners cross (kStraddle: y 42..52, bottom corners past y
    // 50, centre 47 still above), 15 when the corners cross the line only past the segment's end.
    const Case cases[] = {
        {"whole box down, any direction", kHorizontal, kAbove, kBelow, 1, 0, true, 31},
        {"whole box up, any direction", kHorizontal, kBelow, kAbove, 1, 0, true, 31},
        {"straddling, whole box", kHorizontal, kAbove, kStraddle, 1, 0, false, 12},
        {"straddling, any point", kHorizontal, kAbove, kStraddle, 0, 0, true, 12},
        {"parallel movement", kHorizontal, kAbove, kAboveRight, 0, 0, false, 0},
        {"down, direction 1", kHorizontal, kAbove, kBelow, 1, 1, true, 63},
        {"up, direction 1", kHorizontal, kBelow, kAbove, 1, 1, false, 31},
        {"down, direction 2", kHorizontal, kAbove, kBelow, 1, 2, false, 31},
        {"up, direction 2", kHorizontal, kBelow, kAbove, 1, 2, true, 63},
        {"end points reversed, down, direction 1", kHorizontalBack, kAbove, kBelow, 1, 1, true, 63},
        {"end points reversed, up, direction 1", kHorizontalBack, kBelow, kAbove, 1, 1, false, 31},
        {"end points reversed, up, direction 2", kHorizontalBack, kBelow, kAbove, 1, 2, true, 63},
        {"vertical, left to right, direction 1", kVertical, kLeft, kRight, 1, 1, true, 63},
        {"vertical, right to left, direction 1", kVertical, kRight, kLeft, 1, 1, false, 31},
        {"vertical, left to right, direction 2", kVertical, kLeft, kRight, 1, 2, false, 31},
        {"vertical, right to left, direction 2", kVertical, kRight, kLeft, 1, 2, true, 63},
        {"any point down, direction 1", kHorizontal, kAbove, kBelow, 0, 1, true, 63},
        {"any point up, direction 1", kHorizontal, kBelow, kAbove, 0, 1, false, 31},
        // With the whole-box rule only the centre decides the direction.
        {"straddling, whole box, direction 1", kHorizontal, kAbove, kStraddle, 1, 1, false, 12},
        {"straddling, any point, direction 1", kHorizontal, kAbove, kStraddle, 0, 1, true, 44},
        {"past the end, any point", kHorizontal, kBeyondAbove, kBeyondBelow, 0, 0, false, 0},
        {"past the end, whole box: corners cross the line only", kHorizontal, kBeyondAbove, kBeyondBelow, 1, 0, false,
         15},
    };
    // The record starts at the earlier box and, crossing or not, ends holding the newest box in
    // every case here.
    for (const Case& c : cases) {
        TripbeamSpy rule = wire(c.line, c.crossLine, c.direction);
        Tripbeam<float>::TrippedObj record;
        record.box = c.from;
        EXPECT_EQ(c.verdict, rule.checkObject(moved(c.from, c.to), record)) << c.what;
        EXPECT_EQ(c.flags, record.flags) << c.what;
        EXPECT_EQ(parts(c.to), parts(record.box)) << c.what;
    }
}

TEST(Tripbeam, APointOnTheSegmentPostponesTheCheck)
{
    TripbeamSpy rule = wire(kHorizontal, 1, 0);
    Tripbeam<float>::TrippedObj record;
    record.box = kAbove;
    // Bottom corners exactly on the segment: skipped, the reference stays,
    // the displacement is recorded (centres (40, 20) and (40, 45)).
    const zuml::BoundingBox<int> touching = box(35, 40, 10, 10);
    EXPECT_FALSE(rule.checkObject(moved(kAbove, touching), record));
    EXPECT_EQ(parts(kAbove), parts(record.box));
    EXPECT_EQ(0u, record.flags);
    EXPECT_EQ(25, record.maxDistance);
    // The next frame is measured from the older reference box.
    EXPECT_TRUE(rule.checkObject(moved(kAbove, kBelow), record));
    EXPECT_EQ(31u, record.flags);
    // 60 is the centre's move from (40, 20) to (40, 80).
    EXPECT_EQ(60, record.maxDistance);
    // An end point itself counts as on the segment.
    Tripbeam<float>::TrippedObj other;
    other.box = kAbove;
    EXPECT_FALSE(rule.checkObject(moved(kAbove, box(0, 40, 10, 10)), other));
    EXPECT_EQ(parts(kAbove), parts(other.box));
}

TEST(Tripbeam, CrossingBackClearsTheBits)
{
    TripbeamSpy rule = wire(kHorizontal, 1, 0);
    Tripbeam<float>::TrippedObj record;
    record.box = kAbove;
    Object object = zutest::objectWithTrack(1, 3, {{0, kAbove}, {100, kBelow}});
    // kAbove to kBelow moves the whole box across y 50, so this first check already answers true.
    EXPECT_TRUE(rule.checkObject(object, record));
    // Staying beyond keeps answering true.
    object.insert(box(35, 76, 10, 10), zusl::List<zutl::Integer>(), zutest::positionStamp(200));
    // Box (35, 76) has centre (40, 81), 61 from the first box's centre (40, 20), which raises the
    // largest displacement.
    EXPECT_TRUE(rule.checkObject(object, record));
    object.insert(kAbove, zusl::List<zutl::Integer>(), zutest::positionStamp(300));
    // Back at kAbove the object is on its starting side again, so the verdict drops and the
    // crossing flags are cleared.
    EXPECT_FALSE(rule.checkObject(object, record));
    EXPECT_EQ(0u, record.flags);
    // The largest displacement stays recorded.
    EXPECT_EQ(61, record.maxDistance);
}

TEST(Tripbeam, NoLineOrNoTrackChangesNothing)
{
    TripbeamSpy none;
    Tripbeam<float>::TrippedObj record;
    record.box = kAbove;
    // A default spy has a degenerate segment, so the check answers false and leaves the record's
    // box and distance as they were.
    EXPECT_FALSE(none.checkObject(moved(kAbove, kBelow), record));
    EXPECT_EQ(parts(kAbove), parts(record.box));
    EXPECT_EQ(0, record.maxDistance);

    TripbeamSpy rule = wire(kHorizontal, 0, 0);
    // A track with no nodes gives no newest box to test.
    EXPECT_FALSE(rule.checkObject(zutest::objectWithTrack(1, 3, {}), record));
    EXPECT_EQ(parts(kAbove), parts(record.box));

    // A new record holds a 1 x 1 box at the origin, no flags and no distance.
    const Tripbeam<float>::TrippedObj fresh;
    EXPECT_EQ(parts(box(0, 0, 1, 1)), parts(fresh.box));
    EXPECT_EQ(0u, fresh.flags);
    EXPECT_EQ(0, fresh.maxDistance);
}

TEST(Tripbeam, DegenerateSegments)
{
    // A length as small as 1e-30 still counts as a line; a NaN coordinate makes the segment
    // degenerate.
    const struct {
        Segment s;
        bool degenerate;
    } cases[] = {
        {segment(0, 0, 0, 0), true},       {segment(0.5f, 0.5f, 0.5f, 0.5f), true},
        {segment(0, 0, 0, 1e-30f), false}, {segment(0, 0, std::numeric_limits<float>::quiet_NaN(), 1), true},
        {segment(10, 50, 90, 50), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.degenerate, Tripbeam<float>::isDegenerate(c.s)) << c.s.b.x << " " << c.s.b.y;
}

}  // namespace
