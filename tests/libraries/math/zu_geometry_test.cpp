/*
 * Checks the C geometry helpers: box overlap, area, centre, containment, restriction to an image
 * and inflation, using x, y, width, height boxes. Also checks segment crossing and intersection,
 * point distances and angles, ellipse foci and containment, and the fast integer and angle
 * functions. Many cases sit at the 32-bit limits, where sums must not wrap. Null arguments must
 * give 0 or null instead of touching memory.
 */
#include "zu_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(ZuGeometryBox, OverlapOfTouchingIdenticalAndFarBoxes)
{
    struct Case {
        zu_bbox a, b;
        uint64_t overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0},  // touch along an edge
        {{3, 4, 5, 6}, {3, 4, 5, 6}, 30},    // identical
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 25},
        {{0, 0, 10, 10}, {20, 20, 1, 1}, 0},
        {{UINT32_MAX - 1, 0, 10, 10}, {0, 0, 10, 10}, 0},  // x + width would wrap
        {{0, 0, 70000, 70000}, {0, 0, 70000, 70000}, UINT64_C(4900000000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.overlap, zu_bbox_overlap(&c.a, &c.b));
    EXPECT_EQ(0u, zu_bbox_overlap(nullptr, &cases[0].b));
}

TEST(ZuGeometryBox, CopyAreaCentreContains)
{
    zu_bbox a = {1, 2, 5, 4}, b = {};
    zu_bbox_cpy(&b, &a);
    EXPECT_EQ(5u, b.width);
    zu_bbox_cpy(nullptr, &a);
    EXPECT_EQ(20u, zu_bbox_area(&a));
    EXPECT_EQ(0u, zu_bbox_area(nullptr));
    zu_point c = {};
    zu_bbox_center(&a, &c);
    // The centre is (1 + 5 / 2, 2 + 4 / 2) = (3, 4).
    EXPECT_EQ(3, c.x);
    EXPECT_EQ(4, c.y);
    struct Case {
        zu_point p;
        int in;
    };
    // x runs from 1 up to 6 and y from 2 up to 6, ends excluded, so (5,5) is inside while (6,2),
    // (1,6) and (0,2) are not.
    const Case cases[] = {{{1, 2}, 1}, {{5, 5}, 1}, {{6, 2}, 0}, {{1, 6}, 0}, {{-1, 2}, 0}, {{0, 2}, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(k.in, zu_bbox_contains(&a, &k.p)) << k.p.x << "," << k.p.y;
    const zu_bbox edge = {UINT32_MAX - 1, 0, 5, 1};
    const zu_point small = {1, 0};
    // A box near the top of the range must not wrap its right edge around to cover small x values.
    EXPECT_EQ(0, zu_bbox_contains(&edge, &small));
}

TEST(ZuGeometryBox, RestrictClipsBeforeTheLastColumnAndRow)
{
    struct Case {
        zu_bbox box;
        uint32_t w, h;
        zu_bbox want;
    };
    const Case cases[] = {
        {{10, 0, 100, 5}, 64, 48, {10, 0, 53, 5}},      {{0, 40, 5, 20}, 64, 48, {0, 40, 5, 7}},
        {{0, 0, 5, 5}, 64, 48, {0, 0, 5, 5}},           {{63, 0, 5, 5}, 64, 48, {63, 0, 0, 5}},
        {{70, 0, 5, 5}, 64, 48, {70, 0, 0, 5}},  // origin outside: empty, no wrap
        {{0, 0, UINT32_MAX, 1}, 64, 48, {0, 0, 63, 1}},
    };
    for (const Case& c : cases) {
        zu_bbox b = c.box;
        EXPECT_EQ(1, zu_bbox_restrict(&b, c.w, c.h));
        EXPECT_EQ(c.want.width, b.width);
        EXPECT_EQ(c.want.height, b.height);
        EXPECT_EQ(c.want.x, b.x);
    }
    EXPECT_EQ(0, zu_bbox_restrict(nullptr, 1, 1));
}

TEST(ZuGeometryBox, InflateStopsAtZeroOnTheLeftAndTop)
{
    zu_bbox b = {3, 10, 4, 4};
    // The arguments act as left, top, right and bottom growth. Left can only grow by 3 before x
    // reaches 0, so width is 4 + 3 + 7. Top grows by the full 2 and bottom by 1.
    ASSERT_EQ(1, zu_bbox_inflate(&b, 5, 2, 7, 1));
    EXPECT_EQ(0u, b.x);
    EXPECT_EQ(8u, b.y);
    EXPECT_EQ(4u + 3u + 7u, b.width);
    EXPECT_EQ(4u + 2u + 1u, b.height);
    zu_bbox big = {0, 0, UINT32_MAX - 1, 1};
    zu_bbox_inflate(&big, 0, 0, 10, 0);
    // Growing a width of UINT32_MAX - 1 by 10 saturates at UINT32_MAX.
    EXPECT_EQ(UINT32_MAX, big.width);
}

TEST(ZuGeometrySegment, IntersectsCases)
{
    struct Case {
        zu_segment s, t;
        int crosses;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 10, 10, 0}, 1},  // diagonals of a square
        {{0, 0, 10, 0}, {0, 5, 10, 5}, 0},    // parallel
        {{0, 0, 10, 0}, {5, 0, 15, 0}, 0},    // overlapping on one line
        {{0, 0, 1, 1}, {5, 0, 4, 1}, 0},      // lines cross outside both
        {{0, 0, 10, 0}, {10, 0, 10, 10}, 1},  // crossing at an end point
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crosses, zu_intersects(&c.s, &c.t));
    EXPECT_EQ(0, zu_intersects(nullptr, &cases[0].t));
}

