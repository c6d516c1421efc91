/*
 * Implements the life cycle and the byte-level operations of zu_image records: allocation and
 * reuse, copying and cropping regions, nearest-neighbour and 2:1 resampling, channel moves, border
 * fills, thresholds and pixel counts. In this file only zu_init_image allocates a buffer. It frees
 * the old buffer first and checks that the byte count fits in 32 bits. zu_ensure_image calls it
 * only when the sizes differ or the buffer is missing, so operations that prepare their target
 * through zu_ensure_image reuse its buffer from call to call. Row addresses come from rowPtr and
 * position checks from spanFits, so the loops here copy whole rows or step through pixels by
 * channel count.
 */
#include "zu_image.h"

#include <cstdio>
#include <cstring>

#include "zu_alloc.h"
#include "zu_image_rows.h"

using zu_image_detail::hasData;
using zu_image_detail::rowPtr;
using zu_image_detail::sameShape;
using zu_image_detail::spanFits;

namespace {

void reportAllocationFailure()
{
    // Writes to stdout; zu_grow_image also calls it when the doubled size does not fit in 32 bits.
    std::fputs("zu_init_image(...) - Unable to allocate memory for new buffer.\n", stdout);
}

// width * height * channels in 64 bits; false when it does not fit the
// record's 32-bit size field.
bool imageBytes(uint32_t width, uint32_t height, uint32_t channels, uint32_t* bytes)
{
    // 70000 x 70000 is 4.9 billion pixels, more than 2^32 - 1, so it is refused before the channel
    // multiply; 1920 x 1080 x 4 is 8294400 bytes and passes.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > UINT32_MAX)
        return false;
    const uint64_t total = pixels * channels;
    if (total > UINT32_MAX)
        return false;
    *bytes = static_cast<uint32_t>(total);
    return true;
}

}  // namespace

// ---- life cycle ----

int zu_init_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels)
{
    if (img == nullptr)
        return 0;
    // Freeing first means a failure below leaves the record empty, with every field zero.
    zu_free_image(img);
    uint32_t bytes = 0;
    if (!imageBytes(width, height, channels, &bytes)) {
        reportAllocationFailure();
        return 0;
    }
    // A zero byte count (width, height or channels 0) keeps data null but still records the sizes.
    if (bytes != 0) {
        uint8_t* data = static_cast<uint8_t*>(zu_alloc(bytes, 1));
        if (data == nullptr) {
            reportAllocationFailure();
            return 0;
        }
        img->data = data;
    }
    img->width = width;
    img->height = height;
    img->channels = channels;
    img->size = bytes;
    return 1;
}

void zu_free_image(zu_image* img)
{
    if (img == nullptr)
        return;
    zu_dealloc(img->data);
    img->data = nullptr;
    img->width = 0;
    img->height = 0;
    img->channels = 0;
    img->size = 0;
}

int zu_ensure_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels)
{
    if (img == nullptr)
        return 0;
    // A zero-byte record counts as matching without a buffer, so it is not re-created on every
    // call.
    if (img->width == width && img->height == height && img->channels == channels &&
        (img->data != nullptr || img->size == 0))
        return 1;
    return zu_init_image(img, width, height, channels);
}

int zu_resize_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels, int32_t fill)
{
    if (!zu_ensure_image(img, width, height, channels))
        return 0;
    // fill is cast to a byte: -1 gives 255 and 256 gives 0.
    if (img->data != nullptr)
        std::memset(img->data, static_cast<uint8_t>(fill & 0xFF), img->size);
    return 1;
}

int zu_copy_image(const zu_image* source, zu_image* target)
{
    if (!hasData(source) || target == nullptr)
        return 0;
    if (source == target)
        return 1;
    // Only the byte count decides reuse: a 4 x 2 target takes a 2 x 4 source with the same
    // channels in place, and only its sizes change.
    if (target->size != source->size || target->data == nullptr) {
        if (!zu_init_image(target, source->width, source->height, source->channels))
            return 0;
    }
    target->width = source->width;
    target->height = source->height;
    target->channels = source->channels;
    // A source with a pointer but no bytes leaves the target without a buffer
    // (memcpy must not see a null pointer), and one that views the target's
    // own buffer has nothing to copy.
    if (source->size != 0 && target->data != source->data)
        std::memcpy(target->data, source->data, source->size);
    return 1;
}

int zu_image_valid(const zu_image* img) { return img != nullptr && img->data != nullptr && img->size != 0 ? 1 : 0; }

