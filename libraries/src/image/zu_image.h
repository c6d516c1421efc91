// The detection core's plain image record and its procedural operations.
//
// zu_image owns its pixel buffer (rows from the top, pixels from the left,
// the bytes of a pixel together; a 4-channel pixel is blue, green, red and a
// fourth byte). A record whose fields are all zero is an empty image, and
// every record must start that way (value-initialise it: `zu_image img{};`).
// Buffers come zero-filled from zu_alloc and go back with zu_free_image.
//
// Every operation answers 1 on success and 0 on failure unless it says
// otherwise; a null record or a record without data is a failure and a
// failed operation changes nothing. Sizes are computed in 64 bits and an
// image of more than 2^32 - 1 bytes is refused; position checks are written
// so that they cannot wrap. A failed allocation prints
// "zu_init_image(...) - Unable to allocate memory for new buffer." and leaves
// the record empty, so the next zu_ensure_image allocates again.
//
// Not thread-safe: a record is used by one thread at a time.
//
// The operations are built in zu_image.cpp (life cycle, regions, channels,
// borders, thresholds), zu_image_filters.cpp (erosion, dilation, Sobel),
// zu_image_files.cpp (text image files) and zu_image_blobs.cpp (blob lists);
// the HSV conversions are declared in zu_conversion.h.
#pragma once

#include <cstdint>

#include "zu_geometry.h"

struct zu_image {
    uint8_t* data;
    uint32_t width;
    uint32_t height;
    uint32_t channels;
    uint32_t size;  // width * height * channels
};

// One Sobel gradient sample.
struct zu_magnitude {
    int32_t x;
    int32_t y;
};

// One detected blob in a singly linked list; every record is allocated on its
// own (zu_alloc_vertex, or zu_alloc(1, sizeof(zu_vertex))) and the list is
// owned by whoever holds its head (released with zu_free_vertices). The
// leading four fields are the blob's box; use zu_vertex_bbox to take them as
// a zu_bbox.
struct zu_vertex {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    float confidence;
    zu_vertex* next;
};

// ---- life cycle ----

// Frees what the record holds, then allocates a zero-filled buffer of
// width * height * channels bytes. Size 0 succeeds without a buffer.
int zu_init_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels);
// Releases the buffer and zeroes every field; null is ignored.
void zu_free_image(zu_image* img);
// Keeps the record (and its pixels) when it already has these sizes and a
// buffer, else re-creates it zero-filled as zu_init_image does.
int zu_ensure_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels);
// zu_ensure_image, then every byte set to the low byte of fill.
int zu_resize_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels, int32_t fill);
// Makes target a copy of source (sizes and bytes), reusing target's buffer
// when the byte counts match.
int zu_copy_image(const zu_image* source, zu_image* target);
// 1 when the record exists, has data and a non-zero size.
int zu_image_valid(const zu_image* img);
// Byte offset (x + y * width) * channels; 0 for a null record.
uint64_t zu_image_index(const zu_image* img, uint32_t x, uint32_t y);
// low when value < low, else high when value > high, else value.
int32_t zu_clamp(int32_t value, int32_t low, int32_t high);

// ---- regions and resampling (equal channel counts) ----

// Copies the target-sized region at (x, y) of source into target; the
// region must lie inside source. A target of height 0 succeeds.
int zu_crop_image(const zu_image* source, uint32_t x, uint32_t y, zu_image* target);
// Copies the whole source into target at (x, y); it must fit.
int zu_paste_image(const zu_image* source, uint32_t x, uint32_t y, zu_image* target);
// Ensures target to source's sizes and copies the box (which must lie inside
// source) into the same place; the rest of target is unchanged.
int zu_copy_image_roi(const zu_image* source, const zu_bbox* box, zu_image* target);
// Nearest-neighbour resampling into target's present size.
int zu_scale_image(const zu_image* source, zu_image* target);
// Every second pixel of every second row; target must already have the
// source's channel count and is re-created at half size when needed.
int zu_shrink_image(const zu_image* source, zu_image* target);
// Every pixel becomes a 2 x 2 block; target is re-created at twice the size
// when needed.
int zu_grow_image(const zu_image* source, zu_image* target);

// ---- channels ----

