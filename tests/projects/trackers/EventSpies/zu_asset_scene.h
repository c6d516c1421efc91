// Frames for the removed-object tests: a grey (or blue, green, red, luma)
// frame of 320 x 240 whose square x 96..159, y 96..159 holds a checkerboard
// of 4-pixel cells (the asset) or a flat grey (the asset taken away).
#pragma once

#include <cstdint>
#include <vector>

#include "zu_image.h"

namespace zutest {

enum class Asset { Present, Removed };

// Owns its buffer; rec() is the record view.
struct AssetFrame {
    AssetFrame(Asset asset, uint32_t channels, uint32_t width = 320, uint32_t height = 240)
        : pixels(static_cast<size_t>(width) * height * channels, 100)
    {
        record.data = pixels.data();
        record.width = width;
        record.height = height;
        record.channels = channels;
        record.size = static_cast<uint32_t>(pixels.size());
        for (uint32_t y = 96; y < 160 && y < height; ++y) {
            for (uint32_t x = 96; x < 160 && x < width; ++x) {
                const uint8_t v = asset == Asset::Removed ? 128 : (((x / 4) + (y / 4)) % 2 ? 220 : 40);
                for (uint32_t c = 0; c < channels; ++c)
                    pixels[(static_cast<size_t>(y) * width + x) * channels + c] = v;
            }
        }
    }

    std::vector<uint8_t> pixels;
    zu_image record{};
};

}  // namespace zutest
