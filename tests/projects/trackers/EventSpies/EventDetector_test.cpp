/*
 * Tests the event detector stage: which frames run its rules. A frame runs once the interval has
 * passed since the last run, at once when the position goes back or after a reset, and inside the
 * interval on a frame flagged 0x1. Change flags of skipped frames are carried into the next run,
 * rule statuses become frame attributes, the rule map is edited by name and replaced by
 * parameters, and events are handed out once. A pipeline fixture drives a real Activity rule frame
 * by frame under a manual wall clock, so the event's start, stop and clean-up times can be traced
 * to the event cache's keep times. Helpers read the stage's rules back through getSpies.
 */
#include "EventDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Activity.h"
#include "AssetRemovedSpy.h"
#include "Direction.h"
#include "ExternalEventSpy.h"
#include "Idle.h"
#include "zu_asset_scene.h"
#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zusl_ByteOrder.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::box;
using zutest::objectWithTrack;
using zutest::PlainSpy;
using zutest::polygon;
using zutest::ProbeSpy;
using zutest::putObject;
using zutest::startFrame;

// A null entry becomes an empty holder, which lets tests show the stage passing such holders over.
ProcessParams paramsWith(int64_t intervalMs, const std::vector<const EventSpy*>& rules)
{
    EventDetectorParams params{zutl::ElapsedTime(intervalMs)};
    for (const EventSpy* rule : rules)
        params.mSpies.push_back(rule ? EventSpyFactory(rule) : EventSpyFactory());
    return ProcessParams(params);
}

// The stage's copy of the probe rule of that name.
ProbeSpy probeOf(const EventDetector& stage, const char* name)
{
    // The ProbeSpy is returned by value, so the caller sees the rule's state as of this call, and
    // later frames do not change it.
    std::list<EventSpyFactory> spies;
    EXPECT_TRUE(stage.getSpies(spies));
    for (const EventSpyFactory& holder : spies) {
        const ProbeSpy* probe = dynamic_cast<const ProbeSpy*>(holder.getSpy());
        if (probe && probe->mName == name)
            return *probe;
    }
    // ADD_FAILURE marks the test failed but lets it continue, so a default probe is returned for
    // the caller's checks to read.
    ADD_FAILURE() << "no probe " << name;
    return ProbeSpy();
}

std::vector<std::string> namesOf(const EventDetector& stage)
{
    std::list<EventSpyFactory> spies;
    stage.getSpies(spies);
    std::vector<std::string> out;
    // This assumes every holder the stage returns holds a rule; ParametersReplaceTheRules shows
    // the stage dropping empty holders.
    for (const EventSpyFactory& holder : spies)
        out.push_back(holder.getSpy()->mName);
    return out;
}

// A stage named and enabled by its parameters, with one probe rule.
class StageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage.setLogger(&logger);
        // An interval of 200 ms and no rules; the probe is added just after.
        ASSERT_TRUE(stage.setParameters(paramsWith(interval, {})));
        // Stored; the answer is false as the XML reader cannot rebuild it.
        EXPECT_FALSE(stage.addSpy(ProbeSpy("probe")));
    }
    bool runAt(int64_t position, uint32_t flags = 0)
    {
        // The flags are set after startFrame, so they replace whatever flags startFrame left on
        // the frame.
        startFrame(frame, position);
        frame.mFlags = flags;
        // processFrame answers true for skipped frames too; the probe's mRunPositions shows which
        // frames actually ran.
        return stage.processFrame(frame);
    }

    int64_t interval = 200;
    zutest::MemoryLogger logger;
    EventDetector stage;
    ProcessFrame frame;
};

