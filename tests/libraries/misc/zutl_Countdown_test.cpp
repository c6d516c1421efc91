/*
 * Tests zutl::Countdown, which records a start tick and a period from the logic clock. It reports
 * elapsed time, remaining time and expiry by unsigned 32-bit subtraction, so a wrap of the tick
 * does no harm. ManualLogicClock pins the clock so that ticks can be set by hand, while
 * MonotonicCountdown reads the real tick instead.
 */
#include <gtest/gtest.h>

#include "zu_cstring.h"
#include "zutl_Countdown.h"
#include "zutl_ElapsedTime.h"
#include "zutl_LogicClock.h"

using zutl::Countdown;
using zutl::ElapsedTime;
using zutl::ManualLogicClock;

namespace {

// The all-ones period, which the countdown treats as never expiring.
const uint32_t kNever = 0xFFFFFFFFu;

TEST(Countdown, PeriodZeroIsExpiredFromTheStart)
{
    ManualLogicClock clock(1000);
    const Countdown c;
    EXPECT_EQ(0u, c.getPeriod());
    EXPECT_TRUE(c.isExpired());
    EXPECT_EQ(0u, c.remaining());
}

TEST(Countdown, ExpiresWhenTheElapsedTicksReachThePeriod)
{
    ManualLogicClock clock(5000);
    const Countdown c(100);
    EXPECT_EQ(5000u, c.getStart());
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(100u, c.remaining());
    clock.advance(99);
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(1u, c.remaining());
    clock.advance(1);
    EXPECT_TRUE(c.isExpired());
    EXPECT_EQ(0u, c.remaining());
    clock.advance(1000);
    // remaining stays at 0 after expiry instead of wrapping.
    EXPECT_EQ(0u, c.remaining());
}

TEST(Countdown, MinusOneMillisecondNeverExpires)
{
    ManualLogicClock clock(0);
    // -1 ms becomes the all-ones 32-bit period. The two advances of 0x7FFFFFFF together reach
    // 0xFFFFFFFE, one tick short of that period.
    const Countdown c(ElapsedTime::fromValUnit(-1, "milliseconds"));
    EXPECT_EQ(kNever, c.getPeriod());
    clock.advance(0x7FFFFFFF);
    clock.advance(0x7FFFFFFF);
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(kNever, c.remaining());
}

TEST(Countdown, PeriodFromDurationIsItsLow32Bits)
{
    ManualLogicClock clock(0);
    // Only the low 32 bits count: -1000 becomes 2^32 - 1000, and 2^32 + 5 becomes 5.
    EXPECT_EQ(4294967296u - 1000u, Countdown(ElapsedTime(-1000)).getPeriod());
    EXPECT_EQ(15000u, Countdown(ElapsedTime::fromSeconds(15)).getPeriod());
    EXPECT_EQ(5u, Countdown(ElapsedTime((int64_t(1) << 32) + 5)).getPeriod());
}

TEST(Countdown, MeasuresAcrossTheTickWrap)
{
    ManualLogicClock clock(0xFFFFFFF0u);
    const Countdown c(100);
    clock.setTick(0x50);  // 0x60 = 96 ticks later, past the wrap
    EXPECT_EQ(96u, c.elapsed());
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(4u, c.remaining());
    // 0x54 is 100 ticks after 0xFFFFFFF0, which reaches the period.
    clock.setTick(0x54);
    EXPECT_TRUE(c.isExpired());
}

TEST(Countdown, ExpireAndRestart)
{
    ManualLogicClock clock(10);
    Countdown c(15000);
    c.expire();
    EXPECT_TRUE(c.isExpired());
    // expire sets the start to now minus the period, here 10 - 15000 in unsigned arithmetic.
    EXPECT_EQ(10u - 15000u, c.getStart());
    c.restart();
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(15000u, c.remaining());

    clock.advance(200);
    // Restarting with a period sets both the period and the start, and the start becomes the
    // current tick 210.
    c.restart(1000);
    EXPECT_EQ(1000u, c.getPeriod());
    EXPECT_EQ(210u, c.getStart());
    EXPECT_EQ(1000u, c.remaining());
    c.restart(ElapsedTime::fromSeconds(2));
    EXPECT_EQ(2000u, c.getPeriod());
}

TEST(Countdown, PeriodAndStartCanBeSetDirectly)
{
    ManualLogicClock clock(500);
    Countdown c(100);
    c.setStart(450);
    EXPECT_EQ(450u, c.getStart());
    EXPECT_EQ(50u, c.remaining());
    c.setPeriod(40);
    EXPECT_EQ(40u, c.getPeriod());
    // The stored start is kept, so the 50 ticks already elapsed exceed the new 40-tick period.
    EXPECT_TRUE(c.isExpired());
    // Callers expire a countdown by setting its start to now - period.
    c.setPeriod(5000);
    c.setStart(500u - 5000u);
    EXPECT_TRUE(c.isExpired());
}

TEST(Countdown, AssigningANewCountdownRestartsIt)
{
    ManualLogicClock clock(0);
    Countdown c(100);
    clock.advance(100);
    EXPECT_TRUE(c.isExpired());
    c = Countdown(300);
    EXPECT_FALSE(c.isExpired());
    EXPECT_EQ(300u, c.remaining());
}

TEST(MonotonicCountdown, ReadsTheRealTickEvenWhenTheLogicClockIsFrozen)
{
    ManualLogicClock clock(7);
    const uint32_t before = zu_tickcount();
    const zutl::MonotonicCountdown c(100000);
    const uint32_t after = zu_tickcount();
    // The start must fall between before and after. Both are compared as unsigned offsets from
    // before, so a wrap does not matter, and a start taken from the logic clock frozen at 7 would
    // fail.
    EXPECT_LE(c.getStart() - before, after - before);
    EXPECT_FALSE(c.isExpired());
}

}  // namespace
