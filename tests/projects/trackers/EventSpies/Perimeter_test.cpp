/*
 * Tests Perimeter, whose regions become a pixel mask of the frame, against tracked objects that
 * move onto it. guard builds a rule over kSquare with min age 0, and size spies one empty frame so
 * that the mask and frame width exist before checkObject is called directly. Later tests drive
 * whole scripted scenes through runScene and check when events come and which objects own them.
 * The last tests check how copies and the binary and XML forms keep the settings.
 */
#include "Perimeter.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_scripted_scene.h"

namespace {

using zutest::box;
using zutest::glide;
using zutest::polygon;
using zutest::runScene;

// The pixel square x 100..199, y 100..199 (pixels: a coordinate above 1).
const zuml::Polygon2D<float> kSquare = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});

Perimeter guard(double intrusion = 0.5, short minDistance = 0)
{
    // kSquare replaces the default empty region list; min age 0 makes a two-sample track old
    // enough.
    Perimeter rule("p", "", intrusion, minDistance, std::list<zuml::Polygon2D<float>>{kSquare});
    rule.mMinAge = zutl::ElapsedTime(0);
    return rule;
}

// Runs one 320 x 240 frame so that the rule is sized.
void size(Perimeter& rule)
{
    ProcessFrame frame;
    zutest::startFrame(frame, 0);
    // Spying one frame sizes the rule and builds its mask, which the direct checkObject calls
    // need.
    rule.spy(frame);
}

TEST(Perimeter, NamesAndDefaults)
{
    Perimeter rule;
    EXPECT_EQ(1005u, rule.getTypeId());
    EXPECT_EQ("PerimeterSpy", rule.getTypeName());
    EXPECT_EQ("Perimeter Intrusion", rule.getFriendlyName());
    EXPECT_EQ(15, rule.getFilterMask());
    EXPECT_EQ(0.5, rule.mIntrusion);
    EXPECT_TRUE(rule.mRegions.empty());
    EXPECT_FALSE(rule.getMask().hasCells());
    // A short of -3 is stored as the 32-bit unsigned 0xFFFFFFFD.
    EXPECT_EQ(0xFFFFFFFDu, Perimeter("n", "", 0.1, -3, {}).mMinDistance);
}

TEST(Perimeter, TheIntrusionTest)
{
    struct Case {
        const char* what;
        double intrusion;
        short minDistance;
        zuml::BoundingBox<int> first;
        zuml::BoundingBox<int> newest;
        const char* className;
        bool intrudes;
    };
    // Boxes are 20 pixels wide and the mask covers columns 100 .. 199. A box at x 90 spans 90 ..
    // 109, so 10 of its 20 columns are inside, exactly 0.5; at x 89 only 9 are. A first box at x
    // 81 reaches column 100 and rejects the object, while one at x 200 lies wholly off the mask.
    // Moving from x 0 to x 130 is a displacement of 130, so a minimum of 130 passes and 131 fails.
    const Case cases[] = {
        {"exactly half on the mask", 0.5, 0, box(0, 150, 20, 10), box(90, 150, 20, 10), "Moving", true},
        {"one column fewer", 0.5, 0, box(0, 150, 20, 10), box(89, 150, 20, 10), "Moving", false},
        {"wholly inside", 0.5, 0, box(0, 150, 20, 10), box(120, 150, 20, 10), "Moving", true},
        {"first seen touching the region", 0.5, 0, box(81, 150, 20, 10), box(120, 150, 20, 10), "Moving", false},
        {"first seen just outside (column 200 is off the mask)", 0.5, 0, box(200, 150, 20, 10), box(120, 150, 20, 10),
         "Moving", true},
        {"static", 0.5, 0, box(0, 150, 20, 10), box(120, 150, 20, 10), "Static", false},
        {"too wide", 0.5, 0, box(0, 150, 20, 10), box(100, 100, 170, 10), "Moving", false},
        {"intrusion 0 admits an object that stays outside", 0.0, 0, box(0, 10, 20, 10), box(30, 10, 20, 10), "Moving",
         true},
        {"displacement exactly the distance", 0.5, 130, box(0, 150, 20, 10), box(130, 150, 20, 10), "Moving", true},
        {"displacement below the distance", 0.5, 131, box(0, 150, 20, 10), box(130, 150, 20, 10), "Moving", false},
    };
    for (const Case& c : cases) {
        Perimeter rule = guard(c.intrusion, c.minDistance);
        // Half of the 320-pixel frame, so the 170-wide box is rejected.
        rule.mMaxWidth = 0.5f;  // 160 pixels
        size(rule);
        // Object id 1, state 3, samples at 100 and 200 ms; the cases vary only its first and
        // newest boxes.
        Object object = zutest::objectWithTrack(1, 3, {{100, c.first}, {200, c.newest}});
        object.mClassName = c.className;
        EXPECT_EQ(c.intrudes, rule.checkObject(object)) << c.what;
    }

    // With minimum distance 0 an object that has not moved passes the
    // distance test; the age test counts.
    Perimeter zero = guard(0.0, 0);
    size(zero);
    // The track spans 100 to 900 ms, an age of 800, so a min age of 801 rejects it.
    const Object still = zutest::objectWithTrack(1, 3, {{100, box(0, 0, 5, 5)}, {900, box(0, 0, 5, 5)}});
    EXPECT_TRUE(zero.checkObject(still));
    zero.mMinAge = zutl::ElapsedTime(801);
    EXPECT_FALSE(zero.checkObject(still));
    // An object with an empty track does not pass.
    EXPECT_FALSE(zero.checkObject(zutest::objectWithTrack(2, 3, {})));
}

