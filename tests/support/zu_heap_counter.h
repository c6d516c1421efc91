// A count of the requests that reach the global operator new, for tests and
// benchmarks that show how much a stretch of work allocates. Only programs
// that compile zu_heap_counter.cpp (which replaces the global operator new
// and delete) have it.
#pragma once

#include <cstdint>

namespace zutest {

// Successful operator new calls (every form) since the program started.
uint64_t heapAllocations();
// The same count for the calling thread alone.
uint64_t threadHeapAllocations();
// The bytes those calls of the calling thread asked for.
uint64_t threadHeapBytes();

}  // namespace zutest
