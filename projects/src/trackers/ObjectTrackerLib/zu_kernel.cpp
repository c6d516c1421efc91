#include "zu_kernel.h"

#include <cstdio>

#include "zu_alloc.h"
#include "zu_geometry.h"

namespace {
// Far above any useful neighbourhood; keeps the cell count and the padded
// label image of the connected components well inside 32 bits.
const uint32_t kMaxKernelSide = 4095;
}  // namespace

int zu_init_kernel(zu_kernel* kernel, uint32_t width, uint32_t height, uint32_t type)
{
    if (kernel == nullptr || width == 0 || height == 0 || width > kMaxKernelSide || height > kMaxKernelSide)
        return 0;
    width |= 1u;
    height |= 1u;
    kernel->type = type;
    kernel->width = width;
    kernel->height = height;
    kernel->half_width = width >> 1;
    kernel->half_height = height >> 1;
    kernel->cells = static_cast<int16_t*>(zu_alloc(static_cast<size_t>(width) * height, sizeof(int16_t)));
    if (kernel->cells == nullptr) {
        std::printf("zu_init_kernel(...) - Unable to allocate memory for pKernelBuf.\n");
        return 0;
    }
    if (type == 1) {
        zu_ellipse ellipse{};
        const zu_fpoint centre{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
        zu_init_ellipse(&ellipse, &centre, static_cast<float>(width), static_cast<float>(height));
        for (uint32_t j = 0; j < height; ++j) {
            for (uint32_t i = 0; i < width; ++i) {
                const int inside =
                    zu_ellipse_contains(&ellipse, static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f);
                kernel->cells[static_cast<size_t>(j) * width + i] = inside ? 0 : -1;
            }
        }
    }
    // Square: the zero-filled cells are all part of the neighbourhood.
    return 1;
}

void zu_free_kernel(zu_kernel* kernel)
{
    if (kernel == nullptr)
        return;
    zu_dealloc(kernel->cells);
    *kernel = zu_kernel{};
}
