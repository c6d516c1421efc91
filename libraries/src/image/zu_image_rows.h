// Checks and row addressing that the source files of the zu_image
// operations share (see zu_image.h for the contracts); not an interface of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zu_image.h"

namespace zu_image_detail {

// x .. x + w lies within 0 .. limit, written so that it cannot wrap.
inline bool spanFits(uint32_t x, uint32_t w, uint32_t limit) { return x <= limit && w <= limit - x; }

inline bool hasData(const zu_image* img) { return img != nullptr && img->data != nullptr; }

inline bool sameShape(const zu_image* a, const zu_image* b)
{
    return a->width == b->width && a->height == b->height && a->channels == b->channels;
}

inline uint8_t* rowPtr(const zu_image* img, uint32_t y)
{
    return img->data + static_cast<size_t>(y) * img->width * img->channels;
}

}  // namespace zu_image_detail
