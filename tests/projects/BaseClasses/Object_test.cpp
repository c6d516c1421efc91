/*
 * Checks Object, which holds a time-ordered track of nodes (box and merged ids), class labels,
 * confidences and regions, attributes, an averaged velocity and a colour histogram. Tests cover
 * the answers on an empty track, insert bookkeeping, class confidence and regions, update and
 * mergeTrack between objects, scaling, velocity and the histogram palette. The binary tests read
 * into objects that already hold a track, to show how forms with and without mFullTrack change the
 * reader's track. The reader tests expect a throw with the target unchanged.
 */
#include "Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_scene_test_util.h"
#include "zu_test_support.h"

namespace {

using zutest::box;
using zutest::ids;
using zutest::sameBox;
using zutest::stamp;

// A fully populated object: two nodes (the second with a merged id), labels,
// confidences, a region, attributes and a histogram.
Object populatedObject()
{
    Object o;
    o.mId = 7;
    o.insert(box(10, 20, 30, 40), ids({}), stamp(100, 250));
    o.insert(box(12, 22, 30, 40), ids({3}), stamp(100, 500));
    o.mState = 3;
    o.mClassLabels.insert("human");
    o.mClassConfidences["human"] = 0.75;
    o.setClassRegion("human", box(1, 2, 3, 4));
    o.setEstimatedPosition(box(14, 24, 30, 40));
    o.mAvgVelX = 1.5f;
    o.mAvgVelY = -0.25f;
    o.setAttribute("Near Edge", "0");
    zuml::ColorHistogram histogram;
    histogram.addColor(255, 0, 0, 5);
    o.setHistogram(histogram);
    return o;
}

TEST(ObjectTest, NewObjectHasNoTrackAnswers)
{
    // On an empty track every newest or oldest query and updateNewest answer false, age is 0, and
    // an unknown class name yields an all-zero region. The defaults are state -1, class "Moving"
    // and a 15000 ms window.
    Object o;
    zuml::BoundingBox<int> b(9, 9, 9, 9);
    zutl::TimeStamp t;
    zutl::ElapsedTime p(5);
    Object::Node node;
    EXPECT_FALSE(o.newest(b));
    EXPECT_FALSE(o.newest(node, t));
    EXPECT_FALSE(o.newestTime(t));
    EXPECT_FALSE(o.newestPosition(p));
    EXPECT_FALSE(o.oldestPosition(p));
    EXPECT_FALSE(o.updateNewest(box(1, 1, 1, 1)));
    EXPECT_EQ(0, o.age().mMilliseconds);
    EXPECT_EQ(0, o.getMergeListSize());
    EXPECT_TRUE(sameBox(box(0, 0, 0, 0), o.getClassRegion("anything")));
    EXPECT_EQ(-1, o.mState);
    EXPECT_EQ("Moving", o.mClassName);
    EXPECT_EQ(15000, o.mTrack.getTimeWindow().mMilliseconds);
    EXPECT_EQ(4u, o.getTypeId());
    EXPECT_EQ("Object", o.getTypeName());
    o.clearTail();
    EXPECT_TRUE(o.mTrack.empty());
}

// The constructor throws on a negative window.
TEST(ObjectTest, NegativeWindowIsRefused) { EXPECT_THROW(Object("Moving", zutl::ElapsedTime(-1)), zutl::Exception); }

TEST(ObjectTest, FirstInsertSetsFirstSeenAndOnlyAPositiveBoxCountsAsFirstBox)
{
    // insert answers the node count, 1 then 2, and mFirstSeen comes from the first insert, 10 s
    // 100 ms. box(5, 5, 0, 10) has width 0 and stays mFirstBox only until the next insert brings
    // box(6, 6, 4, 4).
    Object o;
    EXPECT_EQ(1u, o.insert(box(5, 5, 0, 10), ids({}), stamp(10, 100)));
    EXPECT_EQ(10, o.mFirstSeen.getSeconds());
    EXPECT_EQ(100, o.mFirstSeen.getMilliseconds());
    EXPECT_TRUE(sameBox(box(5, 5, 0, 10), o.mFirstBox));
    EXPECT_EQ(2u, o.insert(box(6, 6, 4, 4), ids({2, 9}), stamp(11)));
    EXPECT_TRUE(sameBox(box(6, 6, 4, 4), o.mFirstBox));
    EXPECT_EQ(10, o.mFirstSeen.getSeconds());
    // Age is newest minus oldest, 11000 - 10100 = 900 ms, both positions counted in milliseconds
    // from stamp 0.
    EXPECT_EQ(900, o.age().mMilliseconds);
    EXPECT_EQ(2, o.getMergeListSize());
    zutl::ElapsedTime newest, oldest;
    EXPECT_TRUE(o.newestPosition(newest));
    EXPECT_TRUE(o.oldestPosition(oldest));
    EXPECT_EQ(11000, newest.mMilliseconds);
    EXPECT_EQ(10100, oldest.mMilliseconds);
    // updateNewest changes only the newest node's box.
    EXPECT_TRUE(o.updateNewest(box(7, 7, 7, 7)));
    zuml::BoundingBox<int> b;
    EXPECT_TRUE(o.newest(b));
    EXPECT_TRUE(sameBox(box(7, 7, 7, 7), b));
    EXPECT_EQ(2, o.getMergeListSize());  // the ids stay
}

TEST(ObjectTest, ClassConfidenceIsTheProductOfKnownNames)
{
    struct Case {
        double human;  // < 0: not set
        double car;
        const char* names;
        float expected;
    };
    // getClassConfidence splits the names at commas, matches them without regard to case ("Human"
    // finds "human") and multiplies the confidences it finds: 0.8 × 0.5 = 0.4. Names with no
    // confidence are skipped, so "Human,car" with only human set gives 0.8. If nothing is found,
    // or the list is empty, the answer is -1. A product above the float range, such as 1e300,
    // comes out as the largest float.
    const Case cases[] = {
        {0.8, -1, "", -1.0f},
        {0.8, -1, ",,", -1.0f},
        {0.8, -1, "Human,car", 0.8f},
        {0.8, 0.5, "Human,car", 0.4f},
        {-1, -1, "Human,car", -1.0f},
        {-1, 0.5, "bike", -1.0f},
        {1e300, -1, "human", 3.4028235e38f},
    };
    for (const Case& c : cases) {
        Object o;
        if (c.human >= 0)
            o.mClassConfidences["human"] = c.human;
        if (c.car >= 0)
            o.mClassConfidences["car"] = c.car;
        EXPECT_EQ(c.expected, o.getClassConfidence(c.names)) << c.names;
    }
}

TEST(ObjectTest, ClassRegionsAndFallBackToNewestBox)
{
    Object o = zutest::trackedObject(1, {5});
    // A region with positive width is returned as set. After one with width 0, the zero box comes
    // back until "car" becomes a class label, and from then on the newest track box is returned.
    // "Car" with a capital still gets zeros.
    o.setClassRegion("car", box(1, 2, 3, 4));
    EXPECT_TRUE(sameBox(box(1, 2, 3, 4), o.getClassRegion("car")));
    o.setClassRegion("car", box(1, 2, 0, 4));
    EXPECT_TRUE(sameBox(box(0, 0, 0, 0), o.getClassRegion("car")));
    o.mClassLabels.insert("car");
    EXPECT_TRUE(sameBox(box(10, 20, 30, 40), o.getClassRegion("car")));
    EXPECT_TRUE(sameBox(box(0, 0, 0, 0), o.getClassRegion("Car")));
    o.setClassRegion("a", box(1, 1, 1, 1));
    o.clearClassRegions();
    EXPECT_TRUE(o.mClassRegions.empty());
}

TEST(ObjectTest, ClearTailKeepsTheNewestNode)
{
    Object o = zutest::trackedObject(1, {1, 2, 3});
    // clearTail drops every node but the newest, at 3 s.
    o.clearTail();
    EXPECT_EQ(std::vector<int32_t>({3}), zutest::trackSeconds(o));
}

TEST(ObjectTest, UpdateAddsOnlyANewNewestNodeAndCopiesTheRest)
{
    Object source = zutest::trackedObject(4, {1, 2});
    source.mState = 3;
    source.mClassLabels.insert("car");
    source.setAttribute("k", "v");
    zuml::ColorHistogram histogram;
    histogram.addColor(1, 2, 3);
    source.setHistogram(histogram);

    // update copies id, state, labels and attributes but not the histogram. It adds a node only
    // when the source's newest node is later than its own: 2 s against 2 s adds none, while 3 s
    // adds one. With mFullTrack on the source the whole track, {1, 2, 3}, is taken.
    Object copy = zutest::trackedObject(9, {2}, 50);
    copy.update(source);  // same newest time: no node
    EXPECT_EQ(std::vector<int32_t>({2}), zutest::trackSeconds(copy));
    EXPECT_EQ(4u, copy.mId);
    EXPECT_EQ(3, copy.mState);
    EXPECT_EQ(1u, copy.mClassLabels.count("car"));
    EXPECT_EQ("v", copy.getAttribute("k"));
    EXPECT_EQ(0.0f, copy.mHistogram.getValue(1, 2, 3));  // not copied

    source.insert(box(0, 0, 5, 5), ids({}), zutest::stamp(3));
    copy.update(source);
    EXPECT_EQ(std::vector<int32_t>({2, 3}), zutest::trackSeconds(copy));

    source.mFullTrack = true;
    copy.update(source);
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3}), zutest::trackSeconds(copy));
}