TEST(Perimeter, RegionsBecomeAMaskInsideTheFrame)
{
    Perimeter rule;
    // Normalised coordinates: on the 320 x 240 frame this covers pixels 160 .. 319 by 120 .. 239,
    // hence the checks at (160,120), (319,239) and (159,200).
    rule.mRegions.push_back(polygon({{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}}));
    // One coordinate above 1: the whole region is pixels, near the origin.
    rule.mRegions.push_back(polygon({{0.0f, 0.0f}, {1.2f, 0.0f}, {1.2f, 1.0f}, {0.0f, 1.0f}}));
    // Fewer than three points add nothing; far-away vertices are clipped.
    rule.mRegions.push_back(polygon({{0.1f, 0.1f}, {0.2f, 0.2f}}));
    rule.mRegions.push_back(polygon({{-1e9f, -1e9f}, {1e9f, -1e9f}, {1e9f, 10.0f}}));
    size(rule);
    const zuml::Mask2D<bool>& mask = rule.getMask();
    EXPECT_TRUE(mask.getValue(160, 120));
    EXPECT_TRUE(mask.getValue(319, 239));
    EXPECT_FALSE(mask.getValue(159, 200));
    EXPECT_TRUE(mask.getValue(0, 0));
    EXPECT_FALSE(mask.getValue(2, 2) && !mask.getValue(2, 12));
    EXPECT_LE(mask.getWidth(), 320u);
    EXPECT_LE(mask.getHeight(), 240u);

    // A frame of no size leaves the mask empty.
    ProcessFrame frame;
    // A 0 x 0 frame resizes the rule and leaves no mask cells.
    zutest::startFrame(frame, 100, 0, 0);
    rule.spy(frame);
    EXPECT_FALSE(rule.getMask().hasCells());
}

TEST(Perimeter, ARegionOfTooFewPointsIsReportedOnceWhenSized)
{
    const zuml::Polygon2D<float> twoPoints = polygon({{0.1f, 0.1f}, {0.9f, 0.9f}});
    const struct {
        std::list<zuml::Polygon2D<float>> regions;
        size_t lines;
    } cases[] = {
        {{kSquare}, 0},
        {{kSquare, twoPoints}, 1},
        {{twoPoints, twoPoints}, 1},
    };
    for (const auto& c : cases) {
        zutest::MemoryLogger logger;
        Perimeter rule("Spy 0", "", 0.5, 0, c.regions);
        rule.setLogger(&logger);
        // Sized twice, yet the error line appears once, even when both regions are too short.
        rule.reserveFrameSize(320, 240);
        rule.reserveFrameSize(160, 120);
        EXPECT_EQ(c.lines, logger.count("ERR  Spy 0: A zone of fewer than three points contains no object."))
            << c.regions.size();
    }
}

TEST(Perimeter, EventsFromTheFrameAfterTheFirstSighting)
{
    Perimeter rule = guard();
    // Object 2 is first seen outside and enters; object 1 is first seen
    // inside; object 3 stays outside.
    std::vector<Event> events;
    const std::vector<int64_t> alarms =
        runScene(rule, {{1, 3, glide(120, 150, 5, 0)}, {2, 3, glide(40, 150, 14, 0)}, {3, 3, glide(0, 20, 5, 0)}}, 8,
                 10, 320, 240, &events);
    // x 40 + 14n: at n 3 (x 82) a tenth is on the mask, at n 4 (x 96) 0.8.
    ASSERT_FALSE(alarms.empty());
    EXPECT_EQ(1400, alarms.front());
    // All events carry one uid, that of object 2's event.
    for (const Event& e : events)
        EXPECT_EQ(events.front().mUid, e.mUid);
    // Only object 2 has an event: object 1, inside from its first sighting, and object 3, always
    // outside, raise nothing.
    EXPECT_EQ(1u, rule.getObjectEvents().size());
    EXPECT_EQ(1u, rule.getObjectEvents().count(2));

    // Already intruding on its first frame: the event comes a frame later;
    // and never on the first frame or a frame of a new size.
    Perimeter second = guard(0.0);
    // With intrusion 0 and a still object, events come at 1100 and 1200 but not at 1000, the first
    // frame.
    EXPECT_EQ((std::vector<int64_t>{1100, 1200}), runScene(second, {{1, 3, glide(0, 0, 0, 0)}}, 3, 10));
    // The same rule at a new 640 x 480 size: its one frame raises nothing.
    EXPECT_TRUE(runScene(second, {{1, 3, glide(0, 0, 0, 0)}}, 1, 13, 640, 480).empty());
    // The object from that frame is still remembered.
    EXPECT_TRUE(second.getLastObjects().size() == 1);
}