TEST(EventDetector, Identity)
{
    EventDetector* stage = new EventDetector;
    zupl::Plugin* out = nullptr;
    // The GUID asks for the EventDetection interface: out receives the stage cast to that base,
    // and both pointers are compared as zupl::Plugin.
    EXPECT_TRUE(stage->supports("{01e77ef4-d2e4-411e-92fb-5b5bd31171c4}", &out));
    EXPECT_EQ(static_cast<zupl::Plugin*>(static_cast<EventDetection*>(stage)), out);
    EXPECT_TRUE(stage->supports(VideoProcess::kVideoProcessId, &out));
    EXPECT_EQ(static_cast<zupl::Plugin*>(static_cast<VideoProcess*>(stage)), out);
    out = nullptr;
    // An unsupported id answers false and leaves out at the null it was set to just before.
    EXPECT_FALSE(stage->supports("{2568ADEE-B4F4-4db1-9282-9823C1CC390C}", &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ("EventDetector", stage->getProcessType());

    const ProcessParams defaults = stage->getDefaultParameters();
    EXPECT_EQ("EventDetector", defaults.type);
    EventDetectorParams read{zutl::ElapsedTime(7)};
    read = defaults;
    ASSERT_TRUE(read.binUnserialize(read.payload));
    EXPECT_EQ(200, read.mProcessingInterval.mMilliseconds);
    EXPECT_TRUE(read.mSpies.empty());

    zusl::StringMap<zutl::String> supported;
    supported["stale"] = "x";
    // getSupportedSpies replaces the map's contents: the stale entry is gone, and the map equals
    // the factory catalogue.
    EXPECT_TRUE(stage->getSupportedSpies(supported));
    EXPECT_EQ(EventSpyFactory::getAllEventSpies(), supported);
    stage->release();
}

TEST_F(StageTest, RulesRunOncePerInterval)
{
    for (int64_t position : {0, 100, 200, 250, 400})
        EXPECT_TRUE(runAt(position));
    // Runs happen at 0, 200 and 400; 100 and 250 come less than 200 ms after the last run and are
    // skipped, though they still answer true.
    EXPECT_EQ((std::vector<int64_t>{0, 200, 400}), probeOf(stage, "probe").mRunPositions);
}

TEST_F(StageTest, APositionGoingBackRunsAtOnce)
{
    for (int64_t position : {0, 200, 400, 50, 100, 200, 250})
        runAt(position);
    // After the run at 400, position 50 lies behind the last run and runs at once; the next run is
    // then due at 250, so 100 and 200 are skipped.
    EXPECT_EQ((std::vector<int64_t>{0, 200, 400, 50, 250}), probeOf(stage, "probe").mRunPositions);
}

TEST_F(StageTest, TheLastFrameOfAClipAlwaysRuns)
{
    // The 0x1 flag at 100 forces a run inside the interval; 150 and 200 fall within 200 ms of that
    // run and are skipped.
    for (int64_t position : {0, 100, 150, 200, 300, 350})
        runAt(position, position == 100 ? 0x1 : 0);
    // 100 ran, so the next run is due at 300.
    EXPECT_EQ((std::vector<int64_t>{0, 100, 300}), probeOf(stage, "probe").mRunPositions);
}

TEST_F(StageTest, ChangeMarksOfSkippedFramesReachTheNextRun)
{
    runAt(0, 0x4);
    runAt(50, 0x100);
    runAt(100, 0x200 | 0x4 | 0x1000000);
    EXPECT_TRUE(runAt(200, 0x4));
    // After processing, the frame keeps only its own 0x4; the merged marks go to the rules, not to
    // the frame.
    EXPECT_EQ(0x4u, frame.mFlags);
    runAt(400, 0);
    // Traced: 0x100 from skipped frame 50 and 0x200 from skipped frame 100 join run frame 200's
    // 0x4, and the probe sees 0x304; 0x1000000 is not carried, and the run at 400 sees 0, so the
    // run at 200 cleared the carried marks.
    EXPECT_EQ((std::vector<uint32_t>{0x4, 0x304, 0}), probeOf(stage, "probe").mFlagsSeen);
}

TEST_F(StageTest, RuleStatusesGoIntoEveryFrame)
{
    ProbeSpy probe("p2");
    probe.mStatus["state"] = "armed";
    stage.addSpy(probe);
    runAt(0);
    // Each rule's status entries become frame attributes named rule:key.
    EXPECT_EQ("armed", frame.getAttribute("p2:state"));
    runAt(100);  // not a run
    // The attributes are written on skipped frames as well, so they persist between runs.
    EXPECT_EQ("armed", frame.getAttribute("p2:state"));
    // The probe has no status entries, so no attribute is added for it.
    EXPECT_EQ("", frame.getAttribute("probe:state"));
}

TEST_F(StageTest, RuleMapOperations)
{
    // Neither a plain rule nor an external input rule is added, and setSpy with a name that is not
    // held adds nothing; only the probe stays.
    EXPECT_FALSE(stage.addSpy(PlainSpy("plain")));
    EXPECT_FALSE(stage.addSpy(ExternalEventSpy("external", "")));
    EXPECT_FALSE(stage.setSpy(ProbeSpy("unknown")));
    EXPECT_EQ((std::vector<std::string>{"probe"}), namesOf(stage));

    ProbeSpy second("second");
    second.mMinDistance = 99;
    stage.addSpy(second);
    EXPECT_FALSE(stage.renameSpy("nobody", "x"));
    // Renaming onto a held name leaves a single rule: the renamed probe, with min distance 0,
    // takes the place of the earlier "second", which had 99.
    EXPECT_TRUE(stage.renameSpy("probe", "second"));
    EXPECT_EQ((std::vector<std::string>{"second"}), namesOf(stage));
    EXPECT_EQ(0u, probeOf(stage, "second").mMinDistance);

    second.mMinDistance = 5;
    // setSpy answers false, yet it replaces the held rule of that name, as the min distance of 5
    // shows.
    EXPECT_FALSE(stage.setSpy(second));
    EXPECT_EQ(5u, probeOf(stage, "second").mMinDistance);
    // Names are matched with case, so "SECOND" removes nothing.
    EXPECT_FALSE(stage.removeSpy("SECOND"));
    EXPECT_TRUE(stage.removeSpy("second"));
    EXPECT_TRUE(namesOf(stage).empty());
}

TEST_F(StageTest, EventsAreHandedOnOnce)
{
    startFrame(frame, 0);
    // Object 4 has one track point at position 0; the probe rule turns it into one event.
    putObject(frame, objectWithTrack(4, 3, {{0, box(10, 10, 10, 10)}}));
    ASSERT_TRUE(stage.processFrame(frame));
    // Processing leaves the object in the frame.
    EXPECT_TRUE(frame.getObjects().findObject(4) != nullptr);
    zusl::List<Event> first;
    zusl::List<Event> second;
    EXPECT_TRUE(stage.getEvents(first));
    // A second getEvents answers true with nothing: each event is handed on once.
    EXPECT_TRUE(stage.getEvents(second));
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ("probe", first.front().getSpyName());
    EXPECT_TRUE(second.empty());
}

TEST_F(StageTest, RequiredImagesOfAllRules)
{
    ProbeSpy a("a");
    a.mNeeds["Processed Image"] = zutl::Integer(2);
    a.mNeeds["Native Image"] = zutl::Integer(1);
    ProbeSpy b("b");
    b.mNeeds["Processed Image"] = zutl::Integer(1);
    b.mNeeds["Native Image"] = zutl::Integer(2);
    stage.addSpy(a);
    stage.addSpy(b);
    zusl::StringMap<zutl::Integer> types;
    types["Activity Image"] = zutl::Integer(8);
    // Traced: Processed Image needs of 2 and 1 come back as 3; Native Image needs of 1 and 2 come
    // back as 2 under Native-Scaled, with no Native Image key; Activity Image's 8 is left as it
    // was.
    stage.getRequiredImageTypes(types);
    EXPECT_EQ(3, types["Processed Image"].getValue());
    EXPECT_EQ(2, types["Native-Scaled"].getValue());
    EXPECT_EQ(0u, types.count("Native Image"));
    EXPECT_EQ(8, types["Activity Image"].getValue());
}

TEST_F(StageTest, ResetRunsTheNextFrameAndResetsEveryRule)
{
    runAt(0);
    stage.resetProcess();
    // After resetProcess the next frame runs regardless of the interval, though 50 is only 50 ms
    // after 0.
    runAt(50);
    const ProbeSpy probe = probeOf(stage, "probe");
    EXPECT_EQ((std::vector<int64_t>{0, 50}), probe.mRunPositions);
    // Sized on the first frame (one reset), then the stage's reset.
    EXPECT_EQ(2, probe.mResets);
}

TEST(EventDetector, ParametersReplaceTheRules)
{
    EventDetector stage;
    const Activity a("A", "", Activity::Delta, 1, 1);
    const Activity b1("B", "", Activity::Delta, 1, 1);
    const Activity b2("B", "", Activity::Threshold, 1, 1);
    // External input rules and empty holders are passed over.
    const ExternalEventSpy external("C", "");
    // Rules come back in name order, A then B; of the two named B the later one (Threshold) is
    // kept, the null holder and the external rule are dropped, and the 0 ms interval is taken.
    ASSERT_TRUE(stage.setParameters(paramsWith(0, {&b1, nullptr, &external, &a, &b2})));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), namesOf(stage));
    std::list<EventSpyFactory> spies;
    stage.getSpies(spies);
    EXPECT_EQ(Activity::Threshold, dynamic_cast<const Activity*>(spies.back().getSpy())->mType);
    EXPECT_EQ(0, stage.getProcessingInterval().mMilliseconds);

    // An empty payload takes the XML text, which reads no rule here.
    ProcessParams plain;
    plain.type = "EventDetector";
    plain.name = "EventDetector";
    // A record without a payload is accepted, and the stage ends with no rules and the 200 ms
    // default.
    ASSERT_TRUE(stage.setParameters(plain));
    EXPECT_TRUE(namesOf(stage).empty());
    EXPECT_EQ(200, stage.getProcessingInterval().mMilliseconds);
}

