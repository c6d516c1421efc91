/*
 * Tests FrameEventSpy, the base for zone-based object rules, through the test subclass
 * zutest::ProbeSpy. reserveFrameSize, or a frame of a new size passed to spy, turns zones and size
 * shares into pixels and resets the rule. Each spy call then checks every tracked object's centre
 * against the pixel zones and the size limits. It raises or extends one event per object, or a
 * single shared event when mMergeEvents is set. Further tests cover class confidences, dropping
 * entries of handed-out events, copies, and the binary and XML forms.
 */
#include "FrameEventSpy.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::objectWithTrack;
using zutest::polygon;
using zutest::ProbeSpy;
using zutest::putObject;
using zutest::startFrame;

// Flattens a pixel polygon into (x, y) pairs so that whole vertex lists compare in one EXPECT_EQ.
std::vector<std::pair<int, int>> pointsOf(const zuml::Polygon2D<int>& zone)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& p : zone.getVertices())
        out.push_back({p.x, p.y});
    return out;
}

// A tracked object (state 3) whose newest box is centred at (cx, cy).
Object trackedAt(uint32_t id, int cx, int cy, int w = 10, int h = 10)
{
    // The box corner is the centre minus half the size, using integer halving, so the default 10 x
    // 10 at (160, 120) starts at (155, 115).
    return objectWithTrack(id, 3, {{0, zutest::box(cx - w / 2, cy - h / 2, w, h)}});
}

TEST(FrameEventSpy, ZonesBecomePixelsAtEverySize)
{
    struct Case {
        const char* what;
        zuml::Polygon2D<float> zone;
        unsigned int width, height;
        std::vector<std::pair<int, int>> pixels;
    };
    // A zone is normalised only when every coordinate lies in [0, 1]. Otherwise all of its
    // vertices are pixels rounded half away from zero, so 0.6 becomes 1 and 10.5 becomes 11 while
    // 200 stays. In the last case 0.25 * 350 = 87.5 gives 88, 0.5 * 3 = 1.5 gives 2 and 0.3 * 3 =
    // 0.9 gives 1.
    const Case cases[] = {
        {"normalised", polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}}), 640, 480, {{0, 0}, {320, 0}, {320, 480}}},
        {"one coordinate above 1 makes all pixels",
         polygon({{0.4f, 0.6f}, {200.f, 0.5f}, {10.5f, 20.f}}),
         640,
         480,
         {{0, 1}, {200, 1}, {11, 20}}},
        {"negative coordinates are pixels",
         polygon({{-0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}}),
         640,
         480,
         {{-1, 0}, {1, 0}, {1, 1}}},
        {"halves away from zero",
         polygon({{0.25f, 0.5f}, {1.f, 1.f}, {0.f, 0.3f}}),
         350,
         3,
         {{88, 2}, {350, 3}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeSpy spy;
        spy.mZones.push_back(c.zone);
        // Reserving the size derives the pixel zones from mZones.
        spy.reserveFrameSize(c.width, c.height);
        ASSERT_EQ(1u, spy.getPixelZones().size());
        EXPECT_EQ(c.pixels, pointsOf(spy.getPixelZones().front()));
    }
}

