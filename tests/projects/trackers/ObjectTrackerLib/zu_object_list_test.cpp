// Tracked objects, object lists and the candidate heap sort.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "zu_candidate.h"
#include "zu_core_test_util.h"
#include "zu_object.h"
#include "zu_object_list.h"

using zucoretest::Image;

namespace {

class Lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Argument 0 gives the moving-object list; StaticObjectsAverageTheirBox passes 1 to get a
        // static one.
        ASSERT_EQ(1, zu_object_list_init(&list, 0));
        in.image = &frame.img;
        in.time = 1000;
        // With a minimum of 2, NascentUnmatchedIsDroppedAndMatureOneMatures shows an object still
        // nascent after one matched update and mature after the second.
        in.min_track_length = 2;
        in.max_merges = 5;
        in.new_object_threshold = 0.5f;
    }
    void TearDown() override { zu_object_list_free(&list); }

    // A region over a detection box of the given size.
    zu_object* push(int32_t x, int32_t y, int32_t w = 20, int32_t h = 10)
    {
        vertices.push_back(zu_vertex{x, y, w, h, 0.75f, nullptr});
        zu_region region{};
        region.box = &vertices.back();
        region.confidence = 0.75f;
        // Returns null when the region has no box, as RemovedIdsAreNeverGivenOutAgain checks at
        // its end.
        return zu_object_list_push(&in, &list, &region);
    }
    // Makes the object mature and links it to a region over box.
    void link(zu_object* obj, zu_region* region, zu_vertex* box, uint8_t matches = 1)
    {
        region->box = box;
        // A count above one marks the detection as shared;
        // SharedDetectionUpdatesSizeSlowlyAndKeepsMotion passes 2 to get merged set on the object.
        region->match_count = matches;
        region->confidence = 0.9f;
        // An update clears obj->region after using it, so tests call link again before every
        // update that should match.
        obj->region = region;
    }

    // The 160 by 120 size fixes the borders that the edge cases below are measured against.
    Image frame{160, 120, 4, 100};
    zu_tracker_frame in{};
    zu_object_list list{};
    std::deque<zu_vertex> vertices;  // stable addresses for the regions
};

TEST_F(Lists, FreshListUpdatedWithoutRegionsStaysEmpty)
{
    EXPECT_EQ(1u, list.next_id);
    // 100 candidates and 10 regions are the starting sizes that BuffersResizeWithHysteresis never
    // shrinks below.
    EXPECT_EQ(100u, list.candidate_capacity);
    EXPECT_EQ(10u, list.region_capacity);
    EXPECT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(1u, list.next_id);
    EXPECT_EQ(0u, list.count);
    // A null input or a frame without an image makes the update fail with 0.
    EXPECT_EQ(0, zu_object_list_update(nullptr, &list));
    in.image = nullptr;
    EXPECT_EQ(0, zu_object_list_update(&in, &list));
}

TEST_F(Lists, CreationFlagsNearEdgeAndSamplesSizeOnlyInside)
{
    zu_object* inside = push(50, 40, 20, 10);
    ASSERT_NE(nullptr, inside);
    EXPECT_EQ(1u, inside->id);
    EXPECT_EQ(ZU_OBJECT_NASCENT, inside->flags);
    EXPECT_EQ(20.0f, inside->mean_width.value);
    EXPECT_EQ(10.0f, inside->mean_height.value);
    EXPECT_EQ(1000u, inside->created);
    EXPECT_EQ(0.75f, inside->confidence);
    // Moving objects weigh each motion sample by 0.4, against 0.005 for static ones.
    EXPECT_EQ(0.4f, inside->motion_x.weight);

    struct Case {
        int32_t x, y, w, h;
    };
    // Each box lies within 7 pixels of one border: x 6 on the left, y 3 at the top, 133 + 20 = 153
    // = 160 - 7 on the right, and 103 + 10 = 113 = 120 - 7 at the bottom.
    const Case nearEdge[] = {{6, 40, 20, 10}, {50, 3, 20, 10}, {133, 40, 20, 10}, {50, 103, 20, 10}};
    for (const Case& c : nearEdge) {
        zu_object* obj = push(c.x, c.y, c.w, c.h);
        ASSERT_NE(nullptr, obj);
        EXPECT_EQ(ZU_OBJECT_NASCENT | ZU_OBJECT_NEAR_EDGE, obj->flags) << c.x << "," << c.y;
        // Objects flagged near the edge do not seed their size averages, unlike the inside one
        // above.
        EXPECT_EQ(0, obj->mean_width.initialised);
    }
    EXPECT_EQ(5u, list.count);
    // Five pushes used ids 1 to 5.
    EXPECT_EQ(6u, list.next_id);
}

