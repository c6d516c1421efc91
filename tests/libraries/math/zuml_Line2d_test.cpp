/*
 * Checks zuml::Line2D together with its segment and ray forms. It covers the sign of
 * signedDistanceTo on each side of a line, the distance when both end points are the same, where
 * two lines meet (and that parallel or equal lines throw), and bestFit. bestFit replaces the end
 * points with the fitted line taken from the smallest to the largest x, and has defined results
 * for zero points, one point or a vertical run.
 */
#include "zuml_Line2d.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "zutl_Exception.h"

namespace {
using PF = zuml::Point2D<float>;
using PI = zuml::Point2D<int>;

// Takes the list and the starting line by value. It runs bestFit on the copy and returns it, so
// the start line is what remains when bestFit has nothing to fit.
zuml::Line2D<int> fit(std::list<PI> points, zuml::Line2D<int> start = zuml::Line2D<int>())
{
    start.bestFit(points);
    return start;
}
}  // namespace

TEST(ZumlLine2D, SignedDistanceSignAndDegenerateLine)
{
    const zuml::Line2D<float> l(PF(0, 0), PF(10, 0));
    struct Case {
        PF p;
        double want;
    };
    // Seen from the line (0,0)-(10,0), points with negative y are positive, and points with
    // positive y are negative. The line runs past its end points, so (20, 0) is at 0.
    const Case cases[] = {{PF(5, -3), 3.0}, {PF(5, 3), -3.0}, {PF(20, 0), 0.0}, {PF(-4, 0.5f), -0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.want, l.signedDistanceTo(c.p)) << c.p.x << "," << c.p.y;
    // When both end points are the same, the result is the plain distance to that point and is
    // never negative: from (2,2) to (5,6) it is 5.
    const zuml::Line2D<float> point(PF(2, 2), PF(2, 2));
    EXPECT_DOUBLE_EQ(5.0, point.signedDistanceTo(PF(5, 6)));
    EXPECT_DOUBLE_EQ(3.0, point.signedDistanceTo(PF(2, -1)));
    const zuml::Line2D<float> diagonal(PF(0, 0), PF(3, 4));
    // |3 * 0 - 4 * 4| / 5 = 3.2.
    EXPECT_NEAR(3.2, diagonal.signedDistanceTo(PF(4, 0)), 1e-12);  // above the line
}

TEST(ZumlLine2D, IntersectionOfCrossingAndParallelLines)
{
    const zuml::Line2D<float> a(PF(0, 0), PF(10, 10));
    const zuml::Line2D<float> b(PF(0, 10), PF(10, 0));
    // The two diagonals of the 10 by 10 square cross at (5, 5).
    const PF p = a.getIntersection(b);
    EXPECT_FLOAT_EQ(5.0f, p.x);
    EXPECT_FLOAT_EQ(5.0f, p.y);
    const zuml::Line2D<float> c(PF(0, 0), PF(1, 1));
    const zuml::Line2D<float> d(PF(0, 1), PF(1, 2));
    try {
        c.getIntersection(d);
        FAIL();
    } catch (const zutl::Exception& e) {
        const std::string m = e.what();
        EXPECT_NE(std::string::npos, m.find("zuml_Line2d ("));
        EXPECT_NE(std::string::npos, m.find("): zuml::Line2D::intersection() - intersection doesn't exist"));
    }
    // A line intersected with itself throws, just like a parallel line.
    EXPECT_THROW(c.getIntersection(c), zutl::Exception);
}

TEST(ZumlLine2D, BestFitRunsLeftToRight)
{
    struct Case {
        std::list<PI> points;
        int ax, ay, bx, by;
    };
    // Points are fitted by least squares whatever their order. In the last case the slope is 2/5 =
    // 0.4 around the mean (1.5, 0.5), so the line is y = 0.4x - 0.1.
    const Case cases[] = {
        {{PI(0, 0), PI(10, 10), PI(20, 20)}, 0, 0, 20, 20},     {{PI(1, 1), PI(2, 3), PI(3, 5)}, 1, 1, 3, 5},
        {{PI(3, 5), PI(1, 1), PI(2, 3)}, 1, 1, 3, 5},           {{PI(0, 1), PI(2, 2)}, 0, 1, 2, 2},
        {{PI(0, 0), PI(1, 0), PI(2, 1), PI(3, 1)}, 0, 0, 3, 1},  // -0.1 and 1.1 round
    };
    for (const Case& c : cases) {
        const auto l = fit(c.points);
        EXPECT_EQ(c.ax, l.a.x);
        EXPECT_EQ(c.ay, l.a.y);
        EXPECT_EQ(c.bx, l.b.x);
        EXPECT_EQ(c.by, l.b.y);
    }
}

TEST(ZumlLine2D, BestFitOfDegenerateInputsIsDefined)
{
    const zuml::Line2D<int> start(PI(7, 8), PI(9, 10));
    // No points leave the starting line as it was. One point makes both end points that point.
    // Points with the same x give a vertical line from the smallest to the largest y.
    const auto unchanged = fit({}, start);
    EXPECT_EQ(7, unchanged.a.x);
    EXPECT_EQ(10, unchanged.b.y);

    const auto single = fit({PI(4, 6)}, start);
    EXPECT_EQ(4, single.a.x);
    EXPECT_EQ(6, single.a.y);
    EXPECT_EQ(4, single.b.x);
    EXPECT_EQ(6, single.b.y);

    const auto vertical = fit({PI(-3, 9), PI(-3, 2), PI(-3, 5)}, start);
    EXPECT_EQ(-3, vertical.a.x);
    EXPECT_EQ(2, vertical.a.y);
    EXPECT_EQ(-3, vertical.b.x);
    EXPECT_EQ(9, vertical.b.y);
}

TEST(ZumlLine2D, SegmentAndRayOfferTheirEndPointsAndMeasurements)
{
    const zuml::LineSegment2D<float> s(PF(0, 0), PF(10, 0));
    EXPECT_DOUBLE_EQ(3.0, s.signedDistanceTo(PF(5, -3)));
    const zuml::LineSegment2D<float> t(PF(5, -5), PF(5, 5));
    const PF p = s.getIntersection(t.line());
    EXPECT_FLOAT_EQ(5.0f, p.x);
    EXPECT_FLOAT_EQ(0.0f, p.y);
    // A ray built from a fitted int line keeps its end points (1,1) and (3,5).
    const zuml::Ray2D<int> r(fit({PI(1, 1), PI(2, 3), PI(3, 5)}));
    EXPECT_EQ(1, r.a.x);
    EXPECT_EQ(5, r.b.y);
}
