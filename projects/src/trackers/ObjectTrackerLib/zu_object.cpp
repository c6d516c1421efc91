/*
 * Builds and updates a tracked object's record. Init fills a fresh record from a first box and
 * histograms. Each update takes the region matched to the object, learns from it and clears that
 * pointer. The moving variants feed running averages with per-frame changes of position and size;
 * the static variants feed them absolute positions and sizes at slower weights. The edge and
 * segment tests gate what init and update learn, and near_death decides when a record may be
 * dropped.
 */
#include "zu_object.h"

#include "zu_histogram_ops.h"

namespace {

void copyHistograms(zu_object* obj, const zu_histogram* histograms)
{
    if (histograms == nullptr)
        return;
    for (int i = 0; i < ZU_HIST_COUNT; ++i)
        obj->histograms[i] = histograms[i];
}

void setBoxes(zu_object* obj, const zu_bbox* box)
{
    obj->box = *box;
    obj->search_box = *box;
    obj->first_box = *box;
}

void startRecord(zu_object* obj, const zu_tracker_frame* in, float confidence, uint32_t id)
{
    *obj = zu_object{};
    obj->id = id;
    obj->confidence = confidence;
    obj->created = in != nullptr ? in->time : 0;
    obj->flags = ZU_OBJECT_NASCENT;
}

// Applied after either kind of update.
void finishUpdate(zu_object* obj, const zu_tracker_frame* in, const zu_region* r)
{
    obj->box = zu_region_bbox(r->box);
    ++obj->updates;
    obj->merged = r->match_count > 1 ? 1 : 0;
    obj->confidence = r->confidence;
    // Cleared so that a second update without a new match fails instead of applying the same
    // region again.
    obj->region = nullptr;
    // An object stays nascent until it has had min_track_length updates; with 3, the third update
    // clears the flag.
    if (obj->updates >= in->min_track_length)
        obj->flags &= static_cast<uint8_t>(~ZU_OBJECT_NASCENT);
}

void blendHistograms(zu_object* obj, const zu_region* r)
{
    for (int i = 0; i < ZU_HIST_COUNT; ++i)
        zu_histogram_avg(&obj->histograms[i], &r->histograms[i], 0.025f);
}

}  // namespace

zu_bbox zu_region_bbox(const zu_vertex* v)
{
    zu_bbox box{};
    if (v != nullptr) {
        box.x = static_cast<uint32_t>(v->x);
        box.y = static_cast<uint32_t>(v->y);
        box.width = static_cast<uint32_t>(v->width);
        box.height = static_cast<uint32_t>(v->height);
    }
    return box;
}

int zu_object_init(zu_object* obj, const zu_tracker_frame* in, const zu_bbox* box, const zu_histogram* histograms,
                   float confidence, uint32_t id)
{
    if (obj == nullptr || box == nullptr)
        return 0;
    startRecord(obj, in, confidence, id);
    zu_running_avg_set_weight(&obj->motion_x, 0.4f);
    zu_running_avg_set_weight(&obj->motion_y, 0.4f);
    zu_running_avg_set_weight(&obj->width_change, 0.4f);
    zu_running_avg_set_weight(&obj->height_change, 0.4f);
    zu_running_avg_set_weight(&obj->mean_width, 0.025f);
    zu_running_avg_set_weight(&obj->mean_height, 0.025f);
    // Without a frame or an image the object is flagged near the edge, which keeps its size out of
    // the averages below.
    if (in == nullptr || in->image == nullptr || zu_object_near_edge(box, in->image) == 1)
        obj->flags |= ZU_OBJECT_NEAR_EDGE;
    if (in != nullptr && in->segments != nullptr && in->segment_count != 0 &&
        zu_object_near_segment(box, in->segments, in->segment_count) == 1)
        obj->flags |= ZU_OBJECT_NEAR_OCCLUSION;
    // Sizes are sampled only for a box clear of both the image border and the segments.
    if ((obj->flags & (ZU_OBJECT_NEAR_EDGE | ZU_OBJECT_NEAR_OCCLUSION)) == 0) {
        zu_running_avg_sample(&obj->mean_width, static_cast<float>(box->width));
        zu_running_avg_sample(&obj->mean_height, static_cast<float>(box->height));
    }
    copyHistograms(obj, histograms);
    setBoxes(obj, box);
    return 1;
}

int zu_object_static_init(zu_object* obj, const zu_tracker_frame* in, const zu_bbox* box,
                          const zu_histogram* histograms, float confidence, uint32_t id)
{
    if (obj == nullptr || box == nullptr)
        return 0;
    startRecord(obj, in, confidence, id);
    // A static object uses slow weights, and its motion and change averages hold absolute position
    // and size rather than per-frame differences.
    zu_running_avg_set_weight(&obj->motion_x, 0.005f);
    zu_running_avg_set_weight(&obj->motion_y, 0.005f);
    zu_running_avg_set_weight(&obj->width_change, 0.005f);
    zu_running_avg_set_weight(&obj->height_change, 0.005f);
    zu_running_avg_set_weight(&obj->mean_width, 0.025f);
    zu_running_avg_set_weight(&obj->mean_height, 0.025f);
    zu_running_avg_sample(&obj->mean_width, static_cast<float>(box->width));
    zu_running_avg_sample(&obj->mean_height, static_cast<float>(box->height));
    copyHistograms(obj, histograms);
    setBoxes(obj, box);
    zu_running_avg_sample(&obj->motion_x, static_cast<float>(box->x));
    zu_running_avg_sample(&obj->motion_y, static_cast<float>(box->y));
    zu_running_avg_sample(&obj->width_change, static_cast<float>(box->width));
    zu_running_avg_sample(&obj->height_change, static_cast<float>(box->height));
    return 1;
}

