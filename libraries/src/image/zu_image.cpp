#include "zu_image.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "zu_alloc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

void reportAllocationFailure()
{
    std::fputs("zu_init_image(...) - Unable to allocate memory for new buffer.\n", stdout);
}

// width * height * channels in 64 bits; false when it does not fit the
// record's 32-bit size field.
bool imageBytes(uint32_t width, uint32_t height, uint32_t channels, uint32_t* bytes)
{
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > UINT32_MAX)
        return false;
    const uint64_t total = pixels * channels;
    if (total > UINT32_MAX)
        return false;
    *bytes = static_cast<uint32_t>(total);
    return true;
}

// x .. x + w lies within 0 .. limit, written so that it cannot wrap.
bool spanFits(uint32_t x, uint32_t w, uint32_t limit) { return x <= limit && w <= limit - x; }

bool hasData(const zu_image* img) { return img != nullptr && img->data != nullptr; }

bool sameShape(const zu_image* a, const zu_image* b)
{
    return a->width == b->width && a->height == b->height && a->channels == b->channels;
}

uint8_t* rowPtr(const zu_image* img, uint32_t y)
{
    return img->data + static_cast<size_t>(y) * img->width * img->channels;
}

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

// ---- text image files ----

// Reads the next whitespace-separated decimal number (optional sign). The
// value saturates at +/-2^40, which is enough for every field and keeps the
// arithmetic defined. False at the end of the file or on a non-number.
bool readNumber(std::FILE* f, int64_t* out)
{
    int ch = std::fgetc(f);
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
        ch = std::fgetc(f);
    bool negative = false;
    if (ch == '-' || ch == '+') {
        negative = ch == '-';
        ch = std::fgetc(f);
    }
    if (ch < '0' || ch > '9')
        return false;
    const int64_t cap = INT64_C(1) << 40;
    int64_t v = 0;
    while (ch >= '0' && ch <= '9') {
        if (v < cap)
            v = v * 10 + (ch - '0');
        ch = std::fgetc(f);
    }
    if (ch != EOF)
        std::ungetc(ch, f);
    if (v > cap)
        v = cap;
    *out = negative ? -v : v;
    return true;
}

uint8_t lowByte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu); }

bool readImageFile(std::FILE* f, zu_image* out)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0)
        return false;
    const uint64_t fileBytes = static_cast<uint64_t>(st.st_size);
    if (std::fgetc(f) != 'P')
        return false;
    int64_t kind = 0, width = 0, height = 0, maxValue = 0;
    if (!readNumber(f, &kind) || !readNumber(f, &width) || !readNumber(f, &height) || !readNumber(f, &maxValue))
        return false;
    if (maxValue != 255 || (kind != 2 && kind != 3))
        return false;
    if (width < 0 || height < 0 || width > UINT32_MAX || height > UINT32_MAX)
        return false;
    const uint32_t channels = kind == 2 ? 1 : 4;
    const uint64_t valuesPerPixel = kind == 2 ? 1 : 3;
    // Every value takes at least one digit and one separator: a header that
    // promises more values than the file can hold is refused before allocating.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > fileBytes || pixels * valuesPerPixel > fileBytes / 2 + 1)
        return false;
    if (!zu_ensure_image(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels))
        return false;
    uint8_t* p = out->data;
    for (uint64_t i = 0; i < pixels; ++i) {
        if (kind == 2) {
            int64_t v = 0;
            if (!readNumber(f, &v))
                return false;
            p[i] = lowByte(v);
        } else {
            int64_t r = 0, g = 0, b = 0;
            if (!readNumber(f, &r) || !readNumber(f, &g) || !readNumber(f, &b))
                return false;
            uint8_t* px = p + i * 4;
            px[0] = lowByte(b);
            px[1] = lowByte(g);
            px[2] = lowByte(r);
            px[3] = 0;
        }
    }
    return true;
}