uint64_t zu_image_index(const zu_image* img, uint32_t x, uint32_t y)
{
    if (img == nullptr)
        return 0;
    // Multiplied in 64 bits so large coordinates do not wrap; x and y are not checked against the
    // sizes.
    return (static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * img->width) * img->channels;
}

int32_t zu_clamp(int32_t value, int32_t low, int32_t high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// ---- regions and resampling ----

int zu_crop_image(const zu_image* source, uint32_t x, uint32_t y, zu_image* target)
{
    // The target's present sizes choose the region, and the target is never reallocated here, so
    // it must already hold a buffer unless a size is zero.
    if (!hasData(source) || target == nullptr || source == target)
        return 0;
    if (source->channels != target->channels)
        return 0;
    if (!spanFits(x, target->width, source->width) || !spanFits(y, target->height, source->height))
        return 0;
    if (target->width == 0 || target->height == 0)
        return 1;
    if (target->data == nullptr)
        return 0;
    // Each target row is one contiguous copy from column x of source row y + r.
    const size_t rowBytes = static_cast<size_t>(target->width) * target->channels;
    const size_t offset = static_cast<size_t>(x) * source->channels;
    for (uint32_t r = 0; r < target->height; ++r)
        std::memcpy(rowPtr(target, r), rowPtr(source, y + r) + offset, rowBytes);
    return 1;
}

int zu_paste_image(const zu_image* source, uint32_t x, uint32_t y, zu_image* target)
{
    if (!hasData(source) || !hasData(target) || source == target)
        return 0;
    if (source->width == 0 || source->height == 0 || target->width == 0 || target->height == 0)
        return 0;
    if (source->channels != target->channels)
        return 0;
    if (!spanFits(x, source->width, target->width) || !spanFits(y, source->height, target->height))
        return 0;
    const size_t rowBytes = static_cast<size_t>(source->width) * source->channels;
    const size_t offset = static_cast<size_t>(x) * target->channels;
    for (uint32_t r = 0; r < source->height; ++r)
        std::memcpy(rowPtr(target, y + r) + offset, rowPtr(source, r), rowBytes);
    return 1;
}

int zu_copy_image_roi(const zu_image* source, const zu_bbox* box, zu_image* target)
{
    if (!hasData(source) || box == nullptr || target == nullptr)
        return 0;
    // The box is checked against source before target is ensured, so a bad box leaves target
    // untouched.
    if (!spanFits(box->x, box->width, source->width) || !spanFits(box->y, box->height, source->height))
        return 0;
    if (source == target)
        return 1;
    // When target already has source's sizes, its pixels outside the box stay; otherwise it is
    // re-created zero-filled.
    if (!zu_ensure_image(target, source->width, source->height, source->channels))
        return 0;
    const size_t rowBytes = static_cast<size_t>(box->width) * source->channels;
    const size_t offset = static_cast<size_t>(box->x) * source->channels;
    // A zero-width box, or zero channels, copies nothing.
    if (rowBytes == 0)
        return 1;
    for (uint32_t r = 0; r < box->height; ++r)
        std::memcpy(rowPtr(target, box->y + r) + offset, rowPtr(source, box->y + r) + offset, rowBytes);
    return 1;
}

int zu_scale_image(const zu_image* source, zu_image* target)
{
    if (!hasData(source) || !hasData(target))
        return 0;
    if (source->width == 0 || source->height == 0 || target->width == 0 || target->height == 0)
        return 0;
    if (source->channels != target->channels)
        return 0;
    if (source == target)
        return 1;
    const uint32_t ch = source->channels;
    // Nearest neighbour by truncation: a source width of 10 into a target width of 4 gives rx 2.5,
    // which reads source columns 0, 2, 5 and 7.
    const float rx = static_cast<float>(source->width) / static_cast<float>(target->width);
    const float ry = static_cast<float>(source->height) / static_cast<float>(target->height);
    const float sw = static_cast<float>(source->width);
    const float sh = static_cast<float>(source->height);
    for (uint32_t i = 0; i < target->height; ++i) {
        uint8_t* out = rowPtr(target, i);
        const float fr = static_cast<float>(i) * ry;
        // If float rounding of i * ry or j * rx reaches the source size, that pixel is written as
        // zeros instead of being read.
        const bool rowInside = fr < sh;
        const uint8_t* in = rowInside ? rowPtr(source, static_cast<uint32_t>(fr)) : nullptr;
        for (uint32_t j = 0; j < target->width; ++j) {
            uint8_t* px = out + static_cast<size_t>(j) * ch;
            const float fc = static_cast<float>(j) * rx;
            if (in != nullptr && fc < sw)
                std::memcpy(px, in + static_cast<size_t>(static_cast<uint32_t>(fc)) * ch, ch);
            else
                std::memset(px, 0, ch);
        }
    }
    return 1;
}

int zu_shrink_image(const zu_image* source, zu_image* target)
{
    if (!hasData(source) || target == nullptr || source == target)
        return 0;
    if (target->channels != source->channels)
        return 0;
    const uint64_t w2 = static_cast<uint64_t>(target->width) * 2;
    const uint64_t h2 = static_cast<uint64_t>(target->height) * 2;
    // Target is re-created when its doubled sizes are not source's, so a 640 x 480 source needs a
    // 320 x 240 target; each target pixel (j, i) takes source pixel (2j, 2i).
    if (w2 != source->width || h2 != source->height || target->data == nullptr) {
        if (!zu_init_image(target, source->width / 2, source->height / 2, source->channels))
            return 0;
    }
    const uint32_t ch = source->channels;
    for (uint32_t i = 0; i < target->height; ++i) {
        const uint8_t* in = rowPtr(source, 2 * i);
        uint8_t* out = rowPtr(target, i);
        for (uint32_t j = 0; j < target->width; ++j)
            std::memcpy(out + static_cast<size_t>(j) * ch, in + static_cast<size_t>(2 * j) * ch, ch);
    }
    return 1;
}

int zu_grow_image(const zu_image* source, zu_image* target)
{
    if (!hasData(source) || target == nullptr || source == target)
        return 0;
    const uint64_t w2 = static_cast<uint64_t>(source->width) * 2;
    const uint64_t h2 = static_cast<uint64_t>(source->height) * 2;
    // Doubling is done in 64 bits, so a width or height above 2^31 - 1 is refused here instead of
    // wrapping.
    if (w2 > UINT32_MAX || h2 > UINT32_MAX) {
        reportAllocationFailure();
        return 0;
    }
    if (!zu_ensure_image(target, static_cast<uint32_t>(w2), static_cast<uint32_t>(h2), source->channels))
        return 0;
    const uint32_t ch = source->channels;
    const size_t rowBytes = static_cast<size_t>(target->width) * ch;
    for (uint32_t i = 0; i < source->height; ++i) {
        const uint8_t* in = rowPtr(source, i);
        uint8_t* out = rowPtr(target, 2 * i);
        for (uint32_t j = 0; j < source->width; ++j) {
            std::memcpy(out + static_cast<size_t>(2 * j) * ch, in + static_cast<size_t>(j) * ch, ch);
            std::memcpy(out + static_cast<size_t>(2 * j + 1) * ch, in + static_cast<size_t>(j) * ch, ch);
        }
        // Row 2i is built first, with each pixel written twice side by side, and is then copied
        // whole to row 2i + 1, rowBytes further on.
        std::memcpy(out + rowBytes, out, rowBytes);
    }
    return 1;
}

// ---- channels ----

int zu_extract_channel(const zu_image* source, zu_image* target, uint32_t channel, int32_t threshold)
{
    if (!hasData(source) || target == nullptr || source == target)
        return 0;
    if (source->channels != 4 || channel > 3)
        return 0;
    if (!zu_ensure_image(target, source->width, source->height, 1))
        return 0;
    const size_t pixels = static_cast<size_t>(source->width) * source->height;
    // Starting at the chosen channel and stepping 4 bytes reads that channel of each pixel.
    const uint8_t* in = source->data + channel;
    uint8_t* out = target->data;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t v = in[i * 4];
        // threshold is signed, so -1 keeps every byte and 255 clears all of them.
        out[i] = v > threshold ? v : 0;
    }
    return 1;
}