TEST(ObjectTest, MergeTrackTakesEarlierFirstSeenAndAddsHistograms)
{
    Object a = zutest::trackedObject(1, {10, 12});
    Object b = zutest::trackedObject(2, {8, 11}, 100);
    a.mHistogram.addColor(255, 0, 0, 2);
    b.mHistogram.addColor(255, 0, 0, 3);
    // mergeTrack joins both tracks in time order, so {10, 12} and {8, 11} give {8, 10, 11, 12}.
    // mFirstSeen and mFirstBox come from b, first seen at 8 s. Histogram cells add, 2 + 3 = 5.
    a.mergeTrack(b);
    EXPECT_EQ(std::vector<int32_t>({8, 10, 11, 12}), zutest::trackSeconds(a));
    EXPECT_EQ(8, a.mFirstSeen.getSeconds());
    EXPECT_TRUE(sameBox(box(100, 20, 30, 40), a.mFirstBox));
    EXPECT_EQ(5u, a.mHistogram.getBinValue(a.mHistogram.getBin(255, 0, 0)));
}

TEST(ObjectTest, ScaleRoundsHalfAwayFromZeroAndSaturates)
{
    Object o;
    o.insert(box(1, -1, 3, 5), ids({}), stamp(1));
    o.setEstimatedPosition(box(2000000000, -2000000000, 0, 7));
    o.scale(1.5);
    zuml::BoundingBox<int> b;
    o.newest(b);
    EXPECT_TRUE(sameBox(box(2, -2, 5, 8), b));  // 1.5, -1.5, 4.5, 7.5
    EXPECT_TRUE(sameBox(box(2, -2, 5, 8), o.mFirstBox));
    // The first box is scaled too. 2e9 × 1.5 = 3e9 exceeds the int range and saturates at
    // INT32_MAX, -3e9 saturates at INT32_MIN, and 7 × 1.5 = 10.5 rounds to 11.
    EXPECT_TRUE(sameBox(box(INT32_MAX, INT32_MIN, 0, 11), o.mEstimatedPosition));
}

