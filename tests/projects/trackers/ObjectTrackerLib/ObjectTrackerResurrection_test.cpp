// Resurrection of lost objects and removal of false static objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTracker.h"
#include "zu_tracker_stage_test_util.h"

namespace {

using zutest::SceneFrame;
using zutest::stateOf;

// Starts from programDefaults and enables resurrection with a positive window in milliseconds; a
// window of 0 switches it off, as SwitchingResurrectionOffEmptiesTheLimbo shows.
ObjectTrackerParams resurrectionParams(int64_t window = 10000)
{
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    p.resurrectionWindow = zutl::ElapsedTime(window);
    p.resurrectionDistance = 25;
    p.resurrectionConfidence = 0.6;
    return p;
}

class ResurrectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The logger collects the tracker's messages so tests can count "Resurrecting" lines.
        tracker.setLogger(&logger);
        ASSERT_TRUE(tracker.setParameters(ProcessParams(resurrectionParams())));
    }
    // Frames every 100 ms from first to last (inclusive), each with the
    // boxes that fn gives for its time.
    template <class Fn>
    void run(int64_t first, int64_t last, Fn boxes)
    {
        // The bounds are inclusive, so run(t, t, ...) processes exactly one frame.
        for (int64_t t = first; t <= last; t += 100) {
            scene.begin(t);
            const std::vector<zuml::BoundingBox<int>> list = boxes(t);
            // Detections are added from the last box of the list to the first.
            for (auto b = list.rbegin(); b != list.rend(); ++b)
                scene.detect(b->x, b->y, b->width, b->height);
            ASSERT_TRUE(tracker.processFrame(scene.frame)) << "at " << t;
        }
    }
    // Looks in the tracker's own object list, which also holds parked objects; -100 marks an
    // absent id, the same value stateOf gives.
    int32_t trackerState(uint32_t id) const
    {
        ObjectMap all;
        tracker.getObjects(all);
        const Object* o = all.findObject(id);
        return o != nullptr ? o->mState : -100;
    }

    zutest::MemoryLogger logger;
    ObjectTracker tracker;
    SceneFrame scene;
};

typedef std::vector<zuml::BoundingBox<int>> Boxes;

zuml::BoundingBox<int> box(int x, int y, int w = 30, int h = 40) { return zuml::BoundingBox<int>(x, y, w, h); }

TEST_F(ResurrectionTest, LostObjectIsParkedAndItsIdGivenBackToANewObjectNearby)
{
    // One box moves one pixel right per 100 ms over 31 frames, ending at (130, 100) with centre
    // (145, 120).
    run(0, 3000, [](int64_t t) { return Boxes{box(100 + static_cast<int>(t / 100), 100)}; });
    ASSERT_EQ(stateOf(scene.frame, 1), 3);
    // One missed frame moves the object to state 5, a second to state 2, where it is parked yet
    // still listed in both the frame and the tracker.
    run(3100, 3100, [](int64_t) { return Boxes{}; });
    EXPECT_EQ(stateOf(scene.frame, 1), 5);
    run(3200, 3200, [](int64_t) { return Boxes{}; });
    EXPECT_EQ(stateOf(scene.frame, 1), 2) << "parked and still listed";
    EXPECT_EQ(trackerState(1), 2);

    // A new object within 25 pixels of the last box (centre 145, 120).
    run(3300, 3700, [](int64_t) { return Boxes{box(140, 110)}; });
    EXPECT_EQ(stateOf(scene.frame, 2), 3);
    EXPECT_EQ(stateOf(scene.frame, 1), 2);
    EXPECT_EQ(logger.count("Resurrecting"), 0u);
    // Object 2 was first seen at 3300, so at 3800 it is 500 ms old and takes over id 1 in state 4,
    // while id 2 leaves the frame.
    run(3800, 3800, [](int64_t) { return Boxes{box(140, 110)}; });
    EXPECT_EQ(stateOf(scene.frame, 1), 4) << "resurrected when its age reaches 500 ms";
    EXPECT_EQ(stateOf(scene.frame, 2), -100) << "the young id is gone";
    const Object* back = scene.frame.getObjects().findObject(1);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mFullTrack);
    EXPECT_EQ(back->mTrack.size(), 38u) << "both tracks";
    // The message names the parked id, the young id and the confidence.
    EXPECT_EQ(logger.count("ObjectTracker: Resurrecting 1 for 2 with 1.000000 confidence."), 1u);

    run(3900, 4000, [](int64_t) { return Boxes{box(140, 110)}; });
    // Afterwards id 1 is carried in state 3, the full-track flag drops, no further resurrection is
    // logged, and the next id stays 3 because id 2 is not handed out again.
    EXPECT_EQ(stateOf(scene.frame, 1), 3) << "state 4 lasts one frame; the C object carries the old id";
    EXPECT_FALSE(scene.frame.getObjects().findObject(1)->mFullTrack);
    EXPECT_EQ(logger.count("Resurrecting"), 1u);
    EXPECT_EQ(tracker.getNextID(), 3u);
}

