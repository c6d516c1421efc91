/*
 * Builds colour histograms of a region of a 4-channel image and compares, blends, adds and
 * subtracts them. Each cell also sums the column and row offsets of its pixels, so a cell's mean
 * position can be recovered. A cell comes from the top two bits of bytes 2, 1 and 0. A histogram
 * with total 0 counts as unusable: comparisons then answer their no-match value, and averaging
 * adopts the source outright. Bin queries, a mapping from cells back to colours and a CSV dump
 * complete the set.
 */
#include "zu_histogram_ops.h"

#include <cstdio>
#include <cstring>

namespace {

// Only a histogram that counted at least one pixel takes part in comparisons, which also keeps the
// divisions by total off zero.
bool usable(const zu_histogram* h) { return h != nullptr && h->total != 0; }

// sum((p - q)^2 / (p + q)) over the cells where p or q is non-zero.
float chiSquare(const zu_histogram* a, const zu_histogram* b)
{
    const float ta = static_cast<float>(a->total);
    const float tb = static_cast<float>(b->total);
    float sum = 0.0f;
    for (int i = 0; i < ZU_HISTOGRAM_CELLS; ++i) {
        const float p = static_cast<float>(a->counts[i]) / ta;
        const float q = static_cast<float>(b->counts[i]) / tb;
        if (p > 0.0f || q > 0.0f) {
            const float d = p - q;
            // Each term is at most p + q, so histograms with no shared cell sum to 2 and identical
            // ones to 0.
            sum += d * d / (p + q);
        }
    }
    return sum;
}

// Each product is truncated separately: with keep 0.75 and w 0.25, d = 10 and s = 3 give 7 + 0 =
// 7, so small counts decay toward zero.
uint32_t blend(uint32_t d, uint32_t s, float keep, float w)
{
    return static_cast<uint32_t>(static_cast<float>(d) * keep) + static_cast<uint32_t>(static_cast<float>(s) * w);
}

}  // namespace

int zu_histogram_reset(zu_histogram* h)
{
    if (h == nullptr)
        return 0;
    *h = zu_histogram{};
    return 1;
}

int zu_histogram_cpy(zu_histogram* dst, const zu_histogram* src)
{
    if (dst == nullptr || src == nullptr)
        return 0;
    *dst = *src;
    return 1;
}

int zu_histogram_set(zu_histogram* h, const zu_image* image, const zu_image* mask, const zu_bbox* box)
{
    if (h == nullptr || image == nullptr || image->data == nullptr || image->channels != 4 ||
        static_cast<uint64_t>(image->size) != static_cast<uint64_t>(image->width) * image->height * 4)
        return 0;
    if (mask != nullptr &&
        (mask->data == nullptr || mask->channels != 1 || mask->width != image->width || mask->height != image->height))
        return 0;
    // Total is cleared before the box check, so a null box leaves the histogram unusable and
    // answers 0.
    h->total = 0;
    if (box == nullptr)
        return 0;
    std::memset(h->counts, 0, sizeof(h->counts));
    std::memset(h->xsums, 0, sizeof(h->xsums));
    std::memset(h->ysums, 0, sizeof(h->ysums));

    // Clip to the image; offsets stay relative to the box's own corner.
    if (box->x >= image->width || box->y >= image->height)
        return 1;
    const uint32_t columns = box->width <= image->width - box->x ? box->width : image->width - box->x;
    const uint32_t rows = box->height <= image->height - box->y ? box->height : image->height - box->y;
    // With a mask, cell 0 (all three bytes below 64) is not counted.
    const uint32_t skipCellZero = mask != nullptr ? 1u : 0u;
    uint32_t total = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const size_t rowStart = static_cast<size_t>(box->y + r) * image->width + box->x;
        const uint8_t* px = image->data + rowStart * 4;
        const uint8_t* m = mask != nullptr ? mask->data + rowStart : nullptr;
        for (uint32_t c = 0; c < columns; ++c, px += 4) {
            if (m != nullptr && m[c] == 0)
                continue;
            // Near-black pixels, with all three bytes at most 16, are never counted.
            if (px[0] <= 16 && px[1] <= 16 && px[2] <= 16)
                continue;
            // Byte 2 goes in as r and byte 0 as b. For example, bytes 0..2 = 30, 100, 200 give 3 |
            // 1 << 2 | 0 << 4 = cell 7.
            const uint32_t cell = zu_histogram_index(px[2], px[1], px[0]);
            if (cell < skipCellZero)
                continue;
            ++h->counts[cell];
            // Offsets are relative to the box's corner, not the image's, so zu_histogram_xy
            // answers positions inside the box.
            h->xsums[cell] += c;
            h->ysums[cell] += r;
            ++total;
        }
    }
    h->total = total;
    return 1;
}

float zu_histogram_compare(const zu_histogram* a, const zu_histogram* b)
{
    if (!usable(a) || !usable(b))
        return 0.0f;
    // Identical histograms give 1, and ones with no shared cell give 0.
    return 1.0f - 0.5f * chiSquare(a, b);
}

float zu_histogram_distance(const zu_histogram* a, const zu_histogram* b)
{
    if (!usable(a) || !usable(b))
        return 1.0f;
    return 0.5f * chiSquare(a, b);
}

float zu_histogram_overlap(const zu_histogram* a, const zu_histogram* b)
{
    if (!usable(a) || !usable(b))
        return 0.0f;
    const float ta = static_cast<float>(a->total);
    const float tb = static_cast<float>(b->total);
    float sum = 0.0f;
    for (int i = 0; i < ZU_HISTOGRAM_CELLS; ++i)
        sum += zu_fmin(static_cast<float>(a->counts[i]) / ta, static_cast<float>(b->counts[i]) / tb);
    return sum;
}

