/*
 * Tests zuml::median, which sorts its vector in place and returns the middle element for an odd
 * count. For an even count it returns the mean of the two middle elements, converted to the
 * element type, and an empty vector raises a zutl::Exception.
 */
#include "zuml_Median.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MedianTest, OddCountTakesMiddleAndLeavesSorted)
{
    std::vector<double> v = {5, 1, 3};
    EXPECT_EQ(3.0, zuml::median(v));
    EXPECT_EQ((std::vector<double>{1, 3, 5}), v);
}

TEST(MedianTest, EvenCountTakesMeanTruncatedToType)
{
    std::vector<double> d = {2, 1};
    EXPECT_EQ(1.5, zuml::median(d));
    std::vector<int> i = {1, 2};
    // For ints the mean is truncated: 1.5 gives 1 and 4.5 gives 4.
    EXPECT_EQ(1, zuml::median(i));
    std::vector<int> i2 = {6, 3};
    EXPECT_EQ(4, zuml::median(i2));
    std::vector<int> n = {-1, -2};
    EXPECT_EQ(-1, zuml::median(n));  // -1.5 truncated toward zero
    std::vector<unsigned char> u = {6, 3, 250, 251};
    // Sorted, the values are 3, 6, 250, 251, and the middle pair 6 and 250 averages to 128 without
    // wrapping in unsigned char.
    EXPECT_EQ(128, zuml::median(u));
    std::vector<double> four = {4, 1, 3, 2};
    EXPECT_EQ(2.5, zuml::median(four));
}

TEST(MedianTest, EmptyVectorThrows)
{
    std::vector<double> v;
    try {
        zuml::median(v);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        const std::string tail = "zuml::median::Cannot take the median of an empty vector.";
        const std::string what = e.what();
        ASSERT_GE(what.size(), tail.size());
        // Only the tail of what() is compared, so any prefix on the message is allowed.
        EXPECT_EQ(tail, what.substr(what.size() - tail.size()));
    }
}

}  // namespace