int zu_object_update(zu_object* obj, const zu_tracker_frame* in)
{
    if (obj == nullptr || in == nullptr || obj->region == nullptr || obj->region->box == nullptr)
        return 0;
    const zu_region* r = obj->region;
    const zu_vertex* rb = r->box;
    // learn gates histogram blending and size sampling; update does not recompute the near flags
    // and reads them as they stand.
    const bool learn =
        in->always_update_histograms != 0 || (obj->flags & (ZU_OBJECT_NEAR_EDGE | ZU_OBJECT_NEAR_OCCLUSION)) == 0;
    // The differences are taken in int64 so that a move left or a shrink stays negative: a region
    // at x 95 after a box at x 100 samples -5. obj->box is still the previous box until
    // finishUpdate replaces it.
    if (obj->merged == 0 && r->match_count == 1) {
        // A detection of its own, now and last time: learn how it moves.
        zu_running_avg_sample(&obj->motion_x, static_cast<float>(static_cast<int64_t>(rb->x) - obj->box.x));
        zu_running_avg_sample(&obj->motion_y, static_cast<float>(static_cast<int64_t>(rb->y) - obj->box.y));
        zu_running_avg_sample(&obj->width_change, static_cast<float>(static_cast<int64_t>(rb->width) - obj->box.width));
        zu_running_avg_sample(&obj->height_change,
                              static_cast<float>(static_cast<int64_t>(rb->height) - obj->box.height));
        // The weight is set on every update because the shared branch lowers it to 0.01.
        zu_running_avg_set_weight(&obj->mean_width, 0.025f);
        zu_running_avg_set_weight(&obj->mean_height, 0.025f);
        if (learn) {
            blendHistograms(obj, r);
            zu_running_avg_sample(&obj->mean_width, static_cast<float>(rb->width));
            zu_running_avg_sample(&obj->mean_height, static_cast<float>(rb->height));
        }
    } else {
        // Shared detections say little about this object's own size.
        zu_running_avg_set_weight(&obj->mean_width, 0.01f);
        zu_running_avg_set_weight(&obj->mean_height, 0.01f);
        if (learn) {
            zu_running_avg_sample(&obj->mean_width, static_cast<float>(rb->width));
            zu_running_avg_sample(&obj->mean_height, static_cast<float>(rb->height));
        }
    }
    finishUpdate(obj, in, r);
    return 1;
}

int zu_object_static_update(zu_object* obj, const zu_tracker_frame* in)
{
    if (obj == nullptr || in == nullptr || obj->region == nullptr || obj->region->box == nullptr)
        return 0;
    const zu_region* r = obj->region;
    const zu_vertex* rb = r->box;
    // Only a sole match teaches a static object anything, histograms included; a shared match
    // refreshes only the box, counters and confidence.
    if (obj->merged == 0 && r->match_count == 1) {
        zu_running_avg_sample(&obj->motion_x, static_cast<float>(rb->x));
        zu_running_avg_sample(&obj->motion_y, static_cast<float>(rb->y));
        zu_running_avg_sample(&obj->width_change, static_cast<float>(rb->width));
        zu_running_avg_sample(&obj->height_change, static_cast<float>(rb->height));
        zu_running_avg_sample(&obj->mean_width, static_cast<float>(rb->width));
        zu_running_avg_sample(&obj->mean_height, static_cast<float>(rb->height));
        blendHistograms(obj, r);
    }
    finishUpdate(obj, in, r);
    return 1;
}

int zu_object_near_edge(const zu_bbox* box, const zu_image* image)
{
    if (box == nullptr || image == nullptr)
        return -1;
    // The 64-bit sums cannot wrap. In a 640-wide image, a box at x 600 with width 33 gives 640 and
    // is near the edge, while width 32 gives 639 and is not; on the left, x 6 is near and x 7 is
    // not.
    const uint64_t right = static_cast<uint64_t>(box->x) + box->width + 7;
    const uint64_t bottom = static_cast<uint64_t>(box->y) + box->height + 7;
    return (box->x <= 6 || box->y <= 6 || right >= image->width || bottom >= image->height) ? 1 : 0;
}

int zu_object_near_segment(const zu_bbox* box, const zu_segment* segments, uint32_t count)
{
    if (box == nullptr || segments == nullptr || count == 0)
        return 0;
    zu_bbox grown = *box;
    // The box is inflated with 7 for all four arguments first, and the first segment it intersects
    // answers 1.
    zu_bbox_inflate(&grown, 7, 7, 7, 7);
    for (uint32_t i = 0; i < count; ++i) {
        if (zu_bbox_intersects(&grown, &segments[i]))
            return 1;
    }
    return 0;
}

int zu_object_near_death(const zu_object* obj, uint32_t now, uint32_t limit)
{
    if (obj == nullptr)
        return 0;
    if (obj->flags & ZU_OBJECT_NASCENT)
        return 1;
    // lost_since 0 means not lost. With lost_since 100 and limit 25, now 130 gives 30 > 25 and
    // answers 1, while now 125 answers 0.
    return (obj->lost_since != 0 && now - obj->lost_since > limit) ? 1 : 0;
}