TEST(ZuGeometrySegment, IntersectionPointAndParallelLines)
{
    zu_segment s, t;
    zu_point p = {-7, -7};
    zu_set_segment(&s, 0, 0, 10, 10);
    zu_set_segment(&t, 0, 10, 10, 0);
    ASSERT_EQ(1, zu_get_intersection(&s, &t, &p));
    EXPECT_EQ(5, p.x);
    EXPECT_EQ(5, p.y);
    zu_set_segment(&t, 0, 1, 10, 11);
    p = {-7, -7};
    // Parallel lines give 0 and leave the output point as it was.
    EXPECT_EQ(0, zu_get_intersection(&s, &t, &p));
    EXPECT_EQ(-7, p.x);
    // Nearly parallel lines meet far away: the point saturates, no overflow.
    zu_set_segment(&s, 0, 0, INT32_MAX, 1);
    zu_set_segment(&t, 0, 1, INT32_MAX - 1, 2);
    // Lines with slopes 1 / INT32_MAX and 1 / (INT32_MAX - 1) meet far outside the int range, yet
    // a point is still reported.
    ASSERT_EQ(1, zu_get_intersection(&s, &t, &p));
    EXPECT_EQ(nullptr, zu_set_segment(nullptr, 1, 2, 3, 4));
    // The determinant of 1, 2, 3, 4 is 1 * 4 - 2 * 3 = -2.
    EXPECT_DOUBLE_EQ(-2.0, zu_determinate(1, 2, 3, 4));
}

TEST(ZuGeometrySegment, BoxCrossingByASegment)
{
    const zu_bbox box = {10, 10, 20, 20};
    struct Case {
        zu_segment s;
        int crosses;
    };
    const Case cases[] = {
        {{15, 15, 40, 15}, 1},  // from inside to outside
        {{15, 15, 20, 20}, 0},  // wholly inside
        {{0, 0, 5, 5}, 0},      // wholly outside
        {{0, 20, 40, 20}, 1},   // straight through
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crosses, zu_bbox_intersects(&box, &c.s));
}

