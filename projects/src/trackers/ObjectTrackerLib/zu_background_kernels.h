// The background model's per-pixel loops: learning one channel of a frame
// into a row of distributions, and scoring a grey frame against them.
//
// Learning is one plain loop over the records. Scoring comes twice: the
// plain form is the reference, one distribution at a time as
// zu_distribution_score defines it, and builds without SSE2 or NEON (the
// armhf baseline) use it; the vector form transposes four 32-byte records
// at a time into one vector per field (SSE2 on x86-64, NEON on armhf built
// with ZU_ARM_NEON) and scores the four pixels without branches, the score
// table's lookup replaced by its own single-precision formula (SSE2) or by
// table lookups within registers (NEON). Blocks whose four pixels all fit,
// most of a learned scene, are told by a 16-bit product and write their
// zeros at once. Both forms give the same bytes.
//
// Pointers do not alias one another. Frame thread only.
#pragma once

#include <cstdint>

#include "zu_distribution.h"

// Learns channel `channel` of the n pixels at frame (pixels of `channels`
// bytes, 1 or 4) into d[0..n) wherever mask is non-zero.
void zu_learn_channel(zu_distribution* d, const uint8_t* frame, uint32_t channels, uint32_t channel,
                      const uint8_t* mask, uint32_t n);

// out[i] = 255 - score of the grey value frame[i] against a[i] where mask is
// null or non-zero, else 0; answers the number of non-zero outputs. When
// foreground is not null it receives, in the same pass, 255 where out[i] is
// at least cut (0..256) and 0 elsewhere.
uint32_t zu_compare_grey(const zu_distribution* a, const uint8_t* frame, const uint8_t* mask, uint8_t* out,
                         uint8_t* foreground, uint32_t cut, uint32_t n);
uint32_t zu_compare_grey_plain(const zu_distribution* a, const uint8_t* frame, const uint8_t* mask, uint8_t* out,
                               uint8_t* foreground, uint32_t cut, uint32_t n);

// What a lane of the vector form computes in place of g_CompTable[tenths]
// (tenths 0..99), so a test can hold it against the table for every entry.
int32_t zu_kernel_score(int32_t tenths);

// 1 when this build runs the vector form.
int zu_background_kernels_vectorised(void);
