// The objects of one detection class (zu_object_list): creation, lookup,
// removal, the per-call update that applies the tracker's matches, and the
// tracker's region and candidate buffers.
//
// The list owns every object record (live list, free list and spare
// records) and both buffers, all from zu_alloc. Records dropped in a call
// wait on the free list (still readable) until the next update frees them
// into the list's spare records; objects created in the same call reuse
// them first, later ones take spare records before asking the heap. The
// buffers are kept between calls and resized with hysteresis, so a steady
// scene makes no heap request per frame.
// Start from a zero record; functions answer 1 on success and 0 on failure.
#pragma once

#include <cstdint>

#include "zu_tracker_records.h"

// next id 1, no objects, buffers of 100 candidates and 10 regions, the
// static flag. 0 for a null list or when the buffers cannot be allocated
// (the list is then left without buffers).
int zu_object_list_init(zu_object_list* list, int32_t isStatic);
// Frees every record and both buffers and zeroes the list; null is ignored.
void zu_object_list_free(zu_object_list* list);
// Grows the region buffer to 2n when it holds fewer than n, and the
// candidate buffer to 2 * objects * n when it holds fewer; halves either
// (not below its initial size) when less than a third is needed. 0 for a
// null list or when memory runs out (the buffers then keep their size).
int zu_object_list_resize_buffers(zu_object_list* list, uint32_t regions);
// Creates an object from the region (the free list's head record, else a
// spare record, else a new one) with the next id and puts it at the head of the live list. The id is
// used up even on failure. Null for null arguments or no record.
zu_object* zu_object_list_push(const zu_tracker_frame* in, zu_object_list* list, zu_region* region);
// The live object with this id, or null.
zu_object* zu_object_list_find(const zu_object_list* list, uint32_t id);
// Moves the object that *link points at from the live list to the free list.
int zu_object_list_erase(zu_object_list* list, zu_object** link);
// Like erase, for the live object with this id; 0 when there is none.
int zu_object_list_remove(zu_object_list* list, uint32_t id);
// Moves the free list to the spare records, then updates every linked object, drops the
// unmatched nascent, expired, near-edge and near-occlusion ones (all
// unmatched ones of a static list) and lets the rest coast. 0 without any
// change for a null input, list or image.
int zu_object_list_update(const zu_tracker_frame* in, zu_object_list* list);
