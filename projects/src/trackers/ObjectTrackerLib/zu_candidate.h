// Heap sort of tracker candidates by score. Equal scores are never swapped
// by a sift, so the order of equal scores is the one the sort leaves, which
// the tracker relies on to stay deterministic.
#pragma once

#include <cstdint>

#include "zu_tracker_records.h"

// Moves the element at start down the max-heap held in [start, end].
void zu_candidate_siftdown(zu_candidate* candidates, uint32_t start, uint32_t end);
// Turns the array into a max-heap by score.
void zu_candidate_heapify(zu_candidate* candidates, uint32_t count);
// Sorts by ascending score; nothing for fewer than 2 elements or null.
void zu_candidate_heapsort(zu_candidate* candidates, uint32_t count);
