/*
 * Checks zutl::LogicClock, which reads the real tick and wall clocks unless a ManualLogicClock is
 * alive. While one is alive, readings come from the values it holds, changed through advance and
 * its setters. Once it is destroyed, the real clocks return. The 64-bit milliseconds reading has
 * the 32-bit tick as its low word and keeps counting past the tick's wrap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "zu_cstring.h"
#include "zutl_LogicClock.h"

using zutl::ManualLogicClock;

namespace {

TEST(LogicClock, FollowsTheRealClocksUnlessFrozen)
{
    ASSERT_FALSE(zutl::LogicClock::isManual());
    const uint32_t tickBefore = zu_tickcount();
    const uint32_t tick = zutl::LogicClock::tickcount();
    // Unsigned subtraction keeps this 2000 ms bound correct even if the 32-bit tick wraps between
    // the two reads.
    EXPECT_LE(tick - tickBefore, 2000u);
    const int64_t wall = zutl::LogicClock::wallMilliseconds();
    const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    // Compares whole seconds with time(), allowing 2 s either way for rounding and delay.
    EXPECT_LE(std::llabs(wall / 1000 - seconds), 2);

    {
        ManualLogicClock frozen(42, 1000);
        EXPECT_TRUE(zutl::LogicClock::isManual());
        EXPECT_EQ(42u, zutl::LogicClock::tickcount());
        EXPECT_EQ(1000, zutl::LogicClock::wallMilliseconds());
        // advance moves tick and wall time together: 42 + 8 = 50 and 1000 + 8 = 1008.
        frozen.advance(8);
        EXPECT_EQ(50u, zutl::LogicClock::tickcount());
        EXPECT_EQ(1008, zutl::LogicClock::wallMilliseconds());
        // Wall time can be set on its own and may be negative.
        frozen.setWallMilliseconds(-5);
        EXPECT_EQ(-5, zutl::LogicClock::wallMilliseconds());
    }
    // Leaving the block destroys frozen, and the clock goes back to the real sources.
    EXPECT_FALSE(zutl::LogicClock::isManual());
}

TEST(LogicClock, SixtyFourBitReadingAgreesWithTheTickInItsLowWord)
{
    ASSERT_FALSE(zutl::LogicClock::isManual());
    // Real clocks: the low word of the 64-bit reading is the tick, read a
    // moment apart.
    const uint32_t tickBefore = zutl::LogicClock::tickcount();
    const uint64_t wide = zutl::LogicClock::milliseconds();
    const uint32_t tickAfter = zutl::LogicClock::tickcount();
    // The wide reading's low word was taken between the two ticks, so its offset from tickBefore
    // cannot exceed the span between them; unsigned arithmetic keeps this true across a wrap.
    EXPECT_LE(static_cast<uint32_t>(wide) - tickBefore, tickAfter - tickBefore);

    ManualLogicClock frozen(0xFFFFFF00u, 0);
    EXPECT_EQ(0xFFFFFF00u, zutl::LogicClock::milliseconds());
    // 0xFFFFFF00 + 0x100 = 0x100000000: the low word is 0 and the high word 1.
    frozen.advance(0x100);
    // The tick wraps; the 64-bit reading goes on counting.
    EXPECT_EQ(0u, zutl::LogicClock::tickcount());
    EXPECT_EQ(0x100000000ull, zutl::LogicClock::milliseconds());
    frozen.advance(5);
    EXPECT_EQ(5u, zutl::LogicClock::tickcount());
    EXPECT_EQ(0x100000005ull, zutl::LogicClock::milliseconds());

    // setMilliseconds sets the full 64-bit reading, and the tick follows as its low word, 7.
    frozen.setMilliseconds(0x300000007ull);
    EXPECT_EQ(7u, zutl::LogicClock::tickcount());
    EXPECT_EQ(0x300000007ull, zutl::LogicClock::milliseconds());
    // setTick replaces the whole 64-bit reading, so the high word 3 is dropped and milliseconds
    // reads 9.
    frozen.setTick(9);
    EXPECT_EQ(9u, zutl::LogicClock::milliseconds());
}

}  // namespace
