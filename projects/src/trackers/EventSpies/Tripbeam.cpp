/*
 * Holds the geometry of one tripwire: it turns the configured segment into a pixel segment and its
 * unbounded line, and decides per object and frame whether the object has crossed. checkObject
 * compares the object's newest box with the box kept in its record from the previous check. The
 * centre's movement is tested against the segment, and each corner's movement against the segment
 * or the line by checkIntersection; each crossing toggles a bit. updateDirectionTrigger sets the
 * direction bit when a moved point ends on the wanted side. derivePixelSegment must run after
 * mSegment, mWidth or mHeight change, and the direction sign is recomputed lazily once cleared to
 * 0.
 */
#include "Tripbeam.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "FrameEventSpy.h"
#include "zutl_Exception.h"

namespace {

// min(a, b) <= v <= max(a, b), in single precision.
bool between(float v, float a, float b)
{
    // Inclusive, so an intersection exactly at an end point counts, and a = b tests equality.
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    return low <= v && v <= high;
}

// Saturates a 64-bit sum into int, for boxes whose right or bottom edge lies past the int range.
int clampInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The corners top-left, top-right, bottom-left, bottom-right (bits 1, 2, 4,
// 8); sums in 64 bits so that no box can overflow them.
zuml::Point2D<int> cornerOf(const zuml::BoundingBox<int>& box, int corner)
{
    const int64_t right = static_cast<int64_t>(box.x) + box.width;
    const int64_t bottom = static_cast<int64_t>(box.y) + box.height;
    // Corner k maps to crossing bit 1 << k: 0 is top-left and 3 is bottom-right.
    switch (corner) {
    case 0:
        return zuml::Point2D<int>(box.x, box.y);
    case 1:
        return zuml::Point2D<int>(clampInt(right), box.y);
    case 2:
        return zuml::Point2D<int>(box.x, clampInt(bottom));
    default:
        return zuml::Point2D<int>(clampInt(right), clampInt(bottom));
    }
}

zuml::Point2D<float> asFloat(const zuml::Point2D<int>& p)
{
    return zuml::Point2D<float>(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Takes absolute differences. An axis-parallel distance is returned exactly, so (0, 7) gives 7
// with no square-root rounding; the exact comparison in checkObject relies on this.
double planeLength(double dx, double dy)
{
    if (dx == 0.0)
        return dy;
    if (dy == 0.0)
        return dx;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

template <class T>
Tripbeam<T>::Tripbeam() : mWidth(100), mHeight(100), mCrossLine(1), mDirection(0), mDirectionSign(0)
{
}

template <class T>
Tripbeam<T>::~Tripbeam()
{
}

template <class T>
double Tripbeam<T>::lengthOf(const zuml::Point2D<T>& p, const zuml::Point2D<T>& q)
{
    // The difference is taken in float and then widened.
    return planeLength(static_cast<double>(std::fabs(p.x - q.x)), static_cast<double>(std::fabs(p.y - q.y)));
}

template <class T>
double Tripbeam<T>::lengthOf(const zuml::Point2D<int>& p, const zuml::Point2D<int>& q)
{
    // In 64 bits: centres far apart must not overflow.
    return planeLength(static_cast<double>(std::llabs(static_cast<int64_t>(p.x) - q.x)),
                       static_cast<double>(std::llabs(static_cast<int64_t>(p.y) - q.y)));
}

template <class T>
bool Tripbeam<T>::isDegenerate(const zuml::LineSegment2D<T>& segment)
{
    // A NaN length fails the > test, so it counts as degenerate.
    return !(lengthOf(segment.a, segment.b) > 0.0);
}

template <class T>
void Tripbeam<T>::derivePixelSegment()
{
    // A side of at least 1, so pixelShape never gets a zero frame size.
    const int width = mWidth > 0 ? mWidth : 1;
    const int height = mHeight > 0 ? mHeight : 1;
    const zuml::LineSegment2D<int> pixels = FrameEventSpy::pixelShape(mSegment, width, height);
    const zuml::Point2D<int>& a = pixels.a;
    const zuml::Point2D<int>& b = pixels.b;
    const zuml::Point2D<T> pa(static_cast<T>(a.x), static_cast<T>(a.y));
    const zuml::Point2D<T> pb(static_cast<T>(b.x), static_cast<T>(b.y));
    mPixelSegment = zuml::LineSegment2D<T>(pa, pb);
    mLine = zuml::Line2D<T>(pa, pb);
}

template <class T>
void Tripbeam<T>::calculateDirectionSign()
{
    const T x1 = mPixelSegment.a.x, y1 = mPixelSegment.a.y;
    const T x2 = mPixelSegment.b.x, y2 = mPixelSegment.b.y;
    const double dx = static_cast<double>(x2) - static_cast<double>(x1);
    const double dy = static_cast<double>(y2) - static_cast<double>(y1);
    zuml::Point2D<float> reference;
    // The reference point is 100 pixels left of a vertical line, above a line up to 45 degrees,
    // and left of a steeper one. For example, (0,0)-(100,30) has slope 0.3, so the reference is
    // (0,-100).
    if (dx == 0.0)
        reference = zuml::Point2D<float>(x1 - 100.0f, y1);
    else if (dy == 0.0 || std::fabs(dy / dx) <= 1.0)
        reference = zuml::Point2D<float>(x1, y1 - 100.0f);
    else
        reference = zuml::Point2D<float>(x1 - 100.0f, y1);
    // A point on the line counts as side +1.
    const int side = mPixelSegment.signedDistanceTo(reference) >= 0.0 ? 1 : -1;
    // Direction 1 asks for the side away from the reference, so the sign is flipped.
    mDirectionSign = mDirection == 1 ? -side : side;
}

template <class T>
void Tripbeam<T>::updateDirectionTrigger(const zuml::Point2D<int>& point, uint32_t bit, uint32_t& flags)
{
    if (mDirection == 0)
        return;
    // With cross-line on, only the centre's movement can set the direction bit.
    if (mCrossLine.getValue() != 0 && (bit & kCentreBit) == 0)
        return;
    // The direction counts only for a point whose crossing bit is set, meaning it has crossed an
    // odd number of times.
    if ((flags & bit) == 0)
        return;
    if (mDirection == 1 || mDirection == 2) {
        const int side = mPixelSegment.signedDistanceTo(asFloat(point)) >= 0.0 ? 1 : -1;
        if (side != mDirectionSign)
            return;
    }
    flags |= kDirectionBit;
}

template <class T>
void Tripbeam<T>::checkIntersection(const zuml::Point2D<int>& start, const zuml::Point2D<int>& end, uint32_t bit,
                                    uint32_t& flags)
{
    const zuml::Point2D<float> f = asFloat(start);
    const zuml::Point2D<float> t = asFloat(end);
    const bool onSegment = mCrossLine.getValue() == 0;
    const zuml::Point2D<T>& l1 = onSegment ? mPixelSegment.a : mLine.a;
    const zuml::Point2D<T>& l2 = onSegment ? mPixelSegment.b : mLine.b;
    // A zero cross product means the movement is parallel to the wire, and getIntersection is not
    // attempted.
    const float parallel = (f.x - t.x) * (l1.y - l2.y) - (f.y - t.y) * (l1.x - l2.x);
    if (parallel != 0.0f) {
        try {
            const zuml::Point2D<float> i = zuml::Line2D<float>(f, t).getIntersection(zuml::Line2D<float>(l1, l2));
            if (between(i.x, f.x, t.x) && between(i.y, f.y, t.y) &&
                (!onSegment || (between(i.x, l1.x, l2.x) && between(i.y, l1.y, l2.y))))
                flags ^= bit;
        } catch (const zutl::Exception&) {
            // Parallel after all: no crossing.
        }
    }
    // Tested even without a crossing in this frame, because the bit may have been set in an
    // earlier one.
    updateDirectionTrigger(end, bit, flags);
}

template <class T>
bool Tripbeam<T>::checkObject(const Object& object, TrippedObj& record)
{
    if (isDegenerate(mPixelSegment))
        return false;
    zuml::BoundingBox<int> newest;
    if (!object.newest(newest))
        return false;

    const zuml::Point2D<int> centre = FrameEventSpy::centreOf(newest);
    const double moved = lengthOf(FrameEventSpy::centreOf(object.mFirstBox), centre);
    // Rounded half up and capped at the int32 maximum.
    const int32_t distance = moved >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(std::floor(moved + 0.5));
    if (distance > record.maxDistance)
        record.maxDistance = distance;

    // A point on the segment leaves the check to the next frame, measured
    // from the same reference box.
    const zuml::Point2D<T>& p1 = mPixelSegment.a;
    const zuml::Point2D<T>& p2 = mPixelSegment.b;
    const double span = lengthOf(p1, p2);
    // Tests the centre (k = -1) and then the four corners. Exact float equality decides "on the
    // segment": a point at an end point, or one whose distances to both ends sum exactly to the
    // span, returns before record.box changes.
    for (int k = -1; k < 4; ++k) {
        const zuml::Point2D<float> p = asFloat(k < 0 ? centre : cornerOf(newest, k));
        if ((p.x == p1.x && p.y == p1.y) || (p.x == p2.x && p.y == p2.y))
            return false;
        if (lengthOf(p, p1) + lengthOf(p, p2) == span)
            return false;
    }

    // The centre is always tested against the segment.
    const zuml::Point2D<float> a = asFloat(FrameEventSpy::centreOf(record.box));
    const zuml::Point2D<float> b = asFloat(centre);
    const float parallel = (p1.x - p2.x) * (a.y - b.y) - (p1.y - p2.y) * (a.x - b.x);
    if (parallel != 0.0f) {
        try {
            const zuml::Point2D<float> i = mPixelSegment.getIntersection(zuml::Line2D<float>(a, b));
            if (between(i.x, p1.x, p2.x) && between(i.y, p1.y, p2.y) && between(i.x, a.x, b.x) &&
                between(i.y, a.y, b.y))
                record.flags ^= kCentreBit;
        } catch (const zutl::Exception&) {
            // Parallel after all: no crossing.
        }
    }

    // Cleared on each check, so the bit reflects only this frame's end points.
    record.flags &= ~kDirectionBit;
    // The sign is computed lazily, after a segment change or a direction read cleared it.
    if (mDirection > 0 && mDirectionSign == 0)
        calculateDirectionSign();
    updateDirectionTrigger(centre, kCentreBit, record.flags);
    for (int k = 0; k < 4; ++k)
        checkIntersection(cornerOf(record.box, k), cornerOf(newest, k), 1u << k, record.flags);

    // Without a direction, 31 is the five crossing bits; with a direction, 63 adds bit 32.
    const uint32_t full = mDirection < 1 ? 31u : 63u;
    bool verdict;
    if (record.flags == full)
        verdict = true;
    else if (mCrossLine.getValue() != 0)
        verdict = false;
    else if ((record.flags & ~kDirectionBit) == 0)
        verdict = false;
    else if (mDirection != 0)
        verdict = (record.flags & kDirectionBit) != 0;
    else
        verdict = true;
    // Saved only here, so the next check measures from this frame's box.
    record.box = newest;
    return verdict;
}

template class Tripbeam<float>;
