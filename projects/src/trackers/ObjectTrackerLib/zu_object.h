// Life of one tracked object (zu_object): creation from a detection, update
// with the detection linked to it, and the edge, occlusion and loss tests the
// tracker applies. Functions answer 1 on success and 0 on failure; no
// allocation, no messages.
#pragma once

#include <cstdint>

#include "zu_tracker_records.h"

// Initialises a moving object: zeroes the record, sets id, confidence,
// creation time and the nascent flag, the averaging weights (motion 0.4,
// size 0.025), the near-edge and near-occlusion flags, samples the size when
// neither is set, copies the histograms (may be null) and takes the box as
// current, search and first box. 0 when the record or the box is null.
int zu_object_init(zu_object* obj, const zu_tracker_frame* in, const zu_bbox* box, const zu_histogram* histograms,
                   float confidence, uint32_t id);
// The same for a static object: motion weights 0.005, the four motion
// averages average the box itself, no edge or occlusion test.
int zu_object_static_init(zu_object* obj, const zu_tracker_frame* in, const zu_bbox* box,
                          const zu_histogram* histograms, float confidence, uint32_t id);
// Applies the linked region to a moving (static) object and clears the
// link; 0 (no change) for a null object or input or when no region is linked.
int zu_object_update(zu_object* obj, const zu_tracker_frame* in);
int zu_object_static_update(zu_object* obj, const zu_tracker_frame* in);
// 1 when the box lies within 7 pixels of the image's border, else 0; -1 for
// a null pointer.
int zu_object_near_edge(const zu_bbox* box, const zu_image* image);
// 1 when one of the segments crosses the box grown by 7 pixels on every
// side, else 0 (also for null pointers or no segments).
int zu_object_near_segment(const zu_bbox* box, const zu_segment* segments, uint32_t count);
// 1 when the object is nascent or has been lost for longer than limit.
int zu_object_near_death(const zu_object* obj, uint32_t now, uint32_t limit);
// The detection's leading fields taken as a box (a negative field becomes a
// large unsigned value, as a box far outside the image).
zu_bbox zu_region_bbox(const zu_vertex* v);
