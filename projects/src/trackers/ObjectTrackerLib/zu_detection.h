// Frame-differencing detector of the detection core.
//
// zu_detection compares each frame with the frame taken skip-length + 1
// frames earlier, keeps the difference masks of the last queue-length frames,
// sums them and makes every pixel that changed in any of them foreground
// (255), eroded once with a 3 x 3 square. The record also carries the
// labelling kernel and connected-components state that the pipeline uses.
//
// Ownership: the detector owns every image record it uses. Between calls the
// previous frame and the last dropped difference live outside the queues and
// are recycled on the next call, so a running detector allocates nothing per
// frame. A change of frame size or channel count restarts the history.
// Start from a zero record; frame thread only. Functions answer 1 on success
// and 0 on failure unless stated otherwise.
#pragma once

#include <cstdint>

#include "zu_conncomp.h"
#include "zu_image.h"
#include "zu_image_queue.h"
#include "zu_kernel.h"

struct zu_detection {
    zu_image_queue main_queue;  // difference masks of the last queue-length frames
    zu_image result;            // foreground of the last frame: 0 or 255, eroded once
    zu_conncomp conncomp;
    zu_image* previous;         // frame the next input is compared with; null at a history start
    zu_image_queue skip_queue;  // frames between the compared ones
    zu_image* dropped;          // difference that fell out of the main queue last
    zu_image sum;               // byte-wise sum of the masks in the main queue
    zu_kernel kernel;
    float sensitivity;  // 0..1, higher detects smaller changes
    int16_t initialised;
};

// 0 for level 0, 255 for every other level.
extern const uint8_t g_ThresholdTable[256];

// Zeroes the record, stores the sensitivity, sets up the connected
// components (capacity 64), the kernel, a skip queue of length 1 and a main
// queue of queueLength (at least 1). Prints "zu_detection_init(...) - Unable
// to initialize connected components." or "... kernel." on those failures;
// nothing is left allocated after a failure.
int zu_detection_init(float sensitivity, uint32_t kernelWidth, uint32_t kernelHeight, uint32_t kernelType,
                      uint32_t queueLength, zu_detection* det);
// Releases everything an initialised detector holds and zeroes it; null or
// uninitialised detectors are ignored.
void zu_detection_deinit(zu_detection* det);
// De-initialises and initialises again with the same settings and queue
// lengths; every history is lost.
int zu_detection_reset(zu_detection* det);
// Re-creates the kernel of an initialised detector.
int zu_set_kernel(uint32_t width, uint32_t height, uint32_t type, zu_detection* det);
// Re-create the skip or the main queue with a new length (at least 1) and
// restart the history; nothing happens to a null or uninitialised detector.
int zu_set_skip_imageq_len(uint32_t length, zu_detection* det);
int zu_set_imageq_len(uint32_t length, zu_detection* det);
// Queue lengths; UINT32_MAX for a null detector.
uint32_t zu_get_imageq_len(const zu_detection* det);
uint32_t zu_get_skip_imageq_len(const zu_detection* det);
// Sum and result become width x height x 1, all 0.
int zu_resize_images(uint32_t width, uint32_t height, zu_detection* det);

// One frame (1 or 4 channels). work: width x height bytes, the erosion's work
// image (it then holds the thresholded sum eroded along columns; it is zeroed
// when the history restarts). output: null or an image that receives a copy
// of the result.
int zu_process(const zu_image* input, zu_image* work, zu_image* output, zu_detection* det);

// Marks (value) each pixel whose change from previous to current exceeds
// threshold (for 4 channels: the squared distance of bytes 0..2 exceeds its
// square), else 0, into the 1-channel difference; then copies current into
// previous. All three of one size, previous and current of one layout.
int zu_threshold(zu_image* previous, const zu_image* current, zu_image* difference, uint32_t threshold, uint8_t value);
// sum += newest (oldest null) or sum = sum - oldest + newest, modulo 256.
int zu_combine(const zu_image* newest, const zu_image* oldest, zu_image* sum);
uint8_t zu_combine_val(uint8_t sum, uint8_t oldest, uint8_t newest);
int64_t zu_square(int32_t a);
// Answers record unchanged when it has this channel count; re-initialises a
// record of another count; allocates a new record for null. Prints
// "zu_get_diff_image(...) - Unable to allocate memory for pImage." or
// "zu_get_diff_image(...) - Unable to initialize pImage" and answers null on
// failure (a record passed in stays the caller's).
zu_image* zu_get_image(zu_image* record, uint32_t width, uint32_t height, uint32_t channels);
