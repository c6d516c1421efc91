#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

// The camera is 32-bit ARM with unsigned char; the cross leg must really be it.
TEST(PlatformGuard, CrossLegIs32BitArmWithUnsignedChar)
{
#if defined(__arm__)
    EXPECT_EQ(4u, sizeof(void*));
    EXPECT_EQ(0, CHAR_MIN);
#else
    GTEST_SKIP() << "native leg";
#endif
}

TEST(PlatformGuard, FixedWidthTypesHaveTheirSizes)
{
    EXPECT_EQ(4u, sizeof(int));
    EXPECT_EQ(8u, sizeof(long long));
    EXPECT_EQ(8u, sizeof(double));
}
