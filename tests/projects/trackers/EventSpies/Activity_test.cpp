/*
 * Checks the Activity event spy, which counts the objects of each frame that pass its zone, class
 * and size filters and raises events by type. Delta raises on each change of the count, Threshold
 * while the count exceeds a limit, NewObject for objects whose tracks moved far enough, and
 * DeadObject once a qualified object disappears. The run helper feeds one frame through spy and
 * then collects with getEvents, so state carries between calls on the same rule. Track builders
 * fix the length, age and displacement of each object. Later tests cover type names, binary and
 * XML forms, and how copies and reset drop running state.
 */
#include "Activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_Exception.h"

namespace {

using zutest::box;
using zutest::objectWithTrack;
using zutest::polygon;
using zutest::putObject;
using zutest::startFrame;

// Runs one frame at this position with these objects; answers the events the
// rule handed out after it.
zusl::List<Event> run(Activity& rule, int64_t position, std::vector<Object> objects, int32_t width = 320)
{
    ProcessFrame frame;
    // The height is fixed at 240, and the width is a parameter so a test can change the frame size
    // between frames.
    startFrame(frame, position, width, 240);
    for (const Object& object : objects)
        putObject(frame, object);
    rule.spy(frame);
    zusl::List<Event> events;
    rule.getEvents(events);
    return events;
}

// A tracked object whose centre moves from (10, 105) by dx pixels over three
// nodes, the last at position last (ms).
Object mover(uint32_t id, int dx, int64_t last = 3000, int32_t state = 3, int w = 20, int h = 10)
{
    // The nodes sit 1000 ms apart at y 100 and keep the size w by h, shifting by dx/2 and then by
    // dx. With the default 20 by 10 box, dx 80 ends the centre at (90, 105).
    return objectWithTrack(
        id, state,
        {{last - 2000, box(0, 100, w, h)}, {last - 1000, box(dx / 2, 100, w, h)}, {last, box(dx, 100, w, h)}});
}

// A tracked object whose centre moves dx pixels over three nodes spanning
// age ms, the last at 2000 ms.
Object aged(uint32_t id, int dx, int64_t age)
{
    // The first node is at 2000 - age, so age 1000 starts the track at 1000 ms, and age 999 puts
    // the middle node at 1501 ms by integer division.
    return objectWithTrack(
        id, 3,
        {{2000 - age, box(0, 100, 20, 10)}, {2000 - age / 2, box(dx / 2, 100, 20, 10)}, {2000, box(dx, 100, 20, 10)}});
}

// A tracked object that has one node at (x, y).
Object still(uint32_t id, int x, int y = 100, int w = 20, int h = 10)
{
    // A single node at time 0 gives a track with no movement and no age.
    return objectWithTrack(id, 3, {{0, box(x, y, w, h)}});
}

// The IDs are gathered in a set for the rule's default origin and come out ascending with
// duplicates merged, which is why the tests compare them with sorted vectors.
std::vector<uint32_t> objectIds(const Event& event, const Activity& rule)
{
    zusl::Set<zutl::Integer> ids;
    event.getObjectIDs(rule.defaultOrigin(), ids);
    std::vector<uint32_t> out;
    for (const zutl::Integer& id : ids)
        out.push_back(static_cast<uint32_t>(id.getValue()));
    return out;
}

// Both -1 and 4 name Unknown, and stringToType matches exactly and case-sensitively: delta,
// Unknown and null all map to Unknown. A new rule starts with max activity 1 and last count -1,
// which means no frame has been counted yet.
TEST(Activity, NamesAndTypes)
{
    Activity rule;
    EXPECT_EQ(1009u, rule.getTypeId());
    EXPECT_EQ("ActivitySpy", rule.getTypeName());
    EXPECT_EQ("Activity", rule.getFriendlyName());
    EXPECT_EQ(31, rule.getFilterMask());
    EXPECT_EQ(Activity::Unknown, rule.mType);
    EXPECT_EQ(1, rule.mMaxActivity.getValue());
    EXPECT_EQ(-1, rule.getLastCount());

    const struct {
        int32_t type;
        const char* text;
    } names[] = {{0, "Delta"}, {1, "NewObject"}, {2, "DeadObject"}, {3, "Threshold"}, {-1, "Unknown"}, {4, "Unknown"}};
    for (const auto& n : names) {
        EXPECT_EQ(n.text, Activity::typeToString(static_cast<Activity::Type>(n.type)));
        if (n.type >= 0 && n.type <= 3) {
            EXPECT_EQ(n.type, Activity::stringToType(n.text));
        }
    }
    EXPECT_EQ(Activity::Unknown, Activity::stringToType("delta"));
    EXPECT_EQ(Activity::Unknown, Activity::stringToType("Unknown"));
    EXPECT_EQ(Activity::Unknown, Activity::stringToType(nullptr));
}

// With type Unknown, frames pass through and no event is ever raised. The last count also stays at
// -1.
TEST(Activity, AnUnknownTypeRaisesNothing)
{
    Activity rule("r", "", Activity::Unknown, 0, 0);
    rule.mMinAge = zutl::ElapsedTime(0);
    for (int64_t position : {0, 100, 200})
        EXPECT_TRUE(run(rule, position, {mover(1, 100), still(2, 50)}).empty());
    EXPECT_EQ(-1, rule.getLastCount());
}

// The first frame always raises, then each frame whose count differs from the one before. Events
// carry confidence 100, no frames, the frame position as start and a new UID each time. Moving
// from width 320 to 640 with the same count of 1 still raises.
TEST(Activity, DeltaRaisesOnEveryChangeOfTheCount)
{
    Activity rule("r", "", Activity::Delta, 0, 0);
    struct Step {
        std::vector<Object> objects;
        int32_t width;
        const char* count;  // null: no event
    };
    const std::vector<Step> steps = {
        {{}, 320, "0"},                            // first frame: always
        {{}, 320, nullptr},                        // same count
        {{still(4, 10), still(2, 50)}, 320, "2"},  // change
        {{still(4, 12), still(2, 52)}, 320, nullptr},
        {{still(2, 52)}, 320, "1"},
        {{still(2, 52)}, 640, "1"},  // a new frame size starts afresh
    };
    std::vector<uint32_t> ids;
    int64_t position = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(position);
        const zusl::List<Event> events = run(rule, position, step.objects, step.width);
        // position is advanced before the checks, which is why the start is compared with position
        // - 100.
        position += 100;
        if (!step.count) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(1u, events.size());
        const Event& event = events.front();
        EXPECT_EQ(step.count, event.getAttribute("object-count"));
        EXPECT_EQ(100u, event.mConfidence);
        EXPECT_TRUE(event.mFrames.empty());
        EXPECT_EQ(position - 100, event.mStart.second.mMilliseconds);
        ids.push_back(event.mUid);
        if (std::string(step.count) == "2") {
            EXPECT_EQ((std::vector<uint32_t>{2, 4}), objectIds(event, rule));
        }
    }
    ASSERT_EQ(4u, ids.size());
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_NE(ids[i - 1], ids[i]);
}

