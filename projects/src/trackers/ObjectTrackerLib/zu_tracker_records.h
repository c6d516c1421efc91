// Records of the procedural multi-object tracker: the tracked object, the
// per-class object list that owns objects and work buffers, one detection of
// the current frame (region), a candidate pairing and the input of one
// tracker call. Times are unsigned 32-bit milliseconds of the frame position;
// boxes are zu_bbox (right and bottom edges exclusive).
#pragma once

#include <cstdint>

#include "zu_alloc.h"

#include "zu_geometry.h"
#include "zu_histogram.h"
#include "zu_image.h"
#include "zu_running_avg.h"

// Object flags.
enum {
    ZU_OBJECT_NASCENT = 1,
    ZU_OBJECT_NEAR_EDGE = 2,
    ZU_OBJECT_NEAR_OCCLUSION = 4,
};

// Histogram order of objects and regions.
enum {
    ZU_HIST_TOP = 0,
    ZU_HIST_BOTTOM = 1,
    ZU_HIST_RIGHT = 2,
    ZU_HIST_LEFT = 3,
    ZU_HIST_WHOLE = 4,
    ZU_HIST_COUNT = 5,
};

struct zu_region;

// One tracked object.
struct zu_object {
    uint32_t id;
    zu_region* region;  // detection linked during the current call, else null
    zu_bbox box;
    zu_bbox search_box;  // where the object is looked for
    zu_bbox first_box;   // box at creation
    uint8_t merged;      // 1 when the region of the last update was shared
    uint8_t flags;       // ZU_OBJECT_*
    float confidence;
    float score;
    float colour_similarity;
    float width_similarity;
    float height_similarity;
    // Moving objects: averaged per-update change; static ones: averaged box.
    zu_running_avg motion_x;
    zu_running_avg motion_y;
    zu_running_avg width_change;
    zu_running_avg height_change;
    zu_running_avg mean_width;
    zu_running_avg mean_height;
    zu_histogram histograms[ZU_HIST_COUNT];
    zu_object* next;
    uint32_t lost_since;  // time of the first unmatched frame; 0 while matched
    uint32_t created;
    uint32_t updates;  // matched updates since creation
};

// One detection of the current frame.
struct zu_region {
    zu_vertex* box;  // the caller's detection; null for an empty slot
    zu_histogram histograms[ZU_HIST_COUNT];
    float confidence;
    uint8_t match_count;  // objects linked in the current call
};

// One possible pairing of an object with a region.
struct zu_candidate {
    float score;  // overlap ratio at first, then the weighed score
    float colour_similarity;
    float width_similarity;
    float height_similarity;
    zu_region* region;
    zu_object* object;
};

// The objects of one detection class and the tracker's buffers for it. The
// list owns every record on both lists and both buffers (zu_alloc).
struct zu_object_list {
    uint32_t next_id;  // 1 after initialisation
    uint32_t count;    // objects on the live list
    zu_object* live;   // newest first
    zu_object* freed;  // records dropped since the last update
    zu_candidate* candidates;
    uint32_t candidate_capacity;
    zu_region* regions;
    uint32_t region_capacity;
    int32_t is_static;
    // Records freed by earlier updates, kept for new objects so a steady scene
    // makes no heap request; released with the list.
    zu_free_list spare;
    // Entries the two buffers' blocks hold (at least their capacities): a
    // buffer that shrinks keeps its block.
    uint32_t candidate_room;
    uint32_t region_room;
};

// The input of one tracker call, valid for that call only.
struct zu_tracker_frame {
    const zu_image* image;  // histograms only from a 4-channel image
    const zu_image* mask;   // 1-channel foreground of the frame's size, or null
    zu_vertex* detections;  // linked through next
    uint32_t detection_count;
    float new_object_threshold;  // minimum confidence to start an object
    uint32_t time;
    uint32_t lost_time_limit;    // ms an unmatched object may coast
    const zu_segment* segments;  // occlusion edges in pixels, or null
    uint32_t segment_count;
    uint8_t min_track_length;  // matched updates until an object is no longer nascent
    uint8_t always_update_histograms;
    uint8_t max_merges;  // most objects that may share one detection
};
