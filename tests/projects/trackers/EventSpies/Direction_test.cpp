#include "Direction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_scripted_scene.h"
#include "zuml_Constants.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::box;
using zutest::putObject;
using zutest::startFrame;

// An object of 20 x 10 pixels whose box starts at (x0, y0) and moves by
// (vx, vy) pixels per frame, frames 100 ms apart.
struct Mover {
    uint32_t id;
    int x0;
    int y0;
    int vx;
    int vy;
    int32_t state;
};

std::vector<int64_t> alarmsOf(Direction& rule, const std::vector<Mover>& movers, int frames, int first = 0)
{
    std::vector<zutest::ScriptedObject> script;
    for (const Mover& m : movers)
        script.push_back({m.id, m.state, zutest::glide(m.x0, m.y0, m.vx, m.vy)});
    return zutest::runScene(rule, script, frames, first);
}

// Angle and tolerance in degrees, a 500 ms window, no distance or age limit.
Direction ruleFor(unsigned int angle, unsigned int tolerance)
{
    Direction rule("d", "", angle, 0, zutl::ElapsedTime(500), tolerance);
    rule.mMinAge = zutl::ElapsedTime(0);
    return rule;
}

TEST(Direction, NamesAndDefaults)
{
    Direction rule;
    EXPECT_EQ(1004u, rule.getTypeId());
    EXPECT_EQ("DirectionSpy", rule.getTypeName());
    EXPECT_EQ("Contraflow", rule.getFriendlyName());
    EXPECT_EQ(15, rule.getFilterMask());
    EXPECT_EQ(-1.0, rule.mAngle);
    EXPECT_EQ(-1.0, rule.mTolerance);
    EXPECT_EQ(-1000, rule.mTimeWindow.mMilliseconds);
    EXPECT_EQ(0u, rule.mMinDistance);
    EXPECT_EQ(0u, rule.getAngle());
    EXPECT_EQ(0u, rule.getTolerance());

    Direction made("n", "d", 405, 12, zutl::ElapsedTime(2000), 370);
    EXPECT_EQ(45u, made.getAngle());
    EXPECT_EQ(370u, made.getTolerance());
    EXPECT_EQ(12u, made.mMinDistance);
    EXPECT_EQ(2000, made.mTimeWindow.mMilliseconds);
    made.setAngle(370);
    EXPECT_EQ(10u, made.getAngle());
    EXPECT_DOUBLE_EQ(10 * zuml::DEG_TO_RAD, made.mAngle);
}

TEST(Direction, WholeDegreesOfEveryValue)
{
    const struct {
        double radians;
        unsigned int degrees;
    } cases[] = {
        {-1.0, 0},
        {0.0, 0},
        {0.5 * zuml::DEG_TO_RAD, 1},
        {0.49 * zuml::DEG_TO_RAD, 0},
        {359.6 * zuml::DEG_TO_RAD, 360},
        {1e300, 4294967295u},
        {std::numeric_limits<double>::infinity(), 4294967295u},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        Direction rule;
        rule.mAngle = c.radians;
        rule.mTolerance = c.radians;
        EXPECT_EQ(c.degrees, rule.getAngle()) << c.radians;
        EXPECT_EQ(c.degrees, rule.getTolerance()) << c.radians;
    }
}

TEST(Direction, MatchesMovementWithinTheTolerance)
{
    struct Case {
        const char* what;
        unsigned int angle;
        unsigned int tolerance;
        int vx;
        int vy;
        bool alarms;
    };
    const Case cases[] = {
        {"right at 0", 0, 15, 4, 0, true},
        {"left at 0", 0, 15, -4, 0, false},
        {"left at 180", 180, 15, -4, 0, true},
        {"up at 90 (one column)", 90, 15, 0, -4, true},
        {"down at 270 (one column)", 270, 15, 0, 4, true},
        {"down at 90", 90, 15, 0, 4, false},
        {"up and right at 45", 45, 10, 4, -4, true},
        {"down and right at 45", 45, 10, 4, 4, false},
        {"about 6 degrees at 350 across 0", 350, 20, 10, -1, true},
        {"about 349 degrees at 5 across 0", 5, 20, 10, 2, true},
        {"about 349 degrees at 5, tolerance 10", 5, 10, 10, 2, false},
        {"tolerance 0 never matches", 0, 0, 4, 0, false},
        {"opposite, tolerance 181", 180, 181, 4, 0, true},
        {"opposite, tolerance 179", 180, 179, 4, 0, false},
        {"no movement", 0, 360, 0, 0, false},
    };
    for (const Case& c : cases) {
        Direction rule = ruleFor(c.angle, c.tolerance);
        const std::vector<int64_t> alarms = alarmsOf(rule, {{7, 100, 100, c.vx, c.vy, 3}}, 12);
        EXPECT_EQ(c.alarms, !alarms.empty()) << c.what;
    }
}