TEST(FrameEventSpy, ConfiguredShapesBecomePixels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int top = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> points;
        int width, height;
        std::vector<std::pair<int, int>> pixels;
    };
    // NaN fails the normalised test, so that shape is in pixels: NaN becomes 0 and 0.5 rounds to
    // 1. Pixels beyond int clamp to INT_MAX and INT_MIN. With both sides at INT_MAX, 1.0 gives the
    // side and 0.5 gives 1073741823.5, which rounds to 1073741824.
    const Case cases[] = {
        {"no points", {}, 640, 480, {}},
        {"normalised, 1 gives the side",
         {{0.f, 0.f}, {0.5f, 0.f}, {1.f, 1.f}},
         640,
         480,
         {{0, 0}, {320, 0}, {640, 480}}},
        {"normalised halves away from zero", {{0.25f, 0.5f}}, 350, 3, {{88, 2}}},
        {"one coordinate above 1 makes every point pixels",
         {{0.4f, 0.6f}, {200.f, 0.5f}},
         640,
         480,
         {{0, 1}, {200, 1}}},
        {"negative pixels round away from zero", {{-0.5f, 0.2f}, {-2.5f, 1.f}}, 640, 480, {{-1, 0}, {-3, 1}}},
        {"NaN is no normalised coordinate and gives 0", {{nan, 0.5f}, {0.5f, 0.5f}}, 640, 480, {{0, 1}, {1, 1}}},
        {"pixels beyond the int range saturate", {{1e10f, -1e10f}}, 640, 480, {{top, std::numeric_limits<int>::min()}}},
        {"the largest side saturates too", {{1.f, 0.5f}}, top, top, {{top, 1073741824}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zuml::Polygon2D<float> shape;
        for (const auto& xy : c.points)
            shape.addVertex(xy.first, xy.second);
        EXPECT_EQ(c.pixels, pointsOf(FrameEventSpy::pixelShape(shape, c.width, c.height)));
        // A segment is one shape: normalised only when both ends are.
        if (c.points.size() == 2) {
            // Two-point cases are rerun as a segment, whose ends must come out as the polygon's
            // vertices did.
            const zuml::LineSegment2D<int> segment =
                FrameEventSpy::pixelShape(zuml::LineSegment2D<float>(shape[0], shape[1]), c.width, c.height);
            const std::vector<std::pair<int, int>> ends{{segment.a.x, segment.a.y}, {segment.b.x, segment.b.y}};
            EXPECT_EQ(c.pixels, ends);
        }
    }

    const struct {
        unsigned int side;
        int pixels;
    } sides[] = {{0u, 0}, {640u, 640}, {2147483647u, top}, {2147483648u, top}, {4294967295u, top}};
    for (const auto& s : sides)
        EXPECT_EQ(s.pixels, FrameEventSpy::pixelSide(s.side)) << s.side;
}

TEST(FrameEventSpy, SizeLimitsFollowTheFrame)
{
    ProbeSpy spy;
    // Unsized, the limits admit no object.
    EXPECT_EQ(0, spy.getMaxPixelWidth());
    EXPECT_EQ(0, spy.getMaxPixelHeight());
    EXPECT_FALSE(spy.withinMaxSize(zutest::box(0, 0, 1, 1)));

    // The limits are shares of the frame: 0.25 * 350 = 87.5 gives 88 and 0.5 * 101 = 50.5 gives
    // 51. They are inclusive, so 88 x 51 passes and one more pixel on either side fails.
    spy.mMaxWidth = 0.25f;
    spy.mMaxHeight = 0.5f;
    spy.mZones.push_back(polygon({{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}}));
    spy.reserveFrameSize(350, 101);
    EXPECT_EQ(88, spy.getMaxPixelWidth());
    EXPECT_EQ(51, spy.getMaxPixelHeight());
    EXPECT_TRUE(spy.withinMaxSize(zutest::box(0, 0, 88, 51)));
    EXPECT_FALSE(spy.withinMaxSize(zutest::box(0, 0, 89, 51)));
    EXPECT_FALSE(spy.withinMaxSize(zutest::box(0, 0, 88, 52)));

    // A size of 0 drops the pixel zones and keeps the limits.
    spy.reserveFrameSize(0, 0);
    EXPECT_TRUE(spy.getPixelZones().empty());
    EXPECT_EQ(88, spy.getMaxPixelWidth());
    // The reported frame width follows the reserved size down to 0.
    EXPECT_EQ(0u, spy.getFrameWidth());

    // Shares that overflow the pixel range saturate; NaN gives 0.
    spy.mMaxWidth = 1e30f;
    spy.mMaxHeight = std::numeric_limits<float>::quiet_NaN();
    spy.reserveFrameSize(640, 480);
    // 1e30 of 640 pixels is far beyond int32, so the width clamps to its maximum.
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), spy.getMaxPixelWidth());
    EXPECT_EQ(0, spy.getMaxPixelHeight());
}

