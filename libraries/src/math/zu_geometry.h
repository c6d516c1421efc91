// Boxes, segments, ellipses and small number helpers of the detection core.
//
// Plain records passed by pointer; no allocation, no messages, no exceptions.
// A null pointer argument gives the neutral result named at each function.
// Box coordinates are unsigned and compared without wrapping (the sums are
// formed in 64 bits), so a box near the top of the range never "wraps" into
// a small one.
#pragma once

#include <cstdint>

// Axis-aligned box: columns x .. x + width - 1, rows y .. y + height - 1.
struct zu_bbox {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

// Segment from (x1, y1) to (x2, y2).
struct zu_segment {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// Axis-aligned ellipse kept by its foci; the foci lie on the horizontal line
// through the centre when the width is at least the height, else on the
// vertical one.
struct zu_ellipse {
    float f1x;
    float f1y;
    float f2x;
    float f2y;
    float cx;
    float cy;
    float major;
    float minor;
};

struct zu_point {
    int32_t x;
    int32_t y;
};

struct zu_fpoint {
    float x;
    float y;
};

// ---- boxes ----

// Copies src into dst; nothing when either is null.
void zu_bbox_cpy(zu_bbox* dst, const zu_bbox* src);
// width * height (64-bit so that large boxes cannot wrap); 0 for null.
uint64_t zu_bbox_area(const zu_bbox* box);
// (x + width / 2, y + height / 2); nothing when either pointer is null.
void zu_bbox_center(const zu_bbox* box, zu_point* out);
// 1 when the point lies inside the box (unsigned comparison), else 0.
int zu_bbox_contains(const zu_bbox* box, const zu_point* p);
// Clips the box so it ends before the image's last column and row: when
// x + width > image width - 1 the width becomes image width - 1 - x (0 when
// the origin lies at or beyond that column); the same for y and height.
// Answers 1, or 0 for a null box.
int zu_bbox_restrict(zu_bbox* box, uint32_t imageWidth, uint32_t imageHeight);
// Grows the box; the growth to the left and top stops at 0, the growth to
// the right and bottom saturates at the largest unsigned value. 0 for null.
int zu_bbox_inflate(zu_bbox* box, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
// 1 when the segment crosses one of the box's edges (top, bottom, left,
// right, in that order), else 0; a segment wholly inside gives 0.
int zu_bbox_intersects(const zu_bbox* box, const zu_segment* seg);
// Area of the intersection of two boxes; 0 when they do not overlap or a
// pointer is null.
uint64_t zu_bbox_overlap(const zu_bbox* a, const zu_bbox* b);

// ---- segments, points, ellipses ----

// Fills the segment and returns it (null stays null).
zu_segment* zu_set_segment(zu_segment* seg, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// a * d - b * c.
double zu_determinate(double a, double b, double c, double d);
// Intersection of the two infinite lines, rounded (+0.5, truncated, saturated
// to the int range). 1 and the point written, or 0 for parallel lines or a
// null pointer.
int zu_get_intersection(const zu_segment* s, const zu_segment* t, zu_point* out);
// 1 when the two segments cross (end points count; collinear overlap does
// not), else 0.
int zu_intersects(const zu_segment* s, const zu_segment* t);
// 1 when the point lies within the segment's coordinate ranges, else 0.
int zu_colinear_contains(const zu_segment* seg, const zu_point* p);
// Euclidean distances (0 for a null point).
float zu_distance_to(const zu_fpoint* p, float x, float y);
float zu_distance_to_point(const zu_point* a, const zu_point* b);
// atan2(b.y - a.y, b.x - a.x) in radians (0 for a null point).
float zu_angle_to_point(const zu_point* a, const zu_point* b);
// Fills the ellipse of the given size around the centre; 0 for null pointers.
int zu_init_ellipse(zu_ellipse* e, const zu_fpoint* centre, float width, float height);
// 1 when (x, y) lies inside or on the ellipse, else 0 (also for null).
int zu_ellipse_contains(const zu_ellipse* e, float x, float y);

// ---- numbers ----

int32_t zu_max(int32_t a, int32_t b);
int32_t zu_min(int32_t a, int32_t b);
float zu_fsquare(float x);
// Approximation of atan(a / b) in radians, 0 to pi/2.
float zu_fast_atan_quad1(uint32_t a, uint32_t b);
// Floor of the square root; 0 for negative numbers.
int32_t zu_fast_sqrt(int32_t n);
// Direction of (x, y) in whole degrees 1 to 360 (the x axis and the zero
// vector give 1).
uint32_t zu_unwrap(int32_t x, int32_t y);
