// Procedural multi-object tracker: once per frame and detection class it
// associates the class's detections with the objects of its zu_object_list,
// updates the matched objects, coasts or drops the others and starts new
// objects from unclaimed detections.
//
// Association is greedy over a global ranking of object-detection candidates
// scored from box overlap, colour similarity of five region histograms and
// size similarity. zu_tracker_process serves lists of moving objects,
// zu_tracker_static_process static lists. The tracker keeps no state of its
// own: everything lives in the list, and the regions point at the caller's
// detections only during the call. No allocation beyond the list's (new
// objects and buffer growth), no messages.
#pragma once

#include <cstdint>

#include "zu_tracker_records.h"

// One tracking step for a moving list. 1 after a full step; 0 when the input,
// the list, the detections or the image is null, the list is static or its
// buffers cannot be sized (the list update still runs in these cases).
int zu_tracker_process(const zu_tracker_frame* in, zu_object_list* list);
// The same for a static list (0 also when the list is not static).
int zu_tracker_static_process(const zu_tracker_frame* in, zu_object_list* list);
// The five histograms (top, bottom, right and left half, whole box) of the
// box on the input's image and mask; they are left empty when the image has
// no colour. Nothing for a null pointer or image.
void zu_tracker_populate_histograms(zu_histogram* histograms, const zu_tracker_frame* in, const zu_bbox* box);
// Writes one weighed candidate for every region (of count) whose box overlaps
// the object's search box; answers how many.
uint32_t zu_track_candidates(zu_object* obj, zu_region* regions, uint32_t count, zu_candidate* candidates);
// Computes the candidate's similarities and final score.
void zu_track_weigh_confidences(zu_candidate* candidate);
// Predicted search box of a moving object: its box moved and resized by the
// averaged motion, at most half its size per frame, at least 3 pixels.
int zu_object_estimate(const zu_object* obj, zu_bbox* out);
// Search box of a static object: its averaged box, rounded.
int zu_object_static_estimate(const zu_object* obj, zu_bbox* out);
// The nascent flag (0 for null).
int zu_object_nascent(const zu_object* obj);
// Links the candidate's region to its object and copies the candidate's
// score and similarities into the object.
void zu_link_candidates(zu_candidate* candidate);
// Starts an object from every region (of the input's detection count) that
// no object claimed and whose confidence reaches the threshold.
void zu_add_new_objects(zu_object_list* list, zu_region* regions, const zu_tracker_frame* in);
