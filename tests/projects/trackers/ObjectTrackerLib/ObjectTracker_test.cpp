/*
 * Tests the ObjectTracker stage by building frames with the SceneFrame helper, passing them to
 * processFrame and reading the resulting objects back from the frame or from getObjects. SetUp
 * gives every test a tracker with a MemoryLogger and the program defaults, so a test that needs
 * other settings calls setParameters again before its first frame. One fixture frame object is
 * reused: each step calls begin, adds detections and then processes the frame, and timestamps only
 * move forward within a test.
 */
#include "ObjectTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zu_tracker_stage_test_util.h"

namespace {

using zutest::SceneFrame;
using zutest::stateOf;

// The fixture keeps one tracker and one scene alive for the whole test, so ids and object
// histories carry over from step to step.
class ObjectTrackerTest : public testing::Test {
protected:
    // An ASSERT here stops the test before its body runs if the defaults are refused.
    void SetUp() override
    {
        // The logger is attached before parameters are applied, so messages from loading
        // parameters are counted by tests that check the log.
        tracker.setLogger(&logger);
        ASSERT_TRUE(tracker.setParameters(ProcessParams(ObjectTrackerParams::programDefaults())));
    }

    // One frame at position ms with the given "Moving" boxes (new objects
    // take their ids in this order); answers the stage's answer.
    bool step(int64_t position, std::initializer_list<zuml::BoundingBox<int>> boxes = {})
    {
        scene.begin(position);
        // Each detection goes in front of the class's list.
        const std::vector<zuml::BoundingBox<int>> list(boxes);
        // The loop runs in reverse because detect inserts at the front; for example,
        // {box(100,100), box(200,150)} ends up in list order 100 then 200, so on an empty tracker
        // they become ids 1 and 2.
        for (auto b = list.rbegin(); b != list.rend(); ++b)
            scene.detect(b->x, b->y, b->width, b->height);
        return tracker.processFrame(scene.frame);
    }
    // The default 30×40 size is why the averages checked later read 30.000000 and 40.000000.
    static zuml::BoundingBox<int> box(int x, int y, int w = 30, int h = 40)
    {
        return zuml::BoundingBox<int>(x, y, w, h);
    }
    // Looks the id up in the processed frame's own objects and gives null when the tracker did not
    // put that id there.
    const Object* object(uint32_t id) const { return scene.frame.getObjects().findObject(id); }