TEST_F(ResurrectionTest, YoungObjectsAreNotParked)
{
    // An object seen for 2000 ms and then missed twice is removed rather than parked, unlike the
    // 3000 ms object above.
    run(0, 2000, [](int64_t) { return Boxes{box(100, 100)}; });
    run(2100, 2200, [](int64_t) { return Boxes{}; });
    EXPECT_TRUE(scene.frame.getObjects().empty()) << "2100 ms old when purged";
}

TEST_F(ResurrectionTest, OnlyYoungObjectsWithHigherIdsTakeAParkedIdentity)
{
    // Object 2 starts 20 pixels below object 1 and drives away; object 1
    // is lost where object 2 started, when object 2 is older than 5 s.
    auto scene1 = [](int64_t t) {
        Boxes b{box(40, 100, 20, 12)};
        if (t >= 100)
            b.push_back(box(40, 120 + static_cast<int>((t - 100) / 100), 20, 12));
        return b;
    };
    // Object 2 first appears at 100, so at object 1's last frame at 5500 it is already 5400 ms
    // old.
    run(0, 5500, scene1);
    run(5600, 6500, [](int64_t t) { return Boxes{box(40, 120 + static_cast<int>((t - 100) / 100), 20, 12)}; });
    // Object 1 is parked, but object 2 is too old and keeps its own id.
    EXPECT_EQ(trackerState(1), 2);
    EXPECT_EQ(stateOf(scene.frame, 2), 3);
    EXPECT_EQ(logger.count("Resurrecting"), 0u);

    // A young object whose id is below the parked one's.
    tracker.reset();
    // After reset the next new object takes id 10, which is then parked.
    tracker.setNextID(10);
    run(6600, 9600, [](int64_t) { return Boxes{box(100, 100)}; });
    run(9700, 9800, [](int64_t) { return Boxes{}; });
    ASSERT_EQ(trackerState(10), 2);
    // The newcomer in the same place gets id 5, lower than the parked 10, and does not take it
    // over, even after 1000 ms.
    tracker.setNextID(5);
    run(9900, 10900, [](int64_t) { return Boxes{box(100, 100)}; });
    EXPECT_EQ(stateOf(scene.frame, 5), 3);
    EXPECT_EQ(trackerState(10), 2);
    EXPECT_EQ(logger.count("Resurrecting"), 0u);
}

TEST_F(ResurrectionTest, EqualSimilarityGivesTheOlderParkedIdentity)
{
    // The two boxes are 25 pixels apart vertically; the upper one ends at 2900 and the lower at
    // 3100, so both are parked by 3300.
    auto pair = [](int64_t t) {
        Boxes b;
        if (t <= 2900)
            b.push_back(box(100, 100, 20, 12));
        b.push_back(box(100, 125, 20, 12));
        return b;
    };
    run(0, 3100, pair);
    run(3200, 3300, [](int64_t) { return Boxes{}; });
    ASSERT_EQ(trackerState(1), 2);
    ASSERT_EQ(trackerState(2), 2);
    // The newcomer's centre y of 118 is 12 pixels from the upper centre at 106 and 13 from the
    // lower at 131; id 1 takes it.
    run(3400, 3900, [](int64_t) { return Boxes{box(100, 112, 20, 12)}; });
    EXPECT_EQ(stateOf(scene.frame, 1), 4);
    EXPECT_EQ(stateOf(scene.frame, 2), 2);
    EXPECT_EQ(logger.count("Resurrecting 1 for 3"), 1u);
}