TEST(EventDetector, ARefusedPayloadKeepsTheRulesRunning)
{
    zutest::MemoryLogger logger;
    EventDetector stage;
    stage.setLogger(&logger);
    const Activity delta("Spy 0", "", Activity::Delta, 0, 0);
    ASSERT_TRUE(stage.setParameters(paramsWith(0, {&delta})));

    // The same record with a rule id that no class is registered for and a
    // longer interval.
    const Activity other("Spy 1", "", Activity::Delta, 0, 0);
    ProcessParams refused = paramsWith(500, {&other});
    std::vector<uint8_t> bytes = zutest::binaryOf(refused.payload);
    // The same 60-byte offset to the rule's type id as in the parameter tests; 1009 becomes 1007.
    const size_t at = 4 + 8 + 4 + 24 + 8 + 4 + 8;
    ASSERT_EQ(1009u, zusl::getU32(bytes.data() + at));
    zusl::putU32(bytes.data() + at, 1007);
    zutest::readFrom(refused.payload, bytes);
    // The refused record changes nothing: one ERR line is logged, and Spy 0 and the 0 ms interval
    // stay.
    EXPECT_FALSE(stage.setParameters(refused));

    const std::vector<std::string> lines = logger.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines.front().find("ERR "));
    EXPECT_NE(std::string::npos, lines.front().find("EventDetector: Binary parameters refused"));
    EXPECT_EQ((std::vector<std::string>{"Spy 0"}), namesOf(stage));
    EXPECT_EQ(0, stage.getProcessingInterval().mMilliseconds);

    ProcessFrame frame;
    for (int64_t position : {0, 100}) {
        startFrame(frame, position);
        putObject(frame, objectWithTrack(1, 3, {{0, box(10, 10, 10, 10)}}));
        // position / 100 extra objects are added: none at 0 and one at 100, so with object 1 the
        // counts are "1" and then "2".
        for (int i = 0; i < static_cast<int>(position / 100); ++i)
            putObject(frame, objectWithTrack(2, 3, {{0, box(50, 10, 10, 10)}}));
        // With the 0 ms interval kept, both frames run, and the surviving rule's event carries the
        // frame's object count.
        ASSERT_TRUE(stage.processFrame(frame));
        zusl::List<Event> events;
        stage.getEvents(events);
        ASSERT_EQ(1u, events.size()) << position;
        EXPECT_EQ(position == 0 ? "1" : "2", events.front().getAttribute("object-count"));
    }
}