// With limit 1, the counts 0, 2, 3, 1, 2 trace as follows. 0 raises nothing. 2 starts an event
// with one frame. 3 continues the same UID with no frame. 1 ends it and getEventId returns to 0. 2
// starts a second event, so there are two starts in all.
TEST(Activity, ThresholdRunsOneEventWhileTheLimitIsExceeded)
{
    Activity rule("r", "", Activity::Threshold, 1, 0);
    struct Step {
        int count;
        bool raised;
        bool newEvent;
    };
    const Step steps[] = {{0, false, false}, {2, true, true}, {3, true, false}, {1, false, false}, {2, true, true}};
    uint32_t running = 0;
    std::vector<uint32_t> started;
    int64_t position = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        std::vector<Object> objects;
        for (int i = 0; i < step.count; ++i)
            objects.push_back(still(static_cast<uint32_t>(10 + i), 30 * i));
        const zusl::List<Event> events = run(rule, position, objects);
        position += 100;
        EXPECT_EQ(step.count, rule.getLastCount());
        if (!step.raised) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(0u, rule.getEventId());
            continue;
        }
        ASSERT_EQ(1u, events.size());
        const Event& event = events.front();
        EXPECT_EQ(std::to_string(step.count), event.getAttribute("object-count"));
        if (step.newEvent) {
            EXPECT_NE(running, event.mUid);
            EXPECT_EQ(1u, event.mFrames.size());
            started.push_back(event.mUid);
        } else {
            EXPECT_EQ(running, event.mUid);
            EXPECT_TRUE(event.mFrames.empty());
            EXPECT_EQ(static_cast<size_t>(step.count), objectIds(event, rule).size());
        }
        running = event.mUid;
        EXPECT_EQ(running, rule.getEventId());
    }
    EXPECT_EQ(2u, started.size());
}

