/*
 * Counts every allocation request and every byte the detection core holds, and recycles records of
 * one size through caller-owned free lists. zu_alloc writes the payload size into a header in
 * front of the block and adds it to the held-bytes counter and the peak mark. zu_dealloc and
 * zu_free_list_release read that header back through releaseBlock. A free list counts a record as
 * given back when it is listed and as a request when it is taken again, so zu_alloc_live stays
 * exact across recycling while zu_heap_count grows only on real heap calls. The counters are
 * relaxed atomics, so reading two of them is not a snapshot.
 */
#include "zu_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<uint64_t> g_allocCount{0};
std::atomic<uint64_t> g_freeCount{0};
std::atomic<uint64_t> g_heapCount{0};
std::atomic<uint64_t> g_heapBytes{0};
std::atomic<uint64_t> g_heapPeak{0};
// Number of upcoming requests to fail; zu_alloc_fail_next overwrites it, and each injected failure
// takes one away.
std::atomic<uint32_t> g_failNext{0};

// Each block carries its size in a header so zu_dealloc can keep the count
// of held bytes; the header keeps the payload aligned like malloc's.
const size_t kHeader = alignof(std::max_align_t) > sizeof(uint64_t) ? alignof(std::max_align_t) : sizeof(uint64_t);

// Takes one injected failure when any are pending.
bool takeInjectedFailure()
{
    uint32_t pending = g_failNext.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads pending when it fails, whether through another thread or
    // spuriously, so the loop retries with the fresh value and ends with false once another thread
    // has taken the last pending failure.
    while (pending != 0) {
        if (g_failNext.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

// Gives a block back to the heap and keeps the count of held bytes.
void releaseBlock(void* block)
{
    // Steps back over the header that zu_alloc wrote, so block must be a pointer that zu_alloc
    // returned.
    unsigned char* start = static_cast<unsigned char*>(block) - kHeader;
    uint64_t recorded;
    std::memcpy(&recorded, start, sizeof recorded);
    g_heapBytes.fetch_sub(recorded, std::memory_order_relaxed);
    std::free(start);
}

void notePeak(uint64_t held)
{
    uint64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    // Raises the mark only while held is above it; a failed exchange reloads peak, so a larger
    // value stored meanwhile by another thread ends the loop.
    while (held > peak && !g_heapPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}
}  // namespace

void* zu_alloc(size_t count, size_t size)
{
    if (count == 0 || size == 0)
        return nullptr;
    // Refuses requests whose bytes plus header would not fit in size_t; with a 16-byte header and
    // size 4, the largest count accepted is (SIZE_MAX - 16) / 4. size is non-zero here, so the
    // division is defined.
    if (count > (SIZE_MAX - kHeader) / size)
        return nullptr;
    // Injection is checked after the argument checks, so a refused request does not use up a
    // pending failure.
    if (takeInjectedFailure())
        return nullptr;
    const size_t bytes = count * size;
    // calloc zero-fills the header too, and the header is then overwritten with the payload size.
    auto* block = static_cast<unsigned char*>(std::calloc(1, bytes + kHeader));
    if (block == nullptr)
        return nullptr;
    const uint64_t recorded = bytes;
    std::memcpy(block, &recorded, sizeof recorded);
    g_allocCount.fetch_add(1, std::memory_order_relaxed);
    g_heapCount.fetch_add(1, std::memory_order_relaxed);
    // fetch_add returns the total before this block, so adding recorded gives the bytes held now:
    // 100 held plus a 28-byte block marks 128.
    notePeak(g_heapBytes.fetch_add(recorded, std::memory_order_relaxed) + recorded);
    return block + kHeader;
}

void zu_dealloc(void* block)
{
    if (block == nullptr)
        return;
    g_freeCount.fetch_add(1, std::memory_order_relaxed);
    releaseBlock(block);
}

uint64_t zu_alloc_count(void) { return g_allocCount.load(std::memory_order_relaxed); }

uint64_t zu_alloc_live(void)
{
    const uint64_t given_back = g_freeCount.load(std::memory_order_relaxed);
    return g_allocCount.load(std::memory_order_relaxed) - given_back;
}

uint64_t zu_heap_count(void) { return g_heapCount.load(std::memory_order_relaxed); }

uint64_t zu_heap_bytes(void) { return g_heapBytes.load(std::memory_order_relaxed); }

uint64_t zu_heap_peak(void) { return g_heapPeak.load(std::memory_order_relaxed); }

void zu_heap_reset_peak(void)
{
    g_heapPeak.store(g_heapBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void zu_alloc_fail_next(uint32_t n) { g_failNext.store(n, std::memory_order_relaxed); }

void* zu_free_list_take(zu_free_list* list, size_t size)
{
    // size must hold the link pointer that the record carries while it waits.
    if (list == nullptr || size < sizeof(void*))
        return nullptr;
    if (list->head == nullptr)
        return zu_alloc(1, size);
    // An empty list goes to zu_alloc, which makes its own injection check, so each take uses at
    // most one pending failure.
    if (takeInjectedFailure())
        return nullptr;
    void* record = list->head;
    std::memcpy(&list->head, record, sizeof(void*));
    --list->count;
    // Clears the link and whatever the previous user left, so a reused record looks like a fresh
    // zu_alloc block; the size header in front of it is not touched. It counts as a request but
    // not as a heap request.
    std::memset(record, 0, size);
    g_allocCount.fetch_add(1, std::memory_order_relaxed);
    return record;
}

void zu_free_list_give(zu_free_list* list, void* record)
{
    if (record == nullptr)
        return;
    if (list == nullptr) {
        zu_dealloc(record);
        return;
    }
    // Stores the old head in the record's first bytes; the record keeps its heap block and header,
    // so releaseBlock can free it later.
    std::memcpy(record, &list->head, sizeof(void*));
    list->head = record;
    ++list->count;
    // The record is counted as given back here, which is why release does not count it again.
    g_freeCount.fetch_add(1, std::memory_order_relaxed);
}

void zu_free_list_release(zu_free_list* list)
{
    if (list == nullptr)
        return;
    void* record = list->head;
    while (record != nullptr) {
        void* next;
        std::memcpy(&next, record, sizeof(void*));
        releaseBlock(record);  // already counted as given back when it was listed
        record = next;
    }
    list->head = nullptr;
    list->count = 0;
}
