/*
 * Checks TrainingData's binary record. A hand-built sample, written with binaryOf and read back
 * with readFrom, must give the same members and the same bytes. A sample that SvmClassifier builds
 * from an eleven-record track under a pinned clock must match a golden file and read back
 * unchanged. Both XML forms must raise.
 */
#include "TrainingData.h"

#include <gtest/gtest.h>

#include <string>

#include "ObjectFeatures.h"
#include "SvmClassifier.h"
#include "zu_record_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zusl_List.h"
#include "zusl_TypeIds.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::binaryOf;

TEST(TrainingData, SampleReadsBackToTheSameMembers)
{
    zusl::List<ObjectFeatures> track(2);
    // Bin 3 of the last record; it is read back below as feature id 13.
    track.back().mHistogram[3] = 40;
    TrainingData sample(&track, 3, "car", zutl::TimeStamp(1700000000, 250, true));
    sample.text = "zu-noise";
    EXPECT_EQ(28u, sample.getTypeId());
    EXPECT_EQ(zusl::TypeIds::ObjectFeaturesList, sample.features.getNextType());
    const std::vector<uint8_t> bytes = binaryOf(sample);
    // getBinLength must predict exactly the number of bytes written.
    EXPECT_EQ(sample.getBinLength(), bytes.size());
    TrainingData read;
    // readFrom answers how many bytes it consumed, and it must consume all of them.
    EXPECT_EQ(bytes.size(), zutest::readFrom(read, bytes));
    EXPECT_EQ("car", read.className);
    EXPECT_EQ("zu-noise", read.text);
    EXPECT_EQ(3, read.label.getValue());
    // Writing the read sample again must give identical bytes, so nothing was lost or reordered.
    EXPECT_EQ(bytes, binaryOf(read));
    zusl::List<ObjectFeatures> back;
    read.features.peek(back);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(40, back.back().getFeatureVal(13));

    // A null track and a null class name give an empty feature list and an empty class name.
    const TrainingData empty(nullptr, 0, nullptr);
    EXPECT_TRUE(empty.features.isEmpty());
    EXPECT_EQ("", empty.className);
}

// A sample as collection makes it (pinned clock), then named by a user.
TEST(TrainingData, CollectedSampleHasTheGoldenForm)
{
    // Pinned at 1700000000250 ms, which the sample's time shows as 1700000000 s and 250 ms, so the
    // golden bytes stay the same from run to run.
    zutl::ManualLogicClock clock(0, 1700000000250);
    DataUnit track;
    for (int32_t i = 0; i < 11; ++i) {
        zuil::FlatImage<4> patch;
        patch.resize(8, 8, static_cast<uint8_t>(i));
        track.patches.push_back(patch);
        ObjectFeatures f;
        f.mScalar[1] = 7;
        for (int32_t k = 0; k < 12; ++k)
            f.mHistogram[k] = 12 * i + k;
        f.mObjectId = 5;
        track.features.push_back(f);
    }
    track.age = zutl::ElapsedTime(1500);
    SvmClassifier classifier;
    // Id 5 matches the mObjectId of each record.
    ASSERT_TRUE(classifier.insertData(5, track, false));
    zusl::List<TrainingData> samples = classifier.extractTrainingData();
    ASSERT_EQ(1u, samples.size());
    TrainingData& sample = samples.front();
    sample.className = "car";

    const std::vector<uint8_t> bytes = binaryOf(sample);
    // Empty picture, empty text, the feature list framed as one record.
    EXPECT_EQ(0u, zusl::getU32(&bytes[0]));
    EXPECT_EQ(0u, zusl::getU32(&bytes[4]));
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(1700000000, sample.time.getSeconds());
    EXPECT_EQ(250, sample.time.getMilliseconds());
    ZU_EXPECT_GOLDEN("TrainingData_collected.bin", bytes);

    TrainingData read;
    EXPECT_EQ(bytes.size(), zutest::readFrom(read, bytes));
    EXPECT_EQ(bytes, binaryOf(read));
    EXPECT_EQ("car", read.className);
    EXPECT_EQ(sample.time, read.time);
    zusl::List<ObjectFeatures> records;
    read.features.peek(records);
    ASSERT_EQ(11u, records.size());
    // Feature id 21 is bin 11 of the last record (i = 10): 12 * 10 + 11 = 131.
    EXPECT_EQ(12 * 10 + 11, records.back().getFeatureVal(21));
}

TEST(TrainingData, XmlFormsRaise)
{
    TrainingData sample;
    EXPECT_NE(std::string::npos,
              zutest::raisedText([&] { sample.toXML(); }).find("TrainingData::toXML() - Not implemented"));
    EXPECT_NE(std::string::npos,
              zutest::raisedText([&] { sample.fromXML("<a/>"); }).find("TrainingData::fromXML() - Not implemented"));
}

}  // namespace
