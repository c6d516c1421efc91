#include "zu_detection.h"

#include <cstdio>
#include <cstring>

#include "zu_alloc.h"

#define ZU_R8 255, 255, 255, 255, 255, 255, 255, 255
#define ZU_R64 ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8
const uint8_t g_ThresholdTable[256] = {0,     255,   255,   255,   255,   255,   255,    255,    ZU_R8,
                                       ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R8, ZU_R64, ZU_R64, ZU_R64};
#undef ZU_R64
#undef ZU_R8

namespace {

bool frameUsable(const zu_image* img)
{
    return img != nullptr && img->data != nullptr && img->width != 0 && img->height != 0 &&
           (img->channels == 1 || img->channels == 4) &&
           static_cast<uint64_t>(img->size) == static_cast<uint64_t>(img->width) * img->height * img->channels;
}

// Makes *slot a record of exactly these sizes (new zero pixels when they
// change), allocating the record when there is none. On failure the slot
// keeps whatever record it had (possibly without pixels).
bool ensureRecord(zu_image** slot, uint32_t width, uint32_t height, uint32_t channels)
{
    bool fresh = false;
    if (*slot == nullptr) {
        *slot = static_cast<zu_image*>(zu_alloc(1, sizeof(zu_image)));
        if (*slot == nullptr) {
            std::printf("zu_get_diff_image(...) - Unable to allocate memory for pImage.\n");
            return false;
        }
        fresh = true;
    }
    if (!zu_ensure_image(*slot, width, height, channels) || (*slot)->data == nullptr) {
        std::printf("zu_get_diff_image(...) - Unable to initialize pImage\n");
        if (fresh) {
            zu_dealloc(*slot);
            *slot = nullptr;
        }
        return false;
    }
    return true;
}

void freeRecord(zu_image** record)
{
    if (*record != nullptr) {
        zu_free_image(*record);
        zu_dealloc(*record);
        *record = nullptr;
    }
}

// Channel count of the frames in the history, 0 when there is none.
uint32_t historyChannels(const zu_detection* det)
{
    if (det->previous != nullptr)
        return det->previous->channels;
    const zu_image_queue* q = &det->skip_queue;
    if (q->begin == nullptr || q->write == q->read)
        return 0;
    zu_image* const* newest = (q->write == q->begin ? q->end : q->write) - 1;
    return *newest != nullptr ? (*newest)->channels : 0;
}

// Forgets every frame and mask, keeping the queues' lengths: the next frame
// starts a history as after initialisation.
int restartHistory(zu_detection* det, uint32_t skipLength, uint32_t mainLength)
{
    zu_deinit_queue(&det->skip_queue);
    zu_deinit_queue(&det->main_queue);
    freeRecord(&det->previous);
    freeRecord(&det->dropped);
    zu_free_image(&det->sum);
    zu_free_image(&det->result);
    const int skipOk = zu_init_queue(&det->skip_queue, skipLength);
    const int mainOk = zu_init_queue(&det->main_queue, mainLength);
    return skipOk && mainOk;
}

uint32_t differenceThreshold(float sensitivity)
{
    if (!(sensitivity >= 0.0f && sensitivity <= 1.0f))
        return 0;  // out of range (or NaN): every change counts
    return static_cast<uint32_t>((1.0f - sensitivity) * 65.0f) + 10u;
}

// Change of one pixel between the compared frames: the absolute difference
// of a grey level, or the squared distance of bytes 0..2 of a colour pixel.
// The grey form stays in bytes so that a vector holds 16 pixels.
inline uint8_t greyChange(uint8_t a, uint8_t b)
{
    const uint8_t high = a > b ? a : b;
    const uint8_t low = a > b ? b : a;
    return static_cast<uint8_t>(high - low);
}

// Byte c (0..2) of a pixel read as one 32-bit word, on either byte order.
inline int32_t pixelByte(uint32_t word, uint32_t c)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<int32_t>((word >> (24 - 8 * c)) & 0xFFu);
#else
    return static_cast<int32_t>((word >> (8 * c)) & 0xFFu);
#endif
}

// A colour pixel is read as one word, so that a vector holds four pixels
// instead of a gather of bytes.
inline uint32_t colourChange(const uint8_t* a, const uint8_t* b)
{
    uint32_t wa;
    uint32_t wb;
    std::memcpy(&wa, a, sizeof wa);
    std::memcpy(&wb, b, sizeof wb);
    const int32_t d0 = pixelByte(wa, 0) - pixelByte(wb, 0);
    const int32_t d1 = pixelByte(wa, 1) - pixelByte(wb, 1);
    const int32_t d2 = pixelByte(wa, 2) - pixelByte(wb, 2);
    return static_cast<uint32_t>(d0 * d0 + d1 * d1 + d2 * d2);
}

