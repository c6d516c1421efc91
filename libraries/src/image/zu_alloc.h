// The one allocation pair of the detection core and of the image record.
//
// Every buffer and record that the procedural core allocates comes from
// zu_alloc and goes back through zu_dealloc, so tests can read how many
// allocations a stretch of work made (zu_alloc_count) and prove that the
// per-frame path allocates nothing once warmed up.
//
// zu_alloc answers zero-filled memory, or null when count * size overflows,
// when either is 0, or when the system has no memory left. The functions are
// safe to call from any thread; the counter is atomic.
#pragma once

#include <cstddef>
#include <cstdint>

// Zero-filled block of count * size bytes; null on overflow, on a zero size
// and on failure. Each successful call adds one to zu_alloc_count().
void* zu_alloc(size_t count, size_t size);

// Releases a block from zu_alloc; null is ignored.
void zu_dealloc(void* block);

// Number of successful zu_alloc calls since the program started.
uint64_t zu_alloc_count(void);

// Blocks from zu_alloc not yet given back to zu_dealloc: tests read it to
// prove that an owner released what it held.
uint64_t zu_alloc_live(void);

// Test seam: the next n calls of zu_alloc fail as if memory had run out
// (0 switches the injection off). Not used by production code.
void zu_alloc_fail_next(uint32_t n);
