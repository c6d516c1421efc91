// Small helpers for the detection-core tests: an image record that frees
// itself, and fills of rectangles.
#pragma once

#include <cstdint>
#include <cstring>

#include "zu_alloc.h"
#include "zu_image.h"

namespace zucoretest {

// A zu_image that frees its buffer when it goes out of scope.
struct Image {
    zu_image img{};
    Image() = default;
    Image(uint32_t width, uint32_t height, uint32_t channels, uint8_t fill = 0)
    {
        zu_resize_image(&img, width, height, channels, fill);
    }
    ~Image() { zu_free_image(&img); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint8_t* px(uint32_t x, uint32_t y) { return img.data + (static_cast<size_t>(y) * img.width + x) * img.channels; }
    uint8_t at(uint32_t x, uint32_t y, uint32_t c = 0) const
    {
        return img.data[(static_cast<size_t>(y) * img.width + x) * img.channels + c];
    }
    void fill(uint8_t v) { std::memset(img.data, v, img.size); }
    // Sets every channel of the pixels of the rectangle to v.
    void rect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t v)
    {
        for (uint32_t r = y; r < y + h; ++r)
            for (uint32_t c = x; c < x + w; ++c)
                std::memset(px(c, r), v, img.channels);
    }
    // Sets the first three bytes of the rectangle's pixels (blue, green, red).
    void rectBgr(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r)
    {
        for (uint32_t row = y; row < y + h; ++row)
            for (uint32_t c = x; c < x + w; ++c) {
                uint8_t* p = px(c, row);
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
    uint32_t countNonZero() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < img.size; ++i)
            n += img.data[i] != 0;
        return n;
    }
};

// A detection list as connected components hands it out (records from
// zu_alloc, freed with zu_free_vertices).
struct Detections {
    zu_vertex* head = nullptr;
    uint32_t count = 0;
    Detections() = default;
    ~Detections() { zu_free_vertices(&head); }
    Detections(const Detections&) = delete;
    Detections& operator=(const Detections&) = delete;

    Detections& add(int32_t x, int32_t y, int32_t w, int32_t h, float confidence = 1.0f)
    {
        zu_vertex* v = static_cast<zu_vertex*>(zu_alloc(1, sizeof(zu_vertex)));
        *v = zu_vertex{x, y, w, h, confidence, nullptr};
        zu_vertex** tail = &head;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = v;
        ++count;
        return *this;
    }
};

}  // namespace zucoretest
