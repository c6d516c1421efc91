// Ring of image records used by the frame-differencing detector: holds at
// most `length` records and hands out the oldest on every further push.
//
// The queue owns the records it holds (each allocated with zu_alloc) and
// their buffers; zu_deinit_queue releases them. Start from a zero record.
#pragma once

#include <cstdint>

#include "zu_image.h"

struct zu_image_queue {
    uint32_t length;   // records held at most
    zu_image** begin;  // length + 1 slots
    zu_image** end;    // one past the last slot
    zu_image** write;
    zu_image** read;  // empty when write == read
};

// Stores length and allocates length + 1 empty slots; 0 for a null queue,
// length 0, or when memory runs out ("zu_init_queue(...) - Unable to allocate
// memory for pArrayBegin.").
int zu_init_queue(zu_image_queue* queue, uint32_t length);
// Stores record; when the queue then holds length + 1 records the oldest is
// handed out through dropped, else dropped becomes null. 0 for null
// arguments or a queue without slots.
int zu_push_queue(zu_image_queue* queue, zu_image* record, zu_image** dropped);
// Number of records held (0 for null).
uint32_t zu_size_queue(const zu_image_queue* queue);
// The slot after slot, wrapping at the end.
zu_image** zu_next_next(const zu_image_queue* queue, zu_image** slot);
// Releases every held record with its buffer, the slots, and zeroes the
// queue; null is ignored.
void zu_deinit_queue(zu_image_queue* queue);