TEST(Resurrection, GreaterColourSimilarityWinsOverAge)
{
    zutest::MemoryLogger logger;
    ObjectTracker tracker;
    tracker.setLogger(&logger);
    // The same scene as the previous test, with colour histograms on.
    ObjectTrackerParams p = resurrectionParams();
    p.advancedHistograms = 1;
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));

    // Red above, blue below; the newcomer between them is blue.
    zu_image bgry{};
    zu_resize_image(&bgry, 320, 240, 4, 0);
    auto paint = [&](int y0, int y1, uint8_t b, uint8_t r) {
        for (int y = y0; y < y1; ++y)
            for (int x = 100; x < 120; ++x) {
                uint8_t* px = bgry.data + (static_cast<size_t>(y) * 320 + x) * 4;
                px[0] = b;
                px[1] = 30;
                px[2] = r;
            }
    };
    // Rows 100 to 111 of columns 100 to 119 are red, covering object 1's box; rows 112 to 136 are
    // blue, covering both object 2's box (rows 125 to 136) and the newcomer's (rows 112 to 123).
    paint(100, 112, 30, 200);
    paint(112, 137, 200, 30);
    zu_image foreground{};
    zu_resize_image(&foreground, 320, 240, 1, 255);

    SceneFrame scene;
    // Images are set on every frame so each object's stored histogram follows its own colour.
    for (int64_t t = 0; t <= 3900; t += 100) {
        scene.begin(t);
        scene.frame.setBGRY("Native Image", bgry);
        scene.frame.setImage("Processed Image", foreground, 2);
        if (t >= 3400)
            scene.detect(100, 112, 20, 12);
        if (t <= 3100)
            scene.detect(100, 125, 20, 12);
        if (t <= 2900)
            scene.detect(100, 100, 20, 12);
        ASSERT_TRUE(tracker.processFrame(scene.frame)) << t;
    }
    // The blue newcomer matches object 2's histogram with confidence 1, so id 2 wins where id 1
    // won on geometry alone.
    EXPECT_EQ(stateOf(scene.frame, 2), 4) << "the blue one";
    EXPECT_EQ(stateOf(scene.frame, 1), 2);
    EXPECT_EQ(logger.count("Resurrecting 2 for 3 with 1.000000 confidence."), 1u);
    zu_free_image(&bgry);
    zu_free_image(&foreground);
}

TEST_F(ResurrectionTest, SwitchingResurrectionOffEmptiesTheLimbo)
{
    run(0, 3000, [](int64_t) { return Boxes{box(100, 100)}; });
    run(3100, 3200, [](int64_t) { return Boxes{}; });
    ASSERT_EQ(trackerState(1), 2);
    // A zero window turns resurrection off, and setParameters drops the parked object at once.
    ASSERT_TRUE(tracker.setParameters(ProcessParams(resurrectionParams(0))));
    EXPECT_EQ(trackerState(1), -100);
    run(3300, 3900, [](int64_t) { return Boxes{box(100, 100)}; });
    // The returning box gets a fresh id 2 instead of id 1.
    EXPECT_EQ(stateOf(scene.frame, 2), 3);
    EXPECT_EQ(logger.count("Resurrecting"), 0u);
}

TEST_F(ResurrectionTest, LimboWindowDropsOldEntries)
{
    // Parked entries now expire 1000 ms after their newest node.
    ASSERT_TRUE(tracker.setParameters(ProcessParams(resurrectionParams(1000))));
    run(0, 3000, [](int64_t) { return Boxes{box(100, 100)}; });
    run(3100, 3200, [](int64_t) { return Boxes{}; });
    ASSERT_EQ(trackerState(1), 2);
    // The box at x 200 is 100 pixels away, too far for id 1; by 4200 more than 1000 ms have passed
    // since id 1's last detection at 3000, and its entry is gone.
    run(3300, 4200, [](int64_t) { return Boxes{box(200, 100)}; });
    EXPECT_EQ(trackerState(1), -100) << "more than one window after its newest node";
    EXPECT_EQ(trackerState(2), 3);
}

