// The one allocation pair of the detection core and of the image record.
//
// Every buffer and record that the procedural core allocates comes from
// zu_alloc (or from a free list below) and goes back through zu_dealloc, so
// tests can read how many requests a stretch of work made (zu_alloc_count)
// and how many of them reached the heap (zu_heap_count), and prove that the
// per-frame path allocates nothing once warmed up.
//
// zu_alloc answers zero-filled memory, or null when count * size overflows,
// when either is 0, or when the system has no memory left. The functions are
// safe to call from any thread; the counters are atomic.
#pragma once

#include <cstddef>
#include <cstdint>

// Zero-filled block of count * size bytes; null on overflow, on a zero size
// and on failure. Each successful call adds one to zu_alloc_count() and to
// zu_heap_count().
void* zu_alloc(size_t count, size_t size);

// Releases a block from zu_alloc; null is ignored.
void zu_dealloc(void* block);

// Number of successful requests (zu_alloc and zu_free_list_take) since the
// program started.
uint64_t zu_alloc_count(void);

// Records handed out (zu_alloc or a free list) and not yet given back
// (zu_dealloc or a free list): tests read it to prove that an owner released
// what it held.
uint64_t zu_alloc_live(void);

// Number of those requests that reached the heap (a free list that had a
// record to give does not count here).
uint64_t zu_heap_count(void);

// Bytes of zu_alloc blocks held right now, and the most held at once since
// the program started or since the last zu_heap_reset_peak (which sets the
// mark to what is held now).
uint64_t zu_heap_bytes(void);
uint64_t zu_heap_peak(void);
void zu_heap_reset_peak(void);

// Test seam: the next n requests fail as if memory had run out (0 switches
// the injection off). Not used by production code.
void zu_alloc_fail_next(uint32_t n);

// A free list of records of one size, so records that come and go every
// frame are recycled instead of going back to the heap. The record's first
// bytes hold the link while it waits. The owner keeps the list in its own
// state (start from a zero record), uses it from one thread at a time and
// releases it with zu_free_list_release.
struct zu_free_list {
    void* head;
    uint32_t count;  // records waiting
};

// A zero-filled record of size bytes (at least a pointer's size): the
// list's newest waiting record, or a new one from zu_alloc when it is empty.
// Counts as one request in zu_alloc_count, and fails like zu_alloc when a
// failure is injected.
void* zu_free_list_take(zu_free_list* list, size_t size);
// Puts a record from zu_free_list_take or zu_alloc (of the list's record
// size) on the list; null is ignored.
void zu_free_list_give(zu_free_list* list, void* record);
// Gives every waiting record back to the heap and empties the list.
void zu_free_list_release(zu_free_list* list);