uint8_t unitToByte(float x)
{
    const float v = x * 255.0f;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

// ---- life cycle ----

int zu_init_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels)
{
    if (img == nullptr)
        return 0;
    zu_free_image(img);
    uint32_t bytes = 0;
    if (!imageBytes(width, height, channels, &bytes)) {
        reportAllocationFailure();
        return 0;
    }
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
    if (img->width == width && img->height == height && img->channels == channels &&
        (img->data != nullptr || img->size == 0))
        return 1;
    return zu_init_image(img, width, height, channels);
}

int zu_resize_image(zu_image* img, uint32_t width, uint32_t height, uint32_t channels, int32_t fill)
{
    if (!zu_ensure_image(img, width, height, channels))
        return 0;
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
    if (!spanFits(box->x, box->width, source->width) || !spanFits(box->y, box->height, source->height))
        return 0;
    if (source == target)
        return 1;
    if (!zu_ensure_image(target, source->width, source->height, source->channels))
        return 0;
    const size_t rowBytes = static_cast<size_t>(box->width) * source->channels;
    const size_t offset = static_cast<size_t>(box->x) * source->channels;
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
    const float rx = static_cast<float>(source->width) / static_cast<float>(target->width);
    const float ry = static_cast<float>(source->height) / static_cast<float>(target->height);
    const float sw = static_cast<float>(source->width);
    const float sh = static_cast<float>(source->height);
    for (uint32_t i = 0; i < target->height; ++i) {
        uint8_t* out = rowPtr(target, i);
        const float fr = static_cast<float>(i) * ry;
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
    const uint8_t* in = source->data + channel;
    uint8_t* out = target->data;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t v = in[i * 4];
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
    if (static_cast<uint64_t>(n) * 2 > img->width || static_cast<uint64_t>(n) * 2 > img->height)
        return 0;
    const size_t w = img->width;
    for (uint32_t r = 0; r < n; ++r) {
        std::memset(rowPtr(img, r), value, w);
        std::memset(rowPtr(img, img->height - 1 - r), value, w);
    }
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
    if (table == nullptr || length != 256 || threshold > 256)
        return 0;
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i < threshold ? 0 : 255;
    return 1;
}

int32_t zu_threshold_level(const uint8_t* table)
{
    int32_t level = 0;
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
    if (level < 0) {
        for (size_t i = 0; i < n; ++i)
            out[i] = table[in[i]];
        return 1;
    }
    // A threshold table is a comparison the compiler vectorises; a lookup per
    // byte it cannot. Same bytes either way.
    if (level == 0 || level == 256) {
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
    return static_cast<float>(n) / static_cast<float>(area);
}

// ---- filters ----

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

int zu_rgb_to_hsv(uint8_t red, uint8_t green, uint8_t blue, float* hue, float* saturation, float* value)
{
    if (hue == nullptr || saturation == nullptr || value == nullptr)
        return 0;
    const float r = red / 255.0f;
    const float g = green / 255.0f;
    const float b = blue / 255.0f;
    const float mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const float mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *value = mx;
    if (red == green && green == blue) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return 1;
    }
    *saturation = 1.0f - mn / mx;
    const float span = mx - mn;
    float h;
    if (red >= green && red >= blue) {
        h = 60.0f * (g - b) / span;
        if (green < blue)
            h += 360.0f;
    } else if (green > red && green >= blue) {
        h = 60.0f * (b - r) / span + 120.0f;
    } else {
        h = 60.0f * (r - g) / span + 240.0f;
    }
    *hue = h;
    return 1;
}

int zu_hsv_to_rgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (red == nullptr || green == nullptr || blue == nullptr)
        return 0;
    if (hue < 0.0f || saturation < 0.0f || value < 0.0f)
        return 0;
    const float h = hue / 60.0f;
    const float fi = std::floor(h);
    const float f = h - fi;
    const float s = saturation;
    const float v = value;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    float r = v, g = v, b = v;
    if (fi == 0.0f || fi == 6.0f) {
        r = v;
        g = t;
        b = p;
    } else if (fi == 1.0f) {
        r = q;
        g = v;
        b = p;
    } else if (fi == 2.0f) {
        r = p;
        g = v;
        b = t;
    } else if (fi == 3.0f) {
        r = p;
        g = q;
        b = v;
    } else if (fi == 4.0f) {
        r = t;
        g = p;
        b = v;
    } else if (fi == 5.0f) {
        r = v;
        g = p;
        b = q;
    }
    *red = unitToByte(r);
    *green = unitToByte(g);
    *blue = unitToByte(b);
    return 1;
}

