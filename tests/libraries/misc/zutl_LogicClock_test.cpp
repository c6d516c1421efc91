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
    EXPECT_LE(tick - tickBefore, 2000u);
    const int64_t wall = zutl::LogicClock::wallMilliseconds();
    const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(wall / 1000 - seconds), 2);

    {
        ManualLogicClock frozen(42, 1000);
        EXPECT_TRUE(zutl::LogicClock::isManual());
        EXPECT_EQ(42u, zutl::LogicClock::tickcount());
        EXPECT_EQ(1000, zutl::LogicClock::wallMilliseconds());
        frozen.advance(8);
        EXPECT_EQ(50u, zutl::LogicClock::tickcount());
        EXPECT_EQ(1008, zutl::LogicClock::wallMilliseconds());
        frozen.setWallMilliseconds(-5);
        EXPECT_EQ(-5, zutl::LogicClock::wallMilliseconds());
    }
    EXPECT_FALSE(zutl::LogicClock::isManual());
}

}  // namespace
