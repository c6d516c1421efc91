// Labelling neighbourhood of the connected-components pass: an odd-sized
// grid of cells, 0 = the cell belongs to the neighbourhood, -1 = it does not.
// Type 1 is an ellipse inscribed in the grid, any other type the full
// square. The kernel owns its cells (zu_alloc); start from a zero record.
#pragma once

#include <cstdint>

struct zu_kernel {
    uint32_t type;         // 1 ellipse, otherwise square
    uint32_t width;        // odd
    uint32_t height;       // odd
    uint32_t half_width;   // width / 2
    uint32_t half_height;  // height / 2
    int16_t* cells;        // width * height, row by row
};

// Even sizes grow by one. 0 for a null kernel, a zero or oversized
// dimension, or when memory runs out ("zu_init_kernel(...) - Unable to
// allocate memory for pKernelBuf."). A kernel that held cells must be freed
// first.
int zu_init_kernel(zu_kernel* kernel, uint32_t width, uint32_t height, uint32_t type);
// Releases the cells and zeroes the record; null is ignored.
void zu_free_kernel(zu_kernel* kernel);
