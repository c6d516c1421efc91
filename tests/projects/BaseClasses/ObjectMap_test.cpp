/*
 * Checks ObjectMap, a map of Object keyed by Integer id. The tests cover lookup, swapping
 * contents, updating from another map, removing duplicates by time and box overlap, the binary
 * form, and refilling through recycle and insertCopy. The helpers put, at and keys build maps and
 * list their keys in iteration order, which the tests compare against ascending lists.
 */
#include "ObjectMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "zu_record_test_util.h"
#include "zu_scene_test_util.h"

namespace {

using zutest::box;
using zutest::stamp;

void put(ObjectMap& map, const Object& object) { map[zutl::Integer(static_cast<int32_t>(object.mId))] = object; }

// An object with one node at the given time and box.
Object at(uint32_t id, int32_t seconds, const zuml::BoundingBox<int>& b)
{
    Object o;
    o.mId = id;
    // One node at stamp(seconds) with an empty merge id list, so each object has exactly one time
    // and one box.
    o.insert(b, zusl::List<zutl::Integer>(), stamp(seconds));
    return o;
}

std::vector<int32_t> keys(const ObjectMap& map)
{
    std::vector<int32_t> out;
    for (const auto& entry : map)
        out.push_back(entry.first.getValue());
    return out;
}

TEST(ObjectMapTest, FindAndTypeName)
{
    ObjectMap map;
    put(map, at(4, 1, box(1, 1, 1, 1)));
    ASSERT_NE(nullptr, map.findObject(4));
    EXPECT_EQ(4u, map.findObject(4)->mId);
    EXPECT_EQ(nullptr, map.findObject(5));
    // The type id and name are fixed, and toXML throws.
    EXPECT_EQ(20004u, map.getTypeId());
    EXPECT_EQ("ObjectIntMap", map.getTypeName());
    EXPECT_THROW(map.toXML(), zutl::Exception);
}

TEST(ObjectMapTest, SwapObjectsExchangesAllButIds)
{
    ObjectMap map;
    Object a = at(1, 1, box(1, 1, 1, 1));
    a.mState = 3;
    Object b = at(2, 2, box(2, 2, 2, 2));
    b.mState = 5;
    put(map, a);
    put(map, b);
    // swapObjects exchanges everything but mId, so object 1 takes state 5 and object 2 state 3.
    // Swapping an id with itself answers true and changes nothing, and an absent id answers false
    // with the map untouched.
    EXPECT_TRUE(map.swapObjects(1, 2));
    EXPECT_EQ(1u, map.findObject(1)->mId);
    EXPECT_EQ(5, map.findObject(1)->mState);
    EXPECT_EQ(2u, map.findObject(2)->mId);
    EXPECT_EQ(3, map.findObject(2)->mState);
    EXPECT_TRUE(map.swapObjects(1, 1));
    EXPECT_EQ(5, map.findObject(1)->mState);
    EXPECT_FALSE(map.swapObjects(1, 9));
    EXPECT_EQ(5, map.findObject(1)->mState);
}

TEST(ObjectMapTest, UpdateFollowsTheSourceKeys)
{
    ObjectMap mine;
    Object kept = zutest::trackedObject(1, {1, 2});
    kept.mHistogram.addColor(9, 9, 9);
    put(mine, kept);
    put(mine, at(3, 2, box(0, 0, 1, 1)));

    ObjectMap source;
    Object one = zutest::trackedObject(1, {1, 2}, 40);  // same newest time
    put(source, one);
    Object fresh = zutest::trackedObject(8, {1, 2, 3});
    fresh.mClassName = "Static";
    put(source, fresh);

    // update makes the keys follow the source: 3, absent there, goes, and 8 arrives. Object 1
    // keeps its own nodes and histogram because the source's newest node, at 2 s, is not newer
    // than its own.
    mine.update(source, zutl::ElapsedTime(4000));
    EXPECT_EQ(std::vector<int32_t>({1, 8}), keys(mine));
    // The kept object keeps its own history and histogram.
    EXPECT_EQ(std::vector<int32_t>({1, 2}), zutest::trackSeconds(*mine.findObject(1)));
    EXPECT_EQ(1u, mine.findObject(1)->mHistogram.getBinValue(mine.findObject(1)->mHistogram.getBin(9, 9, 9)));
    // A new one holds only the source's newest node, with the given window.
    const Object* added = mine.findObject(8);
    // A new object without a full track gets only the source's newest node, 3 s, and the window
    // passed to update, 4000 ms.
    EXPECT_EQ(std::vector<int32_t>({3}), zutest::trackSeconds(*added));
    EXPECT_EQ(4000, added->mTrack.getTimeWindow().mMilliseconds);
    EXPECT_EQ("Static", added->mClassName);

    ObjectMap full;
    fresh.mFullTrack = true;
    put(source, fresh);
    // With mFullTrack the new object gets every node, {1, 2, 3}, and a 15000 ms window instead of
    // the 4000 passed in.
    full.update(source, zutl::ElapsedTime(4000));
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3}), zutest::trackSeconds(*full.findObject(8)));
    EXPECT_EQ(15000, full.findObject(8)->mTrack.getTimeWindow().mMilliseconds);

    // An empty source empties the map.
    mine.update(ObjectMap(), zutl::ElapsedTime(4000));
    EXPECT_TRUE(mine.empty());
}

