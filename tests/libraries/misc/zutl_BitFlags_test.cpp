/*
 * Tests setBit and checkBit, which set, clear or test one bit of an integer by its index. Indexes
 * at or past the width of the value leave it unchanged and test as false.
 */
#include "zutl_BitFlags.h"

#include <gtest/gtest.h>

namespace {

TEST(BitFlagsTest, SetsAndClearsOneBit)
{
    zutl::Integer value(0);
    zutl::setBit(value, 8, true);
    EXPECT_EQ(256, value);
    zutl::setBit(value, 8, true);
    EXPECT_EQ(256, value);
    zutl::setBit(value, 8, false);
    EXPECT_EQ(0, value);

    // 0x2FF has bits 0 to 7 and bit 9 set. Setting bit 8 fills the gap to give 0x3FF, and clearing
    // it gives back 0x2FF, so the other bits are untouched.
    zutl::Integer others(0x2FF);
    zutl::setBit(others, 8, true);
    EXPECT_EQ(0x3FF, others);
    zutl::setBit(others, 8, false);
    EXPECT_EQ(0x2FF, others);
}

TEST(BitFlagsTest, ChecksOneBit)
{
    EXPECT_TRUE(zutl::checkBit(zutl::Integer(0x1FF), 8));
    EXPECT_FALSE(zutl::checkBit(zutl::Integer(0xFF), 8));
    // -1 has every bit set, bit 31 included.
    EXPECT_TRUE(zutl::checkBit(zutl::Integer(-1), 31));
}

TEST(BitFlagsTest, Bit31IsTheSignBit)
{
    zutl::Integer value(0);
    zutl::setBit(value, 31, true);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(-2147483647 - 1, value);
    zutl::setBit(value, 31, false);
    EXPECT_EQ(0, value);
}

TEST(BitFlagsTest, BitsPastTheWordChangeNothing)
{
    // Every index from 32 up to 65535 lies past the 32-bit Integer.
    for (uint16_t bit : {32, 33, 63, 64, 65535}) {
        zutl::Integer value(0x55);
        zutl::setBit(value, bit, true);
        EXPECT_EQ(0x55, value) << bit;
        zutl::setBit(value, bit, false);
        EXPECT_EQ(0x55, value) << bit;
        EXPECT_FALSE(zutl::checkBit(zutl::Integer(-1), bit)) << bit;
    }
}

TEST(BitFlagsTest, WorksOnPlainIntegers)
{
    uint8_t small = 0;
    zutl::setBit(small, 7, true);
    EXPECT_EQ(0x80, small);
    // uint8_t is 8 bits wide, so bit 8 lies past it and is ignored.
    zutl::setBit(small, 8, true);
    EXPECT_EQ(0x80, small);
    int32_t word = 0;
    zutl::setBit(word, 31, true);
    EXPECT_TRUE(zutl::checkBit(word, 31));
    EXPECT_LT(word, 0);
}

}  // namespace
