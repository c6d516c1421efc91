#include "zusl_TypeIds.h"

#include <gtest/gtest.h>

namespace {

namespace ids = zusl::TypeIds;

TEST(TypeIdsTest, ContainerIdsFollowTheirElements)
{
    struct Case {
        uint32_t id;
        uint32_t want;
    } const cases[] = {
        {ids::FrameList, 5003},           {ids::StringList, 5501},
        {ids::Polygon2DList, 5603},       {ids::EventSpyFactoryList, 6003},
        {ids::StringSet, 10501},          {ids::ResolutionSet, 10815},
        {ids::IntegerStringMap, 15504},   {ids::BoundingBoxStringMap, 15601},
        {ids::ObjectIntMap, 20004},       {ids::ElapsedTimeIntMap, 20503},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, c.id);
}

}  // namespace