TEST(ObjectTest, AverageVelocityComparesCentresOrFarEdges)
{
    Object o;
    EXPECT_FALSE(o.setAverageVel(box(10, 10, 4, 4)));  // empty track: nothing
    EXPECT_EQ(0.0f, o.mAvgVelX);
    o.insert(box(10, 10, 4, 4), ids({}), stamp(1));
    // The first measurement is taken whole: centres 12, 12 and 23, 15 give 11, 3. Later ones are
    // blended as 0.9 × old + 0.1 × new. Every call here answers false.
    EXPECT_FALSE(o.setAverageVel(box(20, 13, 6, 4)));
    EXPECT_EQ(11.0f, o.mAvgVelX);  // centres 23 - 12
    EXPECT_EQ(3.0f, o.mAvgVelY);
    EXPECT_FALSE(o.setAverageVel(box(2, 10, 4, 4)));  // near the border: right edges 6 - 14
    EXPECT_EQ(0.9f * 11.0f + 0.1f * -8.0f, o.mAvgVelX);
    EXPECT_EQ(0.9f * 3.0f + 0.1f * 0.0f, o.mAvgVelY);
    const float vx = o.mAvgVelX;
    const float vy = o.mAvgVelY;
    EXPECT_FALSE(o.setAverageVel(box(20, 1, 4, 4)));  // near the top only: centres 22 - 12, bottoms 5 - 14
    EXPECT_EQ(0.9f * vx + 0.1f * 10.0f, o.mAvgVelX);
    EXPECT_EQ(0.9f * vy + 0.1f * -9.0f, o.mAvgVelY);
}

