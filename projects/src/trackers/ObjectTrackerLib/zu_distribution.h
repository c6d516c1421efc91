// Running per-pixel distribution of one channel value (mean and deviation in
// integer arithmetic) for the background model, and the process-wide lookup
// tables that score a value against it.
//
// A distribution learns with weight w in 1/128 units: mean and mean square
// move by (old * (128 - w) + new * w) >> 7. Its inverse deviation turns a
// distance |v - mean| into tenths of a deviation after a right shift by 7,
// and g_CompTable turns that into a match score (255 = fits). A distribution
// that has not yet learned a sample always scores 255.
//
// The tables are built once per process (zu_distribution_init may be called
// any number of times; the content never changes) and are read-only after.
#pragma once

#include <cstdint>

#include "zu_geometry.h"

struct zu_distribution {
    int32_t mean;
    int32_t mean_square;
    int32_t deviation;
    int32_t weight;  // learning rate * 128, 0..128
    int32_t min_variance;
    int32_t min_deviation;
    int32_t inv_deviation;  // 0 until the variance once exceeds the minimum
    int32_t unlearned;      // 255 until the first sample, then 0
};

enum { ZU_COMP_TABLE_SIZE = 100, ZU_DIV_TABLE_SIZE = 1280, ZU_SQRT_TABLE_SIZE = 65026 };

// Match score by distance in tenths of a deviation: 255 up to 10, then
// floor(255 / (i / 10)^2).
extern uint8_t g_CompTable[ZU_COMP_TABLE_SIZE];
// floor(1280 / j), with entries 0 and 1 at 1280.
extern uint16_t g_DivTable[ZU_DIV_TABLE_SIZE];

// floor(sqrt(v)) for every variance 0..255^2 that byte samples can give
// (zu_fast_sqrt's results, looked up on the learning path).
extern uint8_t g_SqrtTable[ZU_SQRT_TABLE_SIZE];

// Builds g_CompTable, g_DivTable and g_SqrtTable.
void zu_distribution_init(void);
// mean 0, mean square 0, deviation 255, minimum variance and deviation 0,
// unlearned 255; weight and inverse deviation are kept. 0 for null.
int zu_distribution_reset(zu_distribution* d);
// Minimum deviation and its square as minimum variance; 0 for null or 0.
int zu_distribution_set_min_stdev(zu_distribution* d, uint32_t deviation);
// weight = floor(weight * 128); 0 for null or a weight outside 0..1.
int zu_distribution_set_weight(zu_distribution* d, float weight);

// Learns one value. The inverse deviation is only (re)computed when the
// variance exceeds the minimum variance: a pixel whose samples never spread
// by more than the minimum deviation keeps inverse deviation 0 and so keeps
// comparing as background. That is intended: calm pixels never flicker, and
// a pixel starts to show foreground once motion of enough contrast has been
// learned over it.
inline void zu_distribution_learn(zu_distribution* d, int32_t value)
{
    if (d->unlearned != 0) {
        d->mean = value;
        d->mean_square = value * value;
        d->deviation = d->min_deviation;
        d->unlearned = 0;
        return;
    }
    const int32_t w = d->weight;
    const int32_t keep = 128 - w;
    const int32_t mean = (d->mean * keep + value * w) >> 7;
    const int32_t meanSquare = (d->mean_square * keep + value * value * w) >> 7;
    d->mean = mean;
    d->mean_square = meanSquare;
    const int32_t variance = meanSquare - mean * mean;
    if (variance <= d->min_variance) {
        d->deviation = d->min_deviation;
    } else if (static_cast<uint32_t>(variance) < ZU_SQRT_TABLE_SIZE) {
        // Every variance byte samples give: a root of at most 255, inside
        // the division table.
        const uint32_t deviation = g_SqrtTable[static_cast<uint32_t>(variance)];
        d->deviation = static_cast<int32_t>(deviation);
        d->inv_deviation = g_DivTable[deviation];
    } else {
        int32_t deviation = zu_fast_sqrt(variance);
        deviation = deviation < ZU_DIV_TABLE_SIZE ? deviation : ZU_DIV_TABLE_SIZE - 1;
        d->deviation = deviation;
        d->inv_deviation = g_DivTable[deviation];
    }
}

// Match score 0..255 of a channel value (255 = background).
inline uint32_t zu_distribution_score(const zu_distribution* d, int32_t value)
{
    int32_t diff = value - d->mean;
    diff = diff < 0 ? -diff : diff;
    const uint32_t z = static_cast<uint32_t>(d->inv_deviation) * static_cast<uint32_t>(diff);
    const uint32_t score = z < 12800u ? g_CompTable[z >> 7] : 0u;
    return score | (static_cast<uint32_t>(d->unlearned) & 0xFFu);
}