// Every rule the stage holds logs through the stage's logger, on the
// programs' road (rules read back from the parameters' bytes) and through
// addSpy and setSpy, which still answer false as their rebuild through XML
// never succeeds: a rule's word on its own settings reaches the program's log.
TEST(EventDetector, RulesLogThroughTheStage)
{
    Activity twoPointZone("Spy 0", "", Activity::NewObject, 0, 20);
    twoPointZone.mZones.push_back(polygon({{0.1f, 0.1f}, {0.9f, 0.9f}}));
    const Direction noWindow("Spy 1", "", 90, 0, zutl::ElapsedTime(-2000), 15);
    const Idle noWait("Spy 2", "", zutl::ElapsedTime(-1000), 10);
    AssetRemovedSpy noGrid;
    noGrid.mName = "Spy 3";
    noGrid.mDetector.mRegion = polygon({{10, 10}, {20, 10}, {20, 20}});
    noGrid.mDetector.reset();
    const std::vector<const EventSpy*> rules = {&twoPointZone, &noWindow, &noWait, &noGrid};
    const char* const lines[] = {
        "ERR  Spy 0: A zone of fewer than three points contains no object.",
        "WARN Spy 1: No time window is set: directions are not evaluated.",
        "WARN Spy 2: No wait time is set: idle objects are not evaluated.",
        "WARN Spy 3: Invalid asset region",
    };

    for (const char* road : {"parameters", "addSpy", "setSpy"}) {
        SCOPED_TRACE(road);
        zutest::MemoryLogger logger;
        EventDetector stage;
        stage.setLogger(&logger);
        const std::string how = road;
        // The addSpy road starts with no rules and adds them one by one; the other two roads load
        // all four from the parameters, and the setSpy road then sets each rule again.
        ASSERT_TRUE(stage.setParameters(paramsWith(0, how == "addSpy" ? std::vector<const EventSpy*>() : rules)));
        for (const EventSpy* rule : rules) {
            if (how == "addSpy") {
                EXPECT_FALSE(stage.addSpy(*rule));
            } else if (how == "setSpy") {
                EXPECT_FALSE(stage.setSpy(*rule));
            }
        }
        ASSERT_EQ(4u, namesOf(stage).size());

        ProcessFrame frame;
        startFrame(frame, 100);
        zutest::AssetFrame grey(zutest::Asset::Present, 1);
        frame.setImage("Native Image", grey.record, 2);
        putObject(frame,
                  objectWithTrack(
                      1, 3, {{0, box(150, 110, 10, 10)}, {0, box(152, 110, 10, 10)}, {0, box(154, 110, 10, 10)}}));
        ASSERT_TRUE(stage.processFrame(frame));
        // Each line must appear exactly once per road, even on the setSpy road, where every rule
        // was set twice.
        for (const char* line : lines)
            EXPECT_EQ(1u, logger.count(line)) << line;
    }
}