// mark where the pixel at `at` changed by more than limit (at most 255 for
// grey), else 0.
template <uint32_t kChannels>
inline uint8_t changeMark(const uint8_t* previous, const uint8_t* current, uint32_t at, uint32_t limit, uint8_t mark)
{
    if (kChannels == 1)
        return greyChange(previous[at], current[at]) > static_cast<uint8_t>(limit) ? mark : 0;
    return colourChange(previous + at, current + at) > limit ? mark : 0;
}

// The pixel loops run over whole blocks of this many pixels first: a fixed
// count lets the compilers turn a block into vector code at -O2 on both
// targets (an open count needs a remainder loop their cheapest cost model
// refuses); the last partial block runs the same code as a plain loop.
const uint32_t kBlock = 16;

template <class Span>
inline void inBlocks(uint32_t n, Span span)
{
    uint32_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        span(i, kBlock);
    if (i < n)
        span(i, n - i);
}

// Marks each pixel whose change exceeds limit. Templated on the pixel
// layout so that the loop body has no call and no layout branch.
template <uint32_t kChannels>
inline void markSpan(const uint8_t* __restrict previous, const uint8_t* __restrict current, uint8_t* __restrict diff,
                     uint32_t n, uint32_t limit, uint8_t mark)
{
    for (uint32_t i = 0; i < n; ++i)
        diff[i] = changeMark<kChannels>(previous, current, i * kChannels, limit, mark);
}

template <uint32_t kChannels>
void markChanges(const uint8_t* previous, const uint8_t* current, uint8_t* diff, uint32_t n, uint32_t limit,
                 uint8_t mark)
{
    inBlocks(n, [&](uint32_t i, uint32_t count) {
        markSpan<kChannels>(previous + i * kChannels, current + i * kChannels, diff + i, count, limit, mark);
    });
}

// One pass for a running history: mark the change, keep the frame for the
// next comparison, replace the oldest mask by the new one in the sum, and
// threshold the sum (any mask marked it).
template <uint32_t kChannels>
inline void markAndReplaceSpan(uint8_t* __restrict previous, const uint8_t* __restrict current,
                               uint8_t* __restrict diff, uint8_t* __restrict sum, const uint8_t* __restrict oldest,
                               uint8_t* __restrict result, uint32_t n, uint32_t limit, uint8_t mark)
{
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t d = changeMark<kChannels>(previous, current, i * kChannels, limit, mark);
        std::memcpy(previous + i * kChannels, current + i * kChannels, kChannels);
        const uint8_t total = static_cast<uint8_t>(sum[i] - oldest[i] + d);
        diff[i] = d;
        sum[i] = total;
        result[i] = total != 0 ? 255 : 0;  // g_ThresholdTable[total]
    }
}

template <uint32_t kChannels>
void markAndReplace(uint8_t* previous, const uint8_t* current, uint8_t* diff, uint8_t* sum, const uint8_t* oldest,
                    uint8_t* result, uint32_t n, uint32_t limit, uint8_t mark)
{
    inBlocks(n, [&](uint32_t i, uint32_t count) {
        markAndReplaceSpan<kChannels>(previous + i * kChannels, current + i * kChannels, diff + i, sum + i, oldest + i,
                                      result + i, count, limit, mark);
    });
}

// A running-history frame fused row by row with the erosion of the result
// in place and its copy to output (null: none), so that a result row is
// eroded and copied while it is still in the cache. Work and result come out
// as zu_erode_image(result, result, work) leaves them: work row y holds
// result rows y - 1 .. y + 1 and'ed down the columns, result row y that
// and'ed along the row, except the outermost rows and columns.
template <uint32_t kChannels>
void replaceAndErode(uint8_t* previous, const uint8_t* current, uint8_t* diff, uint8_t* sum, const uint8_t* oldest,
                     uint8_t* result, uint8_t* work, uint8_t* output, uint32_t width, uint32_t height, uint32_t limit,
                     uint8_t mark)
{
    auto row = [width](uint8_t* image, uint32_t y) { return image + static_cast<size_t>(y) * width; };
    // Row y of the result takes its last value.
    auto finish = [&](uint32_t y) {
        if (y >= 1 && y + 1 < height)
            zu_erode_across(row(work, y), row(result, y), width);
        if (output != nullptr)
            std::memcpy(row(output, y), row(result, y), width);
    };
    for (uint32_t y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        markAndReplace<kChannels>(previous + at * kChannels, current + at * kChannels, diff + at, sum + at, oldest + at,
                                  result + at, width, limit, mark);
        if (y >= 2) {
            // Row y - 2 is read here for the last time before it is eroded.
            zu_erode_rows(row(result, y - 2), row(result, y - 1), row(result, y), row(work, y - 1), width);
            finish(y - 2);
        }
    }
    if (height >= 2)
        finish(height - 2);
    finish(height - 1);
}