int zu_add_alpha(const zu_image* grey, zu_image* colour)
{
    if (!hasData(grey) || !hasData(colour))
        return 0;
    if (grey->channels != 1 || colour->channels != 4 || grey->width != colour->width || grey->height != colour->height)
        return 0;
    const size_t pixels = static_cast<size_t>(grey->width) * grey->height;
    for (size_t i = 0; i < pixels; ++i)
        colour->data[i * 4 + 3] = grey->data[i];
    return 1;
}

int zu_inflate_image(const zu_image* source, zu_image* target)
{
    if (!hasData(source) || target == nullptr || source == target || source->channels != 3)
        return 0;
    if (!zu_ensure_image(target, source->width, source->height, 4))
        return 0;
    const size_t pixels = static_cast<size_t>(source->width) * source->height;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* in = source->data + i * 3;
        uint8_t* out = target->data + i * 4;
        // Reverses the channel order and sets the fourth byte to 0.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 0;
    }
    return 1;
}

// ---- borders ----

int zu_fill_border(zu_image* img, uint32_t n, uint8_t value)
{
    if (!hasData(img) || img->channels != 1 || n == 0)
        return 0;
    // Doubled in 64 bits so a huge n cannot wrap; 2n equal to the width or height is allowed. For
    // width 10 and n 3, the top and bottom 3 rows are filled whole, and the rows between get
    // columns 0..2 and 7..9.
    if (static_cast<uint64_t>(n) * 2 > img->width || static_cast<uint64_t>(n) * 2 > img->height)
        return 0;
    const size_t w = img->width;
    for (uint32_t r = 0; r < n; ++r) {
        std::memset(rowPtr(img, r), value, w);
        std::memset(rowPtr(img, img->height - 1 - r), value, w);
    }
    // When 2n equals the height, the top and bottom bands cover every row and this loop does not
    // run.
    for (uint32_t r = n; r < img->height - n; ++r) {
        uint8_t* row = rowPtr(img, r);
        std::memset(row, value, n);
        std::memset(row + w - n, value, n);
    }
    return 1;
}