TEST_F(Lists, OcclusionSegmentsFlagObjectsThatTheyCross)
{
    const zu_segment segment{0, 30, 159, 30};  // horizontal line at row 30
    in.segments = &segment;
    in.segment_count = 1;
    zu_object* near = push(50, 40, 20, 10);     // grown by 7 its top edge is row 33: misses
    zu_object* crossed = push(50, 36, 20, 10);  // grown: rows 29..53, crossed
    EXPECT_EQ(ZU_OBJECT_NASCENT, near->flags);
    EXPECT_EQ(ZU_OBJECT_NASCENT | ZU_OBJECT_NEAR_OCCLUSION, crossed->flags);
    // Null segments with a nonzero count report no crossing rather than failing.
    EXPECT_EQ(0, zu_object_near_segment(&crossed->box, nullptr, 1));
    // A null box gives -1, which is distinct from 0 for "not near".
    EXPECT_EQ(-1, zu_object_near_edge(nullptr, &frame.img));
}

TEST_F(Lists, NascentUnmatchedIsDroppedAndMatureOneMatures)
{
    zu_object* obj = push(50, 40);
    zu_region region{};
    // The detection moves by 2 in x and 1 in y.
    zu_vertex next{52, 41, 20, 10, 0.9f, nullptr};
    link(obj, &region, &next);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(1u, obj->updates);
    EXPECT_TRUE(obj->flags & ZU_OBJECT_NASCENT);
    EXPECT_EQ(52u, obj->box.x);
    // The first motion sample is taken as it is: 52 - 50 = 2.
    EXPECT_EQ(2.0f, obj->motion_x.value);
    EXPECT_EQ(nullptr, obj->region);
    link(obj, &region, &next);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(2u, obj->updates);
    // Two matched updates reach min_track_length 2, so the nascent flag clears.
    EXPECT_FALSE(obj->flags & ZU_OBJECT_NASCENT);

    zu_object* young = push(90, 60);
    ASSERT_EQ(2u, list.count);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));  // neither is matched
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(young, list.freed);  // dropped records stay readable until the next update
    // The mature object is unmatched too, but it coasts instead of being dropped.
    EXPECT_EQ(obj, zu_object_list_find(&list, obj->id));
}

TEST_F(Lists, WithLostLimitZeroAMatureObjectCoastsOneFrame)
{
    zu_object* obj = push(50, 40);
    // Clearing the flags makes the object mature without any updates.
    obj->flags = 0;
    in.lost_time_limit = 0;
    in.time = 2000;
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(1u, list.count);
    // The first missed frame stamps lost_since with the current time.
    EXPECT_EQ(2000u, obj->lost_since);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));  // same time: not yet expired
    EXPECT_EQ(1u, list.count);
    in.time = 2001;
    // 2001 - 2000 = 1 exceeds the limit of 0, so the object expires; expiry needs the elapsed time
    // to be strictly above the limit.
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(0u, list.count);
}