// From a 4-channel source: target (1 channel) byte = source byte number
// channel when it is above threshold, else 0.
int zu_extract_channel(const zu_image* source, zu_image* target, uint32_t channel, int32_t threshold);
// Sets byte 3 of every pixel of the 4-channel colour image to the grey value.
int zu_add_alpha(const zu_image* grey, zu_image* colour);
// 3-channel red-green-blue source to 4-channel blue-green-red-0 target.
int zu_inflate_image(const zu_image* source, zu_image* target);

// ---- borders ----

// Sets a frame n pixels wide on all sides of a 1-channel image to value;
// 0 when n is 0 or 2n exceeds the width or the height.
int zu_fill_border(zu_image* img, uint32_t n, uint8_t value);

// ---- thresholds and counting ----

// length must be 256 and threshold 0..256: entries below threshold become 0,
// the others 255.
int zu_threshold_inittable(uint8_t* table, uint32_t length, uint32_t threshold);
// target byte = table[source byte] on 1-channel images of the same size.
int zu_threshold_gray(const uint8_t* table, uint32_t length, const zu_image* source, zu_image* target);
// The level of a threshold table as zu_threshold_inittable makes it (0 below
// the level, 255 from it on), 0 to 256; -1 for any other table. Lets a loop
// compare instead of looking up.
int32_t zu_threshold_level(const uint8_t* table);
// Counts the pixels of the box whose level is at least value, stores the
// count and answers the share of the box; -1.0 (count untouched) on any
// failure, including an empty box or one outside the 1-channel image.
float zu_image_count(const zu_bbox* box, const zu_image* img, uint32_t value, uint32_t* count);

// ---- filters ----

// 3 x 3 erosion (AND) and dilation (OR) of a 1-channel image. All three
// images have the same size; source and target may be one image, work must
// be a third one. The target's outermost rows and columns are not written.
int zu_erode_image(const zu_image* source, zu_image* target, zu_image* work);
int zu_dilate_image(const zu_image* source, zu_image* target, zu_image* work);
// The same limited to a box (the whole image for null); work must be
// exactly the box's size.
int zu_erode_image_roi(const zu_image* source, zu_image* target, zu_image* work, const zu_bbox* box);
int zu_dilate_image_roi(const zu_image* source, zu_image* target, zu_image* work, const zu_bbox* box);
// The two passes of the 3 x 3 erosion on single rows, for callers that
// erode a row as soon as it is made: out[i] = a[i] & b[i] & c[i] for i in
// [0, n) (down the columns), and out[x] = in[x - 1] & in[x] & in[x + 1] for
// x in [1, n - 1) (along the row; the first and last byte of out stay).
// out must not overlap an input.
void zu_erode_rows(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, uint32_t n);
void zu_erode_across(const uint8_t* in, uint8_t* out, uint32_t n);
// Sobel gradients of a 1-channel image of at least 3 x 3 pixels into a
// caller buffer of width * height samples; border samples are 0.
int zu_sobel_image(const zu_image* img, zu_magnitude* gradients);

// ---- text image files ----

// Writes name + ".pgm" (1 channel) or name + ".ppm" (3 or 4 channels).
int zu_write_image(const zu_image* img, const char* name);
// Reads such a file: "P2" gives 1 channel, "P3" gives 4 channels.
int zu_read_image(zu_image* img, const char* path);

// ---- blob lists ----

// Releases every record of the list and leaves the head null. The records
// wait in the process's blob-record free list (guarded by a lock, at most
// 4096 records; the rest go back to the heap) for zu_alloc_vertex, so blobs
// found every frame cost no heap request once the scene is warm.
void zu_free_vertices(zu_vertex** head);
// A zero-filled blob record: a waiting one from that free list, or a new one
// from the heap. One request in zu_alloc_count either way; null when memory
// runs out (or a failure is injected).
zu_vertex* zu_alloc_vertex(void);
// Gives every waiting blob record back to the heap (connected components do
// this when their state is de-initialised).
void zu_release_vertex_pool(void);
// Takes the blob's leading fields as a box; 0 (box untouched) for a null
// pointer or a negative x, y, width or height.
int zu_vertex_bbox(const zu_vertex* vertex, zu_bbox* box);
