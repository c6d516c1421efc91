// One camera frame (NV21 bytes) converted to the image record's BGRY bytes,
// as the tests of the conversion and of the kit's frames both check it.
// Header only: it needs the imaging library, which not every test links.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zu_conversion.h"
#include "zu_image.h"

namespace zutest {

inline std::vector<uint8_t> convertCameraFrame(uint32_t w, uint32_t h, const std::vector<uint8_t>& frame)
{
    zu_image image{};
    EXPECT_EQ(1, zu_ensure_image(&image, w, h, 4));
    EXPECT_TRUE(convertYUV420_NV21toARGB8888(frame.data(), image));
    std::vector<uint8_t> out(image.data, image.data + image.size);
    zu_free_image(&image);
    return out;
}

}  // namespace zutest