TEST_F(Lists, UnmatchedMatureObjectNearTheBorderIsDroppedAtOnce)
{
    zu_object* inside = push(50, 40);
    // 140 + 20 = 160, past the 153 margin, so it is dropped as soon as it goes unmatched, despite
    // the 5000 ms limit.
    zu_object* border = push(140, 40);  // right edge 160 - 7 reached
    inside->flags = 0;
    border->flags = 0;
    in.lost_time_limit = 5000;
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(inside, zu_object_list_find(&list, inside->id));
    EXPECT_EQ(nullptr, zu_object_list_find(&list, border->id));
    // The coasting object's search box starts at its box x.
    EXPECT_EQ(inside->box.x, inside->search_box.x);
}

TEST_F(Lists, RemovedIdsAreNeverGivenOutAgain)
{
    push(50, 40);
    zu_object* second = push(90, 40);
    // An unknown id removes nothing and returns 0.
    EXPECT_EQ(0, zu_object_list_remove(&list, 7));
    EXPECT_EQ(2u, list.count);
    EXPECT_EQ(1, zu_object_list_remove(&list, 2));
    EXPECT_EQ(1u, list.count);
    EXPECT_EQ(second, list.freed);
    zu_object* third = push(90, 60);
    EXPECT_EQ(second, third);  // the dropped record is reused first
    // Ids keep counting from next_id, so the reused record gets 3, not the removed 2.
    EXPECT_EQ(3u, third->id);
    EXPECT_EQ(0, zu_object_list_remove(nullptr, 1));
    zu_region noBox{};
    EXPECT_EQ(nullptr, zu_object_list_push(&in, &list, &noBox));
}

TEST_F(Lists, RecordsFreedByAnUpdateServeLaterObjectsWithoutHeapRequests)
{
    zu_object* first = push(50, 40);
    zu_object* second = push(90, 40);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));  // both nascent and unmatched: dropped
    ASSERT_EQ(0u, list.count);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));  // the free list moves to the spare records
    EXPECT_EQ(nullptr, list.freed);
    // Two records dropped by one update reach spare only after the next update.
    EXPECT_EQ(2u, list.spare.count);

    // zu_alloc_count counts allocation calls, while zu_heap_count counts only those that reach the
    // heap.
    const uint64_t requests = zu_alloc_count();
    const uint64_t heap = zu_heap_count();
    zu_object* a = push(50, 60);
    zu_object* b = push(90, 60);
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first));
    EXPECT_EQ(requests + 2, zu_alloc_count());  // the call counter sees both
    EXPECT_EQ(heap, zu_heap_count());           // the heap sees neither
    // The id keeps rising across reuse, and the reused record's fields are reset (updates is 0
    // again).
    EXPECT_EQ(3u, a->id);
    EXPECT_EQ(50u, a->box.x);
    EXPECT_EQ(0u, a->updates);
    zu_object* c = push(130, 60);  // the spare records are used up
    ASSERT_NE(nullptr, c);
    // With spare empty, the third push takes one heap request.
    EXPECT_EQ(heap + 1, zu_heap_count());

    const uint64_t held = zu_heap_bytes();
    ASSERT_EQ(1, zu_object_list_update(&in, &list));  // all three dropped
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(3u, list.spare.count);
    EXPECT_EQ(held, zu_heap_bytes());  // kept, not freed
    zu_object_list_free(&list);
    // Freeing releases the three object records plus buffers still at their starting sizes: 100
    // candidates and 10 regions.
    EXPECT_EQ(held - 3 * sizeof(zu_object) - 100 * sizeof(zu_candidate) - 10 * sizeof(zu_region), zu_heap_bytes());
    ASSERT_EQ(1, zu_object_list_init(&list, 0));  // for the fixture's teardown
}

