// The detection core's 64-cell colour histogram: 2 bits (4 levels) per
// channel of a blue-green-red-alpha pixel. The cell of a pixel with bytes
// c0, c1, c2 is (c2 >> 6) | (c1 >> 6) << 2 | (c0 >> 6) << 4. Besides the
// counts each cell sums the column and row offsets (from the counted box's
// top-left corner) of its pixels. A plain record with no owned memory;
// its operations belong to the tracker records of the detection core.
#pragma once

#include <cstdint>

enum { ZU_HISTOGRAM_CELLS = 64 };

struct zu_histogram {
    uint32_t counts[ZU_HISTOGRAM_CELLS];
    uint32_t xsums[ZU_HISTOGRAM_CELLS];
    uint32_t ysums[ZU_HISTOGRAM_CELLS];
    uint32_t total;
};