inline void addSpan(uint8_t* __restrict sum, const uint8_t* __restrict newest, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        sum[i] = static_cast<uint8_t>(sum[i] + newest[i]);
}

void addMask(uint8_t* sum, const uint8_t* newest, uint32_t n)
{
    inBlocks(n, [&](uint32_t i, uint32_t count) { addSpan(sum + i, newest + i, count); });
}

inline void replaceSpan(uint8_t* __restrict sum, const uint8_t* __restrict oldest, const uint8_t* __restrict newest,
                        uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        sum[i] = static_cast<uint8_t>(sum[i] - oldest[i] + newest[i]);
}

void replaceMask(uint8_t* sum, const uint8_t* oldest, const uint8_t* newest, uint32_t n)
{
    inBlocks(n, [&](uint32_t i, uint32_t count) { replaceSpan(sum + i, oldest + i, newest + i, count); });
}

// The change limit of a layout: the threshold, or its square for colour.
// Thresholds beyond the largest possible change (255, and 442 for the
// distance of three bytes) are capped: nothing exceeds them either way.
uint32_t changeLimit(uint32_t channels, uint32_t threshold)
{
    if (channels == 1)
        return threshold < 255 ? threshold : 255;
    const uint32_t capped = threshold < 442 ? threshold : 442;
    return capped * capped;
}

void mark(uint32_t channels, const uint8_t* previous, const uint8_t* current, uint8_t* diff, uint32_t n,
          uint32_t threshold, uint8_t value)
{
    if (channels == 1)
        markChanges<1>(previous, current, diff, n, changeLimit(1, threshold), value);
    else
        markChanges<4>(previous, current, diff, n, changeLimit(4, threshold), value);
}

// The fused running-history pass stands in for the erosion through work and
// the copy to output only where those would succeed and no image overlaps
// another: work a third 1-channel image of the result's shape (what
// zu_erode_image asks), output null or already of that shape.
bool canFuse(const zu_image* input, const zu_image* work, const zu_image* output, const zu_detection* det)
{
    const zu_image& result = det->result;
    if (work == nullptr || work->data == nullptr || work == &result || work->channels != 1 ||
        work->width != result.width || work->height != result.height)
        return false;
    const uint8_t* const taken[] = {input->data, result.data, det->sum.data, det->previous->data};
    for (const uint8_t* p : taken)
        if (work->data == p)
            return false;
    if (output == nullptr)
        return true;
    if (output->data == nullptr || output == &result || output->channels != 1 || output->width != result.width ||
        output->height != result.height || output->data == work->data)
        return false;
    for (const uint8_t* p : taken)
        if (output->data == p)
            return false;
    return true;
}

}  // namespace

int zu_detection_init(float sensitivity, uint32_t kernelWidth, uint32_t kernelHeight, uint32_t kernelType,
                      uint32_t queueLength, zu_detection* det)
{
    if (det == nullptr)
        return 0;
    *det = zu_detection{};
    if (queueLength == 0)
        return 0;  // the mark 255 / length needs a length
    det->sensitivity = sensitivity;
    if (!zu_conncomp_init(64, &det->conncomp)) {
        std::printf("zu_detection_init(...) - Unable to initialize connected components.\n");
        return 0;
    }
    if (!zu_init_kernel(&det->kernel, kernelWidth, kernelHeight, kernelType)) {
        std::printf("zu_detection_init(...) - Unable to initialize kernel.\n");
        zu_conncomp_deinit(&det->conncomp);
        *det = zu_detection{};
        return 0;
    }
    if (!zu_init_queue(&det->skip_queue, 1) || !zu_init_queue(&det->main_queue, queueLength)) {
        zu_deinit_queue(&det->skip_queue);
        zu_free_kernel(&det->kernel);
        zu_conncomp_deinit(&det->conncomp);
        *det = zu_detection{};
        return 0;
    }
    det->initialised = 1;
    return 1;
}

