// The procedural multi-object tracker: association passes and prediction.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "zu_core_test_util.h"
#include "zu_object_list.h"
#include "zu_tracker.h"

using zucoretest::Detections;
using zucoretest::Image;

namespace {

// A colour frame of one colour, so every histogram matches every other.
class Tracking : public ::testing::Test {
protected:
    // Every test gets one BGR colour over the whole frame, an empty moving list, a 0.5 start
    // threshold, a 1000 ms lost limit and time starting from 0.
    void SetUp() override
    {
        frame.rectBgr(0, 0, 160, 120, 40, 60, 200);
        ASSERT_EQ(1, zu_object_list_init(&list, 0));
        in.image = &frame.img;
        in.new_object_threshold = 0.5f;
        // At 100 ms per step, a lost object survives about ten empty steps.
        in.lost_time_limit = 1000;
        in.min_track_length = 2;
        in.always_update_histograms = 1;
        in.max_merges = 5;
    }
    void TearDown() override { zu_object_list_free(&list); }

    // Each call advances the time by 100 ms before tracking, so the lost times differ from step to
    // step.
    int step(Detections& d)
    {
        in.time += 100;
        in.detections = d.head;
        in.detection_count = d.count;
        return zu_tracker_process(&in, &list);
    }
    // Starts an object at the box and tracks it until it is mature.
    zu_object* mature(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        const uint32_t id = list.next_id;
        // The first frame creates the object, and the next two matched updates reach
        // min_track_length 2.
        for (int i = 0; i < 3; ++i) {
            Detections d;
            d.add(x, y, w, h);
            EXPECT_EQ(1, step(d));
        }
        zu_object* obj = zu_object_list_find(&list, id);
        EXPECT_NE(nullptr, obj);
        EXPECT_EQ(0, zu_object_nascent(obj));
        return obj;
    }