// The per-frame pipeline: the MotionWarden rule goes to the stage as a plain
// ProcessParams copy and is fed frames at n x 100 ms (from n = 1: a track
// time of 0 counts as unset), the tracks stamped with the frame positions and
// the wall clock moving with them.
class PipelineTest : public ::testing::Test {
protected:
    // The wall clock's start; frame n is processed at wall time kWall0 + 100 n.
    static const int64_t kWall0 = 1700000000000;

    void SetUp() override
    {
        // A NewObject rule over the right half of the frame, for objects at most half the frame
        // wide and high, with a min distance of 20.
        Activity rule("", "", Activity::NewObject, 0, 20);
        rule.mZones.push_back(polygon({{0.5f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.5f, 1.f}}));
        rule.mMaxWidth = 0.5f;
        rule.mMaxHeight = 0.5f;
        rule.mName = "Spy 0";
        ASSERT_TRUE(stage.setParameters(paramsWith(0, {&rule})));
    }

    // Object 1 moves 8 px per frame to the right from x = 100 (it is first
    // seen at frame first); object 2 wanders in the left half.
    Object entering(uint32_t id, int first, int frameNo)
    {
        Object object;
        object.mId = id;
        object.mState = 3;
        // One track point per frame from first to frameNo, each stamped with that frame's
        // position, so each rebuilt object carries its whole history.
        for (int k = first; k <= frameNo; ++k)
            object.insert(box(100 + 8 * (k - first), 100, 20, 20), zusl::List<zutl::Integer>(),
                          zutest::positionStamp(100 * k));
        return object;
    }
    Object wandering(int frameNo)
    {
        Object object;
        object.mId = 2;
        object.mState = 3;
        for (int k = 1; k <= frameNo; ++k)
            object.insert(box(10 + 4 * k, 150, 20, 20), zusl::List<zutl::Integer>(), zutest::positionStamp(100 * k));
        return object;
    }

