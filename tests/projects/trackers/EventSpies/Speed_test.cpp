/*
 * Tests Speed, a rule with two tripbeam lines. The tests cover the time it allows between
 * crossings for a given limit, unit and distance, the event it hands out when an object crosses
 * the two lines faster than that, how it keeps one candidate per object only while the object is
 * in the frame, and its names, copies, XML and binary forms. The unit tests call spy once to size
 * the rule, feed line events through onEvent, then spy on later frames and read getEvents. The
 * scene test runs a clone on scripted gliding objects, so its own lines make the events.
 */
#include "Speed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_scripted_scene.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::glide;

typedef zuml::LineSegment2D<float> Segment;

// A vertical segment in frame shares from y 0.25 to 0.75.
Segment vertical(float x) { return Segment(zuml::Point2D<float>(x, 0.25f), zuml::Point2D<float>(x, 0.75f)); }

// Lines at x 80 and 240 of a 320 x 240 frame, y 60 to 180.
Speed rule(unsigned short limit, Speed::Unit unit, unsigned short distance)
{
    // The first line is at x share 0.25, the second at 0.75, with the limit, unit and distance
    // passed straight through.
    return Speed("speed", "", vertical(0.25f), vertical(0.75f), limit, unit, distance);
}

// An event of one of the rule's lines that began at the given position and
// holds the object.
Event lineEvent(const TripbeamSpy& line, int64_t start, uint32_t objectId)
{
    // The start is used both as the position stamp and as the elapsed time, and the event begins
    // and ends at that same point.
    const Event::TimePosition at(zutest::positionStamp(start), zutl::ElapsedTime(start));
    Event event(at, at, "alarm", 0, 100);
    // Both the origin and the object use the line's default origin.
    event.setOrigin(line.defaultOrigin(), false);
    event.addObject(objectId, line.defaultOrigin());
    return event;
}

// A frame at the position holding the objects with a box each.
void frameWith(ProcessFrame& frame, int64_t position, const std::vector<uint32_t>& ids)
{
    zutest::startFrame(frame, position);
    for (uint32_t id : ids)
        zutest::putObject(frame, zutest::objectWithTrack(id, 3, {{position, zutest::box(10, 10, 10, 10)}}));
}

// The descriptions of the events the rule hands out after a frame.
std::vector<std::string> handedOut(Speed& speed)
{
    // Only each event's description is kept, because the tests compare the speed texts.
    zusl::List<Event> events;
    speed.getEvents(events);
    std::vector<std::string> out;
    for (const Event& e : events)
        out.push_back(e.getAttribute("description"));
    return out;
}

// Worked numbers: 55 mph is 80.67 ft/s, so 100 ft takes 1240 ms. 50 km/h is 13.89 m/s, so 100 m
// takes 7200 ms. A limit or distance of 0 gives 0. Unit 7 is treated as metric: 1 m at 1 km/h
// takes 3600 ms.
TEST(Speed, LimitTimes)
{
    const struct {
        unsigned short limit;
        Speed::Unit unit;
        unsigned short distance;
        int64_t ms;
    } cases[] = {
        {55, Speed::English, 100, 1240},
        {50, Speed::Metric, 100, 7200},
        {0, Speed::English, 100, 0},
        {55, Speed::English, 0, 0},
        {1, static_cast<Speed::Unit>(7), 1, 3600},
    };
    // Streams the limit and distance to name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, rule(c.limit, c.unit, c.distance).getLimitTime().mMilliseconds) << c.limit << " " << c.distance;
    // Not computed by the default constructor.
    EXPECT_EQ(0, Speed().getLimitTime().mMilliseconds);
}