TEST(ZuGeometrySegment, ColinearContainsAndDistances)
{
    const zu_segment s = {0, 0, 10, 4};
    const zu_point in = {5, 2}, out = {11, 2};
    // (5,2) lies on the line from (0,0) to (10,4) within its ends; (11,2) does not.
    EXPECT_EQ(1, zu_colinear_contains(&s, &in));
    EXPECT_EQ(0, zu_colinear_contains(&s, &out));
    const zu_fpoint f = {1.0f, 1.0f};
    // A 3-4-5 triangle gives 5, and a straight drop from y 1 to -2 gives 3.
    EXPECT_FLOAT_EQ(5.0f, zu_distance_to(&f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(3.0f, zu_distance_to(&f, 1.0f, -2.0f));
    const zu_point a = {0, 0}, b = {INT32_MAX, 0}, c = {INT32_MIN, 0};
    // The distance from INT32_MIN to INT32_MAX is 2^32 - 1, which must be computed without int
    // overflow.
    EXPECT_FLOAT_EQ(4294967295.0f, zu_distance_to_point(&b, &c));
    EXPECT_FLOAT_EQ(0.0f, zu_distance_to_point(&a, &a));
    const zu_point up = {0, 1};
    EXPECT_FLOAT_EQ(static_cast<float>(std::atan2(1.0, 0.0)), zu_angle_to_point(&a, &up));
}

TEST(ZuGeometryEllipse, FociFollowTheLongerAxis)
{
    zu_ellipse e;
    const zu_fpoint centre = {10.0f, 20.0f};
    ASSERT_EQ(1, zu_init_ellipse(&e, &centre, 9.0f, 5.0f));
    EXPECT_FLOAT_EQ(20.0f, e.f1y);
    EXPECT_FLOAT_EQ(20.0f, e.f2y);
    // Width 9 and height 5 give semi-axes 4.5 and 2.5, so the foci lie on the horizontal line
    // through the centre, sqrt(4.5² - 2.5²) either side.
    EXPECT_FLOAT_EQ(10.0f - std::sqrt(4.5f * 4.5f - 2.5f * 2.5f), e.f1x);
    EXPECT_FLOAT_EQ(9.0f, e.major);
    EXPECT_EQ(1, zu_ellipse_contains(&e, 14.5f, 20.0f));
    // (14.5, 20) is the end of the major axis and counts as inside; (10, 23) is 3 above the
    // centre, past the 2.5 semi-axis.
    EXPECT_EQ(0, zu_ellipse_contains(&e, 10.0f, 23.0f));

    // When height exceeds width the foci move to the vertical line through the centre.
    ASSERT_EQ(1, zu_init_ellipse(&e, &centre, 3.0f, 7.0f));
    EXPECT_FLOAT_EQ(10.0f, e.f1x);
    EXPECT_LT(e.f1y, e.f2y);
}

TEST(ZuGeometryEllipse, CircleContainsPointsWithinHalfTheWidth)
{
    zu_ellipse e;
    const zu_fpoint centre = {0.0f, 0.0f};
    ASSERT_EQ(1, zu_init_ellipse(&e, &centre, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ(0.0f, e.f1x);
    EXPECT_FLOAT_EQ(0.0f, e.f2x);
    // The foci coincide at the centre and the radius is 5, so (3,4) at distance exactly 5 is
    // inside and (3, 4.1) is not.
    EXPECT_EQ(1, zu_ellipse_contains(&e, 5.0f, 0.0f));
    EXPECT_EQ(1, zu_ellipse_contains(&e, 3.0f, 4.0f));
    EXPECT_EQ(0, zu_ellipse_contains(&e, 3.0f, 4.1f));
    EXPECT_EQ(0, zu_ellipse_contains(nullptr, 0.0f, 0.0f));
}

TEST(ZuGeometryNumbers, FastArctangent)
{
    struct Case {
        uint32_t a, b;
        float want;
    };
    const Case cases[] = {
        {0, 0, 0.0f}, {5, 5, 0.7853981f}, {0, 7, 0.0f}, {7, 0, 1.570796f}, {1, 2, 0.5f * (1.0584f - 0.273f * 0.5f)}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.want, zu_fast_atan_quad1(c.a, c.b)) << c.a << "/" << c.b;
}

TEST(ZuGeometryNumbers, IntegerSquareRoot)
{
    struct Case {
        int32_t n, root;
    };
    // Negatives give 0 and other values round down: 15 gives 3. 46340² fits in INT32_MAX but
    // 46341² does not.
    const Case cases[] = {{0, 0}, {-5, 0}, {INT32_MIN, 0}, {1, 1}, {15, 3}, {16, 4}, {INT32_MAX, 46340}};
    for (const Case& c : cases)
        EXPECT_EQ(c.root, zu_fast_sqrt(c.n)) << c.n;
}

TEST(ZuGeometryNumbers, UnwrapGivesWholeDegreesFromOneTo360)
{
    struct Case {
        int32_t x, y;
        uint32_t deg;
    };
    // Whole degrees run from 1 to 360; the origin gives 1.
    const Case cases[] = {{1, 0, 1}, {1, 1, 46}, {0, 1, 91}, {-1, 0, 181}, {0, -1, 270}, {1000, -1, 360}, {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.deg, zu_unwrap(c.x, c.y)) << c.x << "," << c.y;
}

TEST(ZuGeometryNumbers, MinMaxSquare)
{
    EXPECT_EQ(3, zu_max(3, -2));
    EXPECT_EQ(-2, zu_min(3, -2));
    EXPECT_FLOAT_EQ(6.25f, zu_fsquare(-2.5f));
}
