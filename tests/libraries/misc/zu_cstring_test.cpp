/*
 * Tests the small C-string and clock helpers: a bounded copy that pads with NULs, printf length
 * counting, 64-bit number parsing, in-place case folding, duplication, and the 32-bit millisecond
 * tick. The tick tests first check the pure conversion zu_tickcount_of on fixed readings. They
 * then compare zu_tickcount with a live CLOCK_MONOTONIC reading taken between two calls.
 */
#include "zu_cstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Calls zu_vscprintf twice on one va_list and expects equal counts, so a helper that used up the
// caller's list would show up in the second count.
int countFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int first = zu_vscprintf(format, args);
    // The list is still usable: zu_vscprintf walked its own copy.
    const int second = zu_vscprintf(format, args);
    va_end(args);
    EXPECT_EQ(first, second);
    return first;
}

TEST(CStringTest, StrcpyCutsAndFillsWithNuls)
{
    char buffer[6];
    memset(buffer, 'z', sizeof(buffer));
    // Size 4 leaves room for three characters and the NUL, so "abcdef" becomes "abc\0". Bytes 4
    // and 5 keep their 'z' fill, which shows nothing is written past the given size.
    zu_strcpy(buffer, 4, "abcdef");
    EXPECT_EQ(0, memcmp(buffer, "abc\0zz", 6));
    memset(buffer, 'z', sizeof(buffer));
    // A short source is padded with NULs up to the size, as strncpy does, and the destination
    // pointer is returned.
    EXPECT_EQ(buffer, zu_strcpy(buffer, 4, "ab"));
    EXPECT_EQ(0, memcmp(buffer, "ab\0\0zz", 6));
}

TEST(CStringTest, VscprintfCountsWithoutTheNul)
{
    EXPECT_EQ(5, countFormat("%d", 12345));
    EXPECT_EQ(0, countFormat(""));
    // "abcde", then "-", then "00007" gives 5 + 1 + 5 = 11 characters.
    EXPECT_EQ(11, countFormat("%s-%05d", "abcde", 7));
}

TEST(CStringTest, Atoi64ReadsLikeStrtoll)
{
    EXPECT_EQ(-42, zu_atoi64(" -42x"));
    EXPECT_EQ(0, zu_atoi64("x42"));
    // Ten digits are past the 32-bit range, so this checks that the value is read into 64 bits.
    EXPECT_EQ(9999999999LL, zu_atoi64("9999999999"));
}

TEST(CStringTest, CaseFunctions)
{
    EXPECT_EQ(0, zu_stricmp("AbC", "aBc"));
    EXPECT_LT(zu_stricmp("abc", "ABD"), 0);
    char text[] = "MiXeD 1";
    EXPECT_STREQ("mixed 1", zu_strlwr(text));
    // Both functions change the text in place and return it, so the upper-case call works on the
    // already lowered text.
    EXPECT_STREQ("MIXED 1", zu_strupr(text));
    char* copy = zu_strdup("dup");
    EXPECT_STREQ("dup", copy);
    // The test releases the copy with free, which needs memory that malloc can release.
    free(copy);
}

TEST(CStringTest, TickcountWrapsInUnsignedArithmetic)
{
    struct Case {
        time_t seconds;
        long nanoseconds;
        uint32_t ticks;
    } const cases[] = {
        {0, 0, 0u},
        {1, 999999999, 1999u},
        {4294967, 295999999, 4294967295u},  // the last tick before the wrap
        {4294967, 296000000, 0u},           // wraps to 0
        {2147484, 0, 2147484000u},          // past the signed 32-bit range
    };
    // Each expected tick is seconds * 1000 + nanoseconds / 1000000, truncated and taken modulo
    // 2^32. For example 1 s and 999999999 ns give 1000 + 999 = 1999, and 4294967 s with 296000000
    // ns give exactly 2^32, which wraps to 0.
    for (const Case& c : cases) {
        struct timespec reading;
        reading.tv_sec = c.seconds;
        reading.tv_nsec = c.nanoseconds;
        EXPECT_EQ(c.ticks, zu_tickcount_of(reading)) << c.seconds << "." << c.nanoseconds;
    }
}

TEST(CStringTest, TickcountFollowsTheMonotonicClock)
{
    const uint32_t before = zu_tickcount();
    struct timespec now;
    ASSERT_EQ(0, clock_gettime(CLOCK_MONOTONIC, &now));
    const uint32_t after = zu_tickcount();
    // Unsigned subtraction measures the gap even across a wrap. The reading of now lies between
    // before and after, so both gaps must stay within 2000 ticks.
    EXPECT_LE(static_cast<uint32_t>(zu_tickcount_of(now) - before), 2000u);
    EXPECT_LE(static_cast<uint32_t>(after - before), 2000u);
    // zu_get_threadid must give the pthread id of the calling thread.
    EXPECT_TRUE(pthread_equal(pthread_self(), zu_get_threadid()));
}

}  // namespace
