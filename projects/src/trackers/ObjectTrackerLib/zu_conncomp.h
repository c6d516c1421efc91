// Connected components: turns a foreground mask into a list of blobs.
//
// One raster pass labels every foreground pixel, joining it to the labelled
// pixels inside the kernel's window (zu_kernel), and records touching labels
// in the label graph; the merge then answers one zu_vertex per group with the
// group's bounding box in inclusive extents (a single pixel has width and
// height 0). Labels are signed 16-bit: a mask that needs more than 32767
// labels fails the frame.
//
// The state owns its graph and the padded label image; both are kept between
// calls, so a steady scene allocates only the output records. Start from a
// zero record; frame thread only.
#pragma once

#include <cstdint>

#include "zu_image.h"
#include "zu_kernel.h"
#include "zu_label_graph.h"

struct zu_conncomp {
    zu_label_graph* graph;
    int16_t* labels;  // label image of the last call, -1 = no label
    uint32_t label_cells;
    // Cells [dirty_begin, dirty_end) of the label image may hold labels: the
    // next call resets only those (the rest is still -1).
    uint32_t dirty_begin;
    uint32_t dirty_end;
};

enum { ZU_MAX_LABELS = 32767 };

// Allocates the graph with room for capacity labels; 0 for a null state,
// after printing "zu_conncomp_init(...) - Unable to allocate memory for
// g_pGraph.", or when the graph's arrays cannot be allocated.
int zu_conncomp_init(uint32_t capacity, zu_conncomp* state);
// Releases the graph and the label image and zeroes the state; null is
// ignored.
void zu_conncomp_deinit(zu_conncomp* state);
// Labels the pixels of the 1-channel mask at or above value and answers the
// blobs as a new list owned by the caller (null when there are none) and
// their number. 0 without a message for a mask without width, height or data;
// 0 after printing "zu_conncomp_process(...) - Unable to label image." or
// "zu_conncomp_process(...) - Unable to resolve graph." (records already made
// stay in the list for the caller to free).
int zu_conncomp_process(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel,
                        zu_vertex** list, uint32_t* count);
// The labelling pass alone. 0 after printing "zu_label_image(...) - Unable to
// allocate memory for g_pLabelImg.", for a kernel of the wrong shape, when
// the labels would pass ZU_MAX_LABELS, or when a link cannot be recorded.
int zu_label_image(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel);
// The same pass scanning the whole window of every pixel: the reference
// zu_label_image is held to (same labels, links in the same order, same
// label image), which carries a label along a run of pixels without a
// scan where the scan could find nothing else.
int zu_label_image_plain(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel);