TEST(FrameEventSpy, ZoneTestAdmitsCentresInAnyZone)
{
    struct Case {
        const char* what;
        std::vector<zuml::Polygon2D<float>> zones;
        int cx, cy;
        bool inside;
    };
    // At 320 x 240 the normalised left zone covers x from 0 to 160, so (250, 10) lies outside it.
    // The corner zone is already in pixels.
    const zuml::Polygon2D<float> left = polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f}});
    const zuml::Polygon2D<float> corner = polygon({{300.f, 200.f}, {320.f, 200.f}, {320.f, 240.f}});
    const zuml::Polygon2D<float> line = polygon({{0.f, 0.f}, {1.f, 1.f}});
    const Case cases[] = {
        {"no zones admit everything", {}, 300, 10, true},
        {"inside the first", {left, corner}, 10, 10, true},
        {"inside the second", {left, corner}, 318, 230, true},
        {"outside both", {left, corner}, 250, 10, false},
        {"a two-point zone contains nothing", {line}, 100, 75, false},
        {"and does not hide the others", {line, left}, 10, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeSpy spy;
        for (const auto& zone : c.zones)
            spy.mZones.push_back(zone);
        spy.reserveFrameSize(320, 240);
        // inZones tests a pixel point against the pixel zones of the reserved size.
        EXPECT_EQ(c.inside, spy.inZones(zuml::Point2D<int>(c.cx, c.cy)));
    }
}

TEST(FrameEventSpy, AZoneOfTooFewPointsIsReportedOnceWhenSized)
{
    zutest::MemoryLogger logger;
    ProbeSpy spy("Spy 0");
    spy.mZones.push_back(polygon({{0.1f, 0.1f}, {0.9f, 0.9f}}));
    spy.setLogger(&logger);
    // Before any object is checked.
    spy.reserveFrameSize(320, 240);
    // The message carries the ERR level and the spy name as a prefix.
    EXPECT_EQ(1u, logger.count("ERR  Spy 0: A zone of fewer than three points contains no object."));
    EXPECT_FALSE(spy.inZones(zuml::Point2D<int>(1, 1)));
    // Resizing and spying three frames logs nothing new: the count below stays at one.
    spy.reserveFrameSize(160, 120);
    ProcessFrame frame;
    for (int64_t position : {0, 100, 200}) {
        startFrame(frame, position);
        putObject(frame, trackedAt(1, 160, 120));
        EXPECT_NO_THROW(spy.spy(frame));
    }
    EXPECT_EQ(1u, logger.count("Spy 0: A zone of fewer than three points"));
    zusl::List<Event> events;
    spy.getEvents(events);
    // The only zone is degenerate, so no object lies inside it and no event is raised.
    EXPECT_TRUE(events.empty());
}

TEST(FrameEventSpy, ANewFrameSizeResetsTheRule)
{
    ProbeSpy spy;
    ProcessFrame frame;
    // The rule starts unsized, so this first frame is a new size and counts as the first reset.
    startFrame(frame, 0, 320, 240);
    putObject(frame, trackedAt(5, 100, 100));
    spy.spy(frame);
    // getObjectEvents maps an object id to the uid of that object's event.
    const uint32_t first = spy.getObjectEvents().at(5);
    startFrame(frame, 100, 320, 240);
    putObject(frame, trackedAt(5, 100, 100));
    spy.spy(frame);
    // At the same size the object keeps its event, and no further reset happens.
    EXPECT_EQ(first, spy.getObjectEvents().at(5));
    EXPECT_EQ(1, spy.mResets);

    // A new size resets the rule again, and the object gets a new event.
    startFrame(frame, 200, 640, 480);
    putObject(frame, trackedAt(5, 100, 100));
    spy.spy(frame);
    EXPECT_EQ(2, spy.mResets);
    EXPECT_NE(first, spy.getObjectEvents().at(5));
    zusl::List<Event> events;
    spy.getEvents(events);
    // Only the event raised after the reset is handed out.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(spy.getObjectEvents().at(5), events.front().mUid);
}