TEST_F(Lists, ShrunkBuffersKeepTheirBlocksSoSwingsCostNoHeapRequest)
{
    ASSERT_EQ(1, zu_object_list_resize_buffers(&list, 40));  // regions grow to 80
    ASSERT_EQ(80u, list.region_capacity);
    const uint64_t heap = zu_heap_count();
    // This marker shows whether shrinking clears the kept block.
    list.regions[5].confidence = 3.0f;
    // 2 is below a third of 80, so capacity halves once per call: 80 to 40, and the next call
    // gives 20.
    ASSERT_EQ(1, zu_object_list_resize_buffers(&list, 2));  // shrink to 40
    EXPECT_EQ(40u, list.region_capacity);
    EXPECT_EQ(0.0f, list.regions[5].confidence);            // zeroed like a new buffer
    ASSERT_EQ(1, zu_object_list_resize_buffers(&list, 2));  // shrink to 20
    EXPECT_EQ(20u, list.region_capacity);
    // 30 regions need 60, which still fits the 80-entry block kept from the first grow.
    ASSERT_EQ(1, zu_object_list_resize_buffers(&list, 30));  // grow to 60, within the block
    EXPECT_EQ(60u, list.region_capacity);
    EXPECT_EQ(heap, zu_heap_count());
    // 61 needs 122, which is more than the 80-entry block holds, so it takes a fresh heap block.
    ASSERT_EQ(1, zu_object_list_resize_buffers(&list, 61));  // past the block: a new one
    EXPECT_EQ(122u, list.region_capacity);
    EXPECT_EQ(heap + 1, zu_heap_count());
}

TEST_F(Lists, BuffersResizeWithHysteresis)
{
    struct Step {
        uint32_t objects;
        uint32_t regions;
        uint32_t regionCapacity;
        uint32_t candidateCapacity;
    };
    // Region trace: 12 > 10 grows to 24; 7 < 24 / 3 = 8 halves to 12; 5 is not below 4; 40 grows
    // to 80; 10 < 26.7 gives 40; 9 < 13.3 gives 20; 0 would halve to 10, the start.
    const Step steps[] = {
        {0, 12, 24, 100},  // grow to twice the need
        {0, 7, 12, 100},   // below a third: halve
        {0, 5, 12, 100},   // not below a third of 12
        {3, 40, 80, 240},  // 120 candidates needed
        {3, 10, 40, 120},  // 30 < 80: halve
        {3, 9, 20, 60},    // 27 < 40: halve again
        {3, 0, 10, 60},    // not below the starting sizes
    };
    for (const Step& s : steps) {
        // Objects are pushed before resizing because the candidate need is objects times regions:
        // 3 × 40 = 120, doubled to 240.
        while (list.count < s.objects)
            push(20 + 10 * static_cast<int32_t>(list.count), 40);
        ASSERT_EQ(1, zu_object_list_resize_buffers(&list, s.regions));
        EXPECT_EQ(s.regionCapacity, list.region_capacity) << s.regions;
        EXPECT_EQ(s.candidateCapacity, list.candidate_capacity) << s.regions;
    }
}

TEST_F(Lists, StaticObjectsAverageTheirBox)
{
    zu_object_list statics{};
    // Argument 1 gives a static list, whose objects skip the edge test and track a smoothed
    // position.
    ASSERT_EQ(1, zu_object_list_init(&statics, 1));
    vertices.push_back(zu_vertex{3, 40, 20, 10, 0.75f, nullptr});
    zu_region region{};
    region.box = &vertices.back();
    zu_object* obj = zu_object_list_push(&in, &statics, &region);
    ASSERT_NE(nullptr, obj);
    EXPECT_EQ(ZU_OBJECT_NASCENT, obj->flags);  // no edge test for static objects
    // For static objects the motion fields hold the box position (x 3, y 40), not a velocity.
    EXPECT_EQ(3.0f, obj->motion_x.value);
    EXPECT_EQ(40.0f, obj->motion_y.value);
    EXPECT_EQ(0.005f, obj->motion_x.weight);
    zu_vertex moved{5, 40, 20, 10, 0.9f, nullptr};
    link(obj, &region, &moved);
    ASSERT_EQ(1, zu_object_list_update(&in, &statics));
    // With weight 0.005, the x average moves from 3 toward the new 5: 3 × 0.995 + 5 × 0.005 =
    // 3.01.
    EXPECT_FLOAT_EQ(3.0f * 0.995f + 5.0f * 0.005f, obj->motion_x.value);
    ASSERT_EQ(1, zu_object_list_update(&in, &statics));  // unmatched static: gone
    EXPECT_EQ(0u, statics.count);
    zu_object_list_free(&statics);
}

