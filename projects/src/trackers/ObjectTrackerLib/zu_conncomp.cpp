#include "zu_conncomp.h"

#include <cstdio>
#include <cstring>

#include "zu_alloc.h"

namespace {

bool maskUsable(const zu_image* mask)
{
    return mask != nullptr && mask->data != nullptr && mask->width != 0 && mask->height != 0 && mask->channels == 1 &&
           static_cast<uint64_t>(mask->size) == static_cast<uint64_t>(mask->width) * mask->height;
}

bool kernelUsable(const zu_kernel* kernel)
{
    return kernel != nullptr && kernel->cells != nullptr && kernel->width == 2 * kernel->half_width + 1 &&
           kernel->height == 2 * kernel->half_height + 1;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest bits of a word are its first byte");

inline uint64_t loadWord(const void* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline uint32_t lowestSetBit(uint64_t word) { return static_cast<uint32_t>(__builtin_ctzll(word)); }

// The first x in [x, width) whose mask byte is not zero (width if none):
// sixteen bytes at a time, and the byte within a word straight from its bits.
inline uint32_t nextNonZero(const uint8_t* row, uint32_t x, uint32_t width)
{
    for (; x + 16 <= width; x += 16) {
        const uint64_t low = loadWord(row + x);
        const uint64_t high = loadWord(row + x + 8);
        if ((low | high) != 0)
            return low != 0 ? x + lowestSetBit(low) / 8 : x + 8 + lowestSetBit(high) / 8;
    }
    for (; x + 8 <= width; x += 8) {
        const uint64_t word = loadWord(row + x);
        if (word != 0)
            return x + lowestSetBit(word) / 8;
    }
    while (x < width && row[x] == 0)
        ++x;
    return x;
}

// What the scan of a pixel's window found: the label to take (-1: a new
// one; kLinkFailed: a link could not be recorded), and whether it linked two.
const int32_t kLinkFailed = -2;

struct Scanned {
    int32_t label;
    bool linked;
};

// The window whose rows start at `window` (row r at window + r * stride),
// cell by cell in raster order: the first labelled cell is the candidate; the
// first labelled cell that differs from it is linked to it and taken, which
// ends the scan.
Scanned scanWindow(zu_label_graph* graph, const int16_t* window, size_t stride, const zu_kernel* kernel)
{
    const uint32_t kw = kernel->width;
    int32_t candidate = -1;
    for (uint32_t r = 0; r <= kernel->half_height; ++r, window += stride) {
        const int16_t* kernelRow = kernel->cells + static_cast<size_t>(r) * kw;
        for (uint32_t c = 0; c < kw; ++c) {
            const int32_t other = window[c];
            if (kernelRow[c] != 0 || other < 0)
                continue;
            if (candidate < 0) {
                candidate = other;
            } else if (other != candidate) {
                if (!zu_link_labels(graph, static_cast<uint32_t>(other), static_cast<uint32_t>(candidate)))
                    return Scanned{kLinkFailed, true};
                return Scanned{other, true};
            }
        }
    }
    return Scanned{candidate, false};
}

// True when none of the hh cells from `column` down (stride apart) holds a
// label other than `label`.
inline bool columnHolds(const int16_t* column, size_t stride, uint32_t hh, int32_t label)
{
    for (uint32_t r = 0; r < hh; ++r, column += stride) {
        if (*column >= 0 && *column != label)
            return false;
    }
    return true;
}

// Sizes the label image for the mask and kernel and resets what the last
// call wrote; null after printing the allocation message.
int16_t* prepareLabels(const zu_image* mask, const zu_kernel* kernel, zu_conncomp* state, size_t* strideOut)
{
    // Padded so that every window lies inside: W + kw - 1 columns, H + hh rows.
    const uint64_t stride64 = static_cast<uint64_t>(mask->width) + kernel->width - 1;
    const uint64_t cells64 = stride64 * (static_cast<uint64_t>(mask->height) + kernel->half_height);
    if (cells64 > UINT32_MAX / 2) {
        std::printf("zu_label_image(...) - Unable to allocate memory for g_pLabelImg.\n");
        return nullptr;
    }
    const uint32_t cells = static_cast<uint32_t>(cells64);
    if (state->labels == nullptr || state->label_cells != cells) {
        zu_dealloc(state->labels);
        state->label_cells = 0;
        state->labels = static_cast<int16_t*>(zu_alloc(cells, sizeof(int16_t)));
        if (state->labels == nullptr) {
            std::printf("zu_label_image(...) - Unable to allocate memory for g_pLabelImg.\n");
            return nullptr;
        }
        state->label_cells = cells;
        state->dirty_begin = 0;
        state->dirty_end = cells;
    }
    // Every cell -1: only the span the last call wrote can hold anything else.
    if (state->dirty_end > cells || state->dirty_begin > cells) {
        // A span that does not fit this buffer: reset all of it.
        state->dirty_begin = 0;
        state->dirty_end = cells;
    }
    if (state->dirty_begin < state->dirty_end)
        std::memset(state->labels + state->dirty_begin, 0xFF,
                    static_cast<size_t>(state->dirty_end - state->dirty_begin) * sizeof(int16_t));
    state->dirty_begin = cells;
    state->dirty_end = 0;
    *strideOut = static_cast<size_t>(stride64);
    return state->labels;
}

// True when the kernel takes every cell of the rows above the pixel and
// every cell left of it, at least one: then the window of pixel x holds pixel
// x - 1 and the window of pixel x - 1, less its left column, plus the column
// at x + half_width.
bool coversWholeRows(const zu_kernel* kernel)
{
    if (kernel->half_width == 0)
        return false;
    const size_t upTo = static_cast<size_t>(kernel->half_height) * kernel->width + kernel->half_width;
    for (size_t i = 0; i < upTo; ++i) {
        if (kernel->cells[i] != 0)
            return false;
    }
    return true;
}

// The raster pass: labels every pixel at or above value through the scan of
// its window, adding a label where the window holds none.
//
// With followRuns (a kernel that covers whole rows), a pixel after one whose
// window held no label but its own takes that label without a scan when the
// one new column of its window holds no other either: the scan would meet
// that label alone, so it would answer it and link nothing.
int labelPass(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel, bool followRuns)
{
    if (!maskUsable(mask) || state == nullptr || state->graph == nullptr || !kernelUsable(kernel))
        return 0;
    size_t stride = 0;
    int16_t* labels = prepareLabels(mask, kernel, state, &stride);
    if (labels == nullptr)
        return 0;
    const uint32_t width = mask->width;
    const uint32_t height = mask->height;
    const uint32_t hw = kernel->half_width;
    const uint32_t hh = kernel->half_height;
    const uint32_t kw = kernel->width;
    zu_label_graph* graph = state->graph;
    // The written span, kept here and stored on every way out.
    uint32_t dirtyBegin = state->dirty_begin;
    uint32_t dirtyEnd = state->dirty_end;
    int result = 1;
    const bool skipZeros = value >= 1;  // a zero byte is then never foreground
    for (uint32_t y = 0; y < height && result != 0; ++y) {
        const uint8_t* maskRow = mask->data + static_cast<size_t>(y) * width;
        // Window row r of pixel x starts at cell (y + r) * stride + x.
        const int16_t* windowTop = labels + static_cast<size_t>(y) * stride;
        int16_t* ownRow = labels + (static_cast<size_t>(y) + hh) * stride + hw;
        // runLabel may carry over to pixel runNext only.
        int32_t runLabel = -1;
        uint32_t runNext = UINT32_MAX;
        for (uint32_t x = 0; x < width; ++x) {
            // Most of a mask is background: step over zero bytes a word at a time.
            if (skipZeros && maskRow[x] == 0) {
                x = nextNonZero(maskRow, x, width);
                if (x >= width)
                    break;
            }
            if (maskRow[x] < value)
                continue;
            Scanned scanned{runLabel, false};
            if (x != runNext || !columnHolds(windowTop + x + kw - 1, stride, hh, runLabel))
                scanned = scanWindow(graph, windowTop + x, stride, kernel);
            int32_t label = scanned.label;
            if (label == kLinkFailed) {
                result = 0;
                break;
            }
            if (label < 0) {
                if (graph->count >= ZU_MAX_LABELS) {
                    result = 0;
                    break;
                }
                const zu_vertex box{static_cast<int32_t>(x), static_cast<int32_t>(y), 0, 0, 0.0f, nullptr};
                label = zu_add_vertex(graph, &box);
                if (label < 0)
                    continue;  // out of memory: the pixel stays unlabelled
            } else {
                zu_grow_box(&graph->vertices[label], static_cast<int32_t>(x), static_cast<int32_t>(y));
            }
            ownRow[x] = static_cast<int16_t>(label);
            // Cells are written in rising order: the first one opens the span.
            const uint32_t cell = static_cast<uint32_t>(ownRow + x - labels);
            if (dirtyBegin > cell)
                dirtyBegin = cell;
            dirtyEnd = cell + 1;
            runLabel = label;
            runNext = followRuns && !scanned.linked ? x + 1 : UINT32_MAX;
        }
    }
    state->dirty_begin = dirtyBegin;
    state->dirty_end = dirtyEnd;
    return result;
}

}  // namespace

int zu_conncomp_init(uint32_t capacity, zu_conncomp* state)
{
    if (state == nullptr)
        return 0;
    *state = zu_conncomp{};
    zu_label_graph* graph = static_cast<zu_label_graph*>(zu_alloc(1, sizeof(zu_label_graph)));
    if (graph == nullptr) {
        std::printf("zu_conncomp_init(...) - Unable to allocate memory for g_pGraph.\n");
        return 0;
    }
    // Without its arrays the graph could add no label and every frame would
    // "succeed" with no blobs: refuse instead.
    if (!zu_init_graph(graph, capacity)) {
        zu_dealloc(graph);
        return 0;
    }
    state->graph = graph;
    return 1;
}

void zu_conncomp_deinit(zu_conncomp* state)
{
    if (state == nullptr)
        return;
    if (state->graph != nullptr) {
        zu_free_graph(state->graph);
        zu_dealloc(state->graph);
    }
    zu_dealloc(state->labels);
    *state = zu_conncomp{};
    // The blob records waiting for reuse go with the labelling state.
    zu_release_vertex_pool();
}

int zu_label_image(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel)
{
    return labelPass(mask, value, state, kernel, kernelUsable(kernel) && coversWholeRows(kernel));
}

int zu_label_image_plain(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel)
{
    return labelPass(mask, value, state, kernel, false);
}

int zu_conncomp_process(const zu_image* mask, uint32_t value, zu_conncomp* state, const zu_kernel* kernel,
                        zu_vertex** list, uint32_t* count)
{
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (mask == nullptr || mask->width == 0 || mask->height == 0 || mask->data == nullptr)
        return 0;
    if (state == nullptr || state->graph == nullptr || list == nullptr || count == nullptr)
        return 0;
    zu_clear_graph(state->graph);
    if (!zu_label_image(mask, value, state, kernel)) {
        std::printf("zu_conncomp_process(...) - Unable to label image.\n");
        return 0;
    }
    if (!zu_resolve_graph(state->graph, list, count)) {
        std::printf("zu_conncomp_process(...) - Unable to resolve graph.\n");
        return 0;
    }
    return 1;
}