TEST(FrameEventSpy, ObjectEventsTakeTheClassConfidence)
{
    struct Case {
        const char* what;
        std::vector<const char*> classes;
        float share;
        unsigned short confidence;
    };
    // With no classes the confidence is 100. With several entries the best one counts (vehicle 0.7
    // gives 70), and unknown classes give 0. A comma entry multiplies its classes: 0.4 * 0.7 =
    // 0.28 gives 28. With mShare at 0.25 the person entry yields 25 instead of its 40.
    const Case cases[] = {
        {"no classes: full confidence", {}, -1.0f, 100},
        {"classes the object does not know", {"dog", "cat"}, -1.0f, 0},
        {"the best of the classes", {"vehicle", "person"}, -1.0f, 70},
        {"a comma list multiplies", {"person,vehicle"}, -1.0f, 28},
        {"a given share", {"person"}, 0.25f, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeSpy spy;
        spy.mShare = c.share;
        for (const char* name : c.classes)
            spy.mClasses.push_back(name);
        Object object = trackedAt(2, 50, 50);
        object.mClassConfidences["person"] = 0.4;
        object.mClassConfidences["vehicle"] = 0.7;
        ProcessFrame frame;
        startFrame(frame, 0);
        putObject(frame, object);
        spy.spy(frame);
        zusl::List<Event> events;
        spy.getEvents(events);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.confidence, events.front().mConfidence);
    }
}

TEST(FrameEventSpy, EachObjectHasItsOwnEventUnlessEventsAreMerged)
{
    // Objects 3 and 8 appear at position 0, then 3 again with new object 12 at 100. Unmerged, each
    // id has its own uid and three events are handed out. Merged, all three ids share one uid and
    // one event that lists all three objects.
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        ProbeSpy spy;
        spy.mMergeEvents = merge;
        ProcessFrame frame;
        startFrame(frame, 0);
        putObject(frame, trackedAt(3, 50, 50));
        putObject(frame, trackedAt(8, 150, 50));
        spy.spy(frame);
        startFrame(frame, 100);
        putObject(frame, trackedAt(3, 55, 50));
        putObject(frame, trackedAt(12, 200, 50));
        spy.spy(frame);
        const auto& entries = spy.getObjectEvents();
        ASSERT_EQ(3u, entries.size());
        EXPECT_EQ(merge, entries.at(3) == entries.at(8));
        EXPECT_EQ(merge, entries.at(3) == entries.at(12));
        zusl::List<Event> events;
        spy.getEvents(events);
        EXPECT_EQ(merge ? 1u : 3u, events.size());
        if (merge) {
            zusl::Set<zutl::Integer> ids;
            events.front().getObjectIDs(spy.defaultOrigin(), ids);
            EXPECT_EQ(3u, ids.size());
        }
    }
}

TEST(FrameEventSpy, CleanedEventsLeaveTheirObjects)
{
    // The events are handed out, the clock moves on 15001 ms, and the next spy, even on an empty
    // frame, drops the object entries of those events.
    zutl::ManualLogicClock clock(0, 1700000000000);
    ProbeSpy spy;
    spy.mMergeEvents = true;
    ProcessFrame frame;
    startFrame(frame, 0);
    putObject(frame, trackedAt(3, 50, 50));
    putObject(frame, trackedAt(8, 150, 50));
    spy.spy(frame);
    zusl::List<Event> events;
    spy.getEvents(events);
    clock.advance(15001);
    startFrame(frame, 100);
    spy.spy(frame);
    EXPECT_TRUE(spy.getObjectEvents().empty());
}