TEST_F(Lists, SharedDetectionUpdatesSizeSlowlyAndKeepsMotion)
{
    zu_object* obj = push(50, 40, 20, 10);
    obj->flags = 0;
    zu_region region{};
    zu_vertex shared{40, 40, 40, 10, 0.9f, nullptr};
    // A match count of 2 makes the detection shared.
    link(obj, &region, &shared, 2);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(1, obj->merged);
    // A shared detection gives no motion sample, so the motion average stays uninitialised.
    EXPECT_EQ(0, obj->motion_x.initialised);
    EXPECT_EQ(0.01f, obj->mean_width.weight);
    // The size average uses the slower weight 0.01: 20 × 0.99 + 40 × 0.01 = 20.2.
    EXPECT_FLOAT_EQ(20.0f * 0.99f + 40.0f * 0.01f, obj->mean_width.value);
    // The box still follows the shared detection.
    EXPECT_EQ(40u, obj->box.x);
    // Its own detection again, but it shared last time: still no motion sample.
    zu_vertex own{42, 40, 40, 10, 0.9f, nullptr};
    link(obj, &region, &own, 1);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    EXPECT_EQ(0, obj->merged);
    EXPECT_EQ(0, obj->motion_x.initialised);
    link(obj, &region, &own, 1);
    ASSERT_EQ(1, zu_object_list_update(&in, &list));
    // Now the box moves from 42 to 42, so the first motion sample is 0.
    EXPECT_EQ(0.0f, obj->motion_x.value);
    EXPECT_EQ(1, obj->motion_x.initialised);
    // Unshared updates use the size weight 0.025, against 0.01 when the detection is shared.
    EXPECT_EQ(0.025f, obj->mean_width.weight);
}

TEST_F(Lists, NearDeathForNascentOrLongLost)
{
    zu_object* obj = push(50, 40);
    // A nascent object counts as near death whatever the times.
    EXPECT_EQ(1, zu_object_near_death(obj, 0, 100));
    obj->flags = 0;
    // lost_since 0 means the object was never lost, so even a late time gives 0.
    EXPECT_EQ(0, zu_object_near_death(obj, 5000, 100));
    obj->lost_since = 1000;
    EXPECT_EQ(0, zu_object_near_death(obj, 1100, 100));
    // 1101 - 1000 = 101 exceeds the limit of 100; 100 exactly does not.
    EXPECT_EQ(1, zu_object_near_death(obj, 1101, 100));
    EXPECT_EQ(0, zu_object_near_death(nullptr, 0, 0));
}

TEST(CandidateSort, HeapSortOrdersByAscendingScore)
{
    // Equal scores check that duplicates survive the sort.
    const float scores[] = {0.3f, 0.9f, 0.3f, 0.1f};
    zu_candidate c[4] = {};
    for (int i = 0; i < 4; ++i)
        c[i].score = scores[i];
    zu_candidate_heapsort(c, 4);
    EXPECT_EQ(0.1f, c[0].score);
    EXPECT_EQ(0.3f, c[1].score);
    EXPECT_EQ(0.3f, c[2].score);
    EXPECT_EQ(0.9f, c[3].score);
    zu_candidate one{};
    one.score = 2.0f;
    zu_candidate_heapsort(&one, 1);
    // A null array with a count of 5 must return without touching memory; a single element stays
    // as it is.
    zu_candidate_heapsort(nullptr, 5);
    EXPECT_EQ(2.0f, one.score);
}

TEST(CandidateSort, LongerArraysComeOutSorted)
{
    std::vector<zu_candidate> c(37);
    for (size_t i = 0; i < c.size(); ++i)
        c[i].score = static_cast<float>((i * 17) % 11);
    zu_candidate_heapsort(c.data(), static_cast<uint32_t>(c.size()));
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_LE(c[i - 1].score, c[i].score);
}

}  // namespace