    // The logger is declared before the tracker, so it is destroyed after the tracker that holds
    // its address.
    zutest::MemoryLogger logger;
    ObjectTracker tracker;
    SceneFrame scene;
};

TEST_F(ObjectTrackerTest, StartsEnabledWithDefaultsAndNoObjects)
{
    // A separate tracker, not the fixture's, so SetUp's parameters do not affect what is checked
    // here.
    ObjectTracker fresh;
    EXPECT_EQ(fresh.getNextID(), 1u);
    EXPECT_EQ(fresh.getProcessType(), "ObjectTracker");
    ObjectMap objects;
    EXPECT_TRUE(fresh.getObjects(objects));
    EXPECT_TRUE(objects.empty());
    const ProcessParams defaults = fresh.getDefaultParameters();
    EXPECT_EQ(defaults.type, "ObjectTracker");
    // The default payload carries twelve entries.
    EXPECT_EQ(defaults.payload.count(), 12u);
    // Enabled from the start: a frame is processed (a disabled stage would
    // not even look for its image).
    SceneFrame empty;
    ProcessFrame& frame = empty.begin(0);
    frame.unsetImage("Native Image");
    EXPECT_FALSE(fresh.processFrame(frame));
}

// The box moves 3 px per 100 ms frame, so each frame matches the object made by the previous one.
TEST_F(ObjectTrackerTest, ObjectIsNascentThenTrackedThenCoastsOneFrameThenLeaves)
{
    ASSERT_TRUE(step(0, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 1), 1);
    ASSERT_TRUE(step(100, {box(103, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 1), 1);
    ASSERT_TRUE(step(200, {box(106, 100)}));
    // With the defaults, the state changes on the third matched frame: frames at 0 and 100 stay at
    // state 1.
    EXPECT_EQ(stateOf(scene.frame, 1), 3) << "tracked on the third frame with a minimum track length of 2";
    ASSERT_NE(object(1), nullptr);
    EXPECT_EQ(object(1)->mTrack.size(), 3u);
    EXPECT_EQ(object(1)->mClassName, "Moving");
    EXPECT_EQ(object(1)->getAttribute("Near Edge"), "false");
    EXPECT_EQ(object(1)->getAttribute("Near Occlusion"), "false");
    EXPECT_EQ(object(1)->getAttribute("Average Width"), "30.000000");
    EXPECT_EQ(object(1)->getAttribute("Average Height"), "40.000000");
    zuml::BoundingBox<int> newest;
    ASSERT_TRUE(object(1)->newest(newest));
    EXPECT_EQ(newest.x, 106);

    // The first frame with no detections does not drop the tracked object; it only changes its
    // state.
    ASSERT_TRUE(step(300));
    EXPECT_EQ(stateOf(scene.frame, 1), 5) << "coasts with a defer time of 0";
    ASSERT_TRUE(step(400));
    EXPECT_EQ(object(1), nullptr) << "dropped at the next unmatched frame";
    ObjectMap all;
    ASSERT_TRUE(tracker.getObjects(all));
    EXPECT_TRUE(all.empty());
}

// Both objects are still nascent when the empty frame arrives, so both are removed at once.
TEST_F(ObjectTrackerTest, FrameWithoutDetectionsDropsNascentObjects)
{
    ASSERT_TRUE(step(0, {box(100, 100), box(200, 150)}));
    EXPECT_EQ(scene.frame.getObjects().size(), 2u);
    ASSERT_TRUE(step(100));
    EXPECT_TRUE(scene.frame.getObjects().empty());
    ASSERT_TRUE(step(200, {box(100, 100)}));
    // Ids 1 and 2 were used by the dropped objects, so the next new object is 3.
    EXPECT_EQ(stateOf(scene.frame, 3), 1) << "ids are never reused";
}

TEST_F(ObjectTrackerTest, LowConfidenceKeepsStateUntilInvalidWindowPasses)
{
    ASSERT_TRUE(step(0, {box(100, 100)}));
    ASSERT_TRUE(step(100, {box(100, 100)}));
    ASSERT_TRUE(step(200, {box(100, 100)}));
    ASSERT_EQ(stateOf(scene.frame, 1), 3);
    // The last full-confidence frame was at 200; 200 + 15000 = 15200, which is not before 15200,
    // so both frames keep the object at state 3.
    const int64_t positions[] = {5000, 15200};
    for (int64_t position : positions) {
        scene.begin(position);
        scene.detect(100, 100, 30, 40, 0.2f);
        ASSERT_TRUE(tracker.processFrame(scene.frame));
        EXPECT_EQ(stateOf(scene.frame, 1), 3) << "at " << position;
    }
    // 15201 is the first position after the 15 s window, so the low-confidence frame now purges
    // object 1.
    scene.begin(15201);
    scene.detect(100, 100, 30, 40, 0.2f);
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    EXPECT_EQ(object(1), nullptr) << "invalid and purged once valid time + 15 s lies before the frame";
    ASSERT_TRUE(step(15300, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 2), 1) << "the C object went with it: the detection starts a new object";
}

TEST_F(ObjectTrackerTest, LowConfidenceDetectionsStartNoObject)
{
    scene.begin(0);
    // Confidence 0.49 is too low to start an object, and no id is consumed either: getNextID stays
    // at 1.
    scene.detect(100, 100, 30, 40, 0.49f);
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    EXPECT_TRUE(scene.frame.getObjects().empty());
    EXPECT_EQ(tracker.getNextID(), 1u);
}

TEST_F(ObjectTrackerTest, RemovedObjectStaysRemovedWhileTracked)
{
    // Removing an id the tracker has never made returns false.
    EXPECT_FALSE(tracker.removeObject(1));
    ASSERT_TRUE(step(0, {box(100, 100)}));
    EXPECT_TRUE(tracker.removeObject(1));
    // Each later frame still matches the same box, yet the removed object stays at state 0 and is
    // never tracked again.
    for (int64_t t = 100; t <= 400; t += 100) {
        ASSERT_TRUE(step(t, {box(100, 100)}));
        EXPECT_EQ(stateOf(scene.frame, 1), 0) << "at " << t;
    }
    EXPECT_FALSE(tracker.removeObject(7));
}

TEST_F(ObjectTrackerTest, LockStopsNewObjectsButKeepsTracking)
{
    ASSERT_TRUE(step(0, {box(100, 100)}));
    // While locked, the box at 200 makes no object, but object 1 goes on to state 3.
    EXPECT_TRUE(tracker.lock(true));
    ASSERT_TRUE(step(100, {box(100, 100), box(200, 100)}));
    ASSERT_TRUE(step(200, {box(100, 100), box(200, 100)}));
    EXPECT_EQ(scene.frame.getObjects().size(), 1u);
    EXPECT_EQ(stateOf(scene.frame, 1), 3);
    EXPECT_TRUE(tracker.lock(false));
    // After unlocking, the box at 200 starts as a fresh object in state 1; frames seen while
    // locked do not count toward its track.
    ASSERT_TRUE(step(300, {box(100, 100), box(200, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 2), 1);
}

TEST_F(ObjectTrackerTest, IdsRunAcrossClassesAndContinueAfterReset)
{
    scene.begin(0);
    // The detections are added in this order, but ids follow the class lists: Moving before Static
    // by name, and then Person as a class new to the tracker.
    scene.detect(200, 100, 30, 40, 1.0f, "Static");
    scene.detect(100, 100, 30, 40, 1.0f, "Moving");
    scene.detect(50, 150, 30, 40, 1.0f, "Person");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    ASSERT_EQ(scene.frame.getObjects().size(), 3u);
    EXPECT_EQ(object(1)->mClassName, "Moving") << "lists run in name order";
    EXPECT_EQ(object(2)->mClassName, "Static");
    EXPECT_EQ(object(3)->mClassName, "Person") << "a new class gets its list after the known ones";
    // Every detection was taken by the tracker, so none is left untracked.
    EXPECT_TRUE(scene.frame.nameUntracked().empty());

    // Reset clears the objects but not the id counter: the next new object is 4.
    tracker.reset();
    ObjectMap none;
    ASSERT_TRUE(tracker.getObjects(none));
    EXPECT_TRUE(none.empty());
    ASSERT_TRUE(step(100, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 4), 1);
    tracker.setNextID(40);
    // The box at 100,100 matches object 4, so only the box at 200,150 is new and takes id 40.
    ASSERT_TRUE(step(200, {box(100, 100), box(200, 150)}));
    EXPECT_EQ(stateOf(scene.frame, 40), 1);
}

TEST_F(ObjectTrackerTest, ResetFlagOfTheFrameDropsEverything)
{
    ASSERT_TRUE(step(0, {box(100, 100)}));
    scene.begin(100);
    // With this flag set, the tracker drops object 1, so the same box starts object 2 in state 1.
    scene.frame.mFlags = 0x100;
    scene.detect(100, 100, 30, 40);
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    ASSERT_EQ(scene.frame.getObjects().size(), 1u);
    EXPECT_EQ(stateOf(scene.frame, 2), 1);
}

// Three 20 px boxes 25 px apart are tracked for three frames; at 300 a single 70 px box spanning x
// 100 to 170 covers all three, and a distant box starts object 4.
TEST_F(ObjectTrackerTest, MergedObjectsListTheOthersInAscendingOrder)
{
    for (int64_t t = 0; t <= 200; t += 100)
        ASSERT_TRUE(step(t, {box(100, 100, 20, 40), box(125, 100, 20, 40), box(150, 100, 20, 40)}));
    ASSERT_EQ(stateOf(scene.frame, 2), 3);
    ASSERT_TRUE(step(300, {box(100, 100, 70, 40), box(250, 30, 20, 40)}));
    // Each merged object lists the other two ids in ascending order, never its own id.
    const std::vector<std::vector<int>> expected = {{2, 3}, {1, 3}, {1, 2}};
    for (uint32_t id = 1; id <= 3; ++id) {
        ASSERT_NE(object(id), nullptr);
        Object::Node node;
        zutl::TimeStamp time;
        ASSERT_TRUE(object(id)->newest(node, time));
        std::vector<int> ids;
        for (const zutl::Integer& i : node.mergedIds)
            ids.push_back(i.mValue);
        EXPECT_EQ(ids, expected[id - 1]) << "object " << id;
        EXPECT_EQ(node.box.width, 70);
    }
    Object::Node alone;
    zutl::TimeStamp time;
    ASSERT_TRUE(object(4)->newest(alone, time));
    EXPECT_TRUE(alone.mergedIds.empty());
}

TEST_F(ObjectTrackerTest, SettingsAboveOneByteReachTheTrackerAsTheirLowByte)
{
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    // The expectations below show that 258 acts as 2 (258 − 256): both objects reach state 3 on
    // the third frame, as with the defaults.
    p.minTrackLength = 258;  // low byte 2
    p.maxTrackMerges = 256;  // low byte 0: nothing may share a detection
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));
    for (int64_t t = 0; t <= 200; t += 100)
        ASSERT_TRUE(step(t, {box(100, 100, 20, 40), box(125, 100, 20, 40)}));
    EXPECT_EQ(stateOf(scene.frame, 1), 3);
    EXPECT_EQ(stateOf(scene.frame, 2), 3);
    // A 45 px box covers both objects; because the limit of 256 acts as 0, only one object takes
    // the box and the other coasts.
    ASSERT_TRUE(step(300, {box(100, 100, 45, 40)}));
    const int32_t states[] = {stateOf(scene.frame, 1), stateOf(scene.frame, 2)};
    EXPECT_EQ(std::count(states, states + 2, 3), 1);
    EXPECT_EQ(std::count(states, states + 2, 5), 1) << "the other object coasts instead of joining";
}

TEST_F(ObjectTrackerTest, GetObjectsKeepsObjectsTheMapAlreadyHolds)
{
    ASSERT_TRUE(step(0, {box(100, 100), box(200, 100)}));
    ObjectMap out;
    Object mine(zutl::String("Mine"), zutl::ElapsedTime(1000));
    mine.mId = 1;
    // Id 1 is already in the map, so getObjects keeps this entry and only adds id 2.
    out[zutl::Integer(1)] = mine;
    ASSERT_TRUE(tracker.getObjects(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.findObject(1)->mClassName, "Mine");
    EXPECT_EQ(out.findObject(2)->mClassName, "Moving");
}

TEST_F(ObjectTrackerTest, RequiredImageTypesAreExactlyThree)
{
    zusl::StringMap<zutl::Integer> types;
    tracker.getRequiredImageTypes(types);
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types["Native-Scaled"].mValue, 1);
    EXPECT_EQ(types["Processed Image"].mValue, 2);
    EXPECT_EQ(types["Stationary Object Processed"].mValue, 2);
    // A second call writes 2 over the 7, so the map does not keep values set earlier.
    types["Processed Image"] = 7;
    tracker.getRequiredImageTypes(types);
    EXPECT_EQ(types["Processed Image"].mValue, 2) << "earlier values are overwritten";
}

TEST_F(ObjectTrackerTest, SupportsBothInterfacesInAnyLetterCase)
{
    zupl::Plugin* out = nullptr;
    std::string trackerId = Tracker::kInterfaceId;
    // The identifiers are compared without regard to letter case, as shown by sending a lower-case
    // copy here and an upper-case copy below.
    std::transform(trackerId.begin(), trackerId.end(), trackerId.begin(), ::tolower);
    ASSERT_TRUE(tracker.supports(trackerId.c_str(), &out));
    EXPECT_EQ(dynamic_cast<Tracker*>(out), static_cast<Tracker*>(&tracker));
    std::string processId = VideoProcess::kVideoProcessId;
    std::transform(processId.begin(), processId.end(), processId.begin(), ::toupper);
    ASSERT_TRUE(tracker.supports(processId.c_str(), &out));
    EXPECT_EQ(dynamic_cast<VideoProcess*>(out), static_cast<VideoProcess*>(&tracker));
    zupl::Plugin* untouched = static_cast<Tracker*>(&tracker);
    // An unsupported interface returns false and leaves the out pointer unchanged.
    EXPECT_FALSE(tracker.supports(AdaptiveBackground::kInterfaceId, &untouched));
    EXPECT_EQ(untouched, static_cast<zupl::Plugin*>(static_cast<Tracker*>(&tracker)));
    EXPECT_FALSE(tracker.supports(nullptr, &out));

    // The interface's own answer knows only the Tracker identifier.
    Tracker& asTracker = tracker;
    // The qualified call skips ObjectTracker's override, so only the Tracker identifier is
    // accepted.
    EXPECT_TRUE(asTracker.Tracker::supports(Tracker::kInterfaceId, &out));
    EXPECT_FALSE(asTracker.Tracker::supports(VideoProcess::kVideoProcessId, &out));
}

TEST_F(ObjectTrackerTest, MissingSourceImageFailsTheFrameAndResetsTheStage)
{
    ASSERT_TRUE(step(0, {box(100, 100)}));
    scene.begin(100);
    // The native image is removed from an otherwise normal frame, so only the missing image can
    // make it fail.
    scene.frame.unsetImage("Native Image");
    scene.detect(100, 100, 30, 40);
    EXPECT_FALSE(tracker.processFrame(scene.frame));
    // The failure is logged once and the stage is reset: its objects are gone, but ids continue,
    // so the next object is 2.
    EXPECT_EQ(logger.count("Caught Exception (resetting process)"), 1u);
    ObjectMap objects;
    ASSERT_TRUE(tracker.getObjects(objects));
    EXPECT_TRUE(objects.empty());
    ASSERT_TRUE(step(200, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 2), 1);
}

TEST_F(ObjectTrackerTest, ScaledFrameUsesTheScaledImageAndUnscalesBoxes)
{
    scene.begin(0);
    // At scale 2, the tracker reads "Native-Scaled" and halves the boxes back: 101→51, 100→50,
    // 30→15, 41→21, so the halves of odd values end up rounded up.
    scene.frame.setScale(2.0);
    zu_image scaled{};
    zu_resize_image(&scaled, 640, 480, 1, 90);
    scene.frame.setImage("Native-Scaled", scaled, 2);
    zu_free_image(&scaled);
    scene.detect(101, 100, 30, 41);
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    ASSERT_NE(object(1), nullptr);
    zuml::BoundingBox<int> b;
    ASSERT_TRUE(object(1)->newest(b));
    EXPECT_EQ(b.x, 51);
    EXPECT_EQ(b.y, 50);
    EXPECT_EQ(b.width, 15);
    EXPECT_EQ(b.height, 21);

    scene.begin(100);
    scene.frame.setScale(2.0);
    scene.detect(101, 100, 30, 41);
    // The second frame is scaled as well but has no scaled image set, and processFrame returns
    // false.
    EXPECT_FALSE(tracker.processFrame(scene.frame)) << "a scaled frame without its scaled image fails";
}

TEST_F(ObjectTrackerTest, ClassLabelOfTheDetectionsIsAddedInLowerCase)
{
    scene.begin(0);
    scene.detect(100, 100, 30, 40);
    // The label "Car" is stored in lower case as "car".
    scene.frame.classifyUntracked("Moving", "Car");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    ASSERT_NE(object(1), nullptr);
    EXPECT_EQ(object(1)->mClassLabels.count(zutl::String("car")), 1u);
}

TEST_F(ObjectTrackerTest, OcclusionZonesMarkNearbyObjects)
{
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    zuml::Polygon2D<float> zone;
    // The zone is a triangle spanning x 150 to 250 whose lowest point is at (200, 90).
    zone.addVertex(150.f, 50.f);
    zone.addVertex(250.f, 50.f);
    zone.addVertex(200.f, 90.f);
    p.occlusionZones.push_back(zone);
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));
    // The first box's top edge is at y 95, 5 px below the zone's lowest point, so it is marked
    // near the occlusion; the box at 40,150 is not.
    ASSERT_TRUE(step(0, {box(190, 95, 20, 30), box(40, 150)}));
    ASSERT_NE(object(1), nullptr);
    EXPECT_EQ(object(1)->getAttribute("Near Occlusion"), "true");
    EXPECT_EQ(object(2)->getAttribute("Near Occlusion"), "false");
}

TEST_F(ObjectTrackerTest, RefusedBinaryParametersAreLoggedBeforeTheFallback)
{
    // The first frame is processed before the parameters are changed.
    ASSERT_TRUE(step(0, {box(100, 100)}));  // the stage knows its frame size
    ProcessParams broken(ObjectTrackerParams::programDefaults());
    broken.payload.clear();
    // The payload now holds a string instead of the expected binary settings, so the binary read
    // fails, one error is logged with the "ObjectTracker: " prefix, and the XML form is used
    // instead.
    broken.payload << zutl::String("not a duration");
    EXPECT_TRUE(tracker.setParameters(broken)) << "the XML form is read instead";
    EXPECT_EQ(logger.count("ERR"), 1u);
    EXPECT_EQ(logger.count("ObjectTracker: "), 1u);

    // The fallback left the defaults: a minimum track length of 5.
    for (int64_t t = 100; t <= 400; t += 100)
        ASSERT_TRUE(step(t, {box(100, 100)}));
    // Five matched frames (0 to 400) are still state 1; tracking starts on the sixth, which is one
    // more than the minimum length, just as a length of 2 gave state 3 on the third frame.
    EXPECT_EQ(stateOf(scene.frame, 1), 1);
    ASSERT_TRUE(step(500, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 1), 3);

    ProcessParams empty;
    EXPECT_TRUE(tracker.setParameters(empty)) << "no payload: the XML form alone, without an error";
    // The error count stays at 1, so an empty payload adds no error.
    EXPECT_EQ(logger.count("ERR"), 1u);
}

TEST_F(ObjectTrackerTest, ZoneOfTwoPointsIsSkippedAndReportedOnce)
{
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    zuml::Polygon2D<float> line;
    // Two points do not enclose an area, yet the parameters are accepted and tracking goes on.
    line.addVertex(0.1f, 0.1f);
    line.addVertex(0.9f, 0.1f);
    p.occlusionZones.push_back(line);
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));
    for (int64_t t = 0; t <= 200; t += 100)
        ASSERT_TRUE(step(t, {box(100, 100)}));
    EXPECT_EQ(stateOf(scene.frame, 1), 3) << "tracking goes on";
    // A frame of a different size is processed after the three normal ones; by the end the log
    // holds exactly one zone message and one error.
    SceneFrame larger(640, 480);
    larger.begin(300);
    larger.detect(100, 100, 30, 40);
    ASSERT_TRUE(tracker.processFrame(larger.frame));
    EXPECT_EQ(logger.count("occlusion zone"), 1u);
    EXPECT_EQ(logger.count("ERR"), 1u);
}

}  // namespace
