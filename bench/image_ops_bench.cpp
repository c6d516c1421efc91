// Per-frame pixel operations of the detection core on 320x240 images:
// 3 x 3 erosion and dilation of a foreground mask (in place with one work
// image, as the pipeline calls them) and table thresholding of a
// difference image. One iteration is one frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "zu_image.h"

namespace {

const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

struct Frame {
    zu_image image{};
    zu_image work{};
    Frame()
    {
        zu_ensure_image(&image, kWidth, kHeight, 1);
        zu_ensure_image(&work, kWidth, kHeight, 1);
    }
    ~Frame()
    {
        zu_free_image(&image);
        zu_free_image(&work);
    }
};

// A mask with a few blobs and speckle noise, like a thresholded frame.
void fillMask(zu_image* img)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(0, 99);
    for (uint32_t y = 0; y < img->height; ++y) {
        for (uint32_t x = 0; x < img->width; ++x) {
            const bool blob = (x / 40 + y / 40) % 3 == 0;
            img->data[y * img->width + x] = (blob || noise(rng) < 3) ? 255 : 0;
        }
    }
}

void fillGrey(zu_image* img)
{
    std::mt19937 rng(9);
    for (uint32_t i = 0; i < img->size; ++i)
        img->data[i] = static_cast<uint8_t>(rng());
}

// One 3 x 3 erosion or dilation of the mask, in place.
template <int (*Morph)(const zu_image*, zu_image*, zu_image*)>
void morphMask(benchmark::State& state)
{
    Frame f;
    fillMask(&f.image);
    for (auto _ : state) {
        Morph(&f.image, &f.image, &f.work);
        benchmark::DoNotOptimize(f.image.data);
        benchmark::ClobberMemory();
    }
}

void BM_ErodeMask320x240(benchmark::State& state) { morphMask<zu_erode_image>(state); }
BENCHMARK(BM_ErodeMask320x240);

void BM_DilateMask320x240(benchmark::State& state) { morphMask<zu_dilate_image>(state); }
BENCHMARK(BM_DilateMask320x240);

void BM_OpenCloseMask320x240(benchmark::State& state)
{
    Frame f;
    zu_image mask{};
    zu_ensure_image(&mask, kWidth, kHeight, 1);
    fillMask(&mask);
    for (auto _ : state) {
        zu_copy_image(&mask, &f.image);
        zu_erode_image(&f.image, &f.image, &f.work);
        zu_dilate_image(&f.image, &f.image, &f.work);
        zu_dilate_image(&f.image, &f.image, &f.work);
        zu_erode_image(&f.image, &f.image, &f.work);
        benchmark::DoNotOptimize(f.image.data);
        benchmark::ClobberMemory();
    }
    zu_free_image(&mask);
}
BENCHMARK(BM_OpenCloseMask320x240);

void BM_ThresholdGray320x240(benchmark::State& state)
{
    Frame f;
    fillGrey(&f.image);
    uint8_t table[256];
    zu_threshold_inittable(table, 256, 26);
    for (auto _ : state) {
        zu_threshold_gray(table, 256, &f.image, &f.work);
        benchmark::DoNotOptimize(f.work.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ThresholdGray320x240);

}  // namespace
