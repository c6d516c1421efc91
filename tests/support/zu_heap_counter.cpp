// Replaces the global operator new and delete with malloc and free plus a
// count. Compiled only into the programs that measure allocations.
#include "zu_heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Shared by all threads; relaxed order is enough because only the total is read.
std::atomic<uint64_t> gAllocations{0};
// Per-thread counts need no atomics, since each thread touches only its own.
thread_local uint64_t tAllocations = 0;
thread_local uint64_t tBytes = 0;

void* allocate(std::size_t size)
{
    // A zero-byte request asks malloc for one byte, so each success yields a distinct non-null
    // block, and failure throws as operator new must.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    // Counted only after a successful malloc; the byte total adds the requested size, so a
    // zero-byte request adds 0.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
    tBytes += size;
    return block;
}

}  // namespace

uint64_t zutest::heapAllocations() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t zutest::threadHeapAllocations() { return tAllocations; }
uint64_t zutest::threadHeapBytes() { return tBytes; }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form reuses the counting path and turns bad_alloc into nullptr.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every new form takes its block from malloc, so each delete form frees it with free; the sized
// forms ignore the size.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