// ---- text image files ----

int zu_write_image(const zu_image* img, const char* name)
{
    if (name == nullptr || !hasData(img))
        return 0;
    const char* ext = nullptr;
    if (img->channels == 1)
        ext = "pgm";
    else if (img->channels == 3 || img->channels == 4)
        ext = "ppm";
    else
        return 0;
    char path[256];
    const int len = std::snprintf(path, sizeof path, "%s.%s", name, ext);
    if (len < 0 || static_cast<size_t>(len) >= sizeof path)
        return 0;
    std::FILE* f = std::fopen(path, "w+");
    if (f == nullptr)
        return 0;
    bool ok = std::fprintf(f, "%s\n%u %u\n255\n", img->channels == 1 ? "P2" : "P3", img->width, img->height) > 0;
    const size_t pixels = static_cast<size_t>(img->width) * img->height;
    const uint8_t* p = img->data;
    for (size_t i = 0; ok && i < pixels; ++i) {
        if (img->channels == 1) {
            ok = std::fprintf(f, "%d\n", p[i]) > 0;
        } else if (img->channels == 3) {
            const uint8_t* px = p + i * 3;
            ok = std::fprintf(f, "%d %d %d\n", px[0], px[1], px[2]) > 0;
        } else {
            const uint8_t* px = p + i * 4;
            ok = std::fprintf(f, "%d %d %d\n", px[2], px[1], px[0]) > 0;
        }
    }
    if (std::fclose(f) != 0)
        ok = false;
    return ok ? 1 : 0;
}

int zu_read_image(zu_image* img, const char* path)
{
    if (img == nullptr || path == nullptr)
        return 0;
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    // Read into a separate record so that a bad file leaves img as it was.
    zu_image loaded{};
    const bool ok = readImageFile(f, &loaded);
    std::fclose(f);
    if (!ok) {
        zu_free_image(&loaded);
        return 0;
    }
    zu_free_image(img);
    *img = loaded;
    return 1;
}

// ---- blob lists ----

namespace {
// Blob records are made by connected components and released by whoever
// ends up holding the list (often a frame, on another call path), so their
// free list is the process's, behind a lock.
const uint32_t kVertexPoolLimit = 4096;
std::mutex g_vertexPoolLock;
zu_free_list g_vertexPool{};
}  // namespace

void zu_free_vertices(zu_vertex** head)
{
    if (head == nullptr)
        return;
    zu_vertex* v = *head;
    *head = nullptr;
    if (v == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    while (v != nullptr) {
        zu_vertex* next = v->next;
        if (g_vertexPool.count < kVertexPoolLimit)
            zu_free_list_give(&g_vertexPool, v);
        else
            zu_dealloc(v);
        v = next;
    }
}

zu_vertex* zu_alloc_vertex(void)
{
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    return static_cast<zu_vertex*>(zu_free_list_take(&g_vertexPool, sizeof(zu_vertex)));
}

void zu_release_vertex_pool(void)
{
    std::lock_guard<std::mutex> hold(g_vertexPoolLock);
    zu_free_list_release(&g_vertexPool);
}

int zu_vertex_bbox(const zu_vertex* vertex, zu_bbox* box)
{
    if (vertex == nullptr || box == nullptr)
        return 0;
    if (vertex->x < 0 || vertex->y < 0 || vertex->width < 0 || vertex->height < 0)
        return 0;
    box->x = static_cast<uint32_t>(vertex->x);
    box->y = static_cast<uint32_t>(vertex->y);
    box->width = static_cast<uint32_t>(vertex->width);
    box->height = static_cast<uint32_t>(vertex->height);
    return 1;
}