TEST(Direction, FirstEvaluationWhenTheWindowIsFull)
{
    // Window 500 ms: the first centre is at 0 ms, the first frame more than
    // 500 ms later is at 600 ms; the event is extended on later frames.
    Direction rule = ruleFor(0, 15);
    const std::vector<int64_t> alarms = alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 9);
    EXPECT_EQ((std::vector<int64_t>{600, 700, 800}), alarms);
    EXPECT_EQ(1u, rule.getObjectEvents().size());

    // A window of 0 never matches: only the newest centre is left.
    Direction zero("d", "", 0, 0, zutl::ElapsedTime(0), 15);
    zero.mMinAge = zutl::ElapsedTime(0);
    EXPECT_TRUE(alarmsOf(zero, {{7, 0, 100, 4, 0, 3}}, 9).empty());
}

TEST(Direction, DistanceFromTheRunStartAndAge)
{
    // The scene starts at 1000 ms. The run starts at the oldest centre in the
    // window at the first match (the scene's second frame, x 4 further on);
    // 4 pixels a frame.
    struct Case {
        unsigned int minDistance;
        int64_t minAge;
        int64_t first;
    };
    const Case cases[] = {
        {0, 0, 1600},                    // the first matching evaluation
        {20, 0, 1600},                   // 20 pixels at 1600 ms: exactly the distance passes
        {21, 0, 1700},   {30, 0, 1900},  // 32 pixels at 1900 ms
        {0, 1000, 2000},                 // the default minimum age
        {0, 1001, 2100},
    };
    for (const Case& c : cases) {
        Direction rule("d", "", 0, c.minDistance, zutl::ElapsedTime(500), 15);
        rule.mMinAge = zutl::ElapsedTime(c.minAge);
        const std::vector<int64_t> alarms = alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 14, 10);
        ASSERT_FALSE(alarms.empty()) << c.minDistance << " " << c.minAge;
        EXPECT_EQ(c.first, alarms.front()) << c.minDistance << " " << c.minAge;
    }
}

TEST(Direction, RayRunsFromTheFartherEndpoint)
{
    // Window 250 ms, frames at 0..300 ms: the evaluation at 300 ms fits the
    // centres of 100, 200 and 300 ms. Centres x 20, 30 then the newest x:
    // at 25 both endpoints are equally far, so the ray runs from the larger
    // column to the smaller (180 degrees) and rightward movement (net 0
    // degrees) does not match; at 26 the ray runs rightwards.
    for (const int newest : {25, 26}) {
        Direction rule("d", "", 0, 0, zutl::ElapsedTime(250), 10);
        rule.mMinAge = zutl::ElapsedTime(0);
        Object object = zutest::objectWithTrack(7, 3, {});
        const int centres[] = {10, 20, 30, newest};
        bool alarmed = false;
        for (int k = 0; k < 4; ++k) {
            ProcessFrame frame;
            startFrame(frame, 100 * k);
            object.insert(box(centres[k] - 10, 100, 20, 10), zusl::List<zutl::Integer>(),
                          zutest::positionStamp(100 * k));
            putObject(frame, object);
            rule.spy(frame);
            zusl::List<Event> events;
            rule.getEvents(events);
            alarmed = alarmed || !events.empty();
        }
        EXPECT_EQ(newest == 26, alarmed) << newest;
    }
}

TEST(Direction, SkippedAndFrozenObjects)
{
    Direction rule = ruleFor(0, 15);
    // Static, nascent and removed objects get no record; state 2 keeps its
    // record unchanged.
    std::vector<Mover> movers = {{1, 0, 10, 4, 0, 1}, {2, 0, 40, 4, 0, 0}, {3, 0, 70, 4, 0, 2}, {4, 0, 100, 4, 0, 3}};
    alarmsOf(rule, movers, 3);
    ASSERT_EQ(2u, rule.getInstances().size());
    EXPECT_EQ(0u, rule.getInstances().at(3).queue.size());
    EXPECT_EQ(3u, rule.getInstances().at(4).queue.size());

    Direction statics = ruleFor(0, 15);
    ProcessFrame frame;
    startFrame(frame, 0);
    Object still = zutest::objectWithTrack(5, 3, {{0, box(0, 0, 20, 10)}});
    still.mClassName = "Static";
    putObject(frame, still);
    putObject(frame, zutest::objectWithTrack(6, 3, {}));
    statics.spy(frame);
    EXPECT_TRUE(statics.getInstances().empty());
}