TEST(FrameEventSpy, ACopyKeepsObjectEntriesButRaisesAfresh)
{
    ProbeSpy spy;
    ProcessFrame frame;
    startFrame(frame, 0);
    putObject(frame, trackedAt(4, 50, 50));
    spy.spy(frame);
    // A copy keeps the object map and the frame size. Adding for object 4 still gives a uid other
    // than the one in that map, so the copy raises a new event and does not extend the old one.
    ProbeSpy copy(spy);
    EXPECT_EQ(spy.getObjectEvents(), copy.getObjectEvents());
    EXPECT_EQ(320u, copy.getFrameWidth());
    const uint32_t old = spy.getObjectEvents().at(4);
    EXPECT_NE(old, copy.addEventObject(4, frame, 1.0f, nullptr, nullptr));

    ProbeSpy assigned("other");
    // Assignment takes the source's name "probe" but leaves the frame width at 0.
    assigned = spy;
    EXPECT_EQ(0u, assigned.getFrameWidth());
    EXPECT_EQ("probe", assigned.mName);
}

TEST(FrameEventSpy, BinaryBlockRoundTrips)
{
    ProbeSpy spy;
    spy.mZones.push_back(polygon({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}}));
    spy.mClasses.push_back("person,vehicle");
    spy.mMaxWidth = 0.3f;
    spy.mMaxHeight = 0.7f;
    spy.mMinAge = zutl::ElapsedTime(2500);
    // A value above the int32 range checks that the distance is carried as unsigned.
    spy.mMinDistance = 4000000000u;
    spy.mAlarmBlobs = true;
    const std::vector<uint8_t> bytes = zutest::binaryOf(spy);
    ProbeSpy back("");
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    ASSERT_EQ(1u, back.mZones.size());
    EXPECT_EQ(3u, back.mZones.front().size());
    EXPECT_EQ(0.2f, back.mZones.front()[0].y);
    ASSERT_EQ(1u, back.mClasses.size());
    EXPECT_EQ("person,vehicle", back.mClasses.front());
    EXPECT_EQ(0.3f, back.mMaxWidth);
    EXPECT_EQ(0.7f, back.mMaxHeight);
    EXPECT_EQ(2500, back.mMinAge.mMilliseconds);
    EXPECT_EQ(4000000000u, back.mMinDistance);
    EXPECT_TRUE(back.mAlarmBlobs);
    // Writing the read-back rule again gives identical bytes.
    EXPECT_EQ(bytes, zutest::binaryOf(back));

    // A form whose frame-rule block is cut short is refused.
    zusl::MemIOStream shorter;
    // The stream holds the base fields and the zones, then stops before the rest of the frame-rule
    // block, so reading throws zutl::Exception.
    shorter << zutl::String("x") << zutl::UUID() << zutl::String("") << zutl::ElapsedTime(1) << zutl::Integer(0)
            << zutl::Integer(0) << zutl::String("alarm") << zusl::StringMap<zutl::String>() << spy.mZones;
    ProbeSpy refused("");
    EXPECT_THROW(zutest::readFrom(refused, zutest::binaryOf(shorter)), zutl::Exception);
}

TEST(FrameEventSpy, XmlCarriesTheSharedKeys)
{
    ProbeSpy spy("zoned");
    spy.mZones.push_back(polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}}));
    spy.mClasses.push_back("person");
    spy.mMaxWidth = 0.25f;
    spy.mMinDistance = 12;
    spy.mAlarmBlobs = true;
    const std::string xml = spy.toXML();
    // The element and name open the XML at position 0. mMaxHeight is not set here and appears as
    // 1.
    EXPECT_EQ(0u, xml.find("<FrameEventSpy><name>zoned</name>"));
    EXPECT_NE(std::string::npos, xml.find("<zones><zone><vertex x=\"0\" y=\"0\" />"));
    EXPECT_NE(std::string::npos, xml.find("<classes><class>person</class></classes>"));
    EXPECT_NE(std::string::npos, xml.find("<max-width>0.25</max-width><max-height>1</max-height>"));
    EXPECT_NE(std::string::npos, xml.find("<min-distance>12</min-distance><alarm-blobs>true</alarm-blobs>"));
    // Nothing is read back, and nothing changes.
    EXPECT_FALSE(spy.fromXML(xml.c_str()));
    EXPECT_TRUE(spy.mAlarmBlobs);
    EXPECT_EQ(0.25f, spy.mMaxWidth);
}

}  // namespace
