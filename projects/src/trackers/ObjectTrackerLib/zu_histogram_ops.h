// Operations on the detection core's 64-cell colour histogram (zu_histogram):
// counting a box of a colour frame, comparing and blending histograms.
//
// p and q below stand for count / total of one cell of the first and second
// histogram. Plain functions, no allocation, no messages; a null pointer
// gives the neutral result named at each function.
#pragma once

#include <cstdint>

#include "zu_geometry.h"
#include "zu_histogram.h"
#include "zu_image.h"

// Clears counts, sums and total; 0 for null.
int zu_histogram_reset(zu_histogram* h);
// Copies counts, sums and total; 0 when a pointer is null.
int zu_histogram_cpy(zu_histogram* dst, const zu_histogram* src);
// Counts the pixels of the box (clipped to the image) of a 4-channel image,
// skipping dark pixels (bytes 0..2 all at most 16) and, with a 1-channel mask
// of the image's size, pixels whose mask byte is 0 and pixels of cell 0.
// 0 for a null histogram, an image without 4 channels or a wrong mask (the
// histogram untouched), or a null box (total cleared).
int zu_histogram_set(zu_histogram* h, const zu_image* image, const zu_image* mask, const zu_bbox* box);
// 1 - 0.5 * sum((p - q)^2 / (p + q)) over the cells where p or q is non-zero:
// 1 for equal distributions, 0 for disjoint ones; 0 for null or an empty one.
float zu_histogram_compare(const zu_histogram* a, const zu_histogram* b);
// 1 minus the similarity; 1 for null or an empty histogram.
float zu_histogram_distance(const zu_histogram* a, const zu_histogram* b);
// sum(min(p, q)); 0 for null or an empty histogram.
float zu_histogram_overlap(const zu_histogram* a, const zu_histogram* b);
// Blends src into dst with weight w (0..1): each count and sum becomes
// trunc(d * (1 - w)) + trunc(s * w); an empty dst becomes a copy of src.
// 0 for null, an empty src or a weight outside 0..1.
int zu_histogram_avg(zu_histogram* dst, const zu_histogram* src, float w);
// Adds counts, sums and total cell by cell; 0 for null.
int zu_histogram_add(zu_histogram* dst, const zu_histogram* src);
// Subtracts counts and sums cell by cell, stopping at 0; total = sum of the
// new counts; 0 for null.
int zu_histogram_sub(zu_histogram* dst, const zu_histogram* src);
// Mean column and row offset of a cell's pixels; 0 for null, a cell >= 64 or
// an empty cell.
int zu_histogram_xy(const zu_histogram* h, uint32_t cell, uint32_t* x, uint32_t* y);
// count / total of a cell, without checks.
float zu_histogram_get_bin(const zu_histogram* h, uint32_t cell);
// count / total of a cell; -1 for null, a cell >= 64 or total 0.
float zu_histogram_bin_pct(const zu_histogram* h, uint32_t cell);
// First cell with the largest count (0 when all are 0), that count through
// maximum (may be null); -1 for null.
int32_t zu_histogram_max_bin(const zu_histogram* h, uint32_t* maximum);
// (r >> 6) | (g >> 6) << 2 | (b >> 6) << 4.
uint32_t zu_histogram_index(uint8_t r, uint8_t g, uint8_t b);
// The cell's centre colour: the low-bit channel's centre in the lowest byte,
// then the middle and the high-bit channel's; 0 for a cell >= 64 or null.
int zu_histogram_bin_to_rgb(uint32_t cell, uint32_t* packed);
// Writes the histogram as comma-separated text; nothing on failure.
void zu_histogram_print(const char* path, const zu_histogram* h);
// The smaller float (b when equal).
float zu_fmin(float a, float b);
