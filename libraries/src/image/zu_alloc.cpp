#include "zu_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
std::atomic<uint64_t> g_allocCount{0};
std::atomic<uint64_t> g_freeCount{0};
std::atomic<uint32_t> g_failNext{0};

// Takes one injected failure when any are pending.
bool takeInjectedFailure() {
  uint32_t pending = g_failNext.load(std::memory_order_relaxed);
  while (pending != 0) {
    if (g_failNext.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed))
      return true;
  }
  return false;
}
}  // namespace

void* zu_alloc(size_t count, size_t size) {
  if (count == 0 || size == 0)
    return nullptr;
  if (count > SIZE_MAX / size)
    return nullptr;
  if (takeInjectedFailure())
    return nullptr;
  void* block = std::calloc(count, size);
  if (block != nullptr)
    g_allocCount.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void zu_dealloc(void* block) {
  if (block != nullptr)
    g_freeCount.fetch_add(1, std::memory_order_relaxed);
  std::free(block);
}

uint64_t zu_alloc_count(void) {
  return g_allocCount.load(std::memory_order_relaxed);
}

uint64_t zu_alloc_live(void) {
  const uint64_t freed = g_freeCount.load(std::memory_order_relaxed);
  return g_allocCount.load(std::memory_order_relaxed) - freed;
}

void zu_alloc_fail_next(uint32_t n) {
  g_failNext.store(n, std::memory_order_relaxed);
}