TEST(Direction, OutsideTheZonesOrTooLargeFillsTheQueueOnly)
{
    for (const bool zoned : {true, false}) {
        Direction rule = ruleFor(0, 15);
        if (zoned)
            rule.mZones.push_back(zutest::polygon({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.2f}}));
        else
            rule.mMaxWidth = 0.05f;  // 16 pixels: the 20-pixel box exceeds it
        alarmsOf(rule, {{7, 0, 150, 4, 0, 3}}, 10);
        ASSERT_EQ(1u, rule.getInstances().size());
        const Direction::DirectionInst& record = rule.getInstances().at(7);
        EXPECT_EQ(6u, record.queue.size()) << zoned;
        EXPECT_EQ(-1, record.start.x) << zoned;
        EXPECT_TRUE(rule.getObjectEvents().empty()) << zoned;
    }
}

TEST(Direction, RunStartIsHeldForTheWindowOnTheLogicTick)
{
    zutl::ManualLogicClock clock(1000);
    Direction rule = ruleFor(0, 15);
    Object object = zutest::objectWithTrack(7, 3, {});
    // Moves right for 8 frames, then stands still: once the window holds
    // only the still centre nothing matches.
    auto frameAt = [&](int k) {
        ProcessFrame frame;
        startFrame(frame, 100 * k);
        const int x = k < 8 ? 4 * k : 28;
        object.insert(box(x, 100, 20, 10), zusl::List<zutl::Integer>(), zutest::positionStamp(100 * k));
        putObject(frame, object);
        rule.spy(frame);
    };
    for (int k = 0; k < 8; ++k)
        frameAt(k);
    const zuml::Point2D<int> start = rule.getInstances().at(7).start;
    EXPECT_EQ(14, start.x);  // the centre of 100 ms, at the first match
    for (int k = 8; k < 15; ++k)
        frameAt(k);
    // No match from 1200 ms on, but the tick has not moved: the start stays.
    EXPECT_EQ(14, rule.getInstances().at(7).start.x);
    clock.advance(499);
    frameAt(15);
    EXPECT_EQ(14, rule.getInstances().at(7).start.x);
    clock.advance(1);
    frameAt(16);
    EXPECT_EQ(-1, rule.getInstances().at(7).start.x);
}

TEST(Direction, UnsetSettingsEvaluateNothing)
{
    zutest::MemoryLogger logger;
    Direction rule;
    rule.setLogger(&logger);
    EXPECT_TRUE(alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 8).empty());
    EXPECT_TRUE(rule.getInstances().empty());
    rule.setAngle(0);
    EXPECT_TRUE(alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 8).empty());
    EXPECT_EQ(0u, logger.count("time window"));

    // Angle and tolerance set, window -1 s: not set, one warning, no throw.
    rule.setTolerance(15);
    rule.mMinAge = zutl::ElapsedTime(0);
    EXPECT_NO_THROW(EXPECT_TRUE(alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 8).empty()));
    EXPECT_TRUE(rule.getInstances().empty());
    EXPECT_EQ(1u, logger.count("No time window is set: directions are not evaluated."));

    rule.mTimeWindow = zutl::ElapsedTime(500);
    EXPECT_FALSE(alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 8).empty());
}

TEST(Direction, CentresAreCappedPerObject)
{
    zutest::MemoryLogger logger;
    // A 200 s window would hold 2000 centres at 10 frames a second.
    Direction rule("d", "", 0, 0, zutl::ElapsedTime(200000), 15);
    rule.mMinAge = zutl::ElapsedTime(0);
    rule.setLogger(&logger);
    const std::vector<int64_t> alarms = alarmsOf(rule, {{7, 0, 100, 1, 0, 3}}, 1030);
    EXPECT_EQ(Direction::kMaxCentres, rule.getInstances().at(7).queue.size());
    // The capped queue counts as full: evaluated from the frame that would
    // hold a 1025th centre.
    ASSERT_FALSE(alarms.empty());
    EXPECT_EQ(102400, alarms.front());
    EXPECT_EQ(1u, logger.count("An object's centres reach 1024"));
}

