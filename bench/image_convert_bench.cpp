// Per-frame colour conversions and polygon masking on 320x240 images:
// colour to grey and grey to colour between records (as the frame code
// derives its representations), the camera frame stored in a two-layout
// multi-image, the per-frame AND of a polygon mask into a grey and a colour
// image, and the painting of the mask (done when zones or the frame size
// change). One iteration is one frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "zu_image.h"
#include "zuil_Conversion.h"
#include "zuil_MaskImage.h"
#include "zuil_MultiImage.h"

namespace {

const uint32_t kWidth = 320;
const uint32_t kHeight = 240;

void fillRandom(zu_image* img, unsigned seed)
{
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < img->size; ++i)
        img->data[i] = static_cast<uint8_t>(rng());
}

// Two exclusion zones as the settings give them (normalised).
zuil::MaskImage::PolygonList zones()
{
    zuml::Polygon2D<float> a, b;
    a.addVertex(0.05f, 0.10f);
    a.addVertex(0.40f, 0.05f);
    a.addVertex(0.45f, 0.50f);
    a.addVertex(0.20f, 0.60f);
    a.addVertex(0.02f, 0.40f);
    b.addVertex(0.60f, 0.55f);
    b.addVertex(0.95f, 0.60f);
    b.addVertex(0.90f, 0.95f);
    b.addVertex(0.55f, 0.90f);
    return {a, b};
}

// One conversion between records, from a random source of the given
// channels; the target is sized by the first call.
template <bool (*Convert)(const zu_image&, zu_image&)>
void convertFrame(benchmark::State& state, uint32_t channels, unsigned seed)
{
    zu_image source{}, target{};
    zu_ensure_image(&source, kWidth, kHeight, channels);
    fillRandom(&source, seed);
    for (auto _ : state) {
        Convert(source, target);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    zu_free_image(&source);
    zu_free_image(&target);
}

void BM_ColorToGray320x240(benchmark::State& state) { convertFrame<zuil::color2gray>(state, 4, 1); }
BENCHMARK(BM_ColorToGray320x240);

void BM_GrayToColor320x240(benchmark::State& state) { convertFrame<zuil::gray2color>(state, 1, 2); }
BENCHMARK(BM_GrayToColor320x240);

// The frame code's store of a colour frame with colour and grey layouts.
void BM_MultiImageColourFrame320x240(benchmark::State& state)
{
    zu_image frame{};
    zu_ensure_image(&frame, kWidth, kHeight, 4);
    fillRandom(&frame, 3);
    zuil::MultiImage image(zuil::MultiImage::FlatRGB | zuil::MultiImage::FlatGray);
    for (auto _ : state) {
        image = frame;
        benchmark::DoNotOptimize(image.getFlatGray().mImage.data);
        benchmark::ClobberMemory();
    }
    zu_free_image(&frame);
}
BENCHMARK(BM_MultiImageColourFrame320x240);

// The per-frame AND of the zones' mask into a random image of C channels.
template <int C>
void maskFrame(benchmark::State& state, unsigned seed)
{
    zuil::MaskImage mask;
    mask.resize(kWidth, kHeight);
    mask.setMaskPolygons(zones());
    zuil::FlatImage<C> source, target;
    source.resize(kWidth, kHeight);
    fillRandom(&source.mImage, seed);
    for (auto _ : state) {
        mask.maskImage(source, target);
        benchmark::DoNotOptimize(target.mImage.data);
        benchmark::ClobberMemory();
    }
}

void BM_MaskGray320x240(benchmark::State& state) { maskFrame<1>(state, 4); }
BENCHMARK(BM_MaskGray320x240);

void BM_MaskColour320x240(benchmark::State& state) { maskFrame<4>(state, 5); }
BENCHMARK(BM_MaskColour320x240);

void BM_PaintPolygonMask320x240(benchmark::State& state)
{
    zuil::MaskImage mask;
    mask.resize(kWidth, kHeight);
    const zuil::MaskImage::PolygonList polygons = zones();
    for (auto _ : state) {
        mask.setMaskPolygons(polygons);
        benchmark::DoNotOptimize(mask.mImage.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintPolygonMask320x240);

}  // namespace