    zusl::List<Event> runFrame(int64_t position, int64_t wall, const std::vector<Object>& objects)
    {
        // The wall clock moves before the frame is processed, so event stamps and clean-up use
        // this frame's wall time.
        clock.setWallMilliseconds(wall);
        startFrame(frame, position);
        for (const Object& object : objects)
            putObject(frame, object);
        EXPECT_TRUE(stage.processFrame(frame));
        zusl::List<Event> events;
        // Collects only what this frame raised or updated that has not been handed out yet.
        EXPECT_TRUE(stage.getEvents(events));
        return events;
    }

    bool ruleHoldsObject(uint32_t id)
    {
        std::list<EventSpyFactory> spies;
        stage.getSpies(spies);
        // Valid only while the stage holds the one rule from SetUp, which is then the front
        // holder.
        const FrameEventSpy* rule = dynamic_cast<const FrameEventSpy*>(spies.front().getSpy());
        return rule->getObjectEvents().count(id) != 0;
    }

    zutl::ManualLogicClock clock{0, kWall0};
    EventDetector stage;
    ProcessFrame frame;
};

TEST_F(PipelineTest, AnObjectEnteringTheZoneRaisesOneEventUntilItAgesOut)
{
    uint32_t uid = 0;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const zusl::List<Event> events = runFrame(100 * n, kWall0 + 100 * n, {entering(1, 1, n), wandering(n)});
        // Centre inside the zone from frame 8, more than 20 px away from
        // frame 4, one second old at frame 11.
        if (n < 11) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(1u, events.size());
        const Event& event = events.front();
        if (n == 11)
            uid = event.mUid;
        EXPECT_EQ(uid, event.mUid);
        // The start stays at 1100 ms, the first qualifying frame, while the stop follows the
        // current position.
        EXPECT_EQ(1100, event.mStart.second.mMilliseconds);
        EXPECT_EQ(100 * n, event.mStop.second.mMilliseconds);
        // The origin names the rule under a wildcard site URL, and the object ids are looked up
        // through it: only object 1.
        EXPECT_EQ("scopara://*.localsite/*/Spy 0", event.mOrigin);
        EXPECT_EQ("ActivitySpy", event.getSpyType());
        zusl::Set<zutl::Integer> ids;
        ASSERT_TRUE(event.getObjectIDs(zutl::url(event.mOrigin), ids));
        ASSERT_EQ(1u, ids.size());
        EXPECT_EQ(1, ids.begin()->getValue());
        zusl::List<Event> again;
        // Within the same frame, a second getEvents returns nothing, although the event was
        // updated.
        EXPECT_TRUE(stage.getEvents(again));
        EXPECT_TRUE(again.empty());
    }
    ASSERT_NE(0u, uid);

    // Object 1 is gone; its event was last updated at the wall time of frame
    // 20 and is kept until exactly 15 s after it.
    const int64_t lastUpdate = kWall0 + 2000;
    // Object 1 is absent from frame 21 on; the frames at 17000 and 17100 bring wall times 15000
    // and 15001 ms after the last update, on either side of the handed-out keep time.
    EXPECT_TRUE(runFrame(2100, kWall0 + 2100, {wandering(21)}).empty());
    EXPECT_TRUE(runFrame(17000, lastUpdate + 15000, {}).empty());
    EXPECT_TRUE(ruleHoldsObject(1));
    EXPECT_TRUE(runFrame(17100, lastUpdate + 15001, {}).empty());
    // The clean also drops the rule's own record of object 1, not only the cached event.
    EXPECT_FALSE(ruleHoldsObject(1));

    // The next qualification is a new event.
    const zusl::List<Event> next = runFrame(17200, lastUpdate + 15200, {entering(1, 162, 172)});
    ASSERT_EQ(1u, next.size());
    EXPECT_NE(uid, next.front().mUid);
}

TEST_F(PipelineTest, AnObjectOutsideTheZoneRaisesNothing)
{
    for (int n = 1; n <= 30; ++n)
        EXPECT_TRUE(runFrame(100 * n, kWall0 + 100 * n, {wandering(n)}).empty()) << n;
}

}  // namespace