// A count equal to the limit raises nothing, since only one above it counts as exceeded. With
// limit 0 an empty frame is quiet, one object raises, and the next frame continues that same
// event.
TEST(Activity, ThresholdLimitEdges)
{
    Activity atLimit("r", "", Activity::Threshold, 2, 0);
    EXPECT_TRUE(run(atLimit, 0, {still(1, 0), still(2, 40)}).empty());

    Activity zero("r", "", Activity::Threshold, 0, 0);
    EXPECT_TRUE(run(zero, 0, {}).empty());
    const zusl::List<Event> first = run(zero, 100, {still(1, 0)});
    ASSERT_EQ(1u, first.size());
    const zusl::List<Event> second = run(zero, 200, {still(1, 0)});
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(first.front().mUid, second.front().mUid);

    // A negative limit read from a binary form never counts as exceeded.
    Activity negative("r", "", Activity::Threshold, 0, 0);
    negative.mMaxActivity = -1;
    EXPECT_TRUE(run(negative, 0, {still(1, 0), still(2, 40)}).empty());
}

// Objects 7 and 3 share the box at x 40. With alarm blobs on they count as 2 rather than 3, yet
// all three IDs are still listed.
TEST(Activity, AlarmBlobsCountEqualBoxesOnce)
{
    for (bool blobs : {false, true}) {
        SCOPED_TRACE(blobs);
        Activity rule("r", "", Activity::Delta, 0, 0);
        rule.mAlarmBlobs = blobs;
        const zusl::List<Event> events = run(rule, 0, {still(7, 40), still(3, 40), still(5, 90)});
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(blobs ? "2" : "3", events.front().getAttribute("object-count"));
        EXPECT_EQ((std::vector<uint32_t>{3, 5, 7}), objectIds(events.front(), rule));
    }
}

// The zone is the left half, and max width 0.5 allows 160 of 320 pixels, so a box 161 wide is
// refused. Box x 200 puts the centre at 210, outside the zone. A class label must equal one of the
// rule's classes whole, so person,car matches neither. Objects in state 1 and objects without a
// track are not counted, while a still, young object is.
TEST(Activity, CountingTakesZonesClassesAndSizesButNotMovementOrAge)
{
    struct Case {
        const char* what;
        Object object;
        bool withClasses;
        const char* count;
    };
    Object labelled = still(1, 10);
    labelled.mClassLabels.insert("person");
    Object otherLabel = still(1, 10);
    otherLabel.mClassLabels.insert("person,car");
    Object nascent = still(1, 10);
    nascent.mState = 1;
    Object noTrack;
    noTrack.mId = 1;
    noTrack.mState = 3;
    const Case cases[] = {
        {"an unmoved, young object counts", still(1, 10), false, "1"},
        {"outside the zone", still(1, 200), false, "0"},
        {"wider than the limit", still(1, 10, 100, 161, 10), false, "0"},
        {"a class of the rule", labelled, true, "1"},
        {"no class of the rule", still(1, 10), true, "0"},
        {"a class text is compared whole", otherLabel, true, "0"},
        {"not tracked yet", nascent, false, "0"},
        {"without a box", noTrack, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Activity rule("r", "", Activity::Delta, 0, 0);
        rule.mZones.push_back(polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f}}));
        rule.mMaxWidth = 0.5f;
        if (c.withClasses) {
            rule.mClasses.push_back("person");
            rule.mClasses.push_back("car");
        }
        const zusl::List<Event> events = run(rule, 0, {c.object});
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.count, events.front().getAttribute("object-count"));
    }
}

