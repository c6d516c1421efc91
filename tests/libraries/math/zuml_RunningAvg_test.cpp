/*
 * Checks RunningAvg's exponential weighting and the zuml and zumlf angle constants.
 */
#include "zuml_RunningAvg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zuml_Constants.h"

TEST(ZumlRunningAvg, WeighsNewSamplesAgainstTheAverage)
{
    // The weights are 0.15 for a new sample and 0.85 for the average: 20 * 0.15 + 10 * 0.85 =
    // 11.5.
    zuml::RunningAvg<float> avg(0.15f, 0.85f);
    EXPECT_EQ(0.0f, avg.getValue());
    avg.setValue(10.0f);
    avg.update(20.0f);
    EXPECT_FLOAT_EQ(11.5f, avg.getValue());
    EXPECT_EQ(20.0f * 0.15f + 10.0f * 0.85f, avg.getValue());
}

TEST(ZumlConstants, MatchTheirDefinitions)
{
    // atan2(0, -1) yields pi in double. The float constants must match float arithmetic on pi
    // rounded to float.
    const double pi = std::atan2(0.0, -1.0);
    EXPECT_EQ(pi, zuml::PI);
    EXPECT_EQ(pi + pi, zuml::TWO_PI);
    EXPECT_EQ(180.0 / pi, zuml::RAD_TO_DEG);
    EXPECT_EQ(pi / 180.0, zuml::DEG_TO_RAD);
    volatile float fpi = static_cast<float>(pi);
    EXPECT_EQ(fpi, zumlf::PI);
    EXPECT_EQ(static_cast<float>(fpi + fpi), zumlf::TWO_PI);
    EXPECT_EQ(static_cast<float>(180.0f / fpi), zumlf::RAD_TO_DEG);
    EXPECT_EQ(static_cast<float>(fpi / 180.0f), zumlf::DEG_TO_RAD);
}
