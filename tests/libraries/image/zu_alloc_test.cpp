#include "zu_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "zu_image.h"

TEST(ZuAlloc, CountsSuccessfulAllocationsAndZeroFills) {
  const uint64_t before = zu_alloc_count();
  auto* p = static_cast<uint8_t*>(zu_alloc(16, 4));
  ASSERT_NE(nullptr, p);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(0, p[i]);
  EXPECT_EQ(before + 1, zu_alloc_count());
  zu_dealloc(p);
  zu_dealloc(nullptr);
  EXPECT_EQ(before + 1, zu_alloc_count());
}

TEST(ZuAlloc, RefusesOverflowAndZeroSizesWithoutCounting) {
  const uint64_t before = zu_alloc_count();
  EXPECT_EQ(nullptr, zu_alloc(SIZE_MAX / 2 + 1, 2));
  EXPECT_EQ(nullptr, zu_alloc(0, 8));
  EXPECT_EQ(nullptr, zu_alloc(8, 0));
  EXPECT_EQ(before, zu_alloc_count());
}

TEST(ZuAlloc, InjectedFailuresAreTakenOneByOne) {
  zu_alloc_fail_next(2);
  EXPECT_EQ(nullptr, zu_alloc(1, 1));
  EXPECT_EQ(nullptr, zu_alloc(1, 1));
  void* p = zu_alloc(1, 1);
  EXPECT_NE(nullptr, p);
  zu_dealloc(p);
}

TEST(ZuAlloc, EnsureWithUnchangedSizesAllocatesNothing) {
  zu_image img{};
  ASSERT_EQ(1, zu_ensure_image(&img, 320, 240, 1));
  zu_image work{};
  ASSERT_EQ(1, zu_ensure_image(&work, 320, 240, 1));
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