    Image frame{160, 120, 4, 0};
    zu_tracker_frame in{};
    zu_object_list list{};
};

TEST_F(Tracking, UnclaimedConfidentDetectionStartsANascentObject)
{
    Detections d;
    // The threshold is inclusive: confidence 0.5 starts an object, while 0.49 starts none.
    d.add(20, 20, 20, 20, 0.5f).add(80, 20, 20, 20, 0.49f);
    ASSERT_EQ(1, step(d));
    ASSERT_EQ(1u, list.count);
    zu_object* obj = list.live;
    EXPECT_EQ(1u, obj->id);
    EXPECT_EQ(1, zu_object_nascent(obj));
    EXPECT_EQ(20u, obj->box.x);
    // The whole histogram counts 20 × 20 = 400 pixels, and the top one counts the upper half, 20 ×
    // 10 = 200.
    EXPECT_EQ(20u * 20u, obj->histograms[ZU_HIST_WHOLE].total);
    EXPECT_EQ(20u * 10u, obj->histograms[ZU_HIST_TOP].total);
    EXPECT_EQ(2u, list.next_id);
    Detections elsewhere;
    elsewhere.add(100, 60, 20, 20);
    ASSERT_EQ(1, step(elsewhere));
    EXPECT_EQ(1u, list.count);  // the first, nascent and unmatched, is gone
    EXPECT_EQ(2u, list.live->id);
}

TEST_F(Tracking, LockedStageStartsNoObject)
{
    // No confidence reaches FLT_MAX, so no object starts and no id is used.
    in.new_object_threshold = FLT_MAX;
    Detections d;
    d.add(20, 20, 20, 20, 1.0f);
    ASSERT_EQ(1, step(d));
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(1u, list.next_id);
}

TEST_F(Tracking, WithoutDetectionsOnlyTheListUpdateRuns)
{
    zu_object* old = mature(20, 20, 20, 20);
    Detections young;
    // The box at 20,20 goes to the mature object, and the one at 90,50 starts a nascent object.
    young.add(20, 20, 20, 20).add(90, 50, 20, 20);
    ASSERT_EQ(1, step(young));
    ASSERT_EQ(2u, list.count);
    Detections none;
    // With no detections the call returns 0, yet the list update still runs: the nascent object is
    // dropped and the mature one coasts.
    EXPECT_EQ(0, step(none));
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(old, list.live);
    EXPECT_EQ(in.time, old->lost_since);  // coasting
    EXPECT_EQ(0, zu_tracker_process(nullptr, &list));
}

TEST_F(Tracking, MatureObjectFollowsItsDetection)
{
    zu_object* obj = mature(20, 20, 20, 20);
    Detections d;
    // The detection moves by 4 in x and 1 in y.
    d.add(24, 21, 20, 20);
    ASSERT_EQ(1, step(d));
    EXPECT_EQ(24u, obj->box.x);
    EXPECT_EQ(21u, obj->box.y);
    EXPECT_EQ(0, obj->merged);
    EXPECT_GT(obj->score, 0.5f);
    // On a one-colour frame every histogram matches, so colour similarity is 1.
    EXPECT_FLOAT_EQ(1.0f, obj->colour_similarity);
    EXPECT_EQ(1u, list.count);
}

// Two mature objects overlap one detection: the better takes it in pass 1,
// the other joins in pass 2; both take its box, are marked merged and do not
// learn motion from it.
TEST_F(Tracking, TwoMatureObjectsShareOneDetection)
{
    // a spans x 20 to 40 and b spans 46 to 66; the detection at 22 to 66 overlaps both.
    zu_object* a = mature(20, 20, 20, 20);
    zu_object* b = mature(46, 20, 20, 20);
    const float motionA = a->motion_x.value;
    Detections d;
    d.add(22, 20, 44, 20);
    ASSERT_EQ(1, step(d));
    EXPECT_EQ(2u, list.count);
    for (zu_object* o : {a, b}) {
        EXPECT_EQ(22u, o->box.x);
        EXPECT_EQ(44u, o->box.width);
        EXPECT_EQ(1, o->merged);
    }
    EXPECT_EQ(motionA, a->motion_x.value);
    EXPECT_EQ(3u, list.next_id);  // the shared detection starts nothing new
}

TEST_F(Tracking, SharingStopsAtTheMaximumMerges)
{
    // The detection at 22 to 92 covers all three objects, but only two may share it.
    in.max_merges = 2;
    zu_object* a = mature(20, 20, 20, 20);
    zu_object* b = mature(46, 20, 20, 20);
    zu_object* c = mature(72, 20, 20, 20);
    Detections d;
    d.add(22, 20, 70, 20);
    ASSERT_EQ(1, step(d));
    int linked = 0;
    for (zu_object* o : {a, b, c})
        linked += o->box.width == 70u;
    EXPECT_EQ(2, linked);
    EXPECT_EQ(3u, list.count);  // the third coasts
}

// A nascent object that took a detection in pass 1 is detached in pass 3 once
// a mature object shares it; it stays unmatched and is dropped.
TEST_F(Tracking, NascentObjectDetachedFromASharedDetectionIsDropped)
{
    // The nascent object spans 60 to 80; the detection at 35 to 80 overlaps it by 20 columns and
    // the mature one by 5.
    zu_object* m = mature(20, 20, 20, 20);
    Detections start;
    start.add(20, 20, 20, 20).add(60, 20, 20, 20);
    ASSERT_EQ(1, step(start));
    zu_object* n = list.live;
    ASSERT_EQ(1, zu_object_nascent(n));
    const uint32_t nascentId = n->id;
    const uint32_t nextId = list.next_id;
    Detections d;
    d.add(35, 20, 45, 20);  // mostly over the nascent one, a little over the mature one
    ASSERT_EQ(1, step(d));
    EXPECT_EQ(nullptr, zu_object_list_find(&list, nascentId));
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(35u, m->box.x);
    EXPECT_EQ(0, m->merged);  // after the detach it holds the detection alone
    EXPECT_EQ(nextId, list.next_id);
}

TEST_F(Tracking, NascentObjectNeverJoinsATakenDetection)
{
    zu_object* m = mature(20, 20, 20, 20);
    Detections start;
    // The nascent object spans 40 to 60, and the detection at 22 to 42 overlaps it by only 2
    // columns.
    start.add(20, 20, 20, 20).add(40, 20, 20, 20);
    ASSERT_EQ(1, step(start));
    const uint32_t nascentId = list.live->id;
    Detections d;
    d.add(22, 20, 20, 20);  // close to the mature object, touching the nascent one
    ASSERT_EQ(1, step(d));
    EXPECT_EQ(nullptr, zu_object_list_find(&list, nascentId));
    EXPECT_EQ(22u, m->box.x);
    EXPECT_EQ(0, m->merged);
}

// Near the border the box is cut: only colour counts (0.4 at least), but
// pass 1 still pairs a free object with a free detection whatever the score.
TEST_F(Tracking, NearBorderObjectIsScoredByColourAlone)
{
    // x 3 is within the 7-pixel border margin, so the object is near the edge.
    zu_object* obj = mature(3, 40, 20, 20);
    ASSERT_TRUE(obj->flags & ZU_OBJECT_NEAR_EDGE);
    // Repainting columns 0 to 60 covers the object's box at 3 to 23, so its colour no longer
    // matches its histograms.
    frame.rectBgr(0, 0, 60, 120, 200, 200, 20);  // another colour
    Detections d;
    d.add(3, 40, 20, 20);
    ASSERT_EQ(1, step(d));
    // Colour similarity below 0.4 on a near-border object scores 0.
    EXPECT_EQ(0.0f, obj->score);
    EXPECT_LT(obj->colour_similarity, 0.4f);
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(0u, obj->lost_since);  // linked in pass 1 all the same
}

TEST_F(Tracking, GreyFrameScoresByOverlapAndSizeOnly)
{
    Detections first;
    first.add(20, 20, 20, 20);
    ASSERT_EQ(1, step(first));  // colour histograms in the region buffer
    // A one-channel frame yields no colour histograms.
    Image grey(160, 120, 1, 100);
    in.image = &grey.img;
    Detections d;
    d.add(30, 20, 20, 20);
    ASSERT_EQ(1, step(d));
    for (int i = 0; i < ZU_HIST_COUNT; ++i)
        EXPECT_EQ(0u, list.regions[0].histograms[i].total) << i;  // no stale colour
    zu_object* obj = list.live;
    ASSERT_NE(nullptr, obj);
    zu_candidate c[1] = {};
    zu_region region{};
    zu_vertex box{30, 20, 20, 20, 1.0f, nullptr};
    region.box = &box;
    // The search area is put over the current box, and the histograms are cleared to leave only
    // overlap and size terms.
    obj->search_box = obj->box;
    for (zu_histogram& h : obj->histograms)
        h = zu_histogram{};
    ASSERT_EQ(1u, zu_track_candidates(obj, &region, 1, c));
    // Without colour the weights are 0.2 for confidence and 0.4 each for width and height
    // similarity: 0.2 + 0.4 + 0.4 = 1.
    EXPECT_FLOAT_EQ(0.2f * 1.0f + 0.4f * 1.0f + 0.4f * 1.0f, c[0].score);
}

TEST(Weighing, SizeSimilarityOfTwoZeroSizesIsOne)
{
    zu_object obj{};
    zu_region region{};
    // Zero width and height on both sides count as similarity 1 rather than 0 / 0.
    zu_vertex box{10, 10, 0, 0, 1.0f, nullptr};
    region.box = &box;
    zu_candidate c{};
    c.score = 0.5f;
    c.object = &obj;
    c.region = &region;
    zu_track_weigh_confidences(&c);
    EXPECT_EQ(1.0f, c.width_similarity);
    EXPECT_EQ(1.0f, c.height_similarity);
    EXPECT_FALSE(std::isnan(c.score));
    // 0.2 × 0.5 + 0.4 + 0.4 = 0.9.
    EXPECT_FLOAT_EQ(0.2f * 0.5f + 0.4f + 0.4f, c.score);
}

TEST(Weighing, ColourBelowOneFifthScoresZeroAwayFromTheBorder)
{
    zu_object obj{};
    zu_region region{};
    zu_vertex box{10, 10, 20, 20, 1.0f, nullptr};
    region.box = &box;
    obj.mean_width.value = 20;
    obj.mean_height.value = 10;
    for (int i = 0; i < ZU_HIST_COUNT; ++i) {
        // The object and region fill different bins, so colour similarity is 0, below one fifth.
        obj.histograms[i].counts[1] = 1;
        obj.histograms[i].total = 1;
        region.histograms[i].counts[2] = 1;
        region.histograms[i].total = 1;
    }
    zu_candidate c{0.5f, 0, 0, 0, &region, &obj};
    zu_track_weigh_confidences(&c);
    EXPECT_EQ(0.0f, c.score);
    for (int i = 0; i < ZU_HIST_COUNT; ++i) {
        // Moving the region into the object's bin makes colour similarity 1.
        region.histograms[i].counts[1] = 1;
        region.histograms[i].counts[2] = 0;
    }
    c = zu_candidate{0.5f, 0, 0, 0, &region, &obj};
    zu_track_weigh_confidences(&c);
    // Height similarity is 1 - |20 - 10| / (20 + 10), i.e. one minus the difference over the sum.
    const float hs = 1.0f - 10.0f / 30.0f;
    // With colour the weights are 0.1 for confidence, 0.4 for colour and 0.25 each for width and
    // height: 0.05 + 0.4 + 0.25 + 0.25 × 0.667 ≈ 0.867.
    EXPECT_FLOAT_EQ(0.1f * 0.5f + 0.4f * 1.0f + 0.25f * 1.0f + 0.25f * hs, c.score);
    EXPECT_FLOAT_EQ(hs, c.height_similarity);
}

TEST(StaticTracking, UnmatchedObjectsVanishAndNoDetectionIsShared)
{
    Image frame(160, 120, 4, 150);
    zu_object_list list{};
    ASSERT_EQ(1, zu_object_list_init(&list, 1));
    zu_tracker_frame in{};
    in.image = &frame.img;
    in.new_object_threshold = 0.5f;
    // A minimum of 1 makes static objects mature after a single update.
    in.min_track_length = 1;
    in.max_merges = 5;
    Detections two;
    two.add(20, 20, 20, 20).add(44, 20, 20, 20);
    in.detections = two.head;
    in.detection_count = two.count;
    ASSERT_EQ(1, zu_tracker_static_process(&in, &list));
    ASSERT_EQ(2u, list.count);
    Detections one;
    // The detection at 22 to 62 covers both objects.
    one.add(22, 20, 40, 20);
    in.detections = one.head;
    in.detection_count = one.count;
    ASSERT_EQ(1, zu_tracker_static_process(&in, &list));
    EXPECT_EQ(1u, list.count);  // one took it, the other vanished
    EXPECT_EQ(0, list.live->merged);
    EXPECT_EQ(0, zu_tracker_process(&in, &list));  // the moving variant refuses a static list
    zu_object_list moving{};
    ASSERT_EQ(1, zu_object_list_init(&moving, 0));
    // A static process given a moving list also fails with 0.
    EXPECT_EQ(0, zu_tracker_static_process(&in, &moving));
    zu_object_list_free(&moving);
    zu_object_list_free(&list);
}

TEST(Prediction, StepIsLimitedToHalfTheSizeAndBoxesKeepThreePixels)
{
    struct Case {
        zu_bbox box;
        float mx, my, mw, mh;
        zu_bbox expected;
    };
    // The second case limits each step to half the size: x 50 + 10, y 50 + 5, width 20 + 10 and
    // height 10 + 5. The last case clamps x and y at 0, limits width to 20 - 10 = 10, and raises
    // height 4 - 2 = 2 to the 3-pixel floor.
    const Case cases[] = {
        {{50, 50, 20, 10}, 2.4f, 0.6f, 0.0f, 0.0f, {52, 51, 20, 10}},
        {{50, 50, 20, 10}, 30.0f, 30.0f, 30.0f, 30.0f, {60, 55, 30, 15}},
        {{50, 50, 20, 10}, -3.0f, -3.0f, -3.0f, -3.0f, {47, 47, 17, 7}},
        {{50, 50, 20, 10}, -0.04f, -0.4f, -0.4f, -0.6f, {50, 50, 20, 9}},  // x uses 0.05, the rest 0.5
        {{2, 1, 20, 4}, -30.0f, -30.0f, -100.0f, -100.0f, {0, 0, 10, 3}},
    };
    for (const Case& c : cases) {
        zu_object obj{};
        obj.box = c.box;
        obj.motion_x.value = c.mx;
        obj.motion_y.value = c.my;
        obj.width_change.value = c.mw;
        obj.height_change.value = c.mh;
        zu_bbox e{};
        ASSERT_EQ(1, zu_object_estimate(&obj, &e));
        EXPECT_EQ(c.expected.x, e.x) << c.mx;
        EXPECT_EQ(c.expected.y, e.y) << c.my;
        EXPECT_EQ(c.expected.width, e.width) << c.mw;
        EXPECT_EQ(c.expected.height, e.height) << c.mh;
    }
    // The static estimate rounds the averaged position (10.5 to 11, 3.49 to 3) and applies no step
    // limit; a negative size of -2 becomes 0.
    zu_object stat{};
    stat.motion_x.value = 10.5f;
    stat.motion_y.value = 3.49f;
    stat.width_change.value = -2.0f;
    stat.height_change.value = 7.0f;
    zu_bbox e{};
    ASSERT_EQ(1, zu_object_static_estimate(&stat, &e));
    EXPECT_EQ(11u, e.x);
    EXPECT_EQ(3u, e.y);
    EXPECT_EQ(0u, e.width);
    EXPECT_EQ(7u, e.height);
    // A null object makes the estimate fail with 0.
    EXPECT_EQ(0, zu_object_estimate(nullptr, &e));
}

}  // namespace
