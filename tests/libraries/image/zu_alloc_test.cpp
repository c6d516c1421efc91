/*
 * Tests the counting allocator and the free lists and vertex pool built on it. zu_alloc_count
 * counts every successful request, whether served by the heap or by a list, while zu_heap_count
 * counts only heap blocks, and zu_heap_bytes and zu_heap_peak follow the bytes held.
 * zu_alloc_fail_next makes the coming requests fail. Each test reads the counters first and
 * compares differences, so earlier tests do not matter.
 */
#include "zu_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "zu_image.h"

TEST(ZuAlloc, CountsSuccessfulAllocationsAndZeroFills)
{
    const uint64_t before = zu_alloc_count();
    auto* p = static_cast<uint8_t*>(zu_alloc(16, 4));
    ASSERT_NE(nullptr, p);
    // zu_alloc(16, 4) asks for 16 elements of 4 bytes, so all 64 bytes must read zero.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0, p[i]);
    EXPECT_EQ(before + 1, zu_alloc_count());
    zu_dealloc(p);
    // Freeing null is accepted and does not move the count.
    zu_dealloc(nullptr);
    EXPECT_EQ(before + 1, zu_alloc_count());
}

TEST(ZuAlloc, RefusesOverflowAndZeroSizesWithoutCounting)
{
    const uint64_t before = zu_alloc_count();
    // (SIZE_MAX / 2 + 1) * 2 exceeds SIZE_MAX, so the overflowing product must give null rather
    // than a small block.
    EXPECT_EQ(nullptr, zu_alloc(SIZE_MAX / 2 + 1, 2));
    EXPECT_EQ(nullptr, zu_alloc(0, 8));
    EXPECT_EQ(nullptr, zu_alloc(8, 0));
    EXPECT_EQ(before, zu_alloc_count());
}

TEST(ZuAlloc, InjectedFailuresAreTakenOneByOne)
{
    // The two injected failures are used up by the next two requests, and the third succeeds.
    zu_alloc_fail_next(2);
    EXPECT_EQ(nullptr, zu_alloc(1, 1));
    EXPECT_EQ(nullptr, zu_alloc(1, 1));
    void* p = zu_alloc(1, 1);
    EXPECT_NE(nullptr, p);
    zu_dealloc(p);
}

TEST(ZuAlloc, EnsureWithUnchangedSizesAllocatesNothing)
{
    zu_image img{};
    ASSERT_EQ(1, zu_ensure_image(&img, 320, 240, 1));
    zu_image work{};
    ASSERT_EQ(1, zu_ensure_image(&work, 320, 240, 1));
    // The counter is read after both images are sized, so the loop must reuse buffers: ensure with
    // equal sizes, and erosion and dilation in place with a matching work image, request nothing
    // new.
    const uint64_t before = zu_alloc_count();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(1, zu_ensure_image(&img, 320, 240, 1));
        ASSERT_EQ(1, zu_erode_image(&img, &img, &work));
        ASSERT_EQ(1, zu_dilate_image(&img, &img, &work));
    }
    EXPECT_EQ(before, zu_alloc_count());
    zu_free_image(&img);
    zu_free_image(&work);
}

TEST(ZuAlloc, HeldBytesAndTheirPeakFollowEveryBlock)
{
    zu_heap_reset_peak();
    const uint64_t held = zu_heap_bytes();
    void* a = zu_alloc(100, 3);
    void* b = zu_alloc(1, 7);
    // 100 * 3 + 1 * 7 = 307 bytes held above the starting amount.
    EXPECT_EQ(held + 307, zu_heap_bytes());
    zu_dealloc(a);
    EXPECT_EQ(held + 7, zu_heap_bytes());
    // The peak keeps 307 after a is freed, and the reset lowers it to what is held now, 7.
    EXPECT_EQ(held + 307, zu_heap_peak());
    zu_heap_reset_peak();
    EXPECT_EQ(held + 7, zu_heap_peak());
    zu_dealloc(b);
    EXPECT_EQ(held, zu_heap_bytes());
}

TEST(ZuFreeList, RecyclesRecordsZeroFilledWithoutHeapRequests)
{
    zu_free_list list{};
    auto* first = static_cast<uint8_t*>(zu_free_list_take(&list, 40));
    ASSERT_NE(nullptr, first);
    std::memset(first, 0xAB, 40);
    zu_free_list_give(&list, first);
    EXPECT_EQ(1u, list.count);

    const uint64_t requests = zu_alloc_count();
    const uint64_t heap = zu_heap_count();
    auto* again = static_cast<uint8_t*>(zu_free_list_take(&list, 40));
    EXPECT_EQ(first, again);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(0, again[i]) << i;
    // Taking a waiting record still counts as a request, but the heap count stays because the
    // record is reused and cleared.
    EXPECT_EQ(requests + 1, zu_alloc_count());  // still one request
    EXPECT_EQ(heap, zu_heap_count());           // but none reached the heap
    EXPECT_EQ(0u, list.count);

    // An empty list asks the heap.
    void* fresh = zu_free_list_take(&list, 40);
    EXPECT_EQ(heap + 1, zu_heap_count());
    zu_free_list_give(&list, again);
    zu_free_list_give(&list, fresh);
    zu_free_list_give(&list, nullptr);
    EXPECT_EQ(2u, list.count);
    const uint64_t held = zu_heap_bytes();
    zu_free_list_release(&list);
    // Release returns both 40-byte records, 80 bytes; the null give was ignored, so the count
    // stayed 2.
    EXPECT_EQ(held - 80, zu_heap_bytes());
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(0u, list.count);
}

TEST(ZuFreeList, InjectedFailureReachesRecycledRequestsToo)
{
    zu_free_list list{};
    zu_free_list_give(&list, zu_alloc(1, 32));
    zu_alloc_fail_next(1);
    EXPECT_EQ(nullptr, zu_free_list_take(&list, 32));
    EXPECT_EQ(1u, list.count);  // the waiting record stays
    void* p = zu_free_list_take(&list, 32);
    EXPECT_NE(nullptr, p);
    zu_dealloc(p);
    zu_free_list_release(&list);
}

TEST(ZuVertexPool, FreedBlobRecordsComeBackWithoutHeapRequestsUpToTheLimit)
{
    zu_release_vertex_pool();
    const uint64_t held = zu_heap_bytes();
    // More records than the free list keeps.
    const int made = 4096 + 50;
    zu_vertex* head = nullptr;
    for (int i = 0; i < made; ++i) {
        zu_vertex* v = zu_alloc_vertex();
        ASSERT_NE(nullptr, v);
        v->x = i;
        v->next = head;
        head = v;
    }
    zu_free_vertices(&head);
    EXPECT_EQ(nullptr, head);
    // Only 4096 freed records are kept, so the 50 beyond them went back and held bytes exceed the
    // start by exactly 4096 records.
    EXPECT_EQ(held + 4096 * sizeof(zu_vertex), zu_heap_bytes());  // the rest went back

    const uint64_t requests = zu_alloc_count();
    const uint64_t heap = zu_heap_count();
    zu_vertex* v = zu_alloc_vertex();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0, v->x);
    EXPECT_EQ(nullptr, v->next);
    EXPECT_EQ(requests + 1, zu_alloc_count());
    EXPECT_EQ(heap, zu_heap_count());
    zu_free_vertices(&v);

    zu_release_vertex_pool();
    EXPECT_EQ(held, zu_heap_bytes());
}
