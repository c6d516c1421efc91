/*
 * Runs one tracking step over a zu_object_list in a fixed order. It sizes the list's buffers and
 * copies each detection into a region with five histograms. Each live object places a search box
 * and appends candidates for the regions it overlaps, and the candidates are ranked and linked
 * greedily. The list update then applies the links and coasts or drops the rest, and unclaimed
 * regions start objects. New objects come after the update because a new object is nascent and
 * unlinked, and the update would drop it.
 */
#include "zu_tracker.h"

#include "zu_candidate.h"
#include "zu_histogram_ops.h"
#include "zu_object.h"
#include "zu_object_list.h"

namespace {

// Float to unsigned with truncation, saturating instead of overflowing.
uint32_t truncUnsigned(float v)
{
    // Negatives and NaN fail this test and give 0; casting a float at or past 2^32 is undefined,
    // so large values saturate first.
    if (!(v > 0.0f))
        return 0;
    if (v >= 4294967040.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

uint32_t minU(uint32_t a, uint32_t b) { return a < b ? a : b; }

// a + b, stopping at the largest value instead of wrapping to a small one.
uint32_t addSat(uint32_t a, uint32_t b) { return b <= UINT32_MAX - a ? a + b : UINT32_MAX; }

// 1 - |a - b| / (a + b), and 1 when both sizes are 0 (no NaN).
float sizeSimilarity(float a, float b)
{
    // Example: sizes 40 and 60 give 1 - 20/100 = 0.8; equal sizes give 1.
    const float sum = a + b;
    if (sum == 0.0f)
        return 1.0f;
    const float diff = a > b ? a - b : b - a;
    return 1.0f - diff / sum;
}

// Fills the regions from the detections (at most count of them) and empties
// the remaining slots up to count. Answers how many were filled.
uint32_t fillRegions(const zu_tracker_frame* in, zu_object_list* list)
{
    uint32_t filled = 0;
    zu_vertex* v = in->detections;
    // Stops at whichever ends first, detection_count or the chain of detections; buffersReady has
    // made sure the buffer holds detection_count regions.
    for (; filled < in->detection_count && v != nullptr; ++filled, v = v->next) {
        zu_region* r = &list->regions[filled];
        r->match_count = 0;
        r->box = v;
        r->confidence = v->confidence;
        const zu_bbox box = zu_region_bbox(v);
        zu_tracker_populate_histograms(r->histograms, in, &box);
    }
    // When the chain is shorter than detection_count, the remaining slots get a null box, which
    // the candidate search and zu_add_new_objects skip.
    for (uint32_t i = filled; i < in->detection_count; ++i) {
        list->regions[i].box = nullptr;
        list->regions[i].match_count = 0;
    }
    return filled;
}

// Search box and the edge and occlusion flags recomputed on it.
void placeSearch(zu_object* obj, const zu_tracker_frame* in, bool isStatic)
{
    if (isStatic)
        zu_object_static_estimate(obj, &obj->search_box);
    else
        zu_object_estimate(obj, &obj->search_box);
    // Both flags are recomputed on the new search box each frame, so a flag from an earlier
    // position does not persist; the weighing reads them to choose its formula.
    obj->flags &= static_cast<uint8_t>(~(ZU_OBJECT_NEAR_EDGE | ZU_OBJECT_NEAR_OCCLUSION));
    if (zu_object_near_edge(&obj->search_box, in->image) != 0)
        obj->flags |= ZU_OBJECT_NEAR_EDGE;
    if (zu_object_near_segment(&obj->search_box, in->segments, in->segment_count) != 0)
        obj->flags |= ZU_OBJECT_NEAR_OCCLUSION;
}

bool buffersReady(const zu_tracker_frame* in, zu_object_list* list)
{
    // Each object writes at most one candidate per filled region, and at most detection_count
    // regions are filled, which bounds the candidate need checked below.
    if (!zu_object_list_resize_buffers(list, in->detection_count))
        return false;
    // The tracker never writes past the buffers, even after a failed resize.
    return list->regions != nullptr && list->region_capacity >= in->detection_count && list->candidates != nullptr &&
           static_cast<uint64_t>(list->candidate_capacity) >= static_cast<uint64_t>(list->count) * in->detection_count;
}

void associate(zu_candidate* candidates, uint32_t count, uint8_t maxMerges)
{
    // Pass 1: the best pairs of free objects and free detections.
    for (uint32_t i = count; i-- > 0;) {
        zu_candidate* c = &candidates[i];
        if (c->region->match_count == 0 && c->object->region == nullptr) {
            zu_link_candidates(c);
            c->region->match_count = 1;
        }
    }
    // Pass 2: mature objects left over may share a detection.
    for (uint32_t i = count; i-- > 0;) {
        zu_candidate* c = &candidates[i];
        if (c->object->region == nullptr && !zu_object_nascent(c->object) && c->region->match_count < maxMerges &&
            c->score > 0.0f) {
            zu_link_candidates(c);
            ++c->region->match_count;
        }
    }
    // Pass 3: a nascent object never shares. It is detached and stays
    // unmatched, so the list update drops it.
    for (uint32_t i = count; i-- > 0;) {
        zu_candidate* c = &candidates[i];
        // Example: a nascent object takes a region in pass 1 and a mature one shares it in pass 2,
        // so match_count is 2. Here the nascent link is removed and the count falls to 1, so the
        // region does not start a new object either.
        if (c->region->match_count > 1 && c->object->region == c->region && zu_object_nascent(c->object)) {
            c->object->region = nullptr;
            --c->region->match_count;
        }
    }
}

}  // namespace

void zu_tracker_populate_histograms(zu_histogram* histograms, const zu_tracker_frame* in, const zu_bbox* box)
{
    if (histograms == nullptr || in == nullptr || in->image == nullptr || box == nullptr)
        return;
    // Odd sizes leave the last column or row out of both halves. Example: width 7 gives halves of
    // 3 at x and x + 3, so column x + 6 is only in the whole-box histogram.
    const uint32_t halfWidth = box->width / 2;
    const uint32_t halfHeight = box->height / 2;
    const zu_bbox parts[ZU_HIST_COUNT] = {
        {box->x, box->y, box->width, halfHeight},                      // top
        {box->x, addSat(box->y, halfHeight), box->width, halfHeight},  // bottom
        {addSat(box->x, halfWidth), box->y, halfWidth, box->height},   // right
        {box->x, box->y, halfWidth, box->height},                      // left
        *box,                                                          // whole
    };
    for (int i = 0; i < ZU_HIST_COUNT; ++i) {
        // A grey frame counts nothing: leave no histogram of an earlier frame.
        zu_histogram_reset(&histograms[i]);
        zu_histogram_set(&histograms[i], in->image, in->mask, &parts[i]);
    }
}

uint32_t zu_track_candidates(zu_object* obj, zu_region* regions, uint32_t count, zu_candidate* candidates)
{
    if (obj == nullptr || regions == nullptr || candidates == nullptr)
        return 0;
    const zu_bbox& s = obj->search_box;
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        zu_region* region = &regions[i];
        if (region->box == nullptr)
            continue;
        const zu_bbox r = zu_region_bbox(region->box);
        // Intersection edges are computed in 64 bits so x + width cannot wrap; an empty or
        // edge-touching intersection yields no candidate.
        const uint64_t top = r.y > s.y ? r.y : s.y;
        const uint64_t left = r.x > s.x ? r.x : s.x;
        const uint64_t rRight = static_cast<uint64_t>(r.x) + r.width;
        const uint64_t sRight = static_cast<uint64_t>(s.x) + s.width;
        const uint64_t rBottom = static_cast<uint64_t>(r.y) + r.height;
        const uint64_t sBottom = static_cast<uint64_t>(s.y) + s.height;
        const uint64_t right = rRight < sRight ? rRight : sRight;
        const uint64_t bottom = rBottom < sBottom ? rBottom : sBottom;
        if (bottom <= top || right <= left)
            continue;
        const uint64_t overlap = (bottom - top) * (right - left);
        // The union is both areas minus the overlap, and a positive overlap implies both areas are
        // positive, so the division never divides by zero. Example: boxes (0,0,10,10) and
        // (5,0,10,10) give 50 / 150 = 0.33.
        const uint64_t union64 =
            static_cast<uint64_t>(r.width) * r.height - overlap + static_cast<uint64_t>(s.width) * s.height;
        zu_candidate* c = &candidates[written++];
        // score must hold the overlap ratio before weighing, which reads it as its overlap term
        // and then replaces it.
        c->score = static_cast<float>(overlap) / static_cast<float>(union64);
        c->colour_similarity = 0.0f;
        c->width_similarity = 0.0f;
        c->height_similarity = 0.0f;
        c->region = region;
        c->object = obj;
        zu_track_weigh_confidences(c);
    }
    return written;
}

void zu_track_weigh_confidences(zu_candidate* candidate)
{
    if (candidate == nullptr || candidate->object == nullptr || candidate->region == nullptr ||
        candidate->region->box == nullptr)
        return;
    const zu_object* o = candidate->object;
    const zu_region* r = candidate->region;
    const float overlap = candidate->score;
    const float ws = sizeSimilarity(o->mean_width.value, static_cast<float>(r->box->width));
    const float hs = sizeSimilarity(o->mean_height.value, static_cast<float>(r->box->height));
    float colourSum = 0.0f;
    bool colourUsable = false;
    for (int i = 0; i < ZU_HIST_COUNT; ++i) {
        colourSum += zu_histogram_compare(&o->histograms[i], &r->histograms[i]);
        colourUsable = colourUsable || (o->histograms[i].total != 0 && r->histograms[i].total != 0);
    }
    // Mean of the five histogram comparisons.
    const float cs = colourSum / 5.0f;
    float score;
    // Example with usable colour and no flag: overlap 0.5, colour 0.6, width 0.8 and height 0.9
    // give 0.05 + 0.24 + 0.2 + 0.225 = 0.715. A colour below 0.2 scores 0 whatever the overlap.
    if ((o->flags & (ZU_OBJECT_NEAR_EDGE | ZU_OBJECT_NEAR_OCCLUSION)) == 0) {
        if (colourUsable)
            score = cs < 0.2f ? 0.0f : 0.1f * overlap + 0.4f * cs + 0.25f * ws + 0.25f * hs;
        else
            score = 0.2f * overlap + 0.4f * ws + 0.4f * hs;
    } else {
        // Near the border or an occlusion the box is cut: trust colour alone.
        score = cs >= 0.4f ? cs : 0.0f;
    }
    candidate->score = score;
    candidate->colour_similarity = cs;
    candidate->width_similarity = ws;
    candidate->height_similarity = hs;
}

int zu_object_estimate(const zu_object* obj, zu_bbox* out)
{
    if (obj == nullptr || out == nullptr)
        return 0;
    const zu_bbox b = obj->box;
    const uint32_t hw = b.width / 2;
    const uint32_t hh = b.height / 2;
    const float mx = obj->motion_x.value;
    const float my = obj->motion_y.value;
    const float mw = obj->width_change.value;
    const float mh = obj->height_change.value;
    zu_bbox e{};
    // Shifts are rounded by adding 0.5 before truncation and capped at half the box size; addSat
    // keeps a growing sum from wrapping.
    if (mx >= 0.0f) {
        e.x = addSat(b.x, minU(truncUnsigned(mx + 0.5f), hw));
    } else {
        const uint32_t d = minU(truncUnsigned(0.05f - mx), hw);
        e.x = d < b.x ? b.x - d : 0;
    }
    if (my >= 0.0f) {
        e.y = addSat(b.y, minU(truncUnsigned(my + 0.5f), hh));
    } else {
        // Example: y 100, height 40 and motion -3.4: 3.9 truncates to 3, under the cap 20, so y
        // becomes 97; a shift past y stops at 0.
        const uint32_t d = minU(truncUnsigned(0.5f - my), hh);
        e.y = d < b.y ? b.y - d : 0;
    }
    if (mw >= 0.0f) {
        e.width = addSat(b.width, minU(truncUnsigned(mw + 0.5f), hw));
    } else {
        // The shrink is capped at half the width, so the subtraction cannot wrap. Example: width
        // 10 and change -7.6 give 8, capped at 5, so the width is 5; width 4 and change -3 give 2,
        // raised to 3.
        const uint32_t w = b.width - minU(truncUnsigned(0.5f - mw), hw);
        e.width = w > 3 ? w : 3;
    }
    if (mh >= 0.0f) {
        e.height = addSat(b.height, minU(truncUnsigned(mh + 0.5f), hh));
    } else {
        const uint32_t h = b.height - minU(truncUnsigned(0.5f - mh), hh);
        e.height = h > 3 ? h : 3;
    }
    *out = e;
    return 1;
}

int zu_object_static_estimate(const zu_object* obj, zu_bbox* out)
{
    if (obj == nullptr || out == nullptr)
        return 0;
    // Here the averages hold box coordinates; adding 0.5 and truncating rounds them, and a
    // negative average gives 0.
    out->x = truncUnsigned(obj->motion_x.value + 0.5f);
    out->y = truncUnsigned(obj->motion_y.value + 0.5f);
    out->width = truncUnsigned(obj->width_change.value + 0.5f);
    out->height = truncUnsigned(obj->height_change.value + 0.5f);
    return 1;
}

int zu_object_nascent(const zu_object* obj) { return obj != nullptr && (obj->flags & ZU_OBJECT_NASCENT) != 0 ? 1 : 0; }

void zu_link_candidates(zu_candidate* candidate)
{
    if (candidate == nullptr || candidate->object == nullptr)
        return;
    zu_object* obj = candidate->object;
    obj->region = candidate->region;
    obj->score = candidate->score;
    obj->colour_similarity = candidate->colour_similarity;
    obj->width_similarity = candidate->width_similarity;
    obj->height_similarity = candidate->height_similarity;
}

void zu_add_new_objects(zu_object_list* list, zu_region* regions, const zu_tracker_frame* in)
{
    if (list == nullptr || regions == nullptr || in == nullptr)
        return;
    for (uint32_t i = 0; i < in->detection_count; ++i) {
        zu_region* r = &regions[i];
        // Association leaves match_count 0 only on unclaimed regions, and pass 3 never lowers a
        // count to 0, so a region given up by a nascent object starts no object.
        if (r->box != nullptr && r->match_count == 0 && r->confidence >= in->new_object_threshold)
            zu_object_list_push(in, list, r);
    }
}

int zu_tracker_process(const zu_tracker_frame* in, zu_object_list* list)
{
    if (in == nullptr || list == nullptr || in->detections == nullptr || in->image == nullptr || list->is_static ||
        !buffersReady(in, list)) {
        // Nothing has been linked in this call, so when in, list and image are set, the update
        // coasts or drops every moving object and removes every object of a static list.
        zu_object_list_update(in, list);
        return 0;
    }
    const uint32_t regions = fillRegions(in, list);
    uint32_t candidates = 0;
    for (zu_object* obj = list->live; obj != nullptr; obj = obj->next) {
        // The search box must be placed before the candidates are written, since the overlap is
        // taken against it; each object's candidates follow the previous object's in the buffer.
        placeSearch(obj, in, false);
        candidates += zu_track_candidates(obj, list->regions, regions, list->candidates + candidates);
    }
    if (candidates != 0) {
        // One sort over all objects' candidates, so pairs are ranked against each other across
        // objects.
        zu_candidate_heapsort(list->candidates, candidates);
        associate(list->candidates, candidates, in->max_merges);
    }
    zu_object_list_update(in, list);
    zu_add_new_objects(list, list->regions, in);
    return 1;
}

int zu_tracker_static_process(const zu_tracker_frame* in, zu_object_list* list)
{
    if (in == nullptr || list == nullptr || in->detections == nullptr || in->image == nullptr || !list->is_static ||
        !buffersReady(in, list)) {
        zu_object_list_update(in, list);
        return 0;
    }
    const uint32_t regions = fillRegions(in, list);
    uint32_t candidates = 0;
    for (zu_object* obj = list->live; obj != nullptr; obj = obj->next) {
        placeSearch(obj, in, true);
        const uint32_t written = zu_track_candidates(obj, list->regions, regions, list->candidates + candidates);
        // Sorting only this object's own segment keeps the ranking per object instead of across
        // objects.
        zu_candidate_heapsort(list->candidates + candidates, written);
        candidates += written;
    }
    // One pass, last to first: the oldest object's best candidate comes first.
    for (uint32_t i = candidates; i-- > 0;) {
        zu_candidate* c = &list->candidates[i];
        // No score test and no sharing: each region goes to at most one static object, and each
        // object takes its best region still free.
        if (c->object->region == nullptr && c->region->match_count == 0) {
            zu_link_candidates(c);
            c->region->match_count = 1;
        }
    }
    zu_object_list_update(in, list);
    zu_add_new_objects(list, list->regions, in);
    return 1;
}
