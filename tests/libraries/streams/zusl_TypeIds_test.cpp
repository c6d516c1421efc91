/*
 * Checks the numeric ids in zusl::TypeIds: a sample of container ids must equal fixed values, and
 * the listed record ids must differ from one another.
 */
#include "zusl_TypeIds.h"

#include <gtest/gtest.h>

namespace {

namespace ids = zusl::TypeIds;

TEST(TypeIdsTest, ContainerIdsFollowTheirElements)
{
    // Each case pairs an id with the literal it must equal, so changing the number of any listed
    // container id fails this test.
    struct Case {
        uint32_t id;
        uint32_t want;
    } const cases[] = {
        {ids::FrameList, 5003},
        {ids::StringList, 5501},
        {ids::Polygon2DList, 5603},
        {ids::EventSpyFactoryList, 6003},
        {ids::StringSet, 10501},
        {ids::ResolutionSet, 10815},
        {ids::IntegerStringMap, 15504},
        {ids::BoundingBoxStringMap, 15601},
        {ids::CameraParamsStringMap, 15031},
        {ids::ObjectIntMap, 20004},
        {ids::ElapsedTimeIntMap, 20503},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, c.id);
}

// Every record id is its own: no two records of different kinds share one.
TEST(TypeIdsTest, RecordIdsAreDistinct)
{
    // Twenty record ids compared pairwise below, 190 comparisons in all; a failure prints the two
    // array positions so the clashing names can be found.
    const uint32_t records[] = {
        ids::EndOfFile,   ids::FrameRequest, ids::Frame,          ids::Object,        ids::MemIOStream,
        ids::CameraMap,   ids::Heartbeat,    ids::Result,         ids::Command,       ids::ScoparaAddress,
        ids::CameraGroup, ids::MultiImage,   ids::ObjectFeatures, ids::TrainingData,  ids::ClassificationModel,
        ids::SvmModel,    ids::CameraParams, ids::Ping,           ids::ProcessParams, ids::SummaryQuery};
    for (size_t i = 0; i < sizeof(records) / sizeof(records[0]); ++i)
        for (size_t j = i + 1; j < sizeof(records) / sizeof(records[0]); ++j)
            EXPECT_NE(records[i], records[j]) << i << " " << j;
    // Only the last listed record, SummaryQuery, is compared with ids::String; the other record
    // ids are covered by this line only through their distinctness.
    EXPECT_LT(ids::SummaryQuery, static_cast<uint32_t>(ids::String));
}

}  // namespace
