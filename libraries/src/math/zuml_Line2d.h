// The line family of the math library: zuml::Line2D<T> (the infinite line
// through a and b), zuml::LineSegment2D<T> (the segment from a to b) and
// zuml::Ray2D<T> (from a through b). Instances in use: float and int
// lines and segments, int rays. Not serialisable; value types used by one
// thread at a time. The segment and the ray are not lines to their users
// (non-public derivation); they re-offer the end points and the line
// measurements, and line() gives the underlying line where one is wanted.
#pragma once

#include <cfloat>
#include <cmath>
#include <list>

#include "zuml_Point2d.h"
#include "zutl_Exception.h"

namespace zuml {

template <class T>
class Line2D {
public:
    Line2D() {}
    Line2D(const Point2D<T>& pa, const Point2D<T>& pb) : a(pa), b(pb) {}
    virtual ~Line2D() {}

    // Signed perpendicular distance of p from the line; with y growing
    // downwards, points above a line that runs to the right are positive. A
    // degenerate line (a equal to b) gives the plain distance from a.
    double signedDistanceTo(const Point2D<float>& p) const
    {
        const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
        const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
        if (a.x == b.x && a.y == b.y)
            return planeLength(std::fabs(ax - p.x), std::fabs(ay - p.y));
        const double dax = ax, day = ay, dbx = bx, dby = by, dpx = p.x, dpy = p.y;
        if (dax * (dby - dpy) + dbx * (dpy - day) + dpx * (day - dby) == 0.0)
            return 0.0;
        const double length = planeLength(std::fabs(ax - bx), std::fabs(ay - by));
        return ((dbx - dax) * (day - dpy) - (dax - dpx) * (dby - day)) / length;
    }

    // Where the two infinite lines meet (may lie outside both segments);
    // parallel or equal lines throw.
    Point2D<float> getIntersection(const Line2D& other) const
    {
        const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        const double x3 = other.a.x, y3 = other.a.y, x4 = other.b.x, y4 = other.b.y;
        const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
        if (d == 0.0)
            ZU_THROW_HERE("zuml::Line2D", "intersection() - intersection doesn't exist");
        const double p = x1 * y2 - y1 * x2;
        const double q = x3 * y4 - y3 * x4;
        return Point2D<float>(static_cast<float>(((x3 - x4) * p - (x1 - x2) * q) / d),
                              static_cast<float>(((y3 - y4) * p - (y1 - y2) * q) / d));
    }

    // Replaces a and b by the least-squares line through the points, running
    // from the smallest to the largest x. An empty list leaves the line
    // unchanged; one point, or points that all share one x, give the vertical
    // line from the smallest to the largest y.
    void bestFit(std::list<Point2D<int>> points)
    {
        bestFit(points.begin(), points.end(), [](const Point2D<int>& p) -> const Point2D<int>& { return p; });
    }

    // The same over a range whose elements pointOf turns into integer points,
    // so callers that keep points inside other records need no copy.
    template <class It, class PointOf>
    void bestFit(It first, It last, PointOf pointOf)
    {
        if (first == last)
            return;
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        double minX = DBL_MAX, maxX = 0.0;
        const Point2D<int>& front = pointOf(*first);
        int firstX = front.x;
        bool oneX = true;
        int minY = front.y, maxY = front.y;
        for (It it = first; it != last; ++it) {
            const Point2D<int>& pt = pointOf(*it);
            const double px = pt.x, py = pt.y;
            n += 1;
            sx += px;
            sy += py;
            sxx += px * px;
            sxy += px * py;
            if (px < minX)
                minX = px;
            if (px > maxX)
                maxX = px;
            oneX = oneX && pt.x == firstX;
            if (pt.y < minY)
                minY = pt.y;
            if (pt.y > maxY)
                maxY = pt.y;
        }
        const double den = n * sxx - sx * sx;
        if (oneX || den == 0.0) {
            a = Point2D<T>(static_cast<T>(firstX), static_cast<T>(minY));
            b = Point2D<T>(static_cast<T>(firstX), static_cast<T>(maxY));
            return;
        }
        const double m = (n * sxy - sx * sy) / den;
        const double c = (sy - m * sx) / n;
        a = Point2D<T>(convertCoordinate<T>(minX), convertCoordinate<T>(m * minX + c));
        b = Point2D<T>(convertCoordinate<T>(maxX), convertCoordinate<T>(m * maxX + c));
    }

    Point2D<T> a;
    Point2D<T> b;

private:
    static double planeLength(float dx, float dy)
    {
        if (dx == 0.0f)
            return dy;
        if (dy == 0.0f)
            return dx;
        const double ddx = dx, ddy = dy;
        return std::sqrt(ddx * ddx + ddy * ddy);
    }
};

template <class T>
class LineSegment2D : protected Line2D<T> {
public:
    LineSegment2D() {}
    LineSegment2D(const Point2D<T>& pa, const Point2D<T>& pb) : Line2D<T>(pa, pb) {}
    ~LineSegment2D() override {}

    using Line2D<T>::a;
    using Line2D<T>::b;
    using Line2D<T>::signedDistanceTo;
    using Line2D<T>::getIntersection;

    const Line2D<T>& line() const { return *this; }
};

template <class T>
class Ray2D : protected Line2D<T> {
public:
    Ray2D() {}
    Ray2D(const Point2D<T>& start, const Point2D<T>& through) : Line2D<T>(start, through) {}
    explicit Ray2D(const Line2D<T>& l) : Line2D<T>(l) {}
    ~Ray2D() override {}

    using Line2D<T>::a;
    using Line2D<T>::b;
    using Line2D<T>::signedDistanceTo;
    using Line2D<T>::getIntersection;

    const Line2D<T>& line() const { return *this; }
};

}  // namespace zuml
