/*
 * Checks zuml::Mask2D<T>, a grid of T values with an origin. Each polygon clipped to a frame box
 * is drawn into the grid, and the grid grows to hold new cells while keeping the old ones. A read
 * outside the grid returns the background value given to the constructor. getOverlap gives the
 * share of a box's cells that equal a value, and cells outside the grid count as background. A
 * copy does not share cells with the original.
 */
#include "zuml_Mask2d.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Builds an int polygon by adding the vertices in the order given.
zuml::Polygon2D<int> poly(std::initializer_list<std::pair<int, int>> vertices)
{
    zuml::Polygon2D<int> p;
    for (const auto& v : vertices)
        p.addVertex(v.first, v.second);
    return p;
}

// A 320 by 240 frame that every test uses as the clip unless it chooses another.
const zuml::BoundingBox<int> kFrame(0, 0, 320, 240);
// A square from 0 to 10 on both axes.
const zuml::Polygon2D<int> kSquare = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

}  // namespace

TEST(ZumlMask2D, SquareIntoAnEmptyMaskMakesAGridOfItsBox)
{
    zuml::Mask2D<bool> m(false);
    // The first polygon sets the grid to its own 10 by 10 box at origin 0. Cells at x or y equal
    // to 10 lie outside the grid and read as background false.
    ASSERT_TRUE(m.addPolygon(kSquare, true, kFrame));
    EXPECT_EQ(10u, m.getWidth());
    EXPECT_EQ(10u, m.getHeight());
    EXPECT_EQ(0, m.getOrigin().x);
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x)
            EXPECT_EQ(x < 10 && y < 10, m.getValue(x, y)) << x << "," << y;
}

TEST(ZumlMask2D, PolygonInsideTheGridChangesOnlyItsCells)
{
    zuml::Mask2D<int> m(0);
    ASSERT_TRUE(m.addPolygon(kSquare, 1, kFrame));
    // The inner square 2..4 covers cells 2 and 3 only, so cell 4 keeps the outer value 1.
    ASSERT_TRUE(m.addPolygon(poly({{2, 2}, {4, 2}, {4, 4}, {2, 4}}), 7, kFrame));
    EXPECT_EQ(10u, m.getWidth());
    EXPECT_EQ(7, m.getValue(2, 2));
    EXPECT_EQ(7, m.getValue(3, 3));
    EXPECT_EQ(1, m.getValue(4, 4));
    EXPECT_EQ(1, m.getValue(9, 9));
}

TEST(ZumlMask2D, PolygonReachingOutsideGrowsTheGridKeepingOldCells)
{
    zuml::Mask2D<int> m(-1);
    ASSERT_TRUE(m.addPolygon(kSquare, 1, kFrame));
    // The second polygon reaches x 20 and y 12, so the grid grows to 20 by 12 from origin 0. Old
    // cells keep their values, and new cells covered by neither polygon get the background -1.
    ASSERT_TRUE(m.addPolygon(poly({{15, 5}, {20, 5}, {20, 12}, {15, 12}}), 2, kFrame));
    EXPECT_EQ(0, m.getOrigin().x);
    EXPECT_EQ(20u, m.getWidth());
    EXPECT_EQ(12u, m.getHeight());
    EXPECT_EQ(1, m.getValue(0, 0));
    EXPECT_EQ(1, m.getValue(9, 9));
    EXPECT_EQ(-1, m.getValue(12, 3));  // new cells outside both: background
    EXPECT_EQ(2, m.getValue(15, 5));
    EXPECT_EQ(2, m.getValue(19, 11));
    EXPECT_EQ(-1, m.getValue(5, 11));
    // Growing tests the whole new grid: the first square's right edge column
    // (x = 10) is inside the square by the point test and now lies in the grid.
    ASSERT_TRUE(m.addPolygon(poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 3, kFrame));
    EXPECT_EQ(3, m.getValue(9, 9));
}

TEST(ZumlMask2D, TwoVerticesAnswerFalseAndChangeNothing)
{
    zuml::Mask2D<bool> m(false);
    // A polygon with two vertices is refused, and no grid is made.
    EXPECT_FALSE(m.addPolygon(poly({{0, 0}, {5, 5}}), true, kFrame));
    EXPECT_FALSE(m.hasCells());
}

