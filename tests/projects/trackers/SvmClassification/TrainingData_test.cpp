#include "TrainingData.h"

#include <gtest/gtest.h>

#include <string>

#include "ObjectFeatures.h"
#include "zu_record_test_util.h"
#include "zusl_List.h"
#include "zusl_TypeIds.h"

namespace {

using zutest::binaryOf;

TEST(TrainingData, SampleReadsBackToTheSameMembers)
{
    zusl::List<ObjectFeatures> track(2);
    track.back().mHistogram[3] = 40;
    TrainingData sample(&track, 3, "car", zutl::TimeStamp(1700000000, 250, true));
    sample.text = "zu-noise";
    EXPECT_EQ(28u, sample.getTypeId());
    EXPECT_EQ(zusl::TypeIds::ObjectFeaturesList, sample.features.getNextType());
    const std::vector<uint8_t> bytes = binaryOf(sample);
    EXPECT_EQ(sample.getBinLength(), bytes.size());
    TrainingData read;
    EXPECT_EQ(bytes.size(), zutest::readFrom(read, bytes));
    EXPECT_EQ("car", read.className);
    EXPECT_EQ("zu-noise", read.text);
    EXPECT_EQ(3, read.label.getValue());
    EXPECT_EQ(bytes, binaryOf(read));
    zusl::List<ObjectFeatures> back;
    read.features.peek(back);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(40, back.back().getFeatureVal(13));

    const TrainingData empty(nullptr, 0, nullptr);
    EXPECT_TRUE(empty.features.isEmpty());
    EXPECT_EQ("", empty.className);
}

TEST(TrainingData, XmlFormsRaise)
{
    TrainingData sample;
    EXPECT_NE(std::string::npos, zutest::raisedText([&] { sample.toXML(); }).find("TrainingData::toXML() - Not implemented"));
    EXPECT_NE(std::string::npos,
              zutest::raisedText([&] { sample.fromXML("<a/>"); }).find("TrainingData::fromXML() - Not implemented"));
}

}  // namespace
