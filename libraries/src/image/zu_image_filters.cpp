// The 3 x 3 neighbourhood filters of zu_image.h: erosion and dilation, whose
// kernels share one block helper, and Sobel gradients.
#include <cstring>

#include "zu_image.h"
#include "zu_image_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

using zu_image_detail::hasData;
using zu_image_detail::rowPtr;
using zu_image_detail::sameShape;
using zu_image_detail::spanFits;

namespace {

// ---- erosion and dilation kernels ----
// Sixteen bytes are combined at a time (SSE2 on x86-64, NEON on ARM builds
// that have it, else two memcpy'd words), then eight, then the tail byte by
// byte: no alignment assumptions and the same bytes either way.

#if defined(__SSE2__)
using Block = __m128i;
inline Block loadBlock(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeBlock(uint8_t* p, Block v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Block andBlocks(Block a, Block b) { return _mm_and_si128(a, b); }
inline Block orBlocks(Block a, Block b) { return _mm_or_si128(a, b); }
#elif defined(__ARM_NEON)
using Block = uint8x16_t;
inline Block loadBlock(const uint8_t* p) { return vld1q_u8(p); }
inline void storeBlock(uint8_t* p, Block v) { vst1q_u8(p, v); }
inline Block andBlocks(Block a, Block b) { return vandq_u8(a, b); }
inline Block orBlocks(Block a, Block b) { return vorrq_u8(a, b); }
#else
struct Block {
    uint64_t lo, hi;
};
inline Block loadBlock(const uint8_t* p)
{
    Block v;
    std::memcpy(&v.lo, p, sizeof v.lo);
    std::memcpy(&v.hi, p + 8, sizeof v.hi);
    return v;
}
inline void storeBlock(uint8_t* p, Block v)
{
    std::memcpy(p, &v.lo, sizeof v.lo);
    std::memcpy(p + 8, &v.hi, sizeof v.hi);
}
inline Block andBlocks(Block a, Block b) { return Block{a.lo & b.lo, a.hi & b.hi}; }
inline Block orBlocks(Block a, Block b) { return Block{a.lo | b.lo, a.hi | b.hi}; }
#endif

struct AndOp {
    static Block block(Block a, Block b, Block c) { return andBlocks(andBlocks(a, b), c); }
    static uint64_t word(uint64_t a, uint64_t b, uint64_t c) { return a & b & c; }
    static uint8_t byte(uint8_t a, uint8_t b, uint8_t c) { return static_cast<uint8_t>(a & b & c); }
};

struct OrOp {
    static Block block(Block a, Block b, Block c) { return orBlocks(orBlocks(a, b), c); }
    static uint64_t word(uint64_t a, uint64_t b, uint64_t c) { return a | b | c; }
    static uint8_t byte(uint8_t a, uint8_t b, uint8_t c) { return static_cast<uint8_t>(a | b | c); }
};

inline uint64_t load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// out[i] = a[i] op b[i] op c[i] for i in [0, n).
template <class Op>
void combineRows(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        storeBlock(out + i, Op::block(loadBlock(a + i), loadBlock(b + i), loadBlock(c + i)));
    if (i == n)
        return;
    if (n >= 16) {
        // The last block again, overlapping: out is not an input, so the
        // bytes written twice get the same values.
        i = n - 16;
        storeBlock(out + i, Op::block(loadBlock(a + i), loadBlock(b + i), loadBlock(c + i)));
        return;
    }
    if (i + 8 <= n) {
        store8(out + i, Op::word(load8(a + i), load8(b + i), load8(c + i)));
        i += 8;
    }
    for (; i < n; ++i)
        out[i] = Op::byte(a[i], b[i], c[i]);
}

// out[c] = in[c - 1] op in[c] op in[c + 1] for c in [1, n - 1).
template <class Op>
void combineNeighbours(const uint8_t* in, uint8_t* out, size_t n)
{
    if (n < 3)
        return;
    combineRows<Op>(in, in + 1, in + 2, out + 1, n - 2);
}

// Rows of a band a row pass runs over at once; their first and last bytes
// are kept aside on the stack.
const size_t kMorphBand = 64;

// The inner rows are contiguous, so each pass runs as one long stretch
// rather than a short loop per row. The column pass runs first, over every
// inner row: in place, the target may then overwrite the source. The row
// pass runs a band of rows at a time straight across the frame columns
// between rows, and puts back the target's frame bytes it crossed.
template <class Op>
int morph(const zu_image* source, zu_image* target, zu_image* work)
{
    if (!hasData(source) || !hasData(target) || !hasData(work))
        return 0;
    if (work == source || work == target || work->data == source->data || work->data == target->data)
        return 0;
    if (source->channels != 1 || !sameShape(source, target) || !sameShape(source, work))
        return 0;
    const size_t w = source->width;
    const size_t h = source->height;
    if (h < 3)
        return 1;
    combineRows<Op>(source->data, source->data + w, source->data + 2 * w, work->data + w, (h - 2) * w);
    if (w < 3)
        return 1;
    uint8_t frame[2 * kMorphBand];
    for (size_t top = 1; top + 1 < h; top += kMorphBand) {
        const size_t rows = h - 1 - top < kMorphBand ? h - 1 - top : kMorphBand;
        uint8_t* band = target->data + top * w;
        for (size_t k = 0; k < rows; ++k) {
            frame[2 * k] = band[k * w];
            frame[2 * k + 1] = band[k * w + w - 1];
        }
        const uint8_t* in = work->data + top * w;
        combineRows<Op>(in, in + 1, in + 2, band + 1, rows * w - 2);
        for (size_t k = 0; k < rows; ++k) {
            band[k * w] = frame[2 * k];
            band[k * w + w - 1] = frame[2 * k + 1];
        }
    }
    return 1;
}

template <class Op>
int morphRoi(const zu_image* source, zu_image* target, zu_image* work, const zu_bbox* box)
{
    if (!hasData(source) || !hasData(target) || !hasData(work))
        return 0;
    if (work == source || work == target || work->data == source->data || work->data == target->data)
        return 0;
    if (source->channels != 1 || !sameShape(source, target))
        return 0;
    const zu_bbox whole = {0, 0, source->width, source->height};
    const zu_bbox b = box != nullptr ? *box : whole;
    if (b.width == 0 || b.height == 0)
        return 0;
    if (!spanFits(b.x, b.width, source->width) || !spanFits(b.y, b.height, source->height))
        return 0;
    if (work->width != b.width || work->height != b.height || work->channels != 1)
        return 0;
    const size_t w = b.width;
    const uint32_t h = b.height;
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(rowPtr(work, r), rowPtr(source, b.y + r) + b.x, w);
    for (uint32_t r = 1; r + 1 < h; ++r) {
        combineRows<Op>(rowPtr(source, b.y + r - 1) + b.x, rowPtr(source, b.y + r) + b.x,
                        rowPtr(source, b.y + r + 1) + b.x, rowPtr(work, r), w);
    }
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(rowPtr(target, b.y + r) + b.x, rowPtr(work, r), w);
    for (uint32_t r = 1; r + 1 < h; ++r)
        combineNeighbours<Op>(rowPtr(work, r), rowPtr(target, b.y + r) + b.x, w);
    return 1;
}

}  // namespace

int zu_erode_image(const zu_image* source, zu_image* target, zu_image* work)
{
    return morph<AndOp>(source, target, work);
}

int zu_dilate_image(const zu_image* source, zu_image* target, zu_image* work)
{
    return morph<OrOp>(source, target, work);
}

int zu_erode_image_roi(const zu_image* source, zu_image* target, zu_image* work, const zu_bbox* box)
{
    return morphRoi<AndOp>(source, target, work, box);
}

void zu_erode_rows(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, uint32_t n)
{
    combineRows<AndOp>(a, b, c, out, n);
}

void zu_erode_across(const uint8_t* in, uint8_t* out, uint32_t n) { combineNeighbours<AndOp>(in, out, n); }

int zu_dilate_image_roi(const zu_image* source, zu_image* target, zu_image* work, const zu_bbox* box)
{
    return morphRoi<OrOp>(source, target, work, box);
}

int zu_sobel_image(const zu_image* img, zu_magnitude* gradients)
{
    if (!hasData(img) || gradients == nullptr || img->channels != 1)
        return 0;
    if (img->width < 3 || img->height < 3)
        return 0;
    const uint32_t w = img->width;
    const uint32_t h = img->height;
    const size_t samples = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < samples; ++i)
        gradients[i] = zu_magnitude{0, 0};
    for (uint32_t r = 1; r + 1 < h; ++r) {
        const uint8_t* up = rowPtr(img, r - 1);
        const uint8_t* mid = rowPtr(img, r);
        const uint8_t* down = rowPtr(img, r + 1);
        zu_magnitude* out = gradients + static_cast<size_t>(r) * w;
        for (uint32_t c = 1; c + 1 < w; ++c) {
            const int32_t tl = up[c - 1], t = up[c], tr = up[c + 1];
            const int32_t l = mid[c - 1], rr = mid[c + 1];
            const int32_t bl = down[c - 1], b = down[c], br = down[c + 1];
            out[c].x = (tr + 2 * rr + br) - (tl + 2 * l + bl);
            out[c].y = (tl + 2 * t + tr) - (bl + 2 * b + br);
        }
    }
    return 1;
}