TEST(Direction, CopiesAndResetsDropRecords)
{
    Direction rule = ruleFor(0, 15);
    rule.mMaxWidth = 0.5f;
    alarmsOf(rule, {{7, 0, 100, 4, 0, 3}}, 8);
    ASSERT_EQ(1u, rule.getInstances().size());

    Direction copy(rule);
    EXPECT_TRUE(copy.getInstances().empty());
    EXPECT_EQ(0u, copy.getFrameWidth());
    EXPECT_EQ(rule.mAngle, copy.mAngle);
    EXPECT_EQ(rule.mTolerance, copy.mTolerance);
    EXPECT_EQ(rule.mTimeWindow, copy.mTimeWindow);
    EXPECT_EQ(0.5f, copy.mMaxWidth);
    std::unique_ptr<EventSpy> cloned(rule.clone());
    EXPECT_TRUE(dynamic_cast<Direction&>(*cloned).getInstances().empty());

    Direction assigned = ruleFor(90, 5);
    alarmsOf(assigned, {{8, 0, 100, 4, 0, 3}}, 3);
    assigned = rule;
    EXPECT_EQ(1u, assigned.getInstances().size());  // its own records stay
    EXPECT_EQ(0u, assigned.getAngle());

    // A frame of another size drops every record: the object starts again.
    ProcessFrame frame;
    startFrame(frame, 900, 640, 480);
    putObject(frame, zutest::objectWithTrack(7, 3, {{900, box(40, 100, 20, 10)}}));
    rule.spy(frame);
    ASSERT_EQ(1u, rule.getInstances().size());
    EXPECT_EQ(1u, rule.getInstances().at(7).queue.size());
    rule.reset();
    EXPECT_TRUE(rule.getInstances().empty());
}

TEST(Direction, BinaryFormKeepsTheSettings)
{
    Direction rule("contra", "", 50, 20, zutl::ElapsedTime(1000), 30);
    rule.mMinAge = zutl::ElapsedTime(1000);
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    Direction back;
    ASSERT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(50u, back.getAngle());
    EXPECT_EQ(30u, back.getTolerance());
    EXPECT_NEAR(rule.mAngle, back.mAngle, 1e-6);
    EXPECT_NEAR(rule.mTolerance, back.mTolerance, 1e-6);
    EXPECT_EQ(1000, back.mTimeWindow.mMilliseconds);
    EXPECT_EQ(20u, back.mMinDistance);
    EXPECT_EQ("contra", back.mName);
    EXPECT_EQ(bytes, zutest::binaryOf(back));

    // The radians travel as "%f" texts; an unset angle stays exactly unset.
    zusl::MemIOStream stream;
    ASSERT_TRUE(rule.serialize(stream));
    FrameEventSpy& base = back;
    zusl::MemIOStream skip(stream);
    EXPECT_TRUE(base.FrameEventSpy::unserialize(skip));
    zutl::String angle;
    skip >> angle;
    EXPECT_EQ(zutl::String::fromFormat("%f", 50 * zuml::DEG_TO_RAD), angle);

    const Direction unset;
    Direction read = ruleFor(10, 10);
    ASSERT_EQ(zutest::binaryOf(unset).size(), zutest::readFrom(read, zutest::binaryOf(unset)));
    EXPECT_EQ(-1.0, read.mAngle);
    EXPECT_EQ(-1.0, read.mTolerance);
    EXPECT_EQ(-1000, read.mTimeWindow.mMilliseconds);
}

TEST(Direction, AngleTextsThatAreNoNumbersReadAsZero)
{
    Direction rule("d", "", 50, 20, zutl::ElapsedTime(1000), 30);
    zusl::MemIOStream stream;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(stream));
    stream << zutl::String("nan") << zutl::String("x") << zutl::ElapsedTime(700);
    Direction read;
    EXPECT_TRUE(read.unserialize(stream));
    EXPECT_EQ(0.0, read.mAngle);
    EXPECT_EQ(0.0, read.mTolerance);
    EXPECT_EQ(700, read.mTimeWindow.mMilliseconds);

    // A missing record is refused.
    zusl::MemIOStream shortStream;
    ASSERT_TRUE(rule.FrameEventSpy::serialize(shortStream));
    shortStream << zutl::String("0.5");
    EXPECT_FALSE(read.unserialize(shortStream));
}

TEST(Direction, XmlForm)
{
    const Direction rule("d", "", 45, 100, zutl::ElapsedTime(2000), 15);
    const std::string xml = rule.toXML();
    EXPECT_EQ(0u, xml.find("<DirectionSpy><EventSpy>"));
    EXPECT_NE(std::string::npos, xml.find("<min-distance>100</min-distance>"));
    EXPECT_NE(std::string::npos, xml.find("</EventSpy><angle>45</angle><tolerance>15</tolerance>" +
                                          zutl::ElapsedTime(2000).toXML("time-window") + "</DirectionSpy>"));
    EXPECT_EQ("", rule.toXML(nullptr));
    EXPECT_NE(std::string::npos, Direction().toXML().find("<angle>0</angle><tolerance>0</tolerance>"));

    // The XML reader of these programs reads nothing.
    Direction read("x", "", 10, 1, zutl::ElapsedTime(5), 2);
    EXPECT_FALSE(read.fromXML(xml.c_str()));
    EXPECT_EQ(10u, read.getAngle());
}

}  // namespace