// A sibling stage that judges static objects with a fixed answer.
class FakeBackground : public VideoProcess, public AdaptiveBackground {
public:
    // Answers a query for AdaptiveBackground with itself and passes every other interface query to
    // VideoProcess.
    bool supports(const char* iid, zupl::Plugin** out) override
    {
        if (out != nullptr && zupl::isInterface(iid, AdaptiveBackground::kInterfaceId)) {
            *out = static_cast<AdaptiveBackground*>(this);
            return true;
        }
        return VideoProcess::supports(iid, out);
    }
    // The tracker's sibling list owns the fake and frees it through this.
    void release() override { delete this; }
    zutl::String getProcessType() const override { return "FakeBackground"; }
    void resetProcess() override {}
    // Records each query's box, level and class and returns the configured answer; produces set to
    // false stands for a query that yields nothing.
    bool getFalseConfidence(ProcessFrame&, const zutl::String& className, const zuml::BoundingBox<int>& box, int level,
                            float& confidence) override
    {
        ++queries;
        lastBox = box;
        lastLevel = level;
        lastClass = className;
        confidence = answer;
        return produces;
    }

    int queries = 0;
    float answer = 0.2f;
    bool produces = true;
    zuml::BoundingBox<int> lastBox;
    int lastLevel = 0;
    std::string lastClass;

protected:
    bool onProcessFrame(ProcessFrame&) override { return true; }
};

class FalseObjectTest : public testing::Test {
protected:
    // removeFalseObjects turns the queries on; the siblings start with a null pointer before the
    // fake, and activity is a 320 x 240 image set to 255.
    void SetUp() override
    {
        ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
        p.removeFalseObjects = 1;
        ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));
        fake = new FakeBackground;
        VideoProcess::ProcessList siblings;
        siblings.push_back(zupl::PluginPtr<VideoProcess>());
        siblings.push_back(zupl::PluginPtr<VideoProcess>(fake));
        EXPECT_TRUE(tracker.setProcesses(siblings));
        zu_resize_image(&activity, 320, 240, 1, 255);
    }
    void TearDown() override { zu_free_image(&activity); }

    void begin(int64_t t)
    {
        scene.begin(t);
        scene.frame.setImage("Activity Image", activity, 2);
    }
    // Indexes with a row width of 320, the width of the image that begin sets.
    uint8_t activityAt(int x, int y)
    {
        const zuil::FlatImage<1>& img = scene.frame.getMultiImage("Activity Image").getFlatGray();
        return img.mImage.data[y * 320 + x];
    }
    // "(none)" means the object is missing, and "" means it has no such attribute.
    std::string falseConfidence(uint32_t id)
    {
        const Object* o = scene.frame.getObjects().findObject(id);
        return o != nullptr ? std::string(o->getAttribute("False Confidence")) : std::string("(none)");
    }

    ObjectTracker tracker;
    FakeBackground* fake = nullptr;  // owned through the tracker's sibling pointer
    SceneFrame scene;
    zu_image activity{};
};

