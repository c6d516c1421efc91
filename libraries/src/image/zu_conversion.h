// The detection core's colour conversions of single pixels and of whole camera
// frames, on plain bytes and zu_image records (the image classes' conversions
// are in zuil_Conversion.h).
//
// Every function answers 1 (true) on success and 0 (false) on failure; a
// failed call writes nothing.
#pragma once

#include <cstdint>

#include "zu_image.h"

// Levels 0..255 to hue in degrees, saturation and value 0..1; 0 for null outputs.
int zu_rgb_to_hsv(uint8_t red, uint8_t green, uint8_t blue, float* hue, float* saturation, float* value);
// Back to three bytes; 0 when any input is negative or an output is null.
int zu_hsv_to_rgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue);

// Converts one camera frame (luma plane, then one U, V pair per 2 x 2 block,
// U first, in rows of 2 * ceil(width / 2) bytes) into the 4-channel image
// (blue, green, red, luma per pixel), which must already have the frame's
// size and hold a buffer. Odd sizes: the last column and row use their
// block's pair. Always true.
bool convertYUV420_NV21toARGB8888(const uint8_t* frame, zu_image& image);