// The distance limit is strict: 50 pixels raises nothing, 51 raises. A track that ends where it
// began gives 0, which does not exceed 0. Two nodes are not enough. State 2 is refused, state 4
// raises. With the rule's default age, 999 ms fails and 1000 ms passes. Height 121 exceeds half of
// 240. Rule classes do not filter here, since dog and unlabelled objects both raise.
TEST(Activity, NewObjectNeedsATrackedMoveOfDistanceAgeAndSize)
{
    struct Case {
        const char* what;
        Object object;
        unsigned int minDistance;
        bool raised;
    };
    Object backAgain =
        objectWithTrack(1, 3, {{0, box(0, 100, 20, 10)}, {1000, box(50, 100, 20, 10)}, {2000, box(0, 100, 20, 10)}});
    Object twoNodes = objectWithTrack(1, 3, {{0, box(0, 100, 20, 10)}, {2000, box(80, 100, 20, 10)}});
    Object labelled = mover(1, 80);
    labelled.mClassLabels.insert("dog");
    const Case cases[] = {
        {"moved far enough", mover(1, 80), 50, true},
        {"moved exactly the distance", mover(1, 50), 50, false},
        {"moved one pixel more", mover(1, 51), 50, true},
        {"not moved, distance 0", backAgain, 0, false},
        {"two nodes only", twoNodes, 0, false},
        {"in limbo", mover(1, 80, 2000, 2), 0, false},
        {"resurrected", mover(1, 80, 2000, 4), 0, true},
        {"younger than the minimum age", aged(1, 80, 999), 0, false},
        {"exactly the minimum age", aged(1, 80, 1000), 0, true},
        {"taller than the limit", mover(1, 80, 2000, 3, 20, 121), 0, false},
        {"ending outside the zone", mover(1, 200), 0, false},
        {"any class", labelled, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Activity rule("r", "", Activity::NewObject, 0, c.minDistance);
        rule.mZones.push_back(polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f}}));
        rule.mMaxHeight = 0.5f;
        rule.mClasses.push_back("person");
        const zusl::List<Event> events = run(rule, 2000, {c.object});
        EXPECT_EQ(c.raised ? 1u : 0u, events.size());
        if (c.raised && !events.empty()) {
            EXPECT_EQ((std::vector<uint32_t>{1}), objectIds(events.front(), rule));
            // The classes choose the confidence only: the object knows none.
            EXPECT_EQ(0u, events.front().mConfidence);
            EXPECT_EQ(1u, events.front().mFrames.size());
        }
    }
}

// Events come out in ascending object ID, 3 before 9, though 9 was given first. In the next frame
// each object extends its own event: same UID, start kept at 2000, stop moved to 2100. NewObject
// keeps no count, so the last count stays -1.
TEST(Activity, NewObjectExtendsTheObjectsEventInAscendingIds)
{
    Activity rule("r", "", Activity::NewObject, 0, 10);
    rule.mMinAge = zutl::ElapsedTime(0);
    const zusl::List<Event> first = run(rule, 2000, {mover(9, 40), mover(3, 40)});
    ASSERT_EQ(2u, first.size());
    EXPECT_LT(first.front().mUid, first.back().mUid);
    EXPECT_EQ((std::vector<uint32_t>{3}), objectIds(first.front(), rule));
    const zusl::List<Event> second = run(rule, 2100, {mover(9, 50, 2100), mover(3, 50, 2100)});
    ASSERT_EQ(2u, second.size());
    EXPECT_EQ(first.front().mUid, second.front().mUid);
    EXPECT_EQ(2100, second.front().mStop.second.mMilliseconds);
    EXPECT_EQ(2000, second.front().mStart.second.mMilliseconds);
    EXPECT_EQ(-1, rule.getLastCount());
}

// Both objects qualify at 2000 and 2100 without raising anything. At 2200 object 2 is gone, and
// its event starts and stops at 2100 with the frame of 2100 attached. Object 1 stays quiet while
// outside the zone until it disappears at 2400, and it is raised only once.
TEST(Activity, DeadObjectRaisesOnceWhenAQualifiedObjectIsGone)
{
    Activity rule("r", "", Activity::DeadObject, 0, 10);
    rule.mZones.push_back(polygon({{0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f}}));
    EXPECT_TRUE(run(rule, 2000, {mover(1, 40), mover(2, 40)}).empty());
    EXPECT_TRUE(run(rule, 2100, {mover(1, 50, 2100), mover(2, 50, 2100)}).empty());
    // Object 1 leaves the zone (no longer qualifies) but stays in the frame;
    // object 2 is gone.
    const zusl::List<Event> gone = run(rule, 2200, {mover(1, 200, 2200)});
    ASSERT_EQ(1u, gone.size());
    EXPECT_EQ((std::vector<uint32_t>{2}), objectIds(gone.front(), rule));
    EXPECT_EQ(2100, gone.front().mStart.second.mMilliseconds);
    EXPECT_EQ(2100, gone.front().mStop.second.mMilliseconds);
    ASSERT_EQ(1u, gone.front().mFrames.size());
    EXPECT_EQ(2100, gone.front().mFrames.front().getPosition().mMilliseconds);
    EXPECT_TRUE(run(rule, 2300, {mover(1, 200, 2300)}).empty());
    // Gone at last: raised with the last frame in which it qualified.
    const zusl::List<Event> later = run(rule, 2400, {});
    ASSERT_EQ(1u, later.size());
    EXPECT_EQ((std::vector<uint32_t>{1}), objectIds(later.front(), rule));
    EXPECT_EQ(2100, later.front().mStart.second.mMilliseconds);
    EXPECT_TRUE(run(rule, 2500, {}).empty());
}

