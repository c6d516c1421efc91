// Per-pixel statistical background model of the detection core.
//
// zu_background keeps, for every pixel, one running distribution per channel
// (set A for grey frames or byte 0 of a colour pixel, B and C for bytes 1 and
// 2 in the colour modes). zu_background_compare turns a frame into a
// foreground-likelihood image (0 where the pixel fits the model, rising
// towards 255 with the distance in deviations) and counts its non-zero
// pixels; zu_background_update learns a frame into every unmasked pixel. The
// model can also learn the direction of strong edges (dormant in the camera
// programs).
//
// Colour modes: 0 grey (1-channel frames), 1 colour (4-channel blue, green,
// red, x frames), 2 Lab (4-channel frames holding L, a, b in bytes 0 to 2).
//
// Ownership: the model owns its five buffers (allocated zero-filled with
// zu_alloc). The two edge buffers are made only once edge learning is used
// (or a weight out of range is set, so they keep the weight they had); until
// then every pixel reads as having no learned edge. zu_background_deinit, _init and _resize release them through one
// routine, whatever the colour mode, so any sequence of these calls neither
// leaks nor frees twice. Start from a zero record (`zu_background bg{};`).
// Functions answer 1 on success and 0 on failure; a null model fails; a
// failed call leaves the model and the outputs unchanged. Frame thread only.
#pragma once

#include <cstdint>

#include "zu_distribution.h"
#include "zu_geometry.h"
#include "zu_image.h"
#include "zu_running_avg.h"

struct zu_background {
    zu_running_avg* edge_avgs;  // edge direction 1..360 per pixel, 0 = none
    zu_distribution* dist_a;
    zu_distribution* dist_b;
    zu_distribution* dist_c;
    uint32_t* edge_times;  // tick of each pixel's last strong edge
    uint32_t width;
    uint32_t height;
    float weight;  // learning rate last set
    int32_t edge_learning;
    int16_t initialised;
    int32_t colour_mode;
};

enum { ZU_AVG_TABLE_SIZE = 766 };
// floor(i / 3): the mean of three bytes whose sum is i.
extern uint16_t g_AvgTable[ZU_AVG_TABLE_SIZE];

// Releases any buffers, builds the tables, sets weight 0.1, edge learning 0
// and the colour mode (0, 1 or 2; others fail), then zu_background_resize.
int zu_background_init(zu_background* bg, uint32_t width, uint32_t height, int32_t colourMode);
// Releases the buffers and allocates fresh ones for the size: every pixel
// unlearned, the stored weight applied. 0 for an empty size or when memory
// runs out (the model is then left released and uninitialised).
int zu_background_resize(zu_background* bg, uint32_t width, uint32_t height);
// Releases every buffer, clears initialised, width and height; the colour
// mode, weight and edge-learning flag stay. Null is ignored.
void zu_background_deinit(zu_background* bg);
// Sets every pixel's learning weight (floor(weight * 128) for distributions)
// and the minimum deviations (15 for A; 15 for B and C in mode 1, 5 in mode
// 2); stores the weight. A weight outside 0..1 leaves the per-pixel weights
// unchanged but is still stored.
int zu_background_set_weight(zu_background* bg, float weight);

// Foreground likelihood of a frame of the model's size (1 channel in mode 0,
// 4 in modes 1 and 2) into a 1-channel output of the same size; only where
// the optional 1-channel mask is non-zero. count receives the number of
// non-zero output pixels. The fourth argument is not used.
int zu_background_compare(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t ignored,
                          zu_image* output, uint32_t* count);
// zu_background_compare, then zu_threshold_gray(table, 256, output,
// foreground), with one read of the model for both where the model is grey
// and the table is a threshold table. The foreground is a 1-channel image of
// the model's size apart from the output. Fails, writing nothing, when the
// arguments of either step are wrong.
int zu_background_compare_threshold(zu_background* bg, const zu_image* frame, const zu_image* mask,
                                    const uint8_t* table, zu_image* output, zu_image* foreground, uint32_t* count);
// Learns the frame(s) into every pixel whose mask byte (width * height
// bytes) is non-zero. A frame of another size resizes the model first.
int zu_background_update(zu_background* bg, const zu_image* grey, const zu_image* colour, const uint8_t* mask);
// Marks the box's pixels unlearned so they compare as background until the
// next update; a box outside the model is ignored.
void zu_background_reset_region(zu_background* bg, const zu_bbox* box);
// 1 when the box lies inside the model.
int zu_background_valid_region(const zu_background* bg, const zu_bbox* box);

// ---- edge learning and the dormant tests built on it ----

// The edge-learning step of zu_background_update alone (grey frame of the
// model's size, mask of width * height bytes or null for every pixel).
int zu_background_update_edges(zu_background* bg, const zu_image* grey, const uint8_t* mask);
// 1 when a pixel of the window around (x, y) has a learned edge within 30
// degrees of angle.
int zu_background_check_region(const zu_background* bg, uint32_t angle, int32_t x, int32_t y, int32_t radius);
// result (0..1, 1 = the box shows the background) from the box's colour
// statistics or its edges against the learned edges.
int zu_background_is_background(const zu_background* bg, const zu_image* colour, const zu_image* grey,
                                const zu_image* mask, const zu_bbox* box, int32_t radius, int32_t mode, float* result);
// Colour statistics test of a box of a 4-channel frame (see the .cpp).
int zu_background_check_varmean(const zu_image* colour, const zu_bbox* box, int32_t mode);
// Shadow likelihood map of a colour frame (mode 1 models only): 255 where no
// shadow is seen.
int zu_background_compare_shadows(const zu_background* bg, const zu_image* colour, const zu_image* mask,
                                  zu_image* output);
// The mode-1 and mode-2 comparisons on their own (same checks as compare).
int zu_background_compare_bgr(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t ignored,
                              zu_image* output, uint32_t* count);
void zu_background_compare_lab(zu_background* bg, const zu_image* frame, const zu_image* mask, int32_t ignored,
                               zu_image* output, uint32_t* count);
// grey = (11 * byte 0 + 59 * byte 1 + 30 * byte 2) / 100.
int zu_background_rgb_to_gray(const zu_image* colour, zu_image* grey);
// Mean and population variance of count bytes; 0 for count 0 or null.
int zu_background_varmean(const uint8_t* bytes, uint32_t count, float* variance, float* mean);
float zu_background_square(float x);

// Monotonic clock in milliseconds (0 when it cannot be read).
uint32_t gettickcount(void);
// Test seam: the clock edge learning reads (null restores gettickcount).
void zu_background_set_clock(uint32_t (*clock)(void));