TEST(ObjectTest, HistogramPaletteListsTheFiveFullestCells)
{
    Object o;
    zuml::ColorHistogram histogram;
    histogram.addColor(255, 0, 0, 5);  // cell 7, centre 240, 16, 16
    // setHistogram writes the "Color Palette" attribute as the five fullest cells in hex,
    // separated by '|'. compareHistogram gives 1 for equal histograms and 0 for two filling
    // different cells.
    EXPECT_TRUE(o.setHistogram(histogram));
    // The empty cells follow from the highest index down.
    EXPECT_EQ("#f01010|#f0f0f0|#d0f0f0|#b0f0f0|#90f0f0", o.getAttribute("Color Palette"));
    Object same;
    same.setHistogram(histogram);
    EXPECT_FLOAT_EQ(1.0f, o.compareHistogram(same));
    zuml::ColorHistogram other;
    other.addColor(0, 0, 255, 5);
    same.setHistogram(other);
    EXPECT_FLOAT_EQ(0.0f, o.compareHistogram(same));
}

TEST(ObjectTest, XmlFormsAreRefused)
{
    Object o;
    // Both XML forms throw with these exact messages.
    EXPECT_EQ("Object::toXML( ) - not implemented", zutest::raisedText([&] { o.toXML(); }));
    EXPECT_EQ("Object::fromXML( ) - not implemented", zutest::raisedText([&] { o.fromXML("<Object/>"); }));
}

TEST(ObjectTest, DefaultFormMatchesGoldenAndReadsBackWithoutANode)
{
    const Object o;
    const std::vector<uint8_t> bytes = zutest::binaryOf(o);
    // getBinLength must match the 238 bytes written.
    EXPECT_EQ(o.getBinLength(), bytes.size());
    // id, flag, track stream (span, zero stamp, zero box, empty id list),
    // first seen, "Moving", two boxes, velocity, labels, three empty maps,
    // state, histogram of 512 empty cells.
    EXPECT_EQ(5u + 101 + 9 + 11 + 40 + 8 + 28 + 4 + 4 + 4 + 4 + 20, bytes.size());
    ZU_EXPECT_GOLDEN("Object_default.bin", bytes);

    Object back = zutest::trackedObject(3, {1});
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    // The placeholder node of an empty track is no node: the reader keeps
    // its own track and nothing is added.
    EXPECT_EQ(std::vector<int32_t>({1}), zutest::trackSeconds(back));
    // Id and state are replaced from the form: 3 becomes 0, and the state is -1.
    EXPECT_EQ(0u, back.mId);
    EXPECT_EQ(-1, back.mState);
    Object blank;
    zutest::readFrom(blank, bytes);
    EXPECT_TRUE(blank.mTrack.empty());
}