// ---- thresholds and counting ----

int zu_threshold_inittable(uint8_t* table, uint32_t length, uint32_t threshold)
{
    // Threshold 0 makes every entry 255, and 256 makes every entry 0.
    if (table == nullptr || length != 256 || threshold > 256)
        return 0;
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i < threshold ? 0 : 255;
    return 1;
}

int32_t zu_threshold_level(const uint8_t* table)
{
    int32_t level = 0;
    // Counts the leading zeros: a table made with threshold 100 gives level 100, and an all-zero
    // table gives 256. Any entry after the level that is not 255 makes the result -1.
    while (level < 256 && table[level] == 0)
        ++level;
    for (int32_t i = level; i < 256; ++i) {
        if (table[i] != 255)
            return -1;
    }
    return level;
}

int zu_threshold_gray(const uint8_t* table, uint32_t length, const zu_image* source, zu_image* target)
{
    if (table == nullptr || length != 256 || !hasData(source) || !hasData(target))
        return 0;
    if (source->channels != 1 || !sameShape(source, target))
        return 0;
    const uint8_t* in = source->data;
    uint8_t* out = target->data;
    const size_t n = source->size;
    const int32_t level = zu_threshold_level(table);
    // Any other table falls back to one lookup per byte.
    if (level < 0) {
        for (size_t i = 0; i < n; ++i)
            out[i] = table[in[i]];
        return 1;
    }
    // A threshold table is a comparison the compiler vectorises; a lookup per
    // byte it cannot. Same bytes either way.
    if (level == 0 || level == 256) {
        // Level 0 maps every byte to 255 and level 256 maps every byte to 0, so the whole target
        // is one memset.
        std::memset(out, level == 0 ? 255 : 0, n);
        return 1;
    }
    const uint8_t cut = static_cast<uint8_t>(level);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] >= cut ? 255 : 0);
    return 1;
}

float zu_image_count(const zu_bbox* box, const zu_image* img, uint32_t value, uint32_t* count)
{
    if (box == nullptr || !hasData(img) || img->size == 0 || img->channels != 1 || count == nullptr)
        return -1.0f;
    if (box->width == 0 || box->height == 0)
        return -1.0f;
    if (!spanFits(box->x, box->width, img->width) || !spanFits(box->y, box->height, img->height))
        return -1.0f;
    uint32_t n = 0;
    for (uint32_t r = 0; r < box->height; ++r) {
        const uint8_t* row = rowPtr(img, box->y + r) + box->x;
        for (uint32_t c = 0; c < box->width; ++c)
            n += row[c] >= value ? 1u : 0u;
    }
    *count = n;
    const uint64_t area = static_cast<uint64_t>(box->width) * box->height;
    // 25 pixels at or above value in a 10 x 10 box give 0.25.
    return static_cast<float>(n) / static_cast<float>(area);
}