int zu_histogram_avg(zu_histogram* dst, const zu_histogram* src, float w)
{
    if (dst == nullptr || !usable(src) || !(w >= 0.0f && w <= 1.0f))
        return 0;
    // An empty destination takes the source unchanged instead of blending with zeros.
    if (dst->total == 0) {
        *dst = *src;
        return 1;
    }
    const float keep = 1.0f - w;
    uint32_t total = 0;
    for (int i = 0; i < ZU_HISTOGRAM_CELLS; ++i) {
        dst->counts[i] = blend(dst->counts[i], src->counts[i], keep, w);
        dst->xsums[i] = blend(dst->xsums[i], src->xsums[i], keep, w);
        dst->ysums[i] = blend(dst->ysums[i], src->ysums[i], keep, w);
        // Total follows the truncated counts, so it can fall below the blend of the two totals.
        total += dst->counts[i];
    }
    dst->total = total;
    return 1;
}

int zu_histogram_add(zu_histogram* dst, const zu_histogram* src)
{
    if (dst == nullptr || src == nullptr)
        return 0;
    if (src->total == 0)
        return 1;
    for (int i = 0; i < ZU_HISTOGRAM_CELLS; ++i) {
        dst->counts[i] += src->counts[i];
        dst->xsums[i] += src->xsums[i];
        dst->ysums[i] += src->ysums[i];
    }
    // Total is summed directly here, not recounted from the cells.
    dst->total += src->total;
    return 1;
}

int zu_histogram_sub(zu_histogram* dst, const zu_histogram* src)
{
    if (dst == nullptr || src == nullptr)
        return 0;
    if (src->total == 0)
        return 1;
    uint32_t total = 0;
    for (int i = 0; i < ZU_HISTOGRAM_CELLS; ++i) {
        // Each field is clamped at zero on its own, so subtracting more than was added leaves 0
        // instead of a wrapped value.
        dst->counts[i] = dst->counts[i] > src->counts[i] ? dst->counts[i] - src->counts[i] : 0;
        dst->xsums[i] = dst->xsums[i] > src->xsums[i] ? dst->xsums[i] - src->xsums[i] : 0;
        dst->ysums[i] = dst->ysums[i] > src->ysums[i] ? dst->ysums[i] - src->ysums[i] : 0;
        total += dst->counts[i];
    }
    dst->total = total;
    return 1;
}

int zu_histogram_xy(const zu_histogram* h, uint32_t cell, uint32_t* x, uint32_t* y)
{
    if (h == nullptr || x == nullptr || y == nullptr || cell >= ZU_HISTOGRAM_CELLS || h->counts[cell] == 0)
        return 0;
    *x = h->xsums[cell] / h->counts[cell];
    *y = h->ysums[cell] / h->counts[cell];
    return 1;
}

float zu_histogram_get_bin(const zu_histogram* h, uint32_t cell)
{
    // Callers must pass a cell in range and a histogram with non-zero total; zu_histogram_bin_pct
    // checks both and answers -1 otherwise.
    return static_cast<float>(h->counts[cell]) / static_cast<float>(h->total);
}

float zu_histogram_bin_pct(const zu_histogram* h, uint32_t cell)
{
    if (h == nullptr || cell >= ZU_HISTOGRAM_CELLS || h->total == 0)
        return -1.0f;
    return zu_histogram_get_bin(h, cell);
}

int32_t zu_histogram_max_bin(const zu_histogram* h, uint32_t* maximum)
{
    if (h == nullptr)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < ZU_HISTOGRAM_CELLS; ++i) {
        // The strict comparison keeps the lowest index on ties, so an all-zero histogram answers
        // cell 0 with maximum 0.
        if (h->counts[i] > h->counts[best])
            best = i;
    }
    if (maximum != nullptr)
        *maximum = h->counts[best];
    return best;
}

uint32_t zu_histogram_index(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint32_t>(r >> 6) | static_cast<uint32_t>(g >> 6) << 2 | static_cast<uint32_t>(b >> 6) << 4;
}

int zu_histogram_bin_to_rgb(uint32_t cell, uint32_t* packed)
{
    if (cell >= ZU_HISTOGRAM_CELLS || packed == nullptr)
        return 0;
    // Each 2-bit field maps to the centre of its quarter of 0..255: cell 7 gives 224 in the low
    // byte, 96 in the middle byte and 32 in the high byte.
    const uint32_t low = (cell & 3u) * 64u + 32u;
    const uint32_t middle = ((cell >> 2) & 3u) * 64u + 32u;
    const uint32_t high = ((cell >> 4) & 3u) * 64u + 32u;
    *packed = low | middle << 8 | high << 16;
    return 1;
}

void zu_histogram_print(const char* path, const zu_histogram* h)
{
    if (path == nullptr || h == nullptr)
        return;
    FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return;
    std::fputs("Index,Color,Pct,Value\n", file);
    for (uint32_t i = 0; i < ZU_HISTOGRAM_CELLS; ++i) {
        uint32_t packed = 0;
        zu_histogram_bin_to_rgb(i, &packed);
        const float pct = h->total == 0 ? -1.0f : zu_histogram_get_bin(h, i);
        // The low byte is printed first, so cell 7 appears as #e06020, in the order byte 2, 1, 0
        // of the source pixels.
        std::fprintf(file, "%u,#%02x%02x%02x,%f,%u\n", i, packed & 0xFFu, (packed >> 8) & 0xFFu, (packed >> 16) & 0xFFu,
                     static_cast<double>(pct), h->counts[i]);
    }
    std::fclose(file);
}

float zu_fmin(float a, float b) { return a < b ? a : b; }
