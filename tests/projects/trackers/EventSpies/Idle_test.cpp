#include "Idle.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_memory_logger.h"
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
using zutest::walk;
using zutest::walkPosition;
using zutest::Walker;

// Wait 1 s, movement 5 pixels, no zones.
Idle sentry(int movement = 5, int64_t waitMs = 1000)
{
    Idle rule("i", "", zutl::ElapsedTime(waitMs), movement);
    return rule;
}

// A 20 x 10 box whose centre is (cx, cy).
zuml::BoundingBox<int> centredAt(int cx, int cy) { return box(cx - 10, cy - 5, 20, 10); }

Walker stillAt(uint32_t id, int cx, int cy, int frames)
{
    return {id, [=](int) { return centredAt(cx, cy); }, 0, frames};
}

// Frames 0 .. 10 span exactly the wait time: the first event is at frame
// 11, extended on every frame after.
TEST(Idle, AStillObjectBecomesIdleOnceItsStaySpansMoreThanTheWaitTime)
{
    struct Case {
        const char* what;
        std::vector<zuml::Polygon2D<float>> zones;
        int cx, cy;
        int64_t first;  // -1 for no event
    };
    const zuml::Polygon2D<float> left = polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f}});
    const Case cases[] = {
        {"no zones: anywhere", {}, 250, 100, walkPosition(11)},
        {"inside a zone", {left}, 60, 100, walkPosition(11)},
        {"outside every zone", {left}, 250, 100, -1},
        {"a zone of two points contains nothing", {polygon({{0.f, 0.f}, {1.f, 1.f}})}, 60, 100, -1},
        // Sums of many centres this far out overflow 32 bits.
        {"far from the origin", {}, 2000000000, 2000000000, walkPosition(11)},
        {"left of and above the frame", {}, -100, -7, walkPosition(11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Idle rule = sentry();
        rule.mZones.assign(c.zones.begin(), c.zones.end());
        const std::vector<zutest::Handed> handed = walk(rule, {stillAt(1, c.cx, c.cy, 15)}, 15);
        if (c.first < 0) {
            EXPECT_TRUE(handed.empty());
            continue;
        }
        ASSERT_EQ(4u, handed.size());
        EXPECT_EQ(c.first, handed.front().at);
        EXPECT_EQ(walkPosition(14), handed.back().at);
        EXPECT_EQ(1u, uidsOf(handed).size());
        EXPECT_EQ(c.first, handed.front().event.mStart.second.mMilliseconds);
        EXPECT_EQ(100, handed.front().event.mConfidence);
    }
}

TEST(Idle, HowFarAnObjectMayMove)
{
    struct Case {
        const char* what;
        int movement;
        std::function<int(int)> x;  // centre x at frame n (y stays 100)
        std::vector<int64_t> handedAt;
    };
    const std::vector<int64_t> fromEleven = {walkPosition(11), walkPosition(12), walkPosition(13)};
    const Case cases[] = {
        {"steps of exactly the movement stay put", 5, [](int n) { return 100 + (n % 2) * 5; }, fromEleven},
        {"a step beyond it is a move", 5, [](int n) { return 100 + (n % 2) * 6; }, {}},
        {"movement 0: only a centre that never changes", 0, [](int) { return 100; }, fromEleven},
        {"movement 0 and a one-pixel step", 0, [](int n) { return 100 + (n % 2); }, {}},
        {"movement below -1: every step is a move", -2, [](int) { return 100; }, {}},
        {"movement -1: the rule is off", -1, [](int) { return 100; }, {}},
        // A step of exactly the movement from the mean keeps the mark.
        {"a distance of exactly the movement from the mean", 5, [](int n) { return n < 12 ? 100 : 105; }, fromEleven},
        // A slow drift leaves the mean behind by more than the movement.
        {"a slow drift", 5, [](int n) { return 100 + 2 * n; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Idle rule = sentry(c.movement);
        const auto x = c.x;
        const std::vector<zutest::Handed> handed =
            walk(rule, {{1, [x](int n) { return centredAt(x(n), 100); }, 0, 14}}, 14);
        EXPECT_EQ(c.handedAt, zutest::handedAt(handed));
    }
}

TEST(Idle, AMoveEndsTheStayAndTheMark)
{
    // Idle from frame 11; a jump of 50 pixels at frame 13 restarts the stay,
    // which is idle again after the wait time.
    Idle rule = sentry();
    const std::vector<zutest::Handed> handed =
        walk(rule, {{1, [](int n) { return centredAt(n < 13 ? 100 : 150, 100); }, 0, 26}}, 26);
    EXPECT_EQ((std::vector<int64_t>{walkPosition(11), walkPosition(12), walkPosition(24), walkPosition(25)}),
              zutest::handedAt(handed));
    // The first event was no longer extended; the second stay extends it
    // again while it is cached.
    EXPECT_EQ(1u, uidsOf(handed).size());
    EXPECT_EQ(walkPosition(12), handed[1].event.mStop.second.mMilliseconds);
    EXPECT_EQ(walkPosition(24), handed[2].event.mStop.second.mMilliseconds);
}

TEST(Idle, RecordsFollowTheFrameObjects)
{
    struct Case {
        const char* what;
        Walker walker;
        int frames;
        size_t records;      // at the end
        int64_t lastHanded;  // of object 1's event; -1 for none
    };
    const auto still = [](int) { return centredAt(100, 100); };
    const int64_t twelve = walkPosition(12);
    const Case cases[] = {
        {"tracked", {1, still, 0, 13}, 13, 1, twelve},
        {"put aside keeps its record and raises nothing", {1, still, 0, 13, 2, 3}, 16, 1, twelve},
        {"missing drops the record", {1, still, 0, 13}, 14, 0, twelve},
        {"deferred gets no record", {1, still, 0, 13, 3, 0, "Moving", -1}, 13, 0, -1},
        {"removed gets no record", {1, still, 0, 13, 3, 0, "Moving", 0}, 13, 0, -1},
        {"nascent gets no record", {1, still, 0, 13, 3, 0, "Moving", 1}, 13, 0, -1},
        {"resurrected", {1, still, 0, 13, 3, 0, "Moving", 4}, 13, 1, twelve},
        {"lost", {1, still, 0, 13, 3, 0, "Moving", 5}, 13, 1, twelve},
        // Listed as tracked but without a new node: not extended at the frame.
        {"a track not extended drops the record", {1, still, 0, 13, 3, 1}, 14, 0, twelve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Idle rule = sentry();
        // A second object keeps the frames from being empty.
        const std::vector<zutest::Handed> handed = walk(rule, {c.walker, stillAt(9, 300, 200, 20)}, c.frames);
        EXPECT_EQ(c.records, rule.getInstances().size() - rule.getInstances().count(9));
        int64_t last = -1;
        for (const zutest::Handed& h : handed) {
            zusl::Set<zutl::Integer> ids;
            h.event.getObjectIDs(rule.defaultOrigin(), ids);
            if (ids.count(zutl::Integer(1)) != 0)
                last = h.at;
        }
        EXPECT_EQ(c.lastHanded, last);
    }

    // A frame without objects drops every record.
    Idle rule = sentry();
    walk(rule, {stillAt(1, 100, 100, 3), stillAt(2, 200, 100, 3)}, 3);
    EXPECT_EQ(2u, rule.getInstances().size());
    ProcessFrame empty;
    zutest::startFrame(empty, walkPosition(3));
    rule.spy(empty);
    EXPECT_TRUE(rule.getInstances().empty());
}

TEST(Idle, ObjectsAboveTheSizeLimitAreNotExtended)
{
    Idle rule = sentry();
    rule.mMaxWidth = 0.1f;  // 32 pixels of 320
    const Walker growing{1, [](int n) { return n == 5 ? box(90, 95, 33, 10) : centredAt(100, 100); }, 0, 8};
    std::vector<size_t> records;
    walk(rule, {growing}, 8, [&](int, ProcessFrame&) { records.push_back(rule.getInstances().size()); });
    // Dropped at frame 5 and made again at frame 6.
    EXPECT_EQ((std::vector<size_t>{0, 1, 1, 1, 1, 1, 0, 1}), records);
}

TEST(Idle, ALongGapLeavesNoCentreWithinTheWaitTime)
{
    // Frames 0 .. 5, then frames 4 s later: no centre of the stay is within
    // the wait time of the new one, so the mark is not set there, and the
    // stay that follows has not lasted the wait time yet.
    Idle rule = sentry();
    const std::vector<zutest::Handed> handed = walk(rule, {stillAt(1, 100, 100, 9)}, 9, [](int k, ProcessFrame& frame) {
        if (k >= 6)
            zutest::startFrame(frame, walkPosition(k) + 4000);
    });
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(1u, rule.getInstances().size());
    EXPECT_EQ(3u, rule.getInstances().at(1).queue.size());
    EXPECT_FALSE(rule.getInstances().at(1).idle);
}

TEST(Idle, ANegativeWaitTimeIsNotSet)
{
    zutest::MemoryLogger logger;
    Idle rule = sentry(5, -1);
    rule.setLogger(&logger);
    EXPECT_TRUE(walk(rule, {stillAt(1, 100, 100, 20)}, 20).empty());
    EXPECT_TRUE(rule.getInstances().empty());
    const std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines.front().find("WARN"));
    EXPECT_NE(std::string::npos, lines.front().find("i: No wait time is set"));
}

TEST(Idle, CentresAreCappedWithoutShorteningTheWait)
{
    // 200 s at 10 frames a second is about twice the cap; the stay still
    // counts from the first centre.
    Idle rule = sentry(5, 200000);
    size_t largest = 0;
    const std::vector<zutest::Handed> handed = walk(rule, {stillAt(1, 100, 100, 2003)}, 2003, [&](int, ProcessFrame&) {
        for (const auto& record : rule.getInstances())
            largest = std::max(largest, record.second.queue.size());
    });
    EXPECT_EQ(Idle::kMaxCentres, largest);
    EXPECT_EQ((std::vector<int64_t>{walkPosition(2001), walkPosition(2002)}), zutest::handedAt(handed));
}

TEST(Idle, NamesAndForms)
{
    Idle rule;
    EXPECT_EQ(1006u, rule.getTypeId());
    EXPECT_EQ("IdleSpy", rule.getTypeName());
    EXPECT_EQ("Idle Object", rule.getFriendlyName());
    EXPECT_EQ(10, rule.getFilterMask());
    EXPECT_EQ(300000, rule.mWaitTime.mMilliseconds);
    EXPECT_EQ(-1, rule.mMovement);

    const Idle made("n", "d", zutl::ElapsedTime(60000), 25);
    EXPECT_EQ("<IdleSpy>" + made.FrameEventSpy::toXML("EventSpy") + zutl::ElapsedTime(60000).toXML("wait-time") +
                  "<movement>25</movement></IdleSpy>",
              made.toXML());
    EXPECT_EQ("", made.toXML(nullptr));
    Idle read;
    EXPECT_FALSE(read.fromXML(made.toXML().c_str()));
    EXPECT_EQ(-1, read.mMovement);
}

// Writes its movement record as the given text.
class MovementText : public Idle {
public:
    explicit MovementText(const char* text) : mText(text) {}
    bool serialize(zusl::MemIOStream& stream) const override
    {
        FrameEventSpy::serialize(stream);
        stream << mWaitTime << zutl::String(mText);
        return true;
    }
    const char* mText;
};

TEST(Idle, MovementIsReadAsDecimalText)
{
    const struct {
        const char* text;
        int32_t movement;
    } cases[] = {
        {"25", 25},
        {"-1", -1},
        {"  +7 pixels", 7},
        {"", 0},
        {"abc", 0},
        {"12.9", 12},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        Idle read;
        zutest::readFrom(read, zutest::binaryOf(MovementText(c.text)));
        EXPECT_EQ(c.movement, read.mMovement) << c.text;
    }
}

TEST(Idle, CopiesKeepTheSettingsButNoRecords)
{
    Idle rule = sentry(9, 4000);
    walk(rule, {stillAt(1, 100, 100, 3)}, 3);
    ASSERT_EQ(1u, rule.getInstances().size());
    std::unique_ptr<EventSpy> copy(rule.clone());
    const Idle& c = dynamic_cast<const Idle&>(*copy);
    EXPECT_EQ(9, c.mMovement);
    EXPECT_EQ(4000, c.mWaitTime.mMilliseconds);
    EXPECT_TRUE(c.getInstances().empty());

    // Assignment keeps the own records.
    rule = sentry(3, 1000);
    EXPECT_EQ(3, rule.mMovement);
    EXPECT_EQ(1u, rule.getInstances().size());
}

TEST(Idle, PresetAndItsHolderBytes)
{
    const EventSpyFactory holder(static_cast<unsigned short>(1006));
    const Idle* preset = dynamic_cast<const Idle*>(holder.getSpy());
    ASSERT_NE(nullptr, preset);
    EXPECT_EQ(60000, preset->mWaitTime.mMilliseconds);
    EXPECT_EQ(25, preset->mMovement);
    EXPECT_NE(std::string::npos, preset->toXML().find("<name/><desc/>"));

    zutest::expectHolderBytes("EventSpyFactory_idle.bin", holder);
}

}  // namespace