TEST(ObjectTest, FullTrackSurvivesARoundTrip)
{
    Object o = populatedObject();
    o.mFullTrack = true;
    const std::vector<uint8_t> bytes = zutest::binaryOf(o);
    EXPECT_EQ(o.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("Object_tracked.bin", bytes);

    // The reader starts with nodes at 90 and 95 s; the full-track form replaces them with exactly
    // the two written nodes, and writing the result again gives the same bytes.
    Object back = zutest::trackedObject(1, {90, 95});
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    ASSERT_EQ(2u, back.mTrack.size());
    auto node = back.mTrack.begin();
    EXPECT_EQ(100, node->first.getSeconds());
    EXPECT_EQ(250, node->first.getMilliseconds());
    EXPECT_TRUE(sameBox(box(10, 20, 30, 40), node->second.box));
    EXPECT_TRUE(node->second.mergedIds.empty());
    ++node;
    EXPECT_EQ(500, node->first.getMilliseconds());
    EXPECT_TRUE(sameBox(box(12, 22, 30, 40), node->second.box));
    ASSERT_EQ(1u, node->second.mergedIds.size());
    EXPECT_EQ(3, node->second.mergedIds.front().getValue());
    EXPECT_EQ(7u, back.mId);
    EXPECT_TRUE(back.mFullTrack);
    EXPECT_EQ(3, back.mState);
    EXPECT_EQ(100, back.mFirstSeen.getSeconds());
    EXPECT_EQ(250, back.mFirstSeen.getMilliseconds());
    EXPECT_TRUE(sameBox(box(10, 20, 30, 40), back.mFirstBox));
    EXPECT_TRUE(sameBox(box(14, 24, 30, 40), back.mEstimatedPosition));
    EXPECT_EQ(1.5f, back.mAvgVelX);
    EXPECT_EQ(-0.25f, back.mAvgVelY);
    EXPECT_EQ(1u, back.mClassLabels.count("human"));
    EXPECT_EQ(0.75, back.mClassConfidences["human"].getValue());
    EXPECT_TRUE(sameBox(box(1, 2, 3, 4), back.getClassRegion("human")));
    EXPECT_EQ("0", back.getAttribute("Near Edge"));
    EXPECT_EQ(o.getAttribute("Color Palette"), back.getAttribute("Color Palette"));
    EXPECT_EQ(5u, back.mHistogram.getBinValue(7));
    EXPECT_EQ(bytes, zutest::binaryOf(back));
}

TEST(ObjectTest, FullTrackReadWidensTheReadersWindow)
{
    // A 30000 ms window holds all four nodes. Reading the full track into a 15000 ms reader widens
    // its window to the 20000 ms span, so no node falls out.
    Object o("Moving", zutl::ElapsedTime(30000));
    for (int32_t s : {100, 101, 110, 120})
        o.insert(box(0, 0, 2, 2), ids({}), stamp(s));  // a 20 s span
    o.mFullTrack = true;
    Object reader;  // 15 s window
    zutest::readFrom(reader, zutest::binaryOf(o));
    EXPECT_EQ(std::vector<int32_t>({100, 101, 110, 120}), zutest::trackSeconds(reader));
    EXPECT_EQ(20000, reader.mTrack.getTimeWindow().mMilliseconds);
}

TEST(ObjectTest, StaticObjectCarriesOnlyItsNewestNode)
{
    // A "Static" object carries only its newest node even with mFullTrack set, and its class name
    // travels with it.
    Object o("Static", zutl::ElapsedTime(15000));
    o.insert(box(1, 1, 1, 1), ids({}), stamp(1));
    o.insert(box(2, 2, 2, 2), ids({}), stamp(2));
    o.mFullTrack = true;
    Object reader;
    zutest::readFrom(reader, zutest::binaryOf(o));
    EXPECT_EQ(std::vector<int32_t>({2}), zutest::trackSeconds(reader));
    EXPECT_EQ("Static", reader.mClassName);
}

TEST(ObjectTest, FormsWithoutFullTrackBuildTheReadersTrackNodeByNode)
{
    // Without a full track each form adds its newest node to the reader: first {1}, then {1, 2},
    // with mFullTrack still false.
    Object source = zutest::trackedObject(5, {1});
    Object reader;
    zutest::readFrom(reader, zutest::binaryOf(source));
    source.insert(box(3, 3, 3, 3), ids({}), stamp(2));
    zutest::readFrom(reader, zutest::binaryOf(source));
    EXPECT_EQ(std::vector<int32_t>({1, 2}), zutest::trackSeconds(reader));
    EXPECT_FALSE(reader.mFullTrack);
}

TEST(ObjectTest, ReaderRefusesEveryTruncationAndLeavesTheObject)
{
    Object o = populatedObject();
    o.mFullTrack = true;
    const std::vector<uint8_t> bytes = zutest::binaryOf(o);
    // Every prefix must throw and leave the id, track, labels and attributes as they were.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Object target = zutest::trackedObject(42, {1});
        EXPECT_THROW(zutest::readFrom(target, bytes, n), std::exception) << n;
        EXPECT_EQ(42u, target.mId);
        EXPECT_EQ(std::vector<int32_t>({1}), zutest::trackSeconds(target));
        EXPECT_TRUE(target.mClassLabels.empty());
        EXPECT_EQ("", target.getAttribute("Near Edge"));
    }
}

TEST(ObjectTest, ReaderRefusesHostileTrackStreams)
{
    const std::vector<uint8_t> good = zutest::binaryOf(populatedObject());
    struct Case {
        const char* what;
        size_t at;  // byte to change
        uint8_t value;
    };
    // The track stream starts at byte 5, after id and flag. Each case changes one byte of its
    // length, its first record or a node record, and the reader must throw and keep mId 9.
    const Case cases[] = {
        {"track stream length beyond the form", 5 + 3, 0x7F},
        {"first track record is not a duration", 5 + 4, 0x01},
        {"track record length beyond the stream", 5 + 4 + 4, 0xF0},
        {"node record of a wrong type", 5 + 4 + 16, 0x05},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good);
        bytes[c.at] = c.value;
        Object target;
        target.mId = 9;
        EXPECT_THROW(zutest::readFrom(target, bytes), std::exception) << c.what;
        EXPECT_EQ(9u, target.mId) << c.what;
    }
}

}  // namespace