TEST_F(FalseObjectTest, StaticObjectsAreJudgedOnTheirGrownBox)
{
    begin(0);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    EXPECT_EQ(fake->queries, 1);
    // The query uses level 5 and the detection's class, and the box grows 2 pixels on every side:
    // (100, 100, 30, 40) becomes (98, 98, 34, 44).
    EXPECT_EQ(fake->lastLevel, 5);
    EXPECT_EQ(fake->lastClass, "Static");
    EXPECT_EQ(fake->lastBox.x, 98);
    EXPECT_EQ(fake->lastBox.y, 98);
    EXPECT_EQ(fake->lastBox.width, 34);
    EXPECT_EQ(fake->lastBox.height, 44);
    EXPECT_EQ(falseConfidence(1), "0.200000");

    // A box at the corner is clipped to the frame.
    begin(100);
    // Growing (0, 0, 30, 40) gives (-2, -2, 34, 44), which is clipped to (0, 0, 32, 42).
    scene.detect(0, 0, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    EXPECT_EQ(fake->lastBox.x, 0);
    EXPECT_EQ(fake->lastBox.y, 0);
    EXPECT_EQ(fake->lastBox.width, 32);
    EXPECT_EQ(fake->lastBox.height, 42);
}

TEST_F(FalseObjectTest, StaticObjectUnderATrackedMovingObjectIsNotJudged)
{
    // Object 1 is tracked over three frames; at 200 ms two static boxes appear, one inside it and
    // one apart from it.
    for (int64_t t = 0; t <= 200; t += 100) {
        begin(t);
        scene.detect(100, 100, 30, 40);
        if (t == 200) {
            scene.detect(110, 110, 10, 10, 1.0f, "Static");
            scene.detect(200, 100, 30, 40, 1.0f, "Static");
        }
        ASSERT_TRUE(tracker.processFrame(scene.frame));
    }
    ASSERT_EQ(stateOf(scene.frame, 1), 3);
    EXPECT_EQ(falseConfidence(2), "0.200000");
    EXPECT_EQ(falseConfidence(3), "") << "overlapped: no attribute";
    // Only the free static box, id 2, is queried.
    EXPECT_EQ(fake->queries, 1);
}

TEST_F(FalseObjectTest, SameBoxIsAskedAboutOnceAFrame)
{
    begin(0);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // Two identical boxes in one frame share one query and its answer.
    EXPECT_EQ(fake->queries, 1);
    EXPECT_EQ(falseConfidence(1), "0.200000");
    EXPECT_EQ(falseConfidence(2), "0.200000");

    // A query that produced nothing is not cached and leaves the averages.
    fake->produces = false;
    fake->answer = 0.9f;
    begin(100);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // Both boxes are queried because a failed answer is not cached, making three queries so far,
    // and the stored 0.2 averages are unchanged.
    EXPECT_EQ(fake->queries, 3);
    EXPECT_EQ(falseConfidence(1), "0.200000");
    EXPECT_EQ(falseConfidence(2), "0.200000");
}

TEST_F(FalseObjectTest, HighConfidenceRemovesTheObjectAndBlanksOnlyFreshlyJudgedBoxes)
{
    fake->answer = 0.9f;
    begin(0);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // The object answered 0.9 goes in the frame it is judged, and its grown box, columns 98 to 131
    // and rows 98 to 141, is zeroed in the activity image, while pixels just outside stay 255.
    EXPECT_EQ(stateOf(scene.frame, 1), -100) << "removed in the same frame";
    EXPECT_EQ(activityAt(98, 98), 0);
    EXPECT_EQ(activityAt(131, 141), 0);
    EXPECT_EQ(activityAt(132, 141), 255);
    EXPECT_EQ(activityAt(97, 120), 255);

    // An object with a low average keeps its state; a new one with the same
    // box takes the cached answer and goes, but its box is not blanked.
    fake->answer = 0.1f;
    begin(100);
    scene.detect(200, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // An answer of 0.1 keeps object 2 in state 1.
    ASSERT_EQ(stateOf(scene.frame, 2), 1);
    fake->answer = 0.9f;
    begin(200);
    scene.detect(200, 100, 30, 40, 1.0f, "Static");
    scene.detect(200, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // Object 2's average keeps 0.9 of its old 0.1 and takes 0.1 of the new 0.9, giving 0.18, so it
    // stays. Object 3 takes the cached 0.9 without a query (three in all) and is removed, but its
    // box is not blanked, since only a fresh query blanks.
    EXPECT_EQ(falseConfidence(2), "0.180000");
    EXPECT_EQ(stateOf(scene.frame, 3), -100);
    EXPECT_EQ(activityAt(210, 120), 255);
    EXPECT_EQ(fake->queries, 3);
}

TEST_F(FalseObjectTest, SmallerActivityImageIsBlankedOnlyWhereItHasPixels)
{
    zu_image small{};
    // A 110 x 110 activity image covers only part of the grown box (columns 98 to 131, rows 98 to
    // 141).
    zu_resize_image(&small, 110, 110, 1, 255);
    fake->answer = 0.9f;
    scene.begin(0);
    scene.frame.setImage("Activity Image", small, 2);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    EXPECT_EQ(stateOf(scene.frame, 1), -100);
    const zuil::FlatImage<1>& img = scene.frame.getMultiImage("Activity Image").getFlatGray();
    ASSERT_EQ(img.getWidth(), 110u);
    // Pixel (109, 109), inside both the box and the image, is zeroed; row 97, above the box, keeps
    // 255.
    EXPECT_EQ(img.mImage.data[109 * 110 + 109], 0);
    EXPECT_EQ(img.mImage.data[97 * 110 + 109], 255);
    zu_free_image(&small);
}

TEST_F(FalseObjectTest, NothingHappensWithoutTheActivityImage)
{
    scene.begin(0);
    scene.detect(100, 100, 30, 40, 1.0f, "Static");
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    // Without an "Activity Image" the background is never asked and no attribute is set.
    EXPECT_EQ(fake->queries, 0);
    EXPECT_EQ(falseConfidence(1), "");
}

}  // namespace