TEST(ZumlMask2D, FarAwayVerticesAllocateOnlyInsideTheClip)
{
    zuml::Mask2D<bool> m(false);
    // Vertices at the int limits are clipped to the frame, so the grid is exactly 320 by 240 and
    // every cell in it is true.
    const auto huge = poly({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
    ASSERT_TRUE(m.addPolygon(huge, true, kFrame));
    EXPECT_EQ(320u, m.getWidth());
    EXPECT_EQ(240u, m.getHeight());
    EXPECT_TRUE(m.getValue(0, 0));
    EXPECT_TRUE(m.getValue(319, 239));
    EXPECT_FALSE(m.getValue(320, 0));  // outside the clip reads as background
    EXPECT_DOUBLE_EQ(1.0, m.getOverlap(zuml::BoundingBox<int>(10, 10, 50, 50), true));

    zuml::Mask2D<bool> outside(false);
    // A polygon wholly outside the frame is still accepted but makes no cells, so every overlap
    // reads as background.
    ASSERT_TRUE(outside.addPolygon(poly({{1000, 1000}, {1010, 1000}, {1010, 1010}}), true, kFrame));
    EXPECT_FALSE(outside.hasCells());
    EXPECT_DOUBLE_EQ(0.0, outside.getOverlap(zuml::BoundingBox<int>(0, 0, 10, 10), true));
}

// Inside the frame a clipped mask reads exactly as one built without a clip
// (here: a clip wide enough to hold every polygon), also when a later zone
// runs past the frame over a grid that already covers its part inside.
TEST(ZumlMask2D, InsideTheClipValuesMatchAnUnclippedMask)
{
    const zuml::BoundingBox<int> wide(-100, -100, 700, 700);
    const std::vector<zuml::Polygon2D<int>> sequences[] = {
        {poly({{0, 0}, {320, 0}, {320, 240}, {0, 240}}), poly({{100, 100}, {200, 100}, {200, 300}, {100, 300}})},
        {poly({{0, 0}, {320, 0}, {320, 240}, {0, 240}}), poly({{-50, 10}, {60, 10}, {60, 50}, {-50, 50}})},
        {kSquare, poly({{5, 5}, {400, 5}, {400, 30}, {5, 30}}), poly({{2, 2}, {8, 2}, {8, 8}})},
    };
    // For each sequence, a mask clipped to the frame and one clipped to a wider box are built with
    // values 1, 2, 3 and so on, and every frame cell must match.
    for (const auto& polygons : sequences) {
        zuml::Mask2D<int> clipped(0), reference(0);
        int value = 1;
        for (const auto& p : polygons) {
            ASSERT_TRUE(clipped.addPolygon(p, value, kFrame));
            ASSERT_TRUE(reference.addPolygon(p, value, wide));
            ++value;
        }
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(reference.getValue(x, y), clipped.getValue(x, y)) << x << "," << y;
    }
}

TEST(ZumlMask2D, OverlapCountsCellsAndBackgroundOutsideTheGrid)
{
    zuml::Mask2D<bool> empty(false);
    // Every cell of an empty mask reads as background false, so the share of true cells is 0 and
    // of false cells is 1.
    EXPECT_DOUBLE_EQ(0.0, empty.getOverlap(zuml::BoundingBox<int>(0, 0, 5, 5), true));
    EXPECT_DOUBLE_EQ(1.0, empty.getOverlap(zuml::BoundingBox<int>(0, 0, 5, 5), false));

    zuml::Mask2D<bool> m(false);
    ASSERT_TRUE(m.addPolygon(kSquare, true, kFrame));
    struct Case {
        zuml::BoundingBox<int> box;
        bool value;
        double want;
    };
    // The box at (5,5) covers 100 cells, and the 25 in 5..9 on both axes lie in the square, giving
    // 0.25. A box with no width or a negative height is judged by the background alone. Boxes past
    // the grid, including one that starts near INT_MAX, count as background.
    const Case cases[] = {
        {{5, 5, 10, 10}, true, 0.25},
        {{5, 5, 10, 10}, false, 0.75},
        {{0, 0, 10, 10}, true, 1.0},
        {{0, 0, 0, 10}, true, 0.0},  // no width: by the background
        {{0, 0, 0, 10}, false, 1.0},
        {{0, 0, 5, -1}, false, 1.0},
        {{20, 20, 5, 5}, true, 0.0},  // misses the grid
        {{INT_MAX - 1, 0, 10, 10}, false, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.want, m.getOverlap(c.box, c.value)) << c.box.x << "," << c.box.width;
}

TEST(ZumlMask2D, CopiesAreDeepAndSelfAssignmentKeepsTheValue)
{
    zuml::Mask2D<int> m(0);
    ASSERT_TRUE(m.addPolygon(kSquare, 5, kFrame));
    // The copy gets its own cells, so drawing 6 into m afterwards leaves the copy at 5.
    zuml::Mask2D<int> copy(m);
    ASSERT_TRUE(m.addPolygon(kSquare, 6, kFrame));
    EXPECT_EQ(5, copy.getValue(1, 1));
    EXPECT_EQ(6, m.getValue(1, 1));
    zuml::Mask2D<int>& alias = copy;
    // Assigning the copy to itself through an alias must keep its cells.
    copy = alias;
    EXPECT_EQ(5, copy.getValue(1, 1));
    // After clear the mask has no grid, so every cell reads as the background 0.
    copy.clear();
    EXPECT_FALSE(copy.hasCells());
    EXPECT_EQ(0, copy.getValue(1, 1));
}
