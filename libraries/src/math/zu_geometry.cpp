/*
 * Implements the box, segment, point, ellipse and number helpers declared in zu_geometry.h; no
 * state is shared between calls. Segment work widens the int32 coordinates to int64, finds the
 * crossing of the two infinite lines in doubles through lineIntersection, and rounds it with
 * roundHalfUp. segmentsCross then accepts that point only when it lies in the coordinate ranges of
 * both segments, and zu_bbox_intersects runs this test against the box's four edges. Box
 * arithmetic forms sums in 64 bits before it compares or clamps.
 */
#include "zu_geometry.h"

#include <cmath>
#include <cstdint>

namespace {

// Round a double the core's way (add 0.5, truncate toward zero) into a
// 64-bit value clamped to +/-2^62, so no conversion is ever out of range.
int64_t roundHalfUp(double v)
{
    // The 2^62 limit keeps the cast to int64_t in range, and infinities clamp to it. Rounding
    // truncates toward zero after adding 0.5: 2.5 gives 3, -2.5 gives -2 and -2.7 gives -2.
    const double limit = 4611686018427387904.0;  // 2^62
    v += 0.5;
    // Only NaN compares unequal to itself, so NaN gives 0.
    if (!(v == v))
        return 0;
    if (v >= limit)
        return INT64_C(4611686018427387904);
    if (v <= -limit)
        return -INT64_C(4611686018427387904);
    return static_cast<int64_t>(v);
}

// Saturates rather than wraps: 3000000000 becomes INT32_MAX.
int32_t clampToInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Segment with coordinates wide enough for box edges that reach past the
// int range; every value is exact in a double.
struct WideSegment {
    // 64 bits so a box's right or bottom edge, x + width with both up to 2^32 - 1, fits without
    // wrapping.
    int64_t x1, y1, x2, y2;
};

WideSegment widen(const zu_segment* s) { return WideSegment{s->x1, s->y1, s->x2, s->y2}; }

// Intersection of the infinite lines through s and t; false when parallel.
bool lineIntersection(const WideSegment& s, const WideSegment& t, int64_t* px, int64_t* py)
{
    const double x1 = static_cast<double>(s.x1), y1 = static_cast<double>(s.y1);
    const double x2 = static_cast<double>(s.x2), y2 = static_cast<double>(s.y2);
    const double p1 = static_cast<double>(t.x1), q1 = static_cast<double>(t.y1);
    const double p2 = static_cast<double>(t.x2), q2 = static_cast<double>(t.y2);
    // Cross product of the two direction vectors. It is 0 for parallel lines and also when either
    // segment has zero length, and both cases answer false.
    const double den = (x1 - x2) * (q1 - q2) - (y1 - y2) * (p1 - p2);
    if (den == 0.0)
        return false;
    // Example: s from (0,0) to (2,2) and t from (0,2) to (2,0) give den -8, ds 0 and dt -4, so px
    // = -8 / -8 = 1 and py = 1.
    const double ds = x1 * y2 - y1 * x2;
    const double dt = p1 * q2 - q1 * p2;
    *px = roundHalfUp(((p1 - p2) * ds - (x1 - x2) * dt) / den);
    *py = roundHalfUp(((q1 - q2) * ds - (y1 - y2) * dt) / den);
    return true;
}

// Inclusive range test that accepts the bounds in either order.
bool within(int64_t v, int64_t a, int64_t b) { return v >= (a < b ? a : b) && v <= (a < b ? b : a); }

bool segmentsCross(const WideSegment& s, const WideSegment& t)
{
    int64_t px = 0, py = 0;
    if (!lineIntersection(s, t, &px, &py))
        return false;
    // Uses the rounded point, so end points count. Collinear segments never get here because their
    // den is 0.
    return within(px, s.x1, s.x2) && within(py, s.y1, s.y2) && within(px, t.x1, t.x2) && within(py, t.y1, t.y2);
}

// Distance with the shortcuts for an axis-parallel difference.
float planeDistance(float dx, float dy)
{
    // The shortcuts hand back the other difference unchanged, so callers pass absolute values to
    // keep the result non-negative.
    if (dx == 0.0f)
        return dy;
    if (dy == 0.0f)
        return dx;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void zu_bbox_cpy(zu_bbox* dst, const zu_bbox* src)
{
    if (dst == nullptr || src == nullptr)
        return;
    *dst = *src;
}

uint64_t zu_bbox_area(const zu_bbox* box)
{
    if (box == nullptr)
        return 0;
    // The 64-bit product keeps 65536 x 65536 from wrapping to 0.
    return static_cast<uint64_t>(box->width) * box->height;
}

void zu_bbox_center(const zu_bbox* box, zu_point* out)
{
    if (box == nullptr || out == nullptr)
        return;
    // Integer halving: x 10 and width 5 give 12.
    out->x = static_cast<int32_t>(box->x + box->width / 2);
    out->y = static_cast<int32_t>(box->y + box->height / 2);
}

int zu_bbox_contains(const zu_bbox* box, const zu_point* p)
{
    if (box == nullptr || p == nullptr)
        return 0;
    // Negative coordinates become large unsigned values, so -1 is compared as 4294967295. The
    // right and bottom bounds are exclusive.
    const uint64_t px = static_cast<uint32_t>(p->x);
    const uint64_t py = static_cast<uint32_t>(p->y);
    return px >= box->x && px < static_cast<uint64_t>(box->x) + box->width && py >= box->y &&
           py < static_cast<uint64_t>(box->y) + box->height;
}

int zu_bbox_restrict(zu_bbox* box, uint32_t imageWidth, uint32_t imageHeight)
{
    if (box == nullptr)
        return 0;
    // Signed 64-bit values, so an image width of 0 gives a last column of -1 instead of a wrapped
    // value.
    const int64_t lastCol = static_cast<int64_t>(imageWidth) - 1;
    const int64_t lastRow = static_cast<int64_t>(imageHeight) - 1;
    // Example: image width 100, x 90 and width 20 end at 110 > 99, so the width becomes 9. With x
    // 120 the difference is negative and the width becomes 0.
    if (static_cast<int64_t>(box->x) + box->width > lastCol) {
        const int64_t w = lastCol - box->x;
        box->width = w > 0 ? static_cast<uint32_t>(w) : 0;
    }
    if (static_cast<int64_t>(box->y) + box->height > lastRow) {
        const int64_t h = lastRow - box->y;
        box->height = h > 0 ? static_cast<uint32_t>(h) : 0;
    }
    return 1;
}

int zu_bbox_inflate(zu_bbox* box, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    if (box == nullptr)
        return 0;
    // Leftward growth is capped at x, so x never goes below 0. With x 3 and left 5, l is 3 and x
    // becomes 0.
    const uint32_t l = left < box->x ? left : box->x;
    const uint32_t t = top < box->y ? top : box->y;
    // The width uses the capped l, so the right edge only moves by right.
    const uint64_t w = static_cast<uint64_t>(box->width) + l + right;
    const uint64_t h = static_cast<uint64_t>(box->height) + t + bottom;
    box->x -= l;
    box->y -= t;
    box->width = w > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(w);
    box->height = h > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(h);
    return 1;
}

int zu_bbox_intersects(const zu_bbox* box, const zu_segment* seg)
{
    if (box == nullptr || seg == nullptr)
        return 0;
    const int64_t left = box->x, top = box->y;
    // The right and bottom edges sit at x + width and y + height, one past the last column and
    // row.
    const int64_t right = left + box->width, bottom = top + box->height;
    const WideSegment s = widen(seg);
    const WideSegment edges[4] = {
        {left, top, right, top},        // top
        {left, bottom, right, bottom},  // bottom
        {left, top, left, bottom},      // left
        {right, top, right, bottom},    // right
    };
    // Stops at the first edge crossed.
    for (const WideSegment& e : edges) {
        if (segmentsCross(e, s))
            return 1;
    }
    return 0;
}

uint64_t zu_bbox_overlap(const zu_bbox* a, const zu_bbox* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // The overlap runs from the larger left and top to the smaller right and bottom. Example:
    // (0,0,10,10) and (5,5,10,10) give 5..10 on both axes, area 25.
    const uint64_t left = a->x > b->x ? a->x : b->x;
    const uint64_t top = a->y > b->y ? a->y : b->y;
    const uint64_t ar = static_cast<uint64_t>(a->x) + a->width;
    const uint64_t br = static_cast<uint64_t>(b->x) + b->width;
    const uint64_t ab = static_cast<uint64_t>(a->y) + a->height;
    const uint64_t bb = static_cast<uint64_t>(b->y) + b->height;
    const uint64_t right = ar < br ? ar : br;
    const uint64_t bottom = ab < bb ? ab : bb;
    // Boxes that only touch have left == right and give 0.
    if (top < bottom && left < right)
        return (bottom - top) * (right - left);
    return 0;
}

zu_segment* zu_set_segment(zu_segment* seg, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (seg == nullptr)
        return seg;
    seg->x1 = x1;
    seg->y1 = y1;
    seg->x2 = x2;
    seg->y2 = y2;
    return seg;
}

double zu_determinate(double a, double b, double c, double d) { return a * d - b * c; }

int zu_get_intersection(const zu_segment* s, const zu_segment* t, zu_point* out)
{
    if (s == nullptr || t == nullptr || out == nullptr)
        return 0;
    int64_t px = 0, py = 0;
    // Uses the same line formula as segmentsCross, but without the range test, so the point may
    // lie outside both segments.
    if (!lineIntersection(widen(s), widen(t), &px, &py))
        return 0;
    out->x = clampToInt32(px);
    out->y = clampToInt32(py);
    return 1;
}

int zu_intersects(const zu_segment* s, const zu_segment* t)
{
    if (s == nullptr || t == nullptr)
        return 0;
    return segmentsCross(widen(s), widen(t)) ? 1 : 0;
}

int zu_colinear_contains(const zu_segment* seg, const zu_point* p)
{
    if (seg == nullptr || p == nullptr)
        return 0;
    // Checks only the coordinate ranges, not the line. For segment (0,0)-(4,4) the point (4,0)
    // gives 1.
    return within(p->x, seg->x1, seg->x2) && within(p->y, seg->y1, seg->y2);
}

float zu_distance_to(const zu_fpoint* p, float x, float y)
{
    if (p == nullptr)
        return 0.0f;
    return planeDistance(std::fabs(p->x - x), std::fabs(p->y - y));
}

float zu_distance_to_point(const zu_point* a, const zu_point* b)
{
    if (a == nullptr || b == nullptr)
        return 0.0f;
    // 64-bit differences, so INT32_MAX minus INT32_MIN does not overflow.
    const int64_t dx = static_cast<int64_t>(a->x) - b->x;
    const int64_t dy = static_cast<int64_t>(a->y) - b->y;
    return planeDistance(static_cast<float>(dx < 0 ? -dx : dx), static_cast<float>(dy < 0 ? -dy : dy));
}

float zu_angle_to_point(const zu_point* a, const zu_point* b)
{
    if (a == nullptr || b == nullptr)
        return 0.0f;
    const double dy = static_cast<double>(b->y) - a->y;
    const double dx = static_cast<double>(b->x) - a->x;
    return static_cast<float>(std::atan2(dy, dx));
}

int zu_init_ellipse(zu_ellipse* e, const zu_fpoint* centre, float width, float height)
{
    if (e == nullptr || centre == nullptr)
        return 0;
    e->cx = centre->x;
    e->cy = centre->y;
    // The focal distance is sqrt(a^2 - b^2) from the half axes. Width 10 and height 6 give 25 - 9
    // = 16, so the foci lie 4 either side of the centre.
    const float halfW = width / 2.0f;
    const float halfH = height / 2.0f;
    const float ca = halfW * halfW;
    const float cb = halfH * halfH;
    if (width >= height) {
        e->major = width;
        e->minor = height;
        const float f = std::sqrt(ca - cb);
        e->f1x = e->cx - f;
        e->f1y = e->cy;
        e->f2x = e->cx + f;
        e->f2y = e->cy;
    } else {
        e->major = height;
        e->minor = width;
        const float f = std::sqrt(cb - ca);
        e->f1x = e->cx;
        e->f1y = e->cy - f;
        e->f2x = e->cx;
        e->f2y = e->cy + f;
    }
    return 1;
}

int zu_ellipse_contains(const zu_ellipse* e, float x, float y)
{
    if (e == nullptr)
        return 0;
    const float d1 = planeDistance(std::fabs(e->f1x - x), std::fabs(e->f1y - y));
    const float d2 = planeDistance(std::fabs(e->f2x - x), std::fabs(e->f2y - y));
    // Points on the ellipse have focal distances that sum to the full major axis. For width 10 and
    // height 6 around (0,0), the point (5,0) gives 9 + 1 = 10 and counts as inside.
    return d1 + d2 <= e->major ? 1 : 0;
}

int32_t zu_max(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t zu_min(int32_t a, int32_t b) { return a < b ? a : b; }

float zu_fsquare(float x) { return x * x; }

float zu_fast_atan_quad1(uint32_t a, uint32_t b)
{
    // Divides by the larger argument, so r stays in 0..1 and a zero divisor cannot occur. a 5 and
    // b 0 take the second branch with r 0 and give pi/2.
    if (a < b) {
        const float r = static_cast<float>(a) / static_cast<float>(b);
        return r * (1.0584f - 0.273f * r);
    }
    if (a > b) {
        const float r = static_cast<float>(b) / static_cast<float>(a);
        return 1.570796f - r * (1.0584f - 0.273f * r);
    }
    // Equal arguments give pi/4, or 0 when both are 0.
    return a == 0 ? 0.0f : 0.7853981f;
}

int32_t zu_fast_sqrt(int32_t n)
{
    if (n < 0)
        return 0;
    uint32_t num = static_cast<uint32_t>(n);
    uint32_t bit = UINT32_C(1) << 30;
    // Starts from the largest power of four not above num; for n = 0 the bit shifts down to 0 and
    // the result is 0.
    while (num < bit)
        bit >>= 2;
    uint32_t res = 0;
    // Binary digit-by-digit root. For n = 10, bit 4 leaves num 6 and res 4, then bit 1 leaves num
    // 1 and res 3, which is floor(sqrt(10)).
    while (bit != 0) {
        if (num >= res + bit) {
            num -= res + bit;
            res += 2 * bit;
        }
        res >>= 1;
        bit >>= 2;
    }
    return static_cast<int32_t>(res);
}

uint32_t zu_unwrap(int32_t x, int32_t y)
{
    double a = std::atan2(static_cast<double>(y), static_cast<double>(x));
    // atan2 answers in -pi..pi, so negative angles are moved into 0..2pi.
    if (a < 0.0)
        a += 6.283185;
    // Radians become degrees and the fraction is dropped; the +1 moves 0 degrees, as from (1,0) or
    // (0,0), to 1.
    return static_cast<uint32_t>(a * 57.29578) + 1;
}