TEST(Speed, CrossingTimesGiveTheSpeed)
{
    zutl::ManualLogicClock clock(0, 1000000);
    struct Case {
        const char* what;
        unsigned short limit;
        Speed::Unit unit;
        unsigned short distance;
        int64_t first;   // -1: no event of the first line
        int64_t second;  // -1: no event of the second line
        std::vector<std::string> descriptions;
    };
    // Worked numbers: 100 ft in 800 ms is 125 ft/s, or 85.2 mph, shown as "85". 100 m in 5 s is 72
    // km/h. 100 ft in 1239 ms is 55.03 mph, shown as "55". Equal times give the speed text "Unkown
    // Speed", matched exactly. An event that began at 0 counts as no crossing.
    const Case cases[] = {
        {"100 ft in 800 ms", 55, Speed::English, 100, 10000, 10800, {"85 mph"}},
        {"the order of the lines does not matter", 55, Speed::English, 100, 10800, 10000, {"85 mph"}},
        {"100 m in 5 s", 50, Speed::Metric, 100, 10000, 15000, {"72 km/h"}},
        {"any unit but English is metric", 50, static_cast<Speed::Unit>(3), 100, 10000, 15000, {"72 km/h"}},
        {"exactly the limit time is not too fast", 55, Speed::English, 100, 10000, 11240, {}},
        {"a millisecond less is", 55, Speed::English, 100, 10000, 11239, {"55 mph"}},
        {"both lines at once", 55, Speed::English, 100, 10000, 10000, {"Unkown Speed"}},
        {"one line only", 55, Speed::English, 100, 10000, -1, {}},
        {"the other line only", 55, Speed::English, 100, -1, 10000, {}},
        {"a line event that began at 0 is no crossing", 55, Speed::English, 100, 0, 10, {}},
        {"speed limit 0 switches the rule off", 0, Speed::English, 100, 10000, 10000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Speed speed = rule(c.limit, c.unit, c.distance);
        ProcessFrame frame;
        frameWith(frame, 9000, {5});
        speed.spy(frame);  // sizes the rule
        if (c.first >= 0)
            speed.onEvent(lineEvent(speed.getFirstLine(), c.first, 5));
        if (c.second >= 0)
            speed.onEvent(lineEvent(speed.getSecondLine(), c.second, 5));
        // The object is still in the frame at 20000, so the rule hands out its event here.
        frameWith(frame, 20000, {5});
        speed.spy(frame);
        EXPECT_EQ(c.descriptions, handedOut(speed));
        // Extended on later frames, with the description of its first.
        frameWith(frame, 20100, {5});
        speed.spy(frame);
        EXPECT_EQ(c.descriptions, handedOut(speed));
    }
}

TEST(Speed, SpeedsBeyondTheUnsignedRangeAreWrittenAsItsLargest)
{
    zutl::ManualLogicClock clock(0, 1000000);
    Speed speed = rule(1, Speed::Metric, 1);
    // Changing the distance directly requires updateTimeParam, or the limit time would stay at its
    // value for a distance of 1.
    speed.mDistance = zutl::Integer(2147483647);
    speed.updateTimeParam();
    ProcessFrame frame;
    frameWith(frame, 9000, {5});
    speed.spy(frame);
    speed.onEvent(lineEvent(speed.getFirstLine(), 10000, 5));
    speed.onEvent(lineEvent(speed.getSecondLine(), 10001, 5));
    frameWith(frame, 20000, {5});
    speed.spy(frame);
    // 2147483647 m in 1 ms is about 7.7e12 km/h, well above the unsigned range, so the text shows
    // 4294967295.
    EXPECT_EQ((std::vector<std::string>{"4294967295 km/h"}), handedOut(speed));
}

TEST(Speed, CandidatesLiveWhileTheirObjectIsInTheFrame)
{
    zutl::ManualLogicClock clock(0, 1000000);
    Speed speed = rule(55, Speed::English, 100);
    ProcessFrame frame;
    frameWith(frame, 9000, {5, 6});
    speed.spy(frame);
    speed.onEvent(lineEvent(speed.getFirstLine(), 10000, 5));
    speed.onEvent(lineEvent(speed.getFirstLine(), 10000, 6));
    // One candidate for each object that crossed the first line.
    EXPECT_EQ(2u, speed.getCandidates().size());
    frameWith(frame, 10100, {6});
    // Object 5 is missing at 10100, so its candidate is dropped; object 6 keeps its own.
    speed.spy(frame);
    ASSERT_EQ(1u, speed.getCandidates().size());
    EXPECT_EQ(6u, speed.getCandidates().begin()->first);
    // Back again: only line events after its return count.
    speed.onEvent(lineEvent(speed.getSecondLine(), 10800, 5));
    frameWith(frame, 10900, {5, 6});
    speed.spy(frame);
    EXPECT_TRUE(handedOut(speed).empty());
    // A time of 0 means that line has not been crossed; the crossing at 10000 was lost with the
    // dropped candidate, so no speed is reported.
    EXPECT_EQ(0, speed.getCandidates().at(5).firstTime.mMilliseconds);
    EXPECT_EQ(10800, speed.getCandidates().at(5).secondTime.mMilliseconds);
}

// Objects gliding right across both lines, one frame every 100 ms from 1 s:
// a 20 x 10 box from x -55 at 10 pixels a frame is wholly past x 80 at its
// frame 14 (2400 ms) and past x 240 at frame 30 (4000 ms); no corner or
// centre ever lies on a line.
TEST(Speed, LinesCrossedInAScene)
{
    zutl::ManualLogicClock clock(0, 1000000);
    const std::vector<zutest::ScriptedObject> script = {
        {1, 3, glide(-55, 100, 10, 0)},
        // Half as fast: past x 80 at frame 27 (3700 ms), never past x 240.
        {2, 3, glide(-53, 140, 5, 0)},
    };
    struct Case {
        const char* what;
        unsigned short limit;
        std::vector<std::string> descriptions;
    };
    const Case cases[] = {
        // 100 ft in 1600 ms is 42.6 mph.
        {"30 mph allows 2273 ms", 30, {"43 mph"}},
        {"55 mph allows 1240 ms", 55, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Speed original = rule(c.limit, Speed::English, 100);
        // A copy listens to its own lines.
        std::unique_ptr<EventSpy> copy(original.clone());
        Speed& speed = dynamic_cast<Speed&>(*copy);
        std::vector<Event> events;
        // Runs 35 frames of the script in a 320 by 240 frame; events collects the events handed
        // out and alarms lists their positions in ms.
        const std::vector<int64_t> alarms = zutest::runScene(speed, script, 35, 10, 320, 240, &events);
        std::vector<std::string> descriptions;
        // Equal consecutive descriptions are merged, because the rule extends one event frame
        // after frame.
        for (const Event& e : events) {
            if (descriptions.empty() || descriptions.back() != e.getAttribute("description"))
                descriptions.push_back(e.getAttribute("description"));
        }
        EXPECT_EQ(c.descriptions, descriptions);
        // 1600 ms is under the 2273 ms that 30 mph allows but not under the 1240 ms that 55 mph
        // allows, so only the first case alarms.
        if (!c.descriptions.empty()) {
            // From the second crossing on, every frame (frames 30 to 34).
            EXPECT_EQ((std::vector<int64_t>{4000, 4100, 4200, 4300, 4400}), alarms);
            EXPECT_EQ(1u, events.front().mObjects.size());
        }
        // Both objects keep candidates at the end; object 2 never passes x 240, so its second time
        // stays 0.
        ASSERT_EQ(2u, speed.getCandidates().size());
        EXPECT_EQ(2400, speed.getCandidates().at(1).firstTime.mMilliseconds);
        EXPECT_EQ(4000, speed.getCandidates().at(1).secondTime.mMilliseconds);
        EXPECT_EQ(3700, speed.getCandidates().at(2).firstTime.mMilliseconds);
        EXPECT_EQ(0, speed.getCandidates().at(2).secondTime.mMilliseconds);
        // The clone keeps its own candidates, and the original, which never ran, has none.
        EXPECT_TRUE(original.getCandidates().empty());
    }
}

TEST(Speed, IdentityDefaultsAndCopies)
{
    // The default rule has a limit of 55, a distance of 0, English units and two named lines with
    // degenerate segments.
    Speed empty;
    EXPECT_EQ(1019u, empty.getTypeId());
    EXPECT_EQ("SpeedSpy", empty.getTypeName());
    EXPECT_EQ("Speed", empty.getFriendlyName());
    EXPECT_EQ(11, empty.getFilterMask());
    EXPECT_EQ(55, empty.mSpeedLimit.getValue());
    EXPECT_EQ(0, empty.mDistance.getValue());
    EXPECT_EQ(Speed::English, empty.mUnit);
    EXPECT_EQ("Tripbeam 1", empty.getFirstLine().mName);
    EXPECT_EQ("Tripbeam 2", empty.getSecondLine().mName);
    EXPECT_TRUE(TripbeamSpy::isDegenerate(empty.getFirstLine().mSegment));

    Speed configured = rule(30, Speed::Metric, 250);
    configured.mMaxWidth = 0.5f;
    Speed assigned;
    // Both assignment and copy construction are checked. configured never saw a frame, so both
    // copies keep a frame width of 0.
    assigned = configured;
    const Speed copied(configured);
    for (const Speed* s : {static_cast<const Speed*>(&assigned), &copied}) {
        EXPECT_EQ(Speed::Metric, s->mUnit);
        EXPECT_EQ(250, s->mDistance.getValue());
        EXPECT_EQ(30, s->mSpeedLimit.getValue());
        EXPECT_EQ(configured.getLimitTime(), s->getLimitTime());
        EXPECT_EQ(0.5f, s->mMaxWidth);
        EXPECT_EQ("Tripbeam 2", s->getSecondLine().mName);
        EXPECT_EQ(0.75f, s->getSecondLine().mSegment.a.x);
        EXPECT_EQ(0u, s->getFrameWidth());
    }
}

TEST(Speed, XmlForm)
{
    const Speed speed = rule(55, Speed::English, 100);
    const std::string xml = speed.toXML();
    // The rule's own elements follow the FrameEventSpy part, and each line is written as two
    // points named first and second.
    const std::string own = "<speed-limit>55</speed-limit><distance>100</distance><unit>english</unit><first-segment>" +
                            zuml::Point2D<float>(0.25f, 0.25f).toXML("first") +
                            zuml::Point2D<float>(0.25f, 0.75f).toXML("second") + "</first-segment><second-segment>" +
                            zuml::Point2D<float>(0.75f, 0.25f).toXML("first") +
                            zuml::Point2D<float>(0.75f, 0.75f).toXML("second") + "</second-segment>";
    EXPECT_EQ("<SpeedSpy>" + speed.FrameEventSpy::toXML("EventSpy") + own + "</SpeedSpy>", xml);
    EXPECT_NE(std::string::npos, rule(1, Speed::Metric, 1).toXML().find("<unit>metric</unit>"));
    // A null tag gives an empty text.
    EXPECT_EQ("", speed.toXML(nullptr));

    // The XML reader of these programs finds no children.
    Speed read = rule(20, Speed::Metric, 7);
    EXPECT_FALSE(read.fromXML(xml.c_str()));
    // The failed read leaves the settings as they were.
    EXPECT_EQ(20, read.mSpeedLimit.getValue());
    Segment segment = vertical(0.5f);
    // parseSegment fails too and leaves the segment unchanged.
    EXPECT_FALSE(Speed::parseSegment(segment, zuml::Point2D<float>(0.1f, 0.2f).toXML("first")));
    EXPECT_EQ(0.5f, segment.a.x);
}

TEST(Speed, BinaryFormKeepsTheUnitAsStored)
{
    // Unit 7 has no name, but the binary form keeps it as stored.
    Speed speed = rule(30, static_cast<Speed::Unit>(7), 250);
    const std::vector<uint8_t> bytes = zutest::binaryOf(speed);
    Speed back;
    // readFrom answers the number of bytes used, and it must use them all.
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(7, static_cast<int>(back.mUnit));
    EXPECT_EQ(speed.getLimitTime(), back.getLimitTime());
    EXPECT_EQ(bytes, zutest::binaryOf(back));
    // Broken forms are refused whole.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2})
        EXPECT_THROW(zutest::readFrom(back, bytes, cut), zutl::Exception) << cut;
}

}  // namespace
