// The detection steps between a frame's foreground mask and the blobs the
// tracker receives, as the analytics pipeline runs them, and the settings the
// analytics programs run them with: the detector they set up, the morphology
// order their mode and minimum object size choose, then connected
// components, the minimum-size filter and each blob's confidence.
//
// Every test, digest and benchmark that drives the core as the pipeline does
// calls these, so that what they check is what the programs run.
//
// Ownership: the functions work on the caller's records and allocate only
// the blob records they hand out (zu_conncomp_process); a steady scene
// allocates nothing else. Frame thread only. 1 on success, 0 on failure.
#pragma once

#include <cstdint>

#include "zu_detection.h"
#include "zu_image.h"

// The programs' default minimum object size in pixels.
enum { ZU_BLOBS_MIN_WIDTH = 5, ZU_BLOBS_MIN_HEIGHT = 11 };
// Minimum sizes up to this keep the 5 x 5 labelling kernel and close the
// mask before opening it; a larger one takes the 11 x 11 kernel and opens
// the mask first.
enum { ZU_BLOBS_SMALL_SIZE = 11 };
// The processing modes (the pipeline's signed 32-bit mode): which detector
// gives the foreground. None; frame differencing alone; background
// comparison alone; both, differencing until the comparison starts and
// confirming its blobs after. Every value not named finds no foreground.
enum : int32_t {
    ZU_BLOBS_MODE_NONE = 0,
    ZU_BLOBS_MODE_DIFFERENCING = 2,
    ZU_BLOBS_MODE_BACKGROUND = 3,
    ZU_BLOBS_MODE_BOTH = 4,
};

// Initialises a zero (or de-initialised) detector as the pipeline uses it:
// sensitivity 0.5, a square kernel of shape 0 (5 x 5, or 11 x 11 when either
// minimum is above ZU_BLOBS_SMALL_SIZE), main queue 4, skip queue 1.
int zu_blobs_init_detector(uint32_t minWidth, uint32_t minHeight, zu_detection* det);

// Cleans the 1-channel 0/255 mask in place with 3 x 3 erosions and dilations
// (work: a third image of its size). Modes up to ZU_BLOBS_MODE_DIFFERENCING:
// erode, dilate. From ZU_BLOBS_MODE_BACKGROUND on, with both minimums at most
// ZU_BLOBS_SMALL_SIZE: dilate, erode, erode, dilate; else erode, dilate,
// dilate, erode. 0 when a step fails (the mask then holds the steps done).
int zu_blobs_clean(zu_image* mask, zu_image* work, int32_t mode, uint32_t minWidth, uint32_t minHeight);

// Labels the 255 pixels of the mask with the detector's connected-components
// state and kernel, then, in list order, unlinks and frees every blob
// narrower than minWidth or lower than minHeight, and gives every kept blob
// its confidence: 1.0 without a difference image (background comparison
// alone); else 1.0 when more than 9 non-zero pixels of the difference lie in
// its box and they cover more than 0.15 of it, 0.0 otherwise. *blobs
// receives the kept list (the caller's; null when empty) and *count its
// length. On failure the list is freed, *blobs is null and *count 0.
int zu_blobs_find(const zu_image* mask, const zu_image* difference, uint32_t minWidth, uint32_t minHeight,
                  zu_detection* det, zu_vertex** blobs, uint32_t* count);