// Repeated calls at one position return the same frame copy, and a new position gets a new one.
TEST(Activity, DeadObjectSharesOneFrameCopyPerFrame)
{
    Activity rule("r", "", Activity::DeadObject, 0, 10);
    ProcessFrame frame;
    startFrame(frame, 2000);
    const zutl::SmartPtr<Frame> a = rule.getFramePtr(frame);
    const zutl::SmartPtr<Frame> b = rule.getFramePtr(frame);
    EXPECT_EQ(a.get(), b.get());
    startFrame(frame, 2100);
    EXPECT_NE(a.get(), rule.getFramePtr(frame).get());
}

// A type outside the enum survives the binary round trip as 7. The rule counts the frame, giving
// last count 2, but raises nothing.
TEST(Activity, AnOtherTypeFromABinaryFormCountsButRaisesNothing)
{
    Activity rule("r", "", Activity::Delta, 0, 0);
    rule.mType = static_cast<Activity::Type>(7);
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    Activity back;
    ASSERT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(7, static_cast<int32_t>(back.mType));
    EXPECT_TRUE(run(back, 0, {still(1, 0), still(2, 50)}).empty());
    EXPECT_EQ(2, back.getLastCount());
}

// Reading the form back and writing it again gives the same bytes. Cuts every 7 bytes from 0 must
// all throw.
TEST(Activity, BinaryFormRoundTrips)
{
    Activity rule("Spy 0", "desc", Activity::Threshold, 5, 17);
    rule.mZones.push_back(polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}));
    rule.mAlarmBlobs = true;
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    Activity back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(Activity::Threshold, back.mType);
    EXPECT_EQ(5, back.mMaxActivity.getValue());
    EXPECT_EQ(17u, back.mMinDistance);
    EXPECT_EQ("Spy 0", back.mName);
    EXPECT_EQ(bytes, zutest::binaryOf(back));
    // Cut anywhere, the form is refused.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        Activity partial;
        EXPECT_THROW(zutest::readFrom(partial, bytes, cut), zutl::Exception) << cut;
    }
}

// The base EventSpy fields nest inside the ActivitySpy element, and the type is written by name.
// fromXML answers false and leaves the type as it was.
TEST(Activity, XmlForm)
{
    Activity rule("n", "d", Activity::NewObject, 3, 50);
    const std::string xml = rule.toXML();
    EXPECT_EQ(0u, xml.find("<ActivitySpy><EventSpy><name>n</name><desc>d</desc>"));
    EXPECT_NE(std::string::npos, xml.find("<min-distance>50</min-distance></EventSpy><type>NewObject</type>"
                                          "<max-activity>3</max-activity></ActivitySpy>"));
    EXPECT_EQ(0u, rule.toXML("Other").find("<Other><EventSpy>"));
    EXPECT_EQ("", rule.toXML(nullptr));
    EXPECT_FALSE(rule.fromXML(xml.c_str()));
    EXPECT_EQ(Activity::NewObject, rule.mType);
}

// Copy construction and assignment keep the settings but none of the running state: last count -1,
// event ID 0, frame width 0. reset clears the last count but keeps getEventId. The next frame over
// the limit then raises a new UID, this time with no frame attached. clone yields an EventSpy that
// is an Activity.
TEST(Activity, CopiesAndResetStartAfresh)
{
    Activity rule("r", "", Activity::Threshold, 0, 0);
    run(rule, 0, {still(1, 0)});
    ASSERT_EQ(1, rule.getLastCount());
    ASSERT_NE(0u, rule.getEventId());

    Activity copy(rule);
    EXPECT_EQ(-1, copy.getLastCount());
    EXPECT_EQ(0u, copy.getEventId());
    EXPECT_EQ(0u, copy.getFrameWidth());
    EXPECT_EQ(Activity::Threshold, copy.mType);

    Activity assigned;
    assigned = rule;
    EXPECT_EQ(-1, assigned.getLastCount());
    EXPECT_EQ(0u, assigned.getEventId());

    const uint32_t running = rule.getEventId();
    rule.reset();
    EXPECT_EQ(-1, rule.getLastCount());
    EXPECT_EQ(running, rule.getEventId());
    // The running event is gone from the cache: it is raised again anew.
    const zusl::List<Event> again = run(rule, 100, {still(1, 0)});
    ASSERT_EQ(1u, again.size());
    EXPECT_NE(running, again.front().mUid);
    EXPECT_TRUE(again.front().mFrames.empty());

    std::unique_ptr<EventSpy> clone(rule.clone());
    ASSERT_NE(nullptr, dynamic_cast<Activity*>(clone.get()));
}

}  // namespace