void zu_detection_deinit(zu_detection* det)
{
    if (det == nullptr || !det->initialised)
        return;
    zu_deinit_queue(&det->main_queue);
    zu_deinit_queue(&det->skip_queue);
    // Between calls these two records sit outside the queues.
    freeRecord(&det->previous);
    freeRecord(&det->dropped);
    zu_free_image(&det->result);
    zu_free_image(&det->sum);
    zu_free_kernel(&det->kernel);
    zu_conncomp_deinit(&det->conncomp);
    *det = zu_detection{};
}

int zu_detection_reset(zu_detection* det)
{
    if (det == nullptr)
        return 0;
    const float sensitivity = det->sensitivity;
    const uint32_t kernelWidth = det->kernel.width;
    const uint32_t kernelHeight = det->kernel.height;
    const uint32_t kernelType = det->kernel.type;
    const uint32_t mainLength = det->main_queue.length;
    const uint32_t skipLength = det->skip_queue.length;
    zu_detection_deinit(det);
    if (!zu_detection_init(sensitivity, kernelWidth, kernelHeight, kernelType, mainLength, det))
        return 0;
    zu_deinit_queue(&det->skip_queue);
    return zu_init_queue(&det->skip_queue, skipLength);
}

int zu_set_kernel(uint32_t width, uint32_t height, uint32_t type, zu_detection* det)
{
    if (det == nullptr || !det->initialised)
        return 0;
    zu_free_kernel(&det->kernel);
    return zu_init_kernel(&det->kernel, width, height, type);
}

int zu_set_skip_imageq_len(uint32_t length, zu_detection* det)
{
    if (det == nullptr || !det->initialised || length == 0)
        return 0;
    return restartHistory(det, length, det->main_queue.length);
}

int zu_set_imageq_len(uint32_t length, zu_detection* det)
{
    if (det == nullptr || !det->initialised || length == 0)
        return 0;
    return restartHistory(det, det->skip_queue.length, length);
}

uint32_t zu_get_imageq_len(const zu_detection* det) { return det == nullptr ? UINT32_MAX : det->main_queue.length; }

uint32_t zu_get_skip_imageq_len(const zu_detection* det)
{
    return det == nullptr ? UINT32_MAX : det->skip_queue.length;
}

int zu_resize_images(uint32_t width, uint32_t height, zu_detection* det)
{
    if (det == nullptr)
        return 0;
    zu_resize_image(&det->sum, width, height, 1, 0);
    return zu_resize_image(&det->result, width, height, 1, 0);
}