TEST(ObjectMapTest, RemoveDuplicatesKeepsTheSmallestIdOfEqualOrOverlappingBoxes)
{
    struct Case {
        const char* what;
        float threshold;
        std::vector<Object> objects;
        std::vector<int32_t> remaining;
    };
    // Only objects at equal times can be duplicates, and the smallest id of a group stays. With
    // threshold 0 only identical boxes count. With 0.5, box(0, 0, 10, 10) and box(5, 0, 10, 10)
    // overlap 5 × 10 = 50 of each 100, exactly 0.5, and both stay, so the ratio must exceed the
    // threshold. A box wholly inside another is resolved by id: the larger id goes, inner or
    // outer. An object with an empty track, key 0, is never removed.
    const std::vector<Case> cases = {
        {"identical boxes and times, threshold 0",
         0.0f,
         {at(3, 1, box(0, 0, 10, 10)), at(5, 1, box(0, 0, 10, 10)), at(7, 1, box(0, 0, 10, 10))},
         {3}},
        {"overlap is ignored with threshold 0",
         0.0f,
         {at(3, 1, box(0, 0, 10, 10)), at(5, 1, box(1, 1, 10, 10))},
         {3, 5}},
        {"different times are never duplicates",
         0.5f,
         {at(3, 1, box(0, 0, 10, 10)), at(5, 2, box(0, 0, 10, 10))},
         {3, 5}},
        {"inner box with the larger id goes",
         0.5f,
         {at(3, 1, box(0, 0, 100, 100)), at(5, 1, box(10, 10, 10, 10))},
         {3}},
        {"inner box with the smaller id stays",
         0.5f,
         {at(3, 1, box(10, 10, 10, 10)), at(5, 1, box(0, 0, 100, 100))},
         {3}},
        {"ratio equal to the threshold keeps both",
         0.5f,
         {at(3, 1, box(0, 0, 10, 10)), at(5, 1, box(5, 0, 10, 10))},
         {3, 5}},
        {"empty tracks are never removed", 0.0f, {Object(), at(5, 1, box(0, 0, 10, 10))}, {0, 5}},
    };
    for (const Case& c : cases) {
        ObjectMap map;
        for (const Object& o : c.objects)
            put(map, o);
        map.removeDuplicates(c.threshold);
        EXPECT_EQ(c.remaining, keys(map)) << c.what;
    }
}