TEST(Perimeter, ADisappearedObjectIsTestedOnceFromItsLastState)
{
    Perimeter rule = guard();
    // The first box is outside the square and the newest, at x 120, is inside, so its last state
    // intrudes.
    Object object = zutest::objectWithTrack(4, 3, {{1000, box(0, 150, 20, 10)}, {1100, box(120, 150, 20, 10)}});
    ProcessFrame frame;
    zutest::startFrame(frame, 1100);
    zutest::putObject(frame, object);
    rule.spy(frame);  // sizes the rule: no event
    zusl::List<Event> events;
    rule.getEvents(events);
    EXPECT_TRUE(events.empty());
    // Its state falls to 2: not tested while present.
    object.mState = 2;
    zutest::startFrame(frame, 1200);
    zutest::putObject(frame, object);
    rule.spy(frame);
    rule.getEvents(events);
    EXPECT_TRUE(events.empty());
    // Missing: tested from its last copy, whatever its state, once.
    for (const int64_t at : {1300, 1400}) {
        zutest::startFrame(frame, at);
        rule.spy(frame);
        rule.getEvents(events);
    }
    ASSERT_EQ(1u, events.size());
    // The event starts at 1300, the first frame without the object, and 1400 adds no second one.
    EXPECT_EQ(1300, events.front().mStart.second.mMilliseconds);
    EXPECT_EQ(100, events.front().mConfidence);
    // Once tested, the disappeared object is forgotten.
    EXPECT_TRUE(rule.getLastObjects().empty());
}

TEST(Perimeter, ObjectsInAscendingId)
{
    Perimeter rule = guard(0.0);
    std::vector<Event> events;
    // Listed as 9, 3 and 5, yet the recorded event values rise with the object id.
    runScene(rule, {{9, 3, glide(0, 0, 0, 0)}, {3, 3, glide(0, 0, 0, 0)}, {5, 3, glide(0, 0, 0, 0)}}, 2, 10, 320, 240,
             &events);
    ASSERT_EQ(3u, events.size());
    EXPECT_LT(rule.getObjectEvents().at(3), rule.getObjectEvents().at(5));
    EXPECT_LT(rule.getObjectEvents().at(5), rule.getObjectEvents().at(9));
}

TEST(Perimeter, CopiesAndForms)
{
    Perimeter rule = guard(0.35, 10);
    size(rule);
    // Copy construction keeps the mask and frame size, while assignment keeps the settings but
    // leaves the target unsized.
    const Perimeter copy(rule);
    EXPECT_TRUE(copy.getMask().hasCells());
    EXPECT_EQ(320u, copy.getFrameWidth());
    EXPECT_EQ(0.35, copy.mIntrusion);
    Perimeter assigned;
    assigned = rule;
    EXPECT_EQ(0u, assigned.getFrameWidth());
    EXPECT_EQ(1u, assigned.mRegions.size());

    // Binary round trip: intrusion, distance and regions come back and write the same bytes again.
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    Perimeter back;
    ASSERT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(0.35, back.mIntrusion);  // "0.350000"
    EXPECT_EQ(10u, back.mMinDistance);
    ASSERT_EQ(1u, back.mRegions.size());
    EXPECT_EQ(200.0f, back.mRegions.front()[2].x);
    EXPECT_EQ(bytes, zutest::binaryOf(back));

    // An intrusion text that is no number reads as 0.
    zusl::MemIOStream stream;
    // Builds a binary form by hand from the base records, the regions and then the intrusion as
    // text.
    ASSERT_TRUE(rule.FrameEventSpy::serialize(stream));
    stream << rule.mRegions << zutl::String("half");
    EXPECT_TRUE(back.unserialize(stream));
    EXPECT_EQ(0.0, back.mIntrusion);

    const std::string xml = rule.toXML();
    // The XML opens with the base EventSpy element, then holds the regions and the intrusion.
    EXPECT_EQ(0u, xml.find("<PerimeterSpy><EventSpy>"));
    EXPECT_NE(std::string::npos, xml.find("</EventSpy><perimeter-regions>" + kSquare.toXML("region", "vertex") +
                                          "</perimeter-regions><intrusion>0.35</intrusion></PerimeterSpy>"));
    EXPECT_EQ("", rule.toXML(nullptr));
    // fromXML returns false on this form.
    EXPECT_FALSE(back.fromXML(xml.c_str()));
}

}  // namespace