int zu_process(const zu_image* input, zu_image* work, zu_image* output, zu_detection* det)
{
    if (det == nullptr || !det->initialised || !frameUsable(input))
        return 0;
    const uint32_t width = input->width;
    const uint32_t height = input->height;
    const uint32_t channels = input->channels;
    const uint32_t pixels = width * height;  // bounded by the image's 32-bit size

    const bool hadResult = det->result.size != 0;
    const uint32_t known = historyChannels(det);
    if (width != det->result.width || height != det->result.height || (known != 0 && known != channels)) {
        // A new size or layout (day and night switch): start again, and clear the
        // work image so no mask of the old layout is read while history refills.
        if (!zu_detection_reset(det))
            return 0;
        if (work != nullptr && work->data != nullptr && work->size == pixels)
            std::memset(work->data, 0, work->size);
    }
    if (det->main_queue.begin == nullptr || det->skip_queue.begin == nullptr)
        return 0;

    if (!hadResult || det->previous == nullptr) {
        // Start of a history: the frame only fills the skip queue.
        zu_image* frame = det->previous;
        det->previous = nullptr;
        const bool haveFrame = ensureRecord(&frame, width, height, channels);
        const bool cleared =
            zu_resize_image(&det->sum, width, height, 1, 0) && zu_resize_image(&det->result, width, height, 1, 0);
        if (haveFrame) {
            std::memcpy(frame->data, input->data, frame->size);
            zu_image* fell = nullptr;
            zu_push_queue(&det->skip_queue, frame, &fell);
            det->previous = fell;
        } else {
            det->previous = frame;  // null, or an empty record tried again next time
        }
        if (!cleared)
            return 0;
    } else {
        if (!ensureRecord(&det->previous, width, height, channels))
            return 0;
        zu_image* diff = det->dropped;
        det->dropped = nullptr;
        if (!ensureRecord(&diff, width, height, 1)) {
            det->dropped = diff;
            return 0;
        }
        const uint32_t threshold = differenceThreshold(det->sensitivity);
        const uint8_t markValue = static_cast<uint8_t>(255u / det->main_queue.length);
        // The mask this push will hand out, known beforehand so that marking,
        // summing and thresholding share one pass over the pixels.
        zu_image_queue* q = &det->main_queue;
        zu_image* oldest = zu_size_queue(q) == q->length ? *q->read : nullptr;
        const bool replace = oldest != nullptr && oldest->size == diff->size;
        // The fused pass does the erosion and the copy itself; whatever
        // zu_erode_image or the copy would refuse or could see overlap takes
        // the separate steps.
        const bool fused = replace && canFuse(input, work, output, det);
        if (replace) {
            const uint32_t limit = changeLimit(channels, threshold);
            uint8_t* const previous = det->previous->data;
            if (fused && channels == 1)
                replaceAndErode<1>(previous, input->data, diff->data, det->sum.data, oldest->data, det->result.data,
                                   work->data, output != nullptr ? output->data : nullptr, width, height, limit,
                                   markValue);
            else if (fused)
                replaceAndErode<4>(previous, input->data, diff->data, det->sum.data, oldest->data, det->result.data,
                                   work->data, output != nullptr ? output->data : nullptr, width, height, limit,
                                   markValue);
            else if (channels == 1)
                markAndReplace<1>(previous, input->data, diff->data, det->sum.data, oldest->data, det->result.data,
                                  pixels, limit, markValue);
            else
                markAndReplace<4>(previous, input->data, diff->data, det->sum.data, oldest->data, det->result.data,
                                  pixels, limit, markValue);
        } else {
            mark(channels, det->previous->data, input->data, diff->data, pixels, threshold, markValue);
            addMask(det->sum.data, diff->data, pixels);
        }

        // The previous record now holds this frame (the replacing pass copied
        // it already) and waits in the skip queue; what falls out is compared
        // with the next frame.
        if (!replace)
            std::memcpy(det->previous->data, input->data, det->previous->size);
        zu_image* frame = det->previous;
        zu_push_queue(&det->skip_queue, frame, &det->previous);
        zu_push_queue(&det->main_queue, diff, &det->dropped);
        if (fused)
            return 1;
        if (replace && !zu_erode_image(&det->result, &det->result, work))
            return 0;
    }

    if (output != nullptr) {
        if (!zu_ensure_image(output, det->result.width, det->result.height, det->result.channels))
            return 0;
        if (det->result.size != 0)
            std::memcpy(output->data, det->result.data, det->result.size);
    }
    return 1;
}

int zu_threshold(zu_image* previous, const zu_image* current, zu_image* difference, uint32_t threshold, uint8_t value)
{
    if (!frameUsable(current) || previous == nullptr || previous->data == nullptr || difference == nullptr ||
        difference->data == nullptr || previous->width != current->width || previous->height != current->height ||
        previous->channels != current->channels || previous->size != current->size ||
        difference->width != current->width || difference->height != current->height ||
        difference->size != current->width * current->height)
        return 0;
    mark(current->channels, previous->data, current->data, difference->data, current->width * current->height,
         threshold, value);
    std::memcpy(previous->data, current->data, current->size);
    return 1;
}

int zu_combine(const zu_image* newest, const zu_image* oldest, zu_image* sum)
{
    if (newest == nullptr || newest->data == nullptr || sum == nullptr || sum->data == nullptr ||
        newest->size != sum->size)
        return 0;
    if (oldest == nullptr) {
        addMask(sum->data, newest->data, sum->size);
        return 1;
    }
    if (oldest->data == nullptr || oldest->size != sum->size)
        return 0;
    replaceMask(sum->data, oldest->data, newest->data, sum->size);
    return 1;
}

uint8_t zu_combine_val(uint8_t sum, uint8_t oldest, uint8_t newest)
{
    return static_cast<uint8_t>(sum - oldest + newest);
}

int64_t zu_square(int32_t a) { return static_cast<int64_t>(a) * a; }

zu_image* zu_get_image(zu_image* record, uint32_t width, uint32_t height, uint32_t channels)
{
    if (record != nullptr && record->channels == channels)
        return record;
    zu_image* slot = record;
    if (!ensureRecord(&slot, width, height, channels))
        return nullptr;
    return slot;
}