TEST(ObjectMapTest, BinaryFormReadsBackAndKeepsTheFirstOfARepeatedKey)
{
    ObjectMap map;
    put(map, zutest::trackedObject(2, {1}));
    put(map, zutest::trackedObject(9, {2}, 50));
    std::vector<uint8_t> bytes = zutest::binaryOf(map);
    ObjectMap back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(std::vector<int32_t>({2, 9}), keys(back));
    EXPECT_EQ(15000, back.findObject(9)->mTrack.getTimeWindow().mMilliseconds);

    // Both entries under the key 2: the first object stays.
    bytes[4 + 4 + back.findObject(2)->getBinLength()] = 2;
    // The second key starts after the 4-byte count, the first 4-byte key and the first object's
    // bytes; writing 2 there gives both entries key 2, and reading keeps the first, whose track is
    // {1}.
    ObjectMap repeated;
    zutest::readFrom(repeated, bytes);
    EXPECT_EQ(std::vector<int32_t>({2}), keys(repeated));
    EXPECT_EQ(std::vector<int32_t>({1}), zutest::trackSeconds(*repeated.findObject(2)));

    // A count beyond the entries present.
    bytes[3] = 0x10;
    // bytes[3] belongs to the leading 4-byte count; 0x10 there makes it exceed the two entries,
    // and reading must throw.
    ObjectMap hostile;
    EXPECT_THROW(zutest::readFrom(hostile, bytes), zutl::Exception);
}

}  // namespace

namespace {

// A map refilled through recycle and insertCopy equals one built by insert.
TEST(ObjectMapTest, RecycledMapHoldsTheSameObjectsAsANewOne)
{
    // Each round refills a reused map after recycle and builds a new one by insert; the round with
    // no objects checks that recycle leaves nothing behind.
    const std::vector<std::vector<Object>> rounds = {
        {zutest::trackedObject(3, {1, 2, 3}), zutest::trackedObject(5, {1, 2}, 40)},
        {zutest::trackedObject(3, {1, 2, 3, 4}), zutest::trackedObject(5, {2}, 41)},
        {zutest::trackedObject(7, {4, 5}, 70)},  // other ids take the kept entries
        {},
        {zutest::trackedObject(3, {6}), zutest::trackedObject(7, {4, 5, 6}, 71), zutest::trackedObject(9, {6}, 90)},
    };
    ObjectMap reused;
    for (size_t i = 0; i < rounds.size(); ++i) {
        reused.recycle();
        ObjectMap fresh;
        for (const Object& o : rounds[i]) {
            fresh.insert(zutl::Integer(static_cast<int32_t>(o.mId)), o);
            reused.insertCopy(o.mId, o);
        }
        // Keys, binary forms and every object's track must all match the freshly built map.
        EXPECT_EQ(keys(fresh), keys(reused)) << i;
        EXPECT_EQ(zutest::binaryOf(fresh), zutest::binaryOf(reused)) << i;
        for (const auto& entry : fresh)
            EXPECT_EQ(zutest::trackSeconds(entry.second), zutest::trackSeconds(*reused.findObject(entry.second.mId)))
                << i;
    }
}

TEST(ObjectMapTest, InsertCopyKeepsAPresentIdAndReusesTheEntryOfTheSameId)
{
    ObjectMap map;
    // insertCopy returns a reference to the stored object; for an id already present it returns
    // that same object unchanged, track {1, 2} rather than {9}.
    Object& first = map.insertCopy(4, zutest::trackedObject(4, {1, 2}));
    const Object* address = &first;
    EXPECT_EQ(address, &map.insertCopy(4, zutest::trackedObject(4, {9})));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), zutest::trackSeconds(*map.findObject(4)));

    map.insertCopy(8, zutest::trackedObject(8, {1}));
    // recycle empties the map as seen from outside, and the form then holds only the count. The
    // next insertCopy of id 4 returns the very same address, now holding the new track {3}.
    map.recycle();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(nullptr, map.findObject(4));
    EXPECT_EQ(4u, zutest::binaryOf(map).size());  // a count of 0 and nothing else
    EXPECT_EQ(address, &map.insertCopy(4, zutest::trackedObject(4, {3})));
    EXPECT_EQ((std::vector<int32_t>{3}), zutest::trackSeconds(*map.findObject(4)));
}

}  // namespace
